// The real program, started as a user starts it: its window under the virtual X server,
// its probe report, and the modes that cannot run yet.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include "tests/app/ProgramRunner.h"
#include "tests/support/ScreenInputLock.h"
#include "tests/support/TestSoundFiles.h"

namespace
{
bool haveProgram()
{
    return sorvelinProgram().existsAsFile();
}

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// A connection to the X server that stands in for a window manager: it makes the
// atoms WM_PROTOCOLS and WM_DELETE_WINDOW exist (Xvfb alone has none, and the framework
// only uses atoms that exist) and, when asked, sends what a window manager sends when
// the user clicks a window's close button. It stays open while the program runs, so the
// server keeps the atoms.
class StandInWindowManager
{
public:
    StandInWindowManager()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        openDisplay = (Open) dlsym (x11, "XOpenDisplay");
        closeDisplay = (Close) dlsym (x11, "XCloseDisplay");
        internAtom = (InternAtom) dlsym (x11, "XInternAtom");
        sendEvent = (Send) dlsym (x11, "XSendEvent");
        flush = (Flush) dlsym (x11, "XFlush");
        if (! openDisplay || ! closeDisplay || ! internAtom || ! sendEvent || ! flush)
            return;
        display = openDisplay (nullptr);
        if (display == nullptr)
            return;
        protocols = internAtom (display, "WM_PROTOCOLS", 0);
        deleteWindow = internAtom (display, "WM_DELETE_WINDOW", 0);
        flush (display);
    }

    ~StandInWindowManager()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    bool ready() const noexcept { return display != nullptr; }

    bool pressCloseButton (unsigned long window)
    {
        struct ClientMessage
        {
            int type;
            unsigned long serial;
            int sendEvent;
            void* display;
            unsigned long window;
            unsigned long messageType;
            int format;
            long data[5];
        };
        union Event
        {
            int type;
            ClientMessage client;
            long pad[24];
        };

        Event event {};
        event.client.type = 33;   // ClientMessage
        event.client.display = display;
        event.client.window = window;
        event.client.messageType = protocols;
        event.client.format = 32;
        event.client.data[0] = (long) deleteWindow;
        event.client.data[1] = 0;   // CurrentTime
        const bool sent = sendEvent (display, window, 0, 0, &event) != 0;
        flush (display);
        return sent;
    }

private:
    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Send = int (*) (void*, unsigned long, int, long, void*);
    using Flush = int (*) (void*);
    void* x11 = nullptr;
    void* display = nullptr;
    Open openDisplay = nullptr;
    Close closeDisplay = nullptr;
    InternAtom internAtom = nullptr;
    Send sendEvent = nullptr;
    Flush flush = nullptr;
    unsigned long protocols = 0, deleteWindow = 0;
};

juce::File makeFolder()
{
    return uniqueTemporaryFolder ("sorvelin-run");
}
} // namespace

TEST (SorvelinProgram, ShowsItsWindowAndEndsWithZeroWhenItsCloseButtonIsPressed)
{
    if (! haveProgram() || ! haveDisplay())
        GTEST_SKIP() << "needs the built program and an X display (run under xvfb-run)";

    ScreenInputLock screen;
    StandInWindowManager windowManager;
    ASSERT_TRUE (windowManager.ready());
    TemporaryHome home;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    RunningProgram program ({}, home.folder, home.environment());
    ASSERT_TRUE (program.started());

    juce::StringArray windows;
    while (windows.isEmpty() && juce::Time::getMillisecondCounterHiRes() - started < 10000)
    {
        windows = sorvelinWindows (program.processId());
        if (windows.isEmpty())
            juce::Thread::sleep (5);
    }
    const double startMs = juce::Time::getMillisecondCounterHiRes() - started;
    ASSERT_FALSE (windows.isEmpty()) << program.waitForExit (100).standardError;
    std::cout << "[ measured ] launch to window shown: " << juce::roundToInt (startMs) << " ms" << std::endl;
    EXPECT_LT (startMs, 1500.0);

    // Let it run a little (timer, empty audio device) before closing it as a user would.
    juce::Thread::sleep (300);
    ASSERT_TRUE (windowManager.pressCloseButton ((unsigned long) windows[0].getLargeIntValue()));
    const auto run = program.waitForExit (10000);
    EXPECT_EQ (run.exitCode, 0) << run.standardError;

    // The settings file is made only when a setting changes, and nothing changed one.
    EXPECT_FALSE (home.folder.getChildFile ("config/Sorvelin/Sorvelin.settings").exists());
}

TEST (SorvelinProgram, WithoutADisplaySaysSoAndEndsWithAnError)
{
    if (! haveProgram())
        GTEST_SKIP() << "needs the built program";

    TemporaryHome home;
    auto environment = home.environment();
    environment["DISPLAY"] = "";
    RunningProgram program ({}, home.folder, environment);
    const auto run = program.waitForExit (10000);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_LT (run.exitCode, 128) << "it must end by itself, not by a signal";
    EXPECT_TRUE (run.standardError.contains ("no display")) << run.standardError;
}

