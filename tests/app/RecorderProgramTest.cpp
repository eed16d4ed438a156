// The real program in script mode, as a user runs it: a script filmed into a video with
// the system's ffmpeg, and the scripts and outputs it refuses.
#include <gtest/gtest.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>
#include "tests/app/ProgramRunner.h"
#include "tests/support/ScreenInputLock.h"
#include "engine/SoundEngine.h"
#include "files/ProjectFile.h"
#include "model/KeyFrequencyTable.h"
#include "model/Song.h"
#include "model/Tuning.h"

// Runs the built program as a separate process on small scripts and judges it from outside, by its
// exit code, standard error, log and the files it leaves. Each test first skips if the program or
// a tool it needs is missing, then writes its script into a fresh folder, starts the run there
// under a temporary home and waits for its end before reading any result. Tests that put windows
// on the screen hold the screen lock throughout; the windowless runs get an empty DISPLAY instead.
// The variable declared here passes this process's own environment on to the X server that one
// test starts.
extern char** environ;

namespace
{
bool found (const char* program)
{
    // The output is read to its end before the exit code is asked for, so the code belongs to a
    // finished search. A machine without "which" itself also counts as not having the program.
    juce::ChildProcess which;
    return which.start (juce::StringArray { "which", program }) && which.readAllProcessOutput().isNotEmpty()
           && which.getExitCode() == 0;
}

// ffprobe's "codec duration" of each stream.
juce::StringArray streams (const juce::File& video)
{
    // ffprobe prints the fields in its own order, not the order asked for: a line reads like
    // "h264,video,2.200000". The child's error output is captured with the rest, so a complaint
    // from ffprobe shows up among the lines and in the caller's failure message.
    juce::ChildProcess ffprobe;
    if (! ffprobe.start (juce::StringArray { "ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,duration",
                                             "-of", "csv=p=0", video.getFullPathName() }))
        return {};
    // Without the trim, the closing line break would add an empty string, and two streams would
    // count as three.
    return juce::StringArray::fromLines (ffprobe.readAllProcessOutput().trim());
}

// The width and height of the video's picture.
juce::Point<int> videoSize (const juce::File& video)
{
    // Only the video stream is selected, so the answer is one line such as "640,400", split at its
    // comma. If ffprobe can't start or prints nothing, the result is 0 by 0.
    juce::ChildProcess ffprobe;
    if (! ffprobe.start (juce::StringArray { "ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                             "stream=width,height", "-of", "csv=p=0", video.getFullPathName() }))
        return {};
    const auto text = ffprobe.readAllProcessOutput().trim();
    return { text.upToFirstOccurrenceOf (",", false, false).getIntValue(), text.fromFirstOccurrenceOf (",", false, false).getIntValue() };
}
} // namespace

TEST (RecorderProgram, FilmsAScriptIntoAVideoWithSound)
{
    // Declared first, so it is destroyed last: the screen stays locked until the program object
    // below is gone.
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    if (! sorvelinProgram().existsAsFile() || ! found ("ffmpeg") || ! found ("ffprobe"))
        GTEST_SKIP() << "needs the built program, ffmpeg and ffprobe";

    TemporaryHome home;
    const auto folder = uniqueTemporaryFolder ("sorvelin-film");
    // 0.55 + 0.25 + 0.5 + 0.3 s of steps and the 0.6 s tail: 66 frames at 30 fps, 2.2 s.
    folder.getChildFile ("demo.txt").replaceWithText ("click fxtab\nplay C4 0.5   # a note\nwait 0.3\n");
    folder.getChildFile ("out").createDirectory();
    // Both paths are relative to the working folder handed to the run. The log, the sound copy and
    // the frames folder checked below take the video's place and name: out/demo.log, out/demo.wav
    // and out/demo_frames.
    RunningProgram program ({ "--script", "demo.txt", "--record", "out/demo.mp4", "--size", "640x400" }, folder,
                            home.environment());
    const auto run = program.waitForExit (120000);
    ASSERT_EQ (run.exitCode, 0) << run.standardError << folder.getChildFile ("out/demo.log").loadFileAsString();

    const auto video = folder.getChildFile ("out/demo.mp4");
    // From here on this list hides the function of the same name, so tools can no longer be looked
    // up in this test.
    const auto found = streams (video);
    ASSERT_EQ (found.size(), 2) << found.joinIntoString ("\n");
    EXPECT_TRUE (found[0].startsWith ("h264,video,")) << found[0];
    EXPECT_TRUE (found[1].startsWith ("aac,audio,")) << found[1];
    // The duration is the text after the last comma. One frame at 30 fps lasts 0.033 s, so a video
    // one frame off passes here and one two frames off (0.067 s) fails; the log check below pins
    // the count to exactly 66.
    EXPECT_NEAR (found[0].fromLastOccurrenceOf (",", false, false).getDoubleValue(), 2.2, 0.05);
    EXPECT_NEAR (found[1].fromLastOccurrenceOf (",", false, false).getDoubleValue(), 2.2, 0.05);

    juce::MemoryBlock log;
    // Loading through a block tells a log that can't be read from an empty one; loadFileAsString
    // would give an empty string for both.
    ASSERT_TRUE (folder.getChildFile ("out/demo.log").loadFileAsData (log));
    const auto text = log.toString();
    EXPECT_TRUE (text.startsWith ("recorded 66 frames, 2.20 s, peak ")) << text;
    EXPECT_TRUE (text.endsWith (" ms at worst\r\n")) << text;
    EXPECT_TRUE (folder.getChildFile ("out/demo.wav").existsAsFile());
    // The frames are working files: after a good run only the video, its sound copy and the log
    // stay.
    EXPECT_FALSE (folder.getChildFile ("out/demo_frames").exists());
    folder.deleteRecursively();
}

TEST (RecorderProgram, WithoutADisplayAScriptMayOpenTheHelpWindowAndAnAlert)
{
    if (! sorvelinProgram().existsAsFile() || ! found ("ffmpeg"))
        GTEST_SKIP() << "needs the built program and ffmpeg";

    // The windowless run has no screen for the help window or the "Make pattern" alert to
    // centre on; they crashed it before it gave them one.
    TemporaryHome home;
    auto environment = home.environment();
    // Set in this test's own copy of the environment. No window reaches the screen, so the test
    // takes no screen lock.
    environment["DISPLAY"] = "";
    const auto folder = uniqueTemporaryFolder ("sorvelin-film");
    // Each click is followed by 0.2 s, or 6 frames at 30 fps, so filming goes on after whatever
    // the click opened.
    folder.getChildFile ("demo.txt").replaceWithText ("click seqtab\nwait 0.2\nclick makepattern\nwait 0.2\n"
                                                      "click shortcuts\nwait 0.2\n");
    RunningProgram program ({ "--script", "demo.txt", "--record", "demo.mp4", "--size", "640x400" }, folder, environment);
    const auto run = program.waitForExit (120000);
    const auto log = folder.getChildFile ("demo.log").loadFileAsString();
    // The checks from here on are EXPECTs, so a failed run still reaches the folder's removal and
    // reports all its symptoms.
    EXPECT_EQ (run.exitCode, 0) << run.standardError << log;
    EXPECT_TRUE (log.startsWith ("recorded ")) << log;
    EXPECT_TRUE (folder.getChildFile ("demo.mp4").existsAsFile());
    folder.deleteRecursively();
}

// With no display named, the framework would open the local desktop's ":0" anyway, and the
// run ended (exit 1, no log) when that X server went away: a run while a server on :0
// comes and goes records as one without any.
TEST (RecorderProgram, AWindowlessRunTakesNoDisplayItWasNotGiven)
{
    if (! sorvelinProgram().existsAsFile() || ! found ("ffmpeg") || ! found ("Xvfb"))
        GTEST_SKIP() << "needs the built program, ffmpeg and Xvfb";
    // Either the socket or the lock file is reason enough to skip: a second server can't take the
    // same display, and this test must end only a server it started itself.
    if (juce::File ("/tmp/.X11-unix/X0").exists() || juce::File ("/tmp/.X0-lock").exists())
        GTEST_SKIP() << "display :0 is taken on this machine";

    // Ended as a user's session ends (SIGTERM), so it takes its lock and socket with it.
    std::vector<char*> serverArgs { const_cast<char*> ("Xvfb"), const_cast<char*> (":0"), const_cast<char*> ("-nolisten"),
                                    const_cast<char*> ("tcp"), nullptr };
    pid_t server = -1;
    // posix_spawnp searches the PATH and returns an error number rather than setting errno, so 0
    // means the server process was started, not that it accepts connections yet.
    ASSERT_EQ (posix_spawnp (&server, "Xvfb", nullptr, nullptr, serverArgs.data(), environ), 0);
    // Waiting for the process after the signal makes the server truly gone on return and leaves no
    // zombie. Resetting the id makes a second call harmless; kill with -1 would signal every
    // process this user may signal. Nothing calls this automatically, so each way out after the
    // spawn has to, and no ASSERT may stand between the two.
    const auto endServer = [&]
    {
        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
            server = -1;
        }
    };
    // The socket's appearance is the sign that the server is up.
    if (! waitFor ([] { return juce::File ("/tmp/.X11-unix/X0").exists(); }, 30000))
    {
        endServer();
        FAIL() << "the X server on :0 did not start";
    }

    TemporaryHome home;
    auto environment = home.environment();
    environment["DISPLAY"] = "";
    const auto folder = uniqueTemporaryFolder ("sorvelin-film");
    // Five seconds make 150 frames at 30 fps, so plenty of filming is left when the first frame
    // file appears and the server is ended.
    folder.getChildFile ("demo.txt").replaceWithText ("wait 5\n");
    RunningProgram program ({ "--script", "demo.txt", "--record", "demo.mp4" }, folder, environment);
    // Once the run films, the server goes.
    EXPECT_TRUE (waitFor ([&] { return folder.getChildFile ("demo_frames").getNumberOfChildFiles (juce::File::findFiles) > 0
                                       || program.hasEnded(); }, 60000));
    // This has to come before the wait for the program's end, or the server would outlive the
    // filming and the test would show nothing. The wait above also stops when the program has
    // ended, so an early failure doesn't use up the full minute.
    endServer();

    const auto run = program.waitForExit (120000);
    const auto log = folder.getChildFile ("demo.log").loadFileAsString();
    EXPECT_EQ (run.exitCode, 0) << run.standardError << log;
    EXPECT_TRUE (log.startsWith ("recorded ")) << log;
    folder.deleteRecursively();
}

TEST (RecorderProgram, RefusesBrokenScriptsAndOutputsThatWouldBeOverwritten)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    if (! sorvelinProgram().existsAsFile())
        GTEST_SKIP() << "needs the built program";

    TemporaryHome home;
    const auto folder = uniqueTemporaryFolder ("sorvelin-film");
    folder.getChildFile ("demo.txt").replaceWithText ("wait 1\n\nplay C4 1\nclick nothing\nwait 2\n");
    {
        RunningProgram program ({ "--script", "demo.txt", "--record", "demo.mp4" }, folder, home.environment());
        const auto run = program.waitForExit (30000);
        EXPECT_EQ (run.exitCode, 2) << run.standardError;
        EXPECT_EQ (folder.getChildFile ("demo.log").loadFileAsString(), "script error: line 4: can't click nothing\r\n");
        EXPECT_FALSE (folder.getChildFile ("demo_frames").exists());
        EXPECT_FALSE (folder.getChildFile ("demo.mp4").exists());
    }
    {
        // With no --record given, the log is called recording.log and lies in the working folder.
        RunningProgram program ({ "--script", "missing.txt" }, folder, home.environment());
        const auto run = program.waitForExit (30000);
        EXPECT_EQ (run.exitCode, 2) << run.standardError;
        EXPECT_EQ (folder.getChildFile ("recording.log").loadFileAsString(),
                   "script error: no script " + folder.getChildFile ("missing.txt").getFullPathName() + "\r\n");
    }
    // These endings belong to the files written beside a video. demo.txt is still the broken
    // script, so exit code 2 alone would prove little here: the message and the untouched "keep
    // me" show that the output name was refused.
    for (const auto* output : { "take.wav", "take.log" })
    {
        folder.getChildFile (output).replaceWithText ("keep me");
        RunningProgram program ({ "--script", "demo.txt", "--record", output }, folder, home.environment());
        const auto run = program.waitForExit (30000);
        EXPECT_EQ (run.exitCode, 2) << output;
        EXPECT_TRUE (run.standardError.contains ("may not end in")) << run.standardError;
        EXPECT_EQ (folder.getChildFile (output).loadFileAsString(), "keep me");
        EXPECT_FALSE (folder.getChildFile ("take_frames").exists());
    }
    // An empty folder named as the video, or as its sound copy or log, is the user's: a
    // good script is refused rather than the folder replaced.
    folder.getChildFile ("good.txt").replaceWithText ("wait 0.2\n");
    // The video is clip.mp4 in all three runs; only the folder standing in the way changes, and
    // the message has to give that folder's full path.
    for (const auto* name : { "clip.mp4", "clip.wav", "clip.log" })
    {
        const auto inTheWay = folder.getChildFile (name);
        ASSERT_TRUE (inTheWay.createDirectory());
        RunningProgram program ({ "--script", "good.txt", "--record", "clip.mp4" }, folder, home.environment());
        const auto run = program.waitForExit (60000);
        EXPECT_EQ (run.exitCode, 2) << name << ": " << run.standardError;
        EXPECT_TRUE (run.standardError.contains (inTheWay.getFullPathName() + " is a folder")) << run.standardError;
        EXPECT_TRUE (inTheWay.isDirectory()) << name;
        EXPECT_FALSE (folder.getChildFile ("clip_frames").exists());
        // Clears the way so that the next round meets only its own obstacle. Deleting a folder
        // this way works only while it is empty, so it also shows that the refused run put nothing
        // inside.
        ASSERT_TRUE (inTheWay.deleteFile());
    }
    folder.deleteRecursively();
}

TEST (RecorderProgram, AScriptWorksTheEditorsAndSavesWhatTheyMade)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    if (! sorvelinProgram().existsAsFile() || ! found ("ffmpeg"))
        GTEST_SKIP() << "needs the built program and ffmpeg";

