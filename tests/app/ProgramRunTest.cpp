// The real program, started as a user starts it: its window and start panel under the
// virtual X server, its probe report and start-panel picture, and its "--update" check.
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <iostream>
#include <sys/socket.h>
#include <thread>
#include "tests/app/ProgramRunner.h"
#include "tests/support/ProjectRig.h"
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
        // A virtual server that has just lost its last client starts afresh and takes a
        // moment before it accepts connections again.
        waitFor ([this] { return (display = openDisplay (nullptr)) != nullptr; }, 30000);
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

// Closes the program's window as a user would and waits for the program to end; its run,
// or an exit code of -1 when it went on for 30 s.
ProgramRun closeAndWait (StandInWindowManager& windowManager, RunningProgram& program, const juce::String& window)
{
    if (! windowManager.pressCloseButton ((unsigned long) window.getLargeIntValue()))
        return {};
    waitFor ([&]
    {
        if (program.hasEnded())
            return true;
        wakeWindow (window);
        return false;
    }, 30000);
    return program.waitForExit (100);
}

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

    // (How long the window takes is reported, not held to a limit: on a busy machine it
    // depends on what else runs.)
    juce::StringArray windows;
    waitFor ([&] { return ! (windows = sorvelinWindows (program.processId())).isEmpty(); }, 30000);
    const double startMs = juce::Time::getMillisecondCounterHiRes() - started;
    ASSERT_FALSE (windows.isEmpty()) << program.waitForExit (100).standardError;
    std::cout << "[ measured ] launch to window shown: " << juce::roundToInt (startMs) << " ms" << std::endl;

    // Once it has started all the way (the start panel, the last step, shows) it is closed
    // as a user would close it.
    ASSERT_TRUE (waitFor ([&] { return ! sorvelinWindows (program.processId(), "^Sorvelin$").isEmpty(); }, 30000))
        << "no start panel";
    const auto run = closeAndWait (windowManager, program, windows[0]);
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
    const auto run = program.waitForExit (30000);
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

namespace
{
// A home whose user folder holds two saved songs and an autosave, all with fixed times so
// that the start panel shows the same texts on every run.
struct StartPanelHome
{
    TemporaryHome home;
    juce::File userFolder = home.folder.getChildFile ("Documents/Sorvelin");
    juce::File last = userFolder.getChildFile ("Bass line.sorvelin");

    StartPanelHome()
    {
        const auto place = [] (const juce::File& f, int day)
        {
            f.getParentDirectory().createDirectory();
            f.replaceWithText ("{}");
            f.setLastModificationTime (juce::Time (2024, 2, day, 12, 0, 0, 0, false));
        };
        place (last, 5);
        place (userFolder.getChildFile ("Drums/Kit.instrument"), 9);
        place (userFolder.getChildFile ("Autosave/Autosave.sorvelin"), 11);
        // The last file opened, as the settings file keeps it.
        const auto settings = home.folder.getChildFile ("config/Sorvelin/Sorvelin.settings");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"lastFile\" val=\""
                                  + last.getFullPathName() + "\"/>\n</PROPERTIES>\n");
    }

    std::map<juce::String, juce::String> environment() const
    {
        auto e = home.environment();
        e["TZ"] = "UTC";
        return e;
    }
};

juce::File goldenStartPanel()
{
    return juce::File (SORVELIN_TEST_DATA_DIR).getChildFile ("start-panel.png");
}

// The share of pixels where the two pictures differ clearly (by more than 48 in a colour
// channel: the folder's path in the panel's caption differs from run to run).
double differingShare (const juce::File& a, const juce::File& b)
{
    return ::differingShare (juce::ImageFileFormat::loadFrom (a), juce::ImageFileFormat::loadFrom (b), 48);
}

// The running tool's standard output, or nothing when it failed.
juce::String toolOutput (const juce::StringArray& args)
{
    juce::ChildProcess tool;
    if (! tool.start (args, juce::ChildProcess::wantStdOut))
        return {};
    const auto out = tool.readAllProcessOutput();
    return tool.getExitCode() == 0 ? out : juce::String();
}
} // namespace

