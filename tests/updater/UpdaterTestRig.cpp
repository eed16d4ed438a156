/*
 * Support for the updater tests, in three groups. ReleaseServer describes routes as JSON and posts
 * them to a local server process, whose port it reads from a file. Free functions run the message
 * loop and find, read and click alert windows. UpdaterRig builds an Updater over scratch folders
 * and records what it hands over instead of running it. Waiting goes through pumpUntil, which has
 * to be called on the message thread, since windows and updater callbacks depend on that loop.
 */
#include "tests/updater/UpdaterTestRig.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdateDownload.h"
#include <cstdio>
#include <unistd.h>

namespace updatertest
{
ReleaseServer::ReleaseServer()
{
    // The test programs live in the build folder, where the fixture writes the port.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("SORVELIN_TEST_BINARY_DIR", {});
    // The environment variable wins; without it, the folder of the running program is used.
    const auto buildFolder = fromEnvironment.isNotEmpty()
                                 ? juce::File (fromEnvironment)
                                 : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const auto portFile = buildFolder.getChildFile ("release-server.port");
    // A missing or empty file gives port 0. No server answers there, so the first route added
    // fails its test.
    port = portFile.loadFileAsString().trim().getIntValue();
}

// An ASSERT leaves only this function, so after a refused route the test is marked as failed but
// its body runs on.
void ReleaseServer::add (const juce::var& route) const
{
    auto stream = juce::URL (url ("/_route"))
                      .withPOSTData (juce::JSON::toString (route, true))
                      .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                              .withConnectionTimeoutMs (5000));
    ASSERT_NE (stream, nullptr) << "the release server did not take a route";
    EXPECT_EQ (stream->readEntireStreamAsString(), "ok");
}

// The var takes a counted reference to the object, so nothing here deletes it. Callers add their
// own properties before passing it to add.
static juce::var route (const juce::String& path)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("path", path);
    return juce::var (object);
}

void ReleaseServer::body (const juce::String& path, const juce::String& text, int status) const
{
    auto r = route (path);
    r.getDynamicObject()->setProperty ("body", text);
    r.getDynamicObject()->setProperty ("status", status);
    add (r);
}

void ReleaseServer::bytes (const juce::String& path, const juce::MemoryBlock& data) const
{
    auto r = route (path);
    // JSON text cannot carry arbitrary bytes, so they travel as hex. Group size 0 leaves out the
    // spaces: 200000 bytes become 400000 digits.
    r.getDynamicObject()->setProperty ("body_hex", juce::String::toHexString (data.getData(), (int) data.getSize(), 0));
    add (r);
}

void ReleaseServer::redirect (const juce::String& path, const juce::String& to, int status) const
{
    auto r = route (path);
    r.getDynamicObject()->setProperty ("redirect", to);
    r.getDynamicObject()->setProperty ("status", status);
    add (r);
}

void ReleaseServer::slow (const juce::String& path, int totalBytes, int chunk, double delaySeconds) const
{
    auto r = route (path);
    auto* slowness = new juce::DynamicObject();
    slowness->setProperty ("bytes", totalBytes);
    slowness->setProperty ("chunk", chunk);
    slowness->setProperty ("delay", delaySeconds);
    r.getDynamicObject()->setProperty ("slow", juce::var (slowness));
    add (r);
}

void ReleaseServer::stall (const juce::String& path, double seconds) const
{
    auto r = route (path);
    r.getDynamicObject()->setProperty ("stall", seconds);
    add (r);
}

// Uses the same "slow" entry as slow(), but with a single chunk and no delay. With 16 sent and
// 50000000 announced, the client gets 16 bytes and goes on waiting for the rest while the
// connection is held.
void ReleaseServer::stallAfter (const juce::String& path, int sent, int announced, double holdSeconds) const
{
    auto r = route (path);
    auto* slowness = new juce::DynamicObject();
    slowness->setProperty ("bytes", sent);
    slowness->setProperty ("chunk", sent);
    slowness->setProperty ("delay", 0.0);
    slowness->setProperty ("length", announced);
    slowness->setProperty ("hold", holdSeconds);
    r.getDynamicObject()->setProperty ("slow", juce::var (slowness));
    add (r);
}

void ReleaseServer::endless (const juce::String& path) const
{
    auto r = route (path);
    // The entry has no settings; an empty object is enough to mark the route.
    r.getDynamicObject()->setProperty ("endless", juce::var (new juce::DynamicObject()));
    add (r);
}

juce::var ReleaseServer::requests (const juce::String& path) const
{
    auto stream = juce::URL (url ("/_requests")).withParameter ("path", path).createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (5000));
    // With no answer the result is a void var, whose size is 0, so a caller polling for size() > 0
    // simply keeps waiting.
    return stream != nullptr ? juce::JSON::parse (stream->readEntireStreamAsString()) : juce::var();
}

// Puts suite and test name in front, as in
// "/UpdateDownload/EachRunLeavesOnlyItsLastInstaller/installer", so that tests using the same
// server do not meet each other's routes or requests. Call it only while a test runs, because
// otherwise there is no current test info.
juce::String testPath (const juce::String& leaf)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return "/" + juce::String (info->test_suite_name()) + "/" + juce::String (info->name()) + "/" + leaf;
}

