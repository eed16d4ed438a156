#pragma once
#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>
#include "tests/support/ScreenInputLock.h"
#include "tests/support/TestSoundFiles.h"
#include "updater/Updater.h"

namespace updatertest
{
// The release server that the test fixture started on this computer (its port is in the
// build folder). Routes are added per test under the test's own paths.
struct ReleaseServer
{
    int port = 0;

    ReleaseServer();
    bool running() const { return port > 0; }
    juce::String url (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (port) + path; }

    // Adds or replaces one route; `route` is the server's JSON route object.
    void add (const juce::var& route) const;
    void body (const juce::String& path, const juce::String& text, int status = 200) const;
    void bytes (const juce::String& path, const juce::MemoryBlock& data) const;
    void redirect (const juce::String& path, const juce::String& to, int status = 302) const;
    void slow (const juce::String& path, int totalBytes, int chunk, double delaySeconds) const;
    void stall (const juce::String& path, double seconds) const;
    // Sends the first `sent` bytes of an answer announced as `announced` bytes long, then
    // holds the connection open without a word for `holdSeconds`.
    void stallAfter (const juce::String& path, int sent, int announced, double holdSeconds) const;
    // An answer whose body never ends, sent as fast as it is taken.
    void endless (const juce::String& path) const;

    // The request headers the route received, one object per request.
    juce::var requests (const juce::String& path) const;
};

// Tests that talk to the release server.
class WithServer : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (server.running()) << "the release server fixture did not start"; }
    ReleaseServer server;
};

// Tests that show windows: skipped without a display, and one at a time on it (windows
// take the display's focus).
class OnScreen : public WithServer
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";
        screen = std::make_unique<ScreenInputLock>();
        WithServer::SetUp();
    }
    std::unique_ptr<ScreenInputLock> screen;
};

// A path unique to the running test, so that tests running at once never share a route.
juce::String testPath (const juce::String& leaf);

// A loopback port on which nothing listens.
int refusedPort();

// A release list answer with one installer asset.
juce::String releaseJson (const juce::String& tag, const juce::String& notes, const juce::String& assetName,
                          const juce::String& downloadUrl, juce::int64 size, const juce::String& digest,
                          const juce::String& pageUrl = "https://example.org/release");

juce::String sha256Of (const juce::MemoryBlock& data);

// Runs the message loop until the condition holds or the time is up.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 30000);

// The visible alert windows on the desktop, the newest last.
std::vector<juce::AlertWindow*> alertWindows();
// The texts of every visible alert as "title: message" lines, for failure messages.
juce::String describeAlerts();
// Waits for an alert with this title.
juce::AlertWindow* waitForAlert (const juce::String& title, int timeoutMs = 30000);
// Every button of an alert, by text.
juce::Button* buttonOf (juce::AlertWindow& window, const juce::String& text);
// Every text block shown in an alert, in order.
juce::StringArray textBlocksOf (juce::AlertWindow& window);
// Presses and releases the left button over the component's centre through the main
// mouse source, as the user's click arrives.
void clickWithMouse (juce::Component& component);
// A key pressed in the window, through its peer as the user's key arrives (to the
// component the window gave its focus).
void pressKey (juce::Component& window, const juce::KeyPress& key);
// Dismisses every alert still open (each with its first button).
void closeAllAlerts();

// A shell script standing in for another program: each start appends its arguments, one
// a line, then an empty line, to a record file.
struct FakeProgram
{
    juce::File script, record;
    FakeProgram (const juce::File& where, const juce::File& recordFile);
    // The script's own text, for a download to carry.
    static juce::String text (const juce::File& recordFile);
    // The arguments of each start.
    std::vector<juce::StringArray> starts() const { return startsRecordedIn (record); }
    static std::vector<juce::StringArray> startsRecordedIn (const juce::File& record);
};

// Puts a fake xdg-open first on PATH for this test process.
struct FakeXdgOpen
{
    testsound::ScratchFolder scratch;
    FakeProgram program { scratch.file ("bin/xdg-open"), scratch.file ("xdg-open.txt") };
    juce::String oldPath;
    FakeXdgOpen();
    ~FakeXdgOpen();
    // Waits a little for the background start to write its record.
    std::vector<juce::StringArray> starts (size_t expected) const;
};

// Every line the framework logs while it lives (a thread it had to kill by force is one).
struct LogRecorder : juce::Logger
{
    LogRecorder() { juce::Logger::setCurrentLogger (this); }
    ~LogRecorder() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override;
    juce::StringArray lines() const;
    // Whether the framework had to kill a thread that would not end in time.
    bool sawThreadKilledByForce() const;

private:
    juce::CriticalSection lock;
    juce::StringArray logged;
};

// The memory this process holds in RAM now, in bytes.
juce::int64 residentBytes();

// How many pixels of the area differ clearly from the colour at its top-left corner.
int inkPixels (const juce::Image& image, juce::Rectangle<int> area);

// A scratch world for one Updater: program folder, local app data, kept-files folder,
// download parent and a settings file, all inside one scratch folder.
struct UpdaterRig
{
    testsound::ScratchFolder scratch;
    juce::Component parent;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::vector<std::function<void()>> handedOver;   // the install actions given to the owner
    int quits = 0;
    std::unique_ptr<Updater> updater;

    explicit UpdaterRig (bool withSettings = true, bool installedCopy = true);
    ~UpdaterRig();

    UpdatePlaces places() const;
    // Builds the Updater again on other places.
    void rebuild (const UpdatePlaces& otherPlaces);
    juce::File programFolder() const { return scratch.file ("Programs/Sorvelin"); }
    // The folder that the user's temporary folder stands for.
    juce::File downloadParent() const { return scratch.file ("tmp"); }

    // Sets SORVELIN_UPDATE_URL and starts a check; waits for it to be handled.
    bool checkAgainst (const juce::String& url, bool automatic, int timeoutMs = 15000);
    bool waitForDownload (int timeoutMs = 20000);
};
} // namespace updatertest