TEST (SorvelinProgram, StartShotPaintsTheStartPanelAsTheGoldenPicture)
{
    if (! haveProgram())
        GTEST_SKIP() << "needs the built program";

    StartPanelHome setup;
    const auto folder = makeFolder();
    auto environment = setup.environment();
    environment["DISPLAY"] = "";   // painted without a screen
    RunningProgram program ({ "--startshot", "panel.png", "--last", setup.last.getFullPathName() }, folder, environment);
    const auto run = program.waitForExit (30000);
    EXPECT_EQ (run.exitCode, 0) << run.standardError;

    const auto shot = folder.getChildFile ("panel.png");
    const auto image = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 560);
    EXPECT_EQ (image.getHeight(), 510) << "the autosave to recover makes it taller";
    EXPECT_LT (differingShare (shot, goldenStartPanel()), 0.01);

    // Without the autosave the panel is 470 high; a picture that cannot be written says so.
    ASSERT_TRUE (setup.userFolder.getChildFile ("Autosave").deleteRecursively());
    RunningProgram again ({ "--startshot", "panel.png" }, folder, environment);
    EXPECT_EQ (again.waitForExit (30000).exitCode, 0);
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (shot).getHeight(), 470);

    ASSERT_TRUE (folder.getChildFile ("in the way").replaceWithText ("a file, not a folder"));
    RunningProgram refused ({ "--startshot", "in the way/panel.png" }, folder, environment);
    const auto failed = refused.waitForExit (30000);
    EXPECT_EQ (failed.exitCode, 1);
    EXPECT_TRUE (failed.standardError.contains ("could not write")) << failed.standardError;
    folder.deleteRecursively();
}

TEST (SorvelinProgram, AStartWithoutAFileShowsTheStartPanelOverTheWindow)
{
    if (! haveProgram() || ! haveDisplay() || toolOutput ({ "xdotool", "version" }).isEmpty() || ! testsound::ffmpegAvailable())
        GTEST_SKIP() << "needs the built program, an X display, xdotool and ffmpeg";

    ScreenInputLock screen;
    StandInWindowManager windowManager;
    ASSERT_TRUE (windowManager.ready());
    StartPanelHome setup;
    RunningProgram program ({}, setup.home.folder, setup.environment());
    ASSERT_TRUE (program.started());

    juce::StringArray main, panel;
    ASSERT_TRUE (waitFor ([&] { return ! (main = sorvelinWindows (program.processId())).isEmpty(); }, 30000));
    ASSERT_TRUE (waitFor ([&] { return ! (panel = sorvelinWindows (program.processId(), "^Sorvelin$")).isEmpty(); }, 30000));

    // The dialog on the screen looks as the screenshot mode paints the panel, once it has
    // painted itself.
    const auto area = windowGeometry (panel[0]);
    EXPECT_EQ (area.getWidth(), 560);
    EXPECT_EQ (area.getHeight(), 510);
    const auto grab = setup.home.folder.getChildFile ("screen.png");
    double share = 1.0;
    waitFor ([&]
    {
        share = testsound::runFfmpeg ({ "-f", "x11grab", "-draw_mouse", "0", "-video_size",
                                        juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()), "-i",
                                        juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) + "+"
                                            + juce::String (area.getX()) + "," + juce::String (area.getY()),
                                        "-frames:v", "1", grab.getFullPathName() })
                    ? differingShare (grab, goldenStartPanel())
                    : 1.0;
        return share < 0.01;
    }, 30000);
    EXPECT_LT (share, 0.01);

    // "New" closes it and leaves the window with the song it started with.
    juce::ChildProcess click;
    ASSERT_TRUE (click.start (juce::StringArray { "xdotool", "mousemove", "--window", panel[0], "481", "123", "click", "1" }, 0));
    click.waitForProcessToFinish (30000);
    EXPECT_TRUE (waitFor ([&]
    {
        wakeWindow (panel[0]);
        return sorvelinWindows (program.processId(), "^Sorvelin$").isEmpty();
    }, 30000));

    EXPECT_EQ (closeAndWait (windowManager, program, main[0]).exitCode, 0);
    EXPECT_TRUE (setup.userFolder.getChildFile ("Autosave/Autosave.sorvelin").existsAsFile())
        << "passed over, the earlier work stays to be offered again";
}