    TemporaryHome home;
    const auto folder = uniqueTemporaryFolder ("sorvelin-film");
    // The order of the steps matters: the drag names its note G4, so it comes before the
    // transposition, and Ctrl+A comes before the transposition that has to reach all three notes.
    folder.getChildFile ("demo.txt").replaceWithText (
        "# The Voice page's wave, then a tune in the piano roll, the loop and tempo, the arrangement\n"
        "draw 0.4 0 0 0.5 1 1 0\n"
        "click seqtab\n"
        "addnote C4 0 1\n"
        "addnote E4 1 1\n"
        "addnote G4 2 2\n"
        "rolldrag G4 2.5 A4 4.5\n"
        "key ctrl+a\n"
        "transpose 12\n"
        "rowzoom 1.5\n"
        "setloop 0 8\n"
        "rulerclick 2\n"
        "tempochange 4 90\n"
        "click arrangeview\n"
        "selectall\n"
        "bar insert 3\n"
        "click automation\n"
        "autopoint cutoff 2 500\n"
        "click newpattern\n"
        "click steps\n"
        "step C4 1 5\n"
        "click arrangeview\n"
        "placeclip 8\n"
        "save song.sorvelin\n");
    RunningProgram program ({ "--script", "demo.txt", "--record", "demo.mp4", "--size", "1000x700" }, folder, home.environment());
    const auto run = program.waitForExit (180000);
    ASSERT_EQ (run.exitCode, 0) << run.standardError << folder.getChildFile ("demo.log").loadFileAsString();
    // Asked separately from the exit code, so that a step reported as having no effect fails the
    // test even when the run ends with 0.
    EXPECT_FALSE (run.standardError.contains ("did nothing")) << run.standardError;
    EXPECT_TRUE (folder.getChildFile ("demo.mp4").existsAsFile());

