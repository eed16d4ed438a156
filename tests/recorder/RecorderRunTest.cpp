/*
 * Runs a recorder over a fake window host and checks what one run leaves behind: the frame count,
 * the rendered sound, the images and the frames folder. A run goes from loading the script,
 * through starting, to making frames until none are left, with the timer stopped so that no test
 * waits on real time. Loading and starting fail separately: script mistakes stop the first, an
 * unusable frames folder the second. Each test writes its script into a temporary folder that is
 * deleted with the test's own objects.
 */
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include "recorder/Recorder.h"
#include "recorder/RecordingFiles.h"
#include "recorder/ScriptText.h"
#include <functional>
#include "tests/recorder/FakeRecorderHost.h"
#include "tests/recorder/ScriptRig.h"

namespace
{
// A script file and a video beside it in a fresh folder.
struct ScriptFolder
{
    // Initialised before the constructor body runs, so the path is settled when the directory is
    // created. Tests declare this struct ahead of the recorder, so the folder is deleted after the
    // recorder is gone.
    juce::File folder = testsound::uniqueTemporaryFile ("sorvelin-recorder");
    ScriptFolder() { folder.createDirectory(); }
    ~ScriptFolder() { folder.deleteRecursively(); }

    // Writes the script to disk as well as filling in the settings, so a second call in the same
    // folder overwrites the earlier script.
    RecorderSettings settings (const juce::String& script, int fps = 30, const juce::String& encoder = "ffmpeg")
    {
        folder.getChildFile ("demo.txt").replaceWithText (script);
        RecorderSettings s;
        s.scriptFile = folder.getChildFile ("demo.txt");
        s.videoFile = folder.getChildFile ("demo.mp4");
        s.framesPerSecond = fps;
        s.encoderProgram = encoder;
        return s;
    }
};

// Loads the script, starts and makes every frame without the timer.
void loadAndRecord (Recorder& recorder)
{
    juce::String error;
    // A failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
    ASSERT_TRUE (recorder.loadScript (error)) << error;
    recordAllFrames (recorder);
}
} // namespace

// Every script gets a tail of 0.6 s after its steps: 18 frames at 30 fps. Two seconds of steps
// therefore give 2.6 s, or 78 frames. At 1 fps the same 2.6 s is rounded up to 3 whole frames.
TEST (RecorderRun, FramesAndSoundFollowTheScriptsLength)
{
    struct Case
    {
        const char* script;
        int fps, frames, bufferSamples, rendered;
    };
    const Case cases[] = {
        { "", 30, 18, 32000, 28800 },                                  // no steps: the tail alone
        { "wait 1.5\nwait 0.5\n", 30, 78, 128000, 124800 },           // 2 s of steps
        { "wait 2\n", 1, 3, 240000, 144000 },                          // 1 fps: 48000 samples a call
    };
    for (const auto& c : cases)
    {
        ScriptFolder place;
        FakeRecorderHost host;
        Recorder recorder (host, place.settings (c.script, c.fps));
        loadAndRecord (recorder);
        EXPECT_EQ (recorder.frameIndex, c.frames) << c.script;
        // The buffer has room for two frames more than are rendered: at 30 fps a frame is 1600
        // samples, and 32000 is 20 frames where 18 are made.
        EXPECT_EQ (recorder.audio.getNumSamples(), c.bufferSamples) << c.script;
        EXPECT_EQ (recorder.samplesRendered, c.rendered) << c.script;
        EXPECT_EQ (host.renderCalls.size(), (size_t) c.frames);
        // The first call starts at sample 0 and covers one frame of sound, 1600 samples at 30 fps.
        EXPECT_EQ (host.renderCalls.front(), std::make_pair (0, 48000 / c.fps));
        EXPECT_EQ (host.prepared, std::make_pair (4096, 48000.0));
        EXPECT_EQ (host.statusUpdates, c.frames);
        EXPECT_TRUE (recorder.framesFolder.getChildFile ("frame_00000.png").existsAsFile());
        EXPECT_TRUE (recorder.framesFolder.getChildFile (recorderFrameName (c.frames - 1)).existsAsFile());
        // File numbers count from 0, so the name built from the frame count itself is one past the
        // last file.
        EXPECT_FALSE (recorder.framesFolder.getChildFile (recorderFrameName (c.frames)).exists());
    }
}