TEST (SorvelinProgram, AStartWithAProjectShowsNoStartPanelAndRemembersTheFile)
{
    if (! haveProgram() || ! haveDisplay())
        GTEST_SKIP() << "needs the built program and an X display (run under xvfb-run)";

    ScreenInputLock screen;
    StandInWindowManager windowManager;
    ASSERT_TRUE (windowManager.ready());
    TemporaryHome home;
    const auto project = home.folder.getChildFile ("Groove.sorvelin");
    {
        ProjectRig rig;
        ASSERT_TRUE (rig.save (project));
    }
    RunningProgram program ({ "Groove.sorvelin" }, home.folder, home.environment());
    juce::StringArray main;
    ASSERT_TRUE (waitFor ([&] { return ! (main = sorvelinWindows (program.processId(), "^Sorvelin  -  Groove$")).isEmpty(); },
                          30000))
        << program.waitForExit (100).standardError;
    // Nothing shows that a panel will not come, so the screen is watched for a second
    // from the moment the window shows.
    EXPECT_FALSE (waitFor ([&] { return ! sorvelinWindows (program.processId(), "^Sorvelin$").isEmpty(); }, 1000))
        << "no start panel";

    EXPECT_EQ (closeAndWait (windowManager, program, main[0]).exitCode, 0);
    const auto settings = juce::parseXML (home.folder.getChildFile ("config/Sorvelin/Sorvelin.settings"));
    ASSERT_NE (settings, nullptr);
    auto* lastFile = settings->getChildByAttribute ("name", "lastFile");
    ASSERT_NE (lastFile, nullptr);
    EXPECT_EQ (lastFile->getStringAttribute ("val"), project.getFullPathName());
}

namespace
{
// A MIDI file of a few notes that does not say its tempo.
bool writeTune (const juce::File& file)
{
    juce::MidiMessageSequence sequence;
    for (int i = 0; i < 4; ++i)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 960.0);
        sequence.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 960.0 + 480.0);
    }
    sequence.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (sequence);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out, 1);
}

// Gives the window the X input focus and types the keys there; true when xdotool typed them.
bool typeInto (const juce::String& window, const juce::StringArray& keys)
{
    juce::StringArray typing { "xdotool", "key" };
    typing.addArray (keys);
    for (const auto& args : { juce::StringArray { "xdotool", "windowfocus", "--sync", window }, typing })
    {
        juce::ChildProcess tool;
        if (! tool.start (args, 0) || ! tool.waitForProcessToFinish (30000) || tool.getExitCode() != 0)
            return false;
    }
    return true;
}
} // namespace