    // The song is loaded into fresh objects in this process, so the values below can only come
    // from the saved file.
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    Tuning tuning;
    Song song;
    juce::String error;
    ASSERT_TRUE (loadSongFile (folder.getChildFile ("song.sorvelin"), engine, tuning, song, error)) << error;
    std::vector<Note> notes (song.notes[0].begin(), song.notes[0].end());
    // Sorting a copy frees the checks below from the order in which the notes were stored.
    std::sort (notes.begin(), notes.end(), noteOrder);
    // An ASSERT, because indexing past the end of the vector below would be undefined.
    ASSERT_EQ (notes.size(), 3u);
    // C4 is 60 and E4 is 64, so an octave up gives 72 and 76; the dragged note goes from 67 to 69
    // and then to 81.
    EXPECT_EQ (notes[0].pitch, 72);
    EXPECT_EQ (notes[1].pitch, 76);
    EXPECT_EQ (notes[2].pitch, 81);   // G4 dragged up to A4, then an octave up
    // The drag goes from beat 2.5 to 4.5, so the note moves by 2 beats, from 2 to 4. It was held
    // half a beat after its start, which doesn't count, and its length stays 2.
    EXPECT_EQ (notes[2].start, 4.0);
    EXPECT_EQ (notes[2].length, 2.0);
    EXPECT_TRUE (song.loop);
    EXPECT_EQ (song.loopEnd, 8.0);
    EXPECT_EQ (song.bars, 5);
    ASSERT_EQ (song.tempos.size(), 1u);
    EXPECT_EQ (song.tempos[0].bpm, 90.0);
    ASSERT_EQ (song.lanes[0].size(), 1u);
    EXPECT_EQ (song.lanes[0][0].param, "cutoff");
    EXPECT_EQ (song.lanes[0][0].points, (std::vector<AutomationPoint> { { 2.0, 500.0f } }));
    ASSERT_EQ (song.patterns.size(), 1u);
    EXPECT_EQ (song.patterns[0].notes.size(), 2u);   // two steps clicked in
    ASSERT_EQ (song.blocks[0].size(), 1u);
    EXPECT_EQ (song.blocks[0][0].start, 8.0);
    folder.deleteRecursively();
}