TEST (RecorderRun, FramesShowTheWindowWithTheCursorWhereTheStepsPutIt)
{
    ScriptFolder place;
    FakeRecorderHost host;
    Recorder recorder (host, place.settings ("move sine\n"));
    loadAndRecord (recorder);
    EXPECT_EQ (recorder.framesFolder.getFileName(), "demo_frames");

    // After the run frameIndex equals the number of frames made, so the last file is one below it.
    const auto last = juce::ImageFileFormat::loadFrom (recorder.framesFolder.getChildFile (recorderFrameName (recorder.frameIndex - 1)));
    ASSERT_EQ (last.getWidth(), 800);
    ASSERT_EQ (last.getHeight(), 600);
    // The pointer's white body sits just below and right of the sine button's centre.
    EXPECT_EQ (host.overlayView.cursor, juce::Point<float> (40.0f, 22.0f));
    // This pixel is 2 right of and 12 below the cursor point, which proves the pointer was drawn
    // into the saved image and not just stored in the overlay.
    EXPECT_EQ (last.getPixelAt (42, 34).getBrightness() > 0.9f, true);
}

TEST (RecorderRun, TheRunStartsWithTheCursorInTheWindowsMiddle)
{
    ScriptFolder place;
    FakeRecorderHost host;
    // Set before the run so that the check below shows starting clears a press left over from
    // earlier.
    host.overlayView.pressed = true;
    Recorder recorder (host, place.settings ("wait 0.1\n"));
    loadAndRecord (recorder);
    // 0.5 and 0.4 of the window; the pointer's white body just below and right of it.
    EXPECT_EQ (host.overlayView.cursor, juce::Point<float> (400.0f, 240.0f));
    EXPECT_FALSE (host.overlayView.pressed);
    const auto first = juce::ImageFileFormat::loadFrom (recorder.framesFolder.getChildFile ("frame_00000.png"));
    EXPECT_GT (first.getPixelAt (404, 250).getBrightness(), 0.9f);
    // A point 20 pixels to the right must stay dark; otherwise a bright background would pass the
    // check above.
    EXPECT_LT (first.getPixelAt (420, 254).getBrightness(), 0.5f);
}

TEST (RecorderRun, FramesFolderIsTheRecordersOwn)
{
    ScriptFolder place;
    FakeRecorderHost host;

    // A folder of that name that the recorder did not make is the user's: refused, untouched.
    const auto frames = place.folder.getChildFile ("demo_frames");
    frames.createDirectory();
    frames.getChildFile ("holiday.png").replaceWithText ("mine");
    {
        Recorder recorder (host, place.settings ("wait 0.1\n"));
        juce::String error;
        // Loading succeeds although the folder is in the way, because only start() looks at it.
        ASSERT_TRUE (recorder.loadScript (error));
        EXPECT_FALSE (recorder.start (error));
        EXPECT_TRUE (error.contains (frames.getFullPathName())) << error;
        EXPECT_TRUE (frames.getChildFile ("holiday.png").existsAsFile());
    }
    frames.deleteRecursively();

    // A folder the recorder made keeps what the user put in it; only frames and sound go.
    {
        // An encoder that can't be started makes the run fail, and a failed run keeps its frames.
        // A good one would remove the folder the next steps need.
        Recorder recorder (host, place.settings ("wait 0.1\n", 30, "/nonexistent/ffmpeg"));
        loadAndRecord (recorder);
        recorder.finishRecording();
    }
    frames.getChildFile ("notes.txt").replaceWithText ("mine");
    // The script lasts 0.1 s plus the 0.6 s tail, so 21 frames, the last numbered 20.
    ASSERT_TRUE (frames.getChildFile ("frame_00020.png").existsAsFile());
    juce::String reused;
    // Preparing again accepts the folder despite the added file, and clears the old frames so that
    // a shorter run can't leave later ones of a longer run behind.
    EXPECT_TRUE (prepareFramesFolder (frames, reused)) << reused;
    EXPECT_FALSE (frames.getChildFile ("frame_00020.png").exists());
    // Removal takes the folder itself only when nothing of the user's is left in it: here it stays
    // for notes.txt, and once that is deleted the second removal takes it whole.
    removeFramesFolder (frames);
    EXPECT_TRUE (frames.getChildFile ("notes.txt").existsAsFile());
    frames.getChildFile ("notes.txt").deleteFile();
    juce::String error;
    EXPECT_TRUE (prepareFramesFolder (frames, error)) << error;
    removeFramesFolder (frames);
    EXPECT_FALSE (frames.exists());
}