// The work of a run that was killed is autosaved; a start with a file shows no start panel,
// so saving that file, or closing the window with nothing unsaved, must not delete it. Once
// the start panel has offered it, Escape and a clean quit keep it too.
TEST (SorvelinProgram, AKilledRunsAutosaveStaysUntilItIsRecoveredOrDiscarded)
{
    if (! haveProgram() || ! haveDisplay() || toolOutput ({ "xdotool", "version" }).isEmpty())
        GTEST_SKIP() << "needs the built program, an X display and xdotool";

    ScreenInputLock screen;
    StandInWindowManager windowManager;
    ASSERT_TRUE (windowManager.ready());
    TemporaryHome home;
    const auto autosave = home.folder.getChildFile ("Documents/Sorvelin/Autosave/Autosave.sorvelin");
    const auto project = home.folder.getChildFile ("Groove.sorvelin");
    {
        ProjectRig rig;
        ASSERT_TRUE (rig.save (project));
    }
    ASSERT_TRUE (writeTune (home.folder.getChildFile ("Tune.mid")));

    // A MIDI file imported and given its tempo is untitled, unsaved work: autosaved about a
    // minute later.
    {
        RunningProgram crashed ({ "Tune.mid" }, home.folder, home.environment());
        juce::StringArray tempo;
        ASSERT_TRUE (waitFor ([&] { return ! (tempo = sorvelinWindows (crashed.processId(), "^Tempo$")).isEmpty(); }, 30000))
            << crashed.waitForExit (100).standardError;
        // The tempo box lies 130 px in and 92 px down in the dialog's content, below its
        // title bar.
        const auto dialog = windowGeometry (tempo[0]);
        const int border = (dialog.getWidth() - 420) / 2;
        const auto box = juce::Point<int> (border + 180, dialog.getHeight() - 220 - border + 112);
        bool answered = false;
        for (int attempt = 0; attempt < 5 && ! answered; ++attempt)
        {
            juce::ChildProcess click;
            ASSERT_TRUE (click.start (juce::StringArray { "xdotool", "mousemove", "--window", tempo[0], juce::String (box.x),
                                                          juce::String (box.y), "click", "1" }, 0));
            click.waitForProcessToFinish (30000);
            ASSERT_TRUE (typeInto (tempo[0], { "ctrl+a", "9", "0", "Return" }));
            answered = waitFor ([&]
            {
                wakeWindow (tempo[0]);
                return sorvelinWindows (crashed.processId(), "^Tempo$").isEmpty();
            }, 6000);
        }
        ASSERT_TRUE (answered) << "the tempo typed in";
        ASSERT_TRUE (waitFor ([&] { return autosave.existsAsFile() && autosave.getSize() > 0; }, 180000));
        ASSERT_EQ (kill (crashed.processId(), SIGKILL), 0);
        EXPECT_EQ (crashed.waitForExit (30000).exitCode, 128 + SIGKILL);
    }
    const auto recovery = autosave.loadFileAsString();
    ASSERT_TRUE (recovery.contains ("\"notes\""));

    // Started with the project: Ctrl+S writes it at once, then the window closes.
    {
        const auto before = juce::Time (2020, 0, 1, 0, 0);
        ASSERT_TRUE (project.setLastModificationTime (before));
        RunningProgram program ({ "Groove.sorvelin" }, home.folder, home.environment());
        juce::StringArray main;
        ASSERT_TRUE (waitFor ([&] { return ! (main = sorvelinWindows (program.processId(), "^Sorvelin  -  Groove$")).isEmpty(); },
                              30000))
            << program.waitForExit (100).standardError;
        bool saved = false;
        for (int attempt = 0; attempt < 10 && ! saved; ++attempt)
        {
            ASSERT_TRUE (typeInto (main[0], { "ctrl+s" }));
            saved = waitFor ([&]
            {
                wakeWindow (main[0]);
                return project.getLastModificationTime() != before;
            }, 3000);
        }
        ASSERT_TRUE (saved) << "Ctrl+S saved the project";
        EXPECT_TRUE (autosave.existsAsFile()) << "the save keeps the killed run's work";
        EXPECT_EQ (closeAndWait (windowManager, program, main[0]).exitCode, 0);
        EXPECT_TRUE (autosave.loadFileAsString() == recovery) << "a clean quit with nothing unsaved keeps it";
    }

    // Started without a file, the start panel offers it; Escape closes the panel.
    {
        RunningProgram program ({}, home.folder, home.environment());
        juce::StringArray main, panel;
        ASSERT_TRUE (waitFor ([&] { return ! (main = sorvelinWindows (program.processId())).isEmpty(); }, 30000));
        ASSERT_TRUE (waitFor ([&] { return ! (panel = sorvelinWindows (program.processId(), "^Sorvelin$")).isEmpty(); }, 30000));
        bool closed = false;
        for (int attempt = 0; attempt < 10 && ! closed; ++attempt)
        {
            ASSERT_TRUE (typeInto (panel[0], { "Escape" }));
            closed = waitFor ([&]
            {
                wakeWindow (panel[0]);
                return sorvelinWindows (program.processId(), "^Sorvelin$").isEmpty();
            }, 3000);
        }
        ASSERT_TRUE (closed) << "Escape closes the start panel";
        EXPECT_EQ (closeAndWait (windowManager, program, main[0]).exitCode, 0);
        EXPECT_TRUE (autosave.loadFileAsString() == recovery) << "offered but neither recovered nor discarded, it stays";
    }
}

TEST (SorvelinProgram, AProbeReportThatCannotBeWrittenSaysSo)
{
    if (! haveProgram())
        GTEST_SKIP() << "needs the built program";

    TemporaryHome home;
    const auto folder = makeFolder();
    ASSERT_TRUE (testsound::writeSound (folder.getChildFile ("take.wav"), testsound::sines ({ 220.0 }, 48000.0, 48000), 48000.0));
    // A folder where the report should go: the report cannot replace it.
    ASSERT_TRUE (folder.getChildFile ("take.probe.txt").getChildFile ("inside").create());
    auto environment = home.environment();
    environment["DISPLAY"] = "";
    RunningProgram program ({ "--probe", "take.wav" }, folder, environment);
    const auto run = program.waitForExit (30000);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.standardError.contains ("could not write the report")) << run.standardError;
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

    ASSERT_EQ (listener.waitUntilReady (true, 30000), 1) << "no request came: " << program.waitForExit (100).standardError;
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

