#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include "recorder/Recorder.h"
#include "recorder/RecordingFiles.h"
#include "tests/recorder/FakeRecorderHost.h"
#include "tests/recorder/ScriptRig.h"

namespace
{
// A folder with a '%' in its name, a script and a stand-in encoder that writes its
// arguments to args.txt and then does what `behaviour` says.
struct EncoderFolder
{
    // The image pattern given to the encoder is printf-like, so a '%' in the path would be read as
    // part of it unless doubled.
    juce::File folder = testsound::uniqueTemporaryFile ("sorvelin-encoder 100%");
    // Built from folder, so it must stay declared after it.
    juce::File encoder = folder.getChildFile ("fake-ffmpeg");

    explicit EncoderFolder (const juce::String& behaviour)
    {
        folder.createDirectory();
        // The empty loop leaves `last` holding the final argument, the video's path, which a
        // behaviour can then write to. The "\n" at the end of the call matters: JUCE writes \r\n
        // by default, and the first line would then name an interpreter ending in \r.
        encoder.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
                                 "for last in \"$@\"; do :; done\n" + behaviour + "\n", false, false, "\n");
        encoder.setExecutePermission (true);
        folder.getChildFile ("demo.txt").replaceWithText ("wait 0.2\n");
    }
    ~EncoderFolder() { folder.deleteRecursively(); }

    RecorderSettings settings (const juce::String& program)
    {
        RecorderSettings s;
        s.scriptFile = folder.getChildFile ("demo.txt");
        s.videoFile = folder.getChildFile ("demo.mp4");
        s.encoderProgram = program;
        return s;
    }
};

struct Finished
{
    // Tells a run that reported failure from one that never reported at all.
    bool called = false, ok = false;
    juce::String log;
};

// The result is read as soon as finishRecording returns, so this relies on onFinished having been
// called by then. It is declared before the recorder because the callback writes into it by
// reference. A timeout of 0 is used by the run that must succeed, so it can't mean stopping at
// once.
Finished runRecorder (FakeRecorderHost& host, RecorderSettings settings, int timeoutMs = 0)
{
    Finished result;
    Recorder recorder (host, std::move (settings));
    recorder.encoderTimeoutMs = timeoutMs;
    recorder.onFinished = [&result] (bool ok, juce::String& log) { result = { true, ok, log }; };
    juce::String error;
    EXPECT_TRUE (recorder.loadScript (error)) << error;
    recordAllFrames (recorder);
    recorder.finishRecording();
    return result;
}
} // namespace

TEST (RecordingEncoder, TheEncoderGetsItsArgumentListAndAGoodRunTidiesUp)
{
    EncoderFolder place ("echo encoding; printf video > \"$last\"; exit 0");
    FakeRecorderHost host;
    const auto finished = runRecorder (host, place.settings (place.encoder.getFullPathName()));
    ASSERT_TRUE (finished.called);
    EXPECT_TRUE (finished.ok) << finished.log;

    const auto frames = place.folder.getChildFile ("demo_frames");
    // The program was started by its path; these are the arguments after it.
    const auto expected = juce::StringArray { "-nostdin", "-y", "-loglevel", "error",
                                              "-framerate", "30", "-i",
                                              frames.getFullPathName().replace ("%", "%%") + "/frame_%05d.png", "-i",
                                              frames.getChildFile ("audio.wav").getFullPathName(), "-c:v", "libx264",
                                              "-pix_fmt", "yuv420p", "-crf", "18", "-c:a", "aac", "-b:a", "192k",
                                              "-shortest", place.folder.getChildFile ("demo.mp4").getFullPathName() };
    // The image pattern alone has its '%' doubled; the sound and video paths are passed as they
    // are. Each argument was written on its own line, and trimEnd drops the last line break so
    // that it can't count as one more.
    EXPECT_EQ (juce::StringArray::fromLines (place.folder.getChildFile ("args.txt").loadFileAsString().trimEnd()),
               expected);
    // Makes sure the temporary name kept its '%', without which the doubling would go untested.
    EXPECT_TRUE (frames.getFullPathName().contains ("100%"));

    // The encoder's words first, then the report; the frames are gone, the sound copy stays.
    EXPECT_TRUE (finished.log.startsWith ("encoding\nrecorded 24 frames, 0.80 s, peak -6.0 dB, sound made at ")) << finished.log;
    EXPECT_TRUE (finished.log.contains ("x real time\ndrawing the window: ")) << finished.log;
    EXPECT_TRUE (finished.log.endsWith (" ms at worst\n"));
    EXPECT_FALSE (frames.exists());
    // At 48000 Hz 0.8 s is 38400 samples a channel, so an empty or badly shortened copy falls
    // below this size.
    EXPECT_EQ (place.folder.getChildFile ("demo.wav").getSize() > 200000, true);
}