TEST (RecorderProgram, AnySizeGivesAVideoOfEvenSidesWithinTheScreen)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    if (! sorvelinProgram().existsAsFile() || ! found ("ffmpeg") || ! found ("ffprobe"))
        GTEST_SKIP() << "needs the built program, ffmpeg and ffprobe";
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    // Copied out of the display, as the measure for the on-screen case that has no fixed size.
    const auto userArea = display->userArea;

    TemporaryHome home;
    const auto folder = uniqueTemporaryFolder ("sorvelin-film");
    folder.getChildFile ("demo.txt").replaceWithText ("wait 0.1\n");
    // A width of 0: held to the screen, less the window's frame.
    struct Case { const char* size; bool onScreen; int width, height; const char* note; };
    // The last field is more than a description: it is looked for in the log, so it has to match
    // the program's wording. The same huge size appears twice because the limit differs: the room
    // on the screen with a display, 3840 x 2160 without one.
    const Case cases[] = {
        { "800x600", true, 940, 680, "800 x 600 raised to the window's smallest size" },
        { "1001x701", true, 1002, 702, "1001 x 701 rounded up to even sides" },
        { "30000x30000", true, 0, 0, "30000 x 30000 held to the room on the screen" },
        { "30000x30000", false, 3840, 2160, "30000 x 30000 held to the room on the screen" },
    };
    for (const auto& c : cases)
    {
        // Copied anew for each case, so the emptied DISPLAY of one can't carry over to another.
        auto environment = home.environment();
        if (! c.onScreen)
            environment["DISPLAY"] = "";
        RunningProgram program ({ "--script", "demo.txt", "--record", "demo.mp4", "--size", c.size }, folder, environment);
        const auto run = program.waitForExit (120000);
        const auto log = folder.getChildFile ("demo.log").loadFileAsString();
        // The cases share one folder and one video name. Stopping on a failed run keeps the video
        // of the case before from being measured in its place.
        ASSERT_EQ (run.exitCode, 0) << c.size << "\n" << run.standardError << log;

        const auto size = videoSize (folder.getChildFile ("demo.mp4"));
        // Ties the size the program reports to the size measured in the video. The leading line
        // break means the text must start a line after the first.
        EXPECT_TRUE (log.contains ("\r\ndrawing the window at " + juce::String (size.x) + " x " + juce::String (size.y)
                                   + " (" + c.note + "): ")) << log;
        // The sum of the two remainders is 0 only if both sides are even: 1001 x 702 would give 1.
        EXPECT_EQ (size.x % 2 + size.y % 2, 0) << c.size;
        if (c.width > 0)
        {
            EXPECT_EQ (size, juce::Point<int> (c.width, c.height)) << c.size;
            continue;
        }
        // The exact size depends on the window's frame, so a range is checked: on a usable width
        // of 1280, anything from 1181 to 1280 passes. The lower bound catches a window shrunk far
        // more than its frame needs.
        EXPECT_LE (size.x, userArea.getWidth());
        EXPECT_LE (size.y, userArea.getHeight());
        EXPECT_GT (size.x, userArea.getWidth() - 100);
        EXPECT_GT (size.y, userArea.getHeight() - 100);
    }
    folder.deleteRecursively();
}