TEST (SorvelinProgram, ClosingTheWindowDuringADrippingUpdateCheckEndsTheProgramAtOnce)
{
    if (! haveProgram() || ! haveDisplay())
        GTEST_SKIP() << "needs the built program and an X display (run under xvfb-run)";

    ScreenInputLock screen;
    StandInWindowManager windowManager;
    ASSERT_TRUE (windowManager.ready());
    // A release list on this computer that answers at 200 bytes a second, never ending.
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    TemporaryHome home;
    auto environment = home.environment();
    environment["SORVELIN_UPDATE_URL"] = "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/latest";
    RunningProgram program ({}, home.folder, environment);
    ASSERT_TRUE (program.started());

    ASSERT_EQ (listener.waitUntilReady (true, 15000), 1) << "no request came: " << program.waitForExit (100).standardError;
    std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
    ASSERT_NE (client, nullptr);
    const int socket = client->getRawSocketHandle();
    const juce::String head ("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
    ASSERT_GT (::send (socket, head.toRawUTF8(), head.getNumBytesAsUTF8(), MSG_NOSIGNAL), 0);
    std::atomic<bool> dripping { true };
    std::thread drip ([&]
    {
        while (dripping && ::send (socket, " ", 1, MSG_NOSIGNAL) == 1)
            juce::Thread::sleep (5);
    });

    juce::StringArray windows;
    waitFor ([&] { return ! (windows = sorvelinWindows (program.processId())).isEmpty(); }, 10000);
    ASSERT_FALSE (windows.isEmpty()) << program.waitForExit (100).standardError;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (windowManager.pressCloseButton ((unsigned long) windows[0].getLargeIntValue()));
    const auto run = program.waitForExit (30000);
    const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
    dripping = false;
    drip.join();

    std::cout << "[ measured ] close button to the program's end during a dripping check: " << juce::roundToInt (ms) << " ms" << std::endl;
    EXPECT_EQ (run.exitCode, 0) << run.standardError;
    EXPECT_FALSE (run.standardError.contains ("killing thread by force")) << run.standardError;
    EXPECT_LT (ms, 1000.0);
}

// At the first start after an update kept files of the user's, the notice about them is
// answered first: it has the keys (Return presses its OK), and the start panel opens
// only once it is gone, with the keys its own.
TEST (SorvelinProgram, TheKeptFilesNoticeIsAnsweredBeforeTheStartPanelOpens)
{
    if (! haveProgram() || ! haveDisplay() || toolOutput ({ "xdotool", "version" }).isEmpty())
        GTEST_SKIP() << "needs the built program, an X display and xdotool";

    ScreenInputLock screen;
    StandInWindowManager windowManager;
    ASSERT_TRUE (windowManager.ready());
    StartPanelHome setup;
    ASSERT_TRUE (setup.userFolder.getChildFile ("Kept from updates/Sorvelin 0.1.16").createDirectory());
    RunningProgram program ({}, setup.home.folder, setup.environment());
    ASSERT_TRUE (program.started());

    const auto focused = [] { return toolOutput ({ "xdotool", "getwindowfocus" }).trim(); };
    juce::StringArray main, notice;
    ASSERT_TRUE (waitFor ([&] { return ! (main = sorvelinWindows (program.processId())).isEmpty(); }, 30000));
    ASSERT_TRUE (waitFor ([&] { return ! (notice = sorvelinWindows (program.processId(), "^Your files were kept$")).isEmpty(); },
                          30000));
    // The notice has the keys, and the start panel, which would come at once, waits:
    // nothing shows that it will not come, so the screen is watched for a second and a half
    // from the moment the notice has the keys.
    EXPECT_TRUE (waitFor ([&] { return focused() == notice[0]; }, 30000)) << focused() << " has the keys";
    EXPECT_FALSE (waitFor ([&] { return ! sorvelinWindows (program.processId(), "^Sorvelin$").isEmpty(); }, 1500))
        << "the start panel waits for the notice";

    // Return, typed as on the keyboard: it goes to the window that has the keys.
    juce::ChildProcess key;
    ASSERT_TRUE (key.start (juce::StringArray { "xdotool", "key", "Return" }, 0));
    key.waitForProcessToFinish (30000);
    EXPECT_TRUE (waitFor ([&]
    {
        wakeWindow (notice[0]);
        return sorvelinWindows (program.processId(), "^Your files were kept$").isEmpty();
    }, 30000))
        << "Return answered the notice";
    juce::StringArray panel;
    ASSERT_TRUE (waitFor ([&] { return ! (panel = sorvelinWindows (program.processId(), "^Sorvelin$")).isEmpty(); }, 30000));
    EXPECT_TRUE (waitFor ([&] { return focused() == panel[0]; }, 30000)) << "the start panel has the keys";

    EXPECT_EQ (closeAndWait (windowManager, program, main[0]).exitCode, 0);
}