TEST (SorvelinProgram, ProbeWritesThePitchReportBesideTheSoundInCrLf)
{
    if (! haveProgram())
        GTEST_SKIP() << "needs the built program";

    TemporaryHome home;
    const auto folder = makeFolder();
    const auto sound = folder.getChildFile ("take.wav");
    ASSERT_TRUE (testsound::writeSound (sound, testsound::sines ({ 220.0 }, 48000.0, 96000), 48000.0));

    // A relative path is taken from the working folder; no display is needed.
    auto environment = home.environment();
    environment["DISPLAY"] = "";
    RunningProgram program ({ "--probe", "take.wav" }, folder, environment);
    const auto run = program.waitForExit (30000);
    EXPECT_EQ (run.exitCode, 0) << run.standardError;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder.getChildFile ("take.probe.txt").loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("mark: A3 ")) << text;
    EXPECT_TRUE (text.contains ("\r\nnote: A3 ")) << text;
    EXPECT_TRUE (text.contains ("\r\ntable: ")) << text;
    EXPECT_TRUE (text.endsWith ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    folder.deleteRecursively();
}

TEST (SorvelinProgram, ProbeOfAnUnreadableFileReportsTheErrorAndEndsWithZero)
{
    if (! haveProgram())
        GTEST_SKIP() << "needs the built program";

    TemporaryHome home;
    const auto folder = makeFolder();
    ASSERT_TRUE (folder.getChildFile ("noise").replaceWithText ("this is not a sound"));
    auto environment = home.environment();
    environment["DISPLAY"] = "";
    RunningProgram program ({ "--probe", folder.getChildFile ("noise").getFullPathName() }, folder, environment);
    const auto run = program.waitForExit (30000);
    EXPECT_EQ (run.exitCode, 0) << run.standardError;

    // A name without a dot gains ".probe.txt".
    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder.getChildFile ("noise.probe.txt").loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "could not read noise\r\n");
    folder.deleteRecursively();
}

TEST (SorvelinProgram, ModesItCannotRunYetSaySoAndEndWithAnError)
{
    if (! haveProgram())
        GTEST_SKIP() << "needs the built program";

    struct Case { juce::StringArray args; const char* says; };
    const Case cases[] = {
        { { "--script", "demo.txt", "--fps", "25" }, "--script" },
        { { "--startshot", "panel.png" }, "--startshot" },
    };

    TemporaryHome home;
    const auto folder = makeFolder();
    for (const auto& c : cases)
    {
        RunningProgram program (c.args, folder, home.environment());
        const auto run = program.waitForExit (10000);
        EXPECT_NE (run.exitCode, 0) << c.args.joinIntoString (" ");
        EXPECT_LT (run.exitCode, 128) << "it must end by itself, not by a signal";
        EXPECT_TRUE (run.standardError.contains (c.says)) << run.standardError;
    }
    EXPECT_FALSE (folder.getChildFile ("panel.png").exists());
    folder.deleteRecursively();
}

TEST (SorvelinProgram, UpdateOptionAsksTheReleaseListAtOnce)
{
    if (! haveProgram() || ! haveDisplay())
        GTEST_SKIP() << "needs the built program and an X display (run under xvfb-run)";

    ScreenInputLock screen;
    // A release list on this computer that takes one request and answers 404.
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    TemporaryHome home;
    auto environment = home.environment();
    environment["SORVELIN_UPDATE_URL"] = "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/latest";
    RunningProgram program ({ "--update" }, home.folder, environment);
    ASSERT_TRUE (program.started());

    ASSERT_EQ (listener.waitUntilReady (true, 15000), 1) << "no request came: " << program.waitForExit (100).standardError;
    std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
    ASSERT_NE (client, nullptr);
    juce::String request;
    char buffer[1024];
    while (! request.contains ("\r\n\r\n") && client->waitUntilReady (true, 5000) == 1)
    {
        const int got = client->read (buffer, (int) sizeof (buffer), false);
        if (got <= 0)
            break;
        request += juce::String::fromUTF8 (buffer, got);
    }
    const juce::String answer ("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    client->write (answer.toRawUTF8(), (int) answer.getNumBytesAsUTF8());

    EXPECT_TRUE (request.startsWith ("GET /latest HTTP/1.1\r\n")) << request;
    EXPECT_TRUE (request.contains ("\r\nUser-Agent: Sorvelin/" SORVELIN_VERSION "\r\n")) << request;
    EXPECT_TRUE (request.contains ("\r\nAccept: application/vnd.github+json\r\n")) << request;
    program.waitForExit (300);   // still showing its "Updates" box: ended here
}