// Port 0 lets the system choose a free port. Closing the socket at once leaves a number on which
// nobody listens, so a connection is refused quickly instead of timing out. This holds as long as
// no other program takes the port.
int refusedPort()
{
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    const int port = socket.getBoundPort();
    socket.close();
    return port;
}

juce::String releaseJson (const juce::String& tag, const juce::String& notes, const juce::String& assetName,
                          const juce::String& downloadUrl, juce::int64 size, const juce::String& digest,
                          const juce::String& pageUrl)
{
    auto* asset = new juce::DynamicObject();
    asset->setProperty ("name", assetName);
    asset->setProperty ("browser_download_url", downloadUrl);
    asset->setProperty ("size", size);
    // An empty digest leaves the property out altogether, giving a release that has none instead
    // of one with an empty text.
    if (digest.isNotEmpty())
        asset->setProperty ("digest", digest);
    auto* release = new juce::DynamicObject();
    release->setProperty ("tag_name", tag);
    release->setProperty ("body", notes);
    release->setProperty ("html_url", pageUrl);
    release->setProperty ("assets", juce::Array<juce::var> { juce::var (asset) });
    return juce::JSON::toString (juce::var (release), true);
}

juce::String sha256Of (const juce::MemoryBlock& data)
{
    return juce::SHA256 (data).toHexString();
}

// The condition is tested before the first turn of the loop and once more at the end, so it may be
// called again after it was true and must give the same answer then. Each turn lasts about 10 ms,
// which is also the grain of any time measured with it.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

std::vector<juce::AlertWindow*> alertWindows()
{
    std::vector<juce::AlertWindow*> found;
    auto& desktop = juce::Desktop::getInstance();
    // Only windows placed directly on the desktop are found. Hidden ones are left out, so a
    // dismissed alert no longer counts even if its object still exists. The pointers are borrowed
    // and may dangle after the next turn of the message loop.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->isVisible())
            found.push_back (alert);
    return found;
}

juce::String describeAlerts()
{
    juce::StringArray lines;
    for (auto* alert : alertWindows())
        lines.add (alert->getName() + ": " + alert->getDescription());
    return lines.isEmpty() ? juce::String ("(no alert)") : lines.joinIntoString ("\n");
}

// Returns null on timeout. If several alerts share the title, the last one in desktop order is
// returned.
juce::AlertWindow* waitForAlert (const juce::String& title, int timeoutMs)
{
    juce::AlertWindow* found = nullptr;
    pumpUntil ([&]
               {
                   for (auto* alert : alertWindows())
                       if (alert->getName() == title)
                           found = alert;
                   return found != nullptr;
               },
               timeoutMs);
    return found;
}