TEST (RecordingEncoder, FailuresKeepTheFramesAndSayWhat)
{
    struct Case
    {
        const char* what;
        const char* behaviour;
        bool useFake;
        const char* logStart;
        int timeoutMs;
    };
    // Success needs both an exit code of 0 and a video: the first case lacks the video and the
    // second writes one but exits with 1. In the third, exec turns the shell into sleep, so
    // stopping the process stops the sleep itself and leaves no child running.
    const Case cases[] = {
        { "exit 0 without a video", "exit 0", true, "FAILED 24 frames", 0 },
        { "a non-zero exit", "echo 'no such codec' >&2; printf video > \"$last\"; exit 1", true, "no such codec\nFAILED ", 0 },
        { "an encoder that never ends", "exec sleep 30", true, "the encoder took longer than 0.3 s and was stopped\nFAILED ", 300 },
        { "no encoder at all", "", false, "could not start ffmpeg (/nonexistent/ffmpeg)\nFAILED 24 frames", 0 },
    };
    for (const auto& c : cases)
    {
        EncoderFolder place (c.behaviour);
        FakeRecorderHost host;
        // Silence has no finite level in decibels; the report shows -100.0 for it.
        host.level = 0.0f;
        const auto video = place.folder.getChildFile ("demo.mp4");
        // If this file survived until the encoder's exit, a run that wrote nothing would look like
        // a success.
        video.replaceWithText ("an old video");
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto finished = runRecorder (host, place.settings (c.useFake ? place.encoder.getFullPathName() : "/nonexistent/ffmpeg"),
                                           c.timeoutMs);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0) << c.what;
        EXPECT_FALSE (finished.ok) << c.what;
        EXPECT_TRUE (finished.log.startsWith (c.logStart)) << c.what << ": " << finished.log;
        EXPECT_TRUE (finished.log.contains ("peak -100.0 dB")) << c.what;
        EXPECT_TRUE (place.folder.getChildFile ("demo_frames/frame_00000.png").existsAsFile()) << c.what;
        EXPECT_TRUE (place.folder.getChildFile ("demo_frames/audio.wav").existsAsFile()) << c.what;
        EXPECT_TRUE (place.folder.getChildFile ("demo.wav").existsAsFile()) << c.what;
        if (c.useFake && juce::String (c.behaviour) == "exit 0")
            EXPECT_FALSE (video.exists()) << "the old video is deleted before the encoder starts";
    }
}

TEST (RecordingEncoder, ReportAndRefusedOutputNames)
{
    RecordingFigures figures;
    figures.ok = true;
    figures.frames = 78;
    // 124800 samples at 48000 Hz are 2.60 s; made in 260 ms, that is 10.0 times real time. The 780
    // ms of drawing over 78 frames average 10.0 ms.
    figures.samples = 124800;
    figures.peak = 0.5f;
    figures.audioMs = 260.0;
    figures.drawMsTotal = 780.0;
    figures.drawMsWorst = 31.26;
    figures.drawCount = 78;
    EXPECT_EQ (recordingReport (figures), "recorded 78 frames, 2.60 s, peak -6.0 dB, sound made at 10.0x real time\n"
                                          "drawing the window: 10.0 ms a frame on average, 31.3 ms at worst\n");
    // With everything at zero both the speed and the average would divide by zero; the report must
    // give 0.0 for them.
    figures = {};
    EXPECT_EQ (recordingReport (figures), "FAILED 0 frames, 0.00 s, peak -100.0 dB, sound made at 0.0x real time\n"
                                          "drawing the window: 0.0 ms a frame on average, 0.0 ms at worst\n");

    // The recording writes a sound copy and a log beside the video under its name, so these
    // extensions would collide with them. Case makes no difference, and a file called just "wav"
    // has no extension and is accepted.
    for (const auto* name : { "x.wav", "x.WAV", "x.log" })
        EXPECT_TRUE (refusedOutputReason (juce::File ("/tmp").getChildFile (name)).isNotEmpty()) << name;
    for (const auto* name : { "x.mp4", "x.mkv", "wav" })
        EXPECT_TRUE (refusedOutputReason (juce::File ("/tmp").getChildFile (name)).isEmpty()) << name;

    // A folder where the video, its sound copy or its log would go is never replaced.
    testsound::ScratchFolder scratch;
    // One folder at a time, removed before the next, so the message must name the very path that
    // is blocked although the video name asked about stays the same.
    for (const auto* name : { "x.mp4", "x.wav", "x.log" })
    {
        ASSERT_TRUE (scratch.file (name).createDirectory());
        EXPECT_EQ (refusedOutputReason (scratch.file ("x.mp4")),
                   scratch.file (name).getFullPathName() + " is a folder, which the recording would replace: choose another video name");
        ASSERT_TRUE (scratch.file (name).deleteFile());
    }
    // The same name passes once the folders are gone, so the refusals came from them.
    EXPECT_TRUE (refusedOutputReason (scratch.file ("x.mp4")).isEmpty());
}