TEST (RecorderRun, ScriptErrorsNameTheirLineAndStopBeforeAnyFrame)
{
    struct Case
    {
        const char* script;
        const char* error;
    };
    // Blank and comment lines count towards the line number, and \r\n, \r and \n each end one
    // line. A line of separators alone is not taken as blank but as a command with an empty name.
    // Commands are lowered before they are looked up, so the messages show 'wait' for WAIT.
    const Case cases[] = {
        { "\n# a comment\nbogus 1\n", "line 3: unknown command 'bogus'" },
        { "wait 1\r\nwait 1\r\nWAIT\r\n", "line 3: 'wait' needs more values" },
        { "wait 1\rplay H4 1\r", "line 2: no such note: H4" },
        { "wait 1\n,,, ,\n", "line 2: unknown command ''" },
        { "SET\n", "line 1: 'set' needs more values" },
        { "FROB 1\n", "line 1: unknown command 'frob'" },
        { "wait 1 # no comment here#\nwait 2\nwait 3\nwait 4\nwait 5\nwait 6\nclick nothing\n", "line 7: can't click nothing" },
    };
    for (const auto& c : cases)
    {
        ScriptFolder place;
        FakeRecorderHost host;
        Recorder recorder (host, place.settings (c.script));
        juce::String error;
        EXPECT_FALSE (recorder.loadScript (error)) << c.script;
        EXPECT_EQ (error, juce::String (c.error));
        // A script is checked in full while loading, so even an error on its seventh line leaves
        // no frames folder.
        EXPECT_FALSE (place.folder.getChildFile ("demo_frames").exists());
    }

    FakeRecorderHost host;
    RecorderSettings missing;
    missing.scriptFile = juce::File ("/nonexistent/demo.txt");
    Recorder recorder (host, missing);
    juce::String error;
    EXPECT_FALSE (recorder.loadScript (error));
    EXPECT_EQ (error, "no script /nonexistent/demo.txt");

    // A FIFO or /dev/zero named as the script is no script (reading either never ended); a
    // script beyond any demo's length is refused unread; a token of a megabyte is refused
    // as any other.
    ScriptFolder place;
    const auto script = place.folder.getChildFile ("special.txt");
    missing.scriptFile = script;
    for (const auto& make : { std::function<bool (const juce::File&)> (hostile::makeFifo), std::function<bool (const juce::File&)> (hostile::linkToZeros) })
    {
        ASSERT_TRUE (make (script));
        Recorder special (host, missing);
        EXPECT_FALSE (special.loadScript (error));
        EXPECT_EQ (error, "no script " + script.getFullPathName());
    }
    // One byte over the limit is the smallest size that must be refused; a sparse file has that
    // length without the bytes being written.
    ASSERT_TRUE (hostile::makeSparse (script, (juce::int64) largestScriptFile + 1));
    Recorder huge (host, missing);
    EXPECT_FALSE (huge.loadScript (error));
    EXPECT_EQ (error, "the script " + script.getFullPathName() + " is too long");

    const juce::String token = juce::String::repeatedString ("x", 1 << 20);
    Recorder longToken (host, place.settings ("wait 1\nclick " + token + "\n"));
    EXPECT_FALSE (longToken.loadScript (error));
    // Only the first 80 characters are printed on failure, as the message may carry the whole
    // token of 1048576 characters.
    EXPECT_TRUE (error.startsWith ("line 2: ")) << error.substring (0, 80);
}