// Searches direct children only and compares the whole text, capitals included.
juce::Button* buttonOf (juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

juce::StringArray textBlocksOf (juce::AlertWindow& window)
{
    juce::StringArray texts;
    for (auto* child : window.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            texts.add (editor->getText());
    return texts;
}

void clickWithMouse (juce::Component& component)
{
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr) << "the component is not on the screen";
    // The centre goes from component to screen to peer coordinates, because the event is handed to
    // the native window and from there takes the path of a real click.
    const auto onScreen = component.localPointToGlobal (component.getLocalBounds().getCentre()).toFloat();
    const auto atPeer = peer->globalToLocal (onScreen);
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, atPeer, juce::ModifierKeys::leftButtonModifier,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    // The release, with no button held and 50 ms later, is what completes the click.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, atPeer, juce::ModifierKeys::noModifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 50);
    // Button callbacks may be posted, so the loop runs briefly. The component may be gone
    // afterwards.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

void pressKey (juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr) << "the window is not on the screen";
    peer->handleKeyPress (key);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

void closeAllAlerts()
{
    // The list is read anew each turn, since closing one alert can delete it or bring up another.
    // Twenty turns bound the loop in case alerts keep coming.
    for (int guard = 0; guard < 20; ++guard)
    {
        const auto open = alertWindows();
        if (open.empty())
            return;
        open.back()->exitModalState (0);
        // Hiding it as well takes a window that was not modal off the list.
        open.back()->setVisible (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

FakeProgram::FakeProgram (const juce::File& where, const juce::File& recordFile) : script (where), record (recordFile)
{
    script.getParentDirectory().createDirectory();
    // Plain line ends and no byte order mark, because the system needs "#!" as the very first
    // bytes to run the script.
    script.replaceWithText (text (record), false, false, "\n");
    script.setExecutePermission (true);
}

// The script appends each argument on its own line and then an empty line to end the start.
// Started with a and b, it writes "a", "b" and an empty line.
juce::String FakeProgram::text (const juce::File& recordFile)
{
    return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + recordFile.getFullPathName()
         + "'; done\nprintf '\\n' >> '" + recordFile.getFullPathName() + "'\n";
}

std::vector<juce::StringArray> FakeProgram::startsRecordedIn (const juce::File& record)
{
    std::vector<juce::StringArray> result;
    juce::StringArray current;
    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    // addLines yields one more empty entry after the final line end. Left in, it would count as
    // another start without arguments.
    if (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);   // the text's last line end
    for (const auto& line : lines)
    {
        if (line.isEmpty())
        {
            // A start counts only once its empty line is there, so one still being written is left
            // out. A start without arguments gives an empty list.
            result.push_back (current);
            current.clear();
        }
        else
            current.add (line);
    }
    return result;
}

FakeXdgOpen::FakeXdgOpen()
{
    oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // The script's folder goes in front, so a search of PATH meets it before the system's own
    // program. The destructor puts the old value back.
    setenv ("PATH", (program.script.getParentDirectory().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
}

FakeXdgOpen::~FakeXdgOpen()
{
    setenv ("PATH", oldPath.toRawUTF8(), 1);
}

// Returns whatever was recorded when the wait ended, which may be fewer starts than expected, so
// the caller has to check the count.
std::vector<juce::StringArray> FakeXdgOpen::starts (size_t expected) const
{
    pumpUntil ([&] { return program.starts().size() >= expected; });
    return program.starts();
}

void LogRecorder::logMessage (const juce::String& message)
{
    // Messages can come from any thread, hence the lock here and in lines(), which returns a copy
    // that can be read after the lock is released.
    const juce::ScopedLock hold (lock);
    logged.add (message);
}

juce::StringArray LogRecorder::lines() const
{
    const juce::ScopedLock hold (lock);
    return logged;
}

bool LogRecorder::sawThreadKilledByForce() const
{
    for (const auto& line : lines())
        if (line.contains ("killing thread by force"))
            return true;
    return false;
}

juce::int64 residentBytes()
{
    // The second number of /proc/self/statm: resident pages.
    long long size = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        // Both numbers must be read; otherwise the result is 0, as it is when the file cannot be
        // opened. With pages of 4096 bytes, 1000 resident pages give 4096000.
        if (std::fscanf (statm, "%lld %lld", &size, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return (juce::int64) resident * (juce::int64) sysconf (_SC_PAGESIZE);
}

int inkPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (image.getBounds());
    // The top left pixel of the clipped area is taken as the background, so the caller has to pass
    // an area whose corner is empty.
    const auto background = pixels.getPixelColour (area.getX(), area.getY());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            // On a background of brightness 1.0, a pixel of 0.7 counts and one of 0.8 does not,
            // which leaves out faint edges.
            if (std::abs (c.getPerceivedBrightness() - background.getPerceivedBrightness()) > 0.25f)
                ++count;
        }
    return count;
}

UpdaterRig::UpdaterRig (bool withSettings, bool installedCopy)
{
    programFolder().createDirectory();
    downloadParent().createDirectory();
    if (installedCopy)
        programFolder().getChildFile ("MANIFEST.txt").replaceWithText ("installed\n");
    if (withSettings)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A negative delay turns off saving by timer, so no write happens at a moment the test did
        // not choose.
        options.millisecondsBeforeSaving = -1;
        settings = std::make_unique<juce::PropertiesFile> (scratch.file ("Sorvelin.settings"), options);
    }
    parent.setSize (800, 600);
    // Comes last because the updater is given the parent and the settings pointer, which stays
    // null without settings.
    rebuild (places());
}

void UpdaterRig::rebuild (const UpdatePlaces& otherPlaces)
{
    // Destroying the old updater first makes this a true restart. Assignment alone would construct
    // the new one while the old still lived. handedOver and quits are not reset, so they count
    // across rebuilds.
    updater.reset();
    updater = std::make_unique<Updater> (&parent, settings.get(), [this] (std::function<void()> action)
                                         { handedOver.push_back (std::move (action)); },
                                         otherPlaces);
    // Counts the request, so that the test program itself keeps running.
    updater->quitProgram = [this] { ++quits; };
}

UpdaterRig::~UpdaterRig()
{
    closeAllAlerts();
    // Done here while the parent, the settings and handedOver still exist, as the updater and its
    // callbacks refer to them. The loop then runs briefly for messages still queued.
    updater.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

UpdatePlaces UpdaterRig::places() const
{
    UpdatePlaces p;
    p.programFolder = programFolder();
    p.localAppData = scratch.file ("home/.local/share");
    p.keptFiles = scratch.file ("Documents/Sorvelin/Kept from updates");
    p.downloadParent = downloadParent();
    return p;
}

bool UpdaterRig::checkAgainst (const juce::String& url, bool automatic, int timeoutMs)
{
    // The address is set before the check starts and stays set afterwards. True means only that
    // the check ended, whatever it found; false means it was still running at the timeout.
    setenv ("SORVELIN_UPDATE_URL", url.toRawUTF8(), 1);
    updater->startUpdateCheck (automatic);
    return pumpUntil ([this] { return ! updater->isChecking(); }, timeoutMs);
}

// Also true for a download that failed or was cancelled, and at once if none is running, so
// callers look at handedOver and the alerts for the outcome.
bool UpdaterRig::waitForDownload (int timeoutMs)
{
    return pumpUntil ([this] { return ! updater->isDownloading(); }, timeoutMs);
}
} // namespace updatertest
