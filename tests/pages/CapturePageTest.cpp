#include <gtest/gtest.h>
#include "engine/mix/Layer.h"
#include "engine/synth/WaveFrames.h"
#include "model/KeyFrequencyTable.h"
#include "model/LayerParamKeys.h"
#include "pages/CapturePage.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/TestSoundFiles.h"
#include <cmath>

namespace
{
// The window's side of the page: one layer, a sound undo that counts its steps, and an
// input recording the test fills itself.
struct FakeCaptureHost : CapturePageHost
{
    // Must stay above the layer: members are built in the order they are declared, and the layer
    // is constructed from this table.
    KeyFrequencyTable keys;
    Layer layer { keys };
    int undoSteps = 0, framesShown = 0, controlRefreshes = 0, pagesShown = 0;
    // hasInput decides whether a recording can start. Clearing armed from a test plays the part of
    // a recording that ended by itself.
    bool hasInput = true, armed = false;
    std::vector<float> input;
    // Keeps the page's callback, so a test decides when a file is picked and which one.
    std::function<void (const juce::File&)> pendingOpen;

    FakeCaptureHost()
    {
        layer.name = "Lead";
        makeDefaultWaveFrames (layer.frames);
    }

    Layer& editedLayer() override { return layer; }
    int shownWaveFrame() override { return 0; }
    void pushSoundUndo (const juce::String&) override { ++undoSteps; }
    void showCapturedFrame (const WaveFrame&) override { ++framesShown; }
    void refreshLayerControls() override { ++controlRefreshes; }
    bool startInputCapture() override
    {
        if (! hasInput)
            return false;
        // A start throws away earlier samples, so a test has to fill the input after it has
        // pressed Record.
        input.clear();
        armed = true;
        return true;
    }
    void stopInputCapture() override { armed = false; }
    bool inputCaptureArmed() override { return armed; }
    int inputCaptureLength() override { return (int) input.size(); }
    // The pointer is valid until the input is next changed; assigning new samples may move them.
    const float* inputCaptureSamples() override { return input.data(); }
    double inputCaptureRate() override { return 48000.0; }
    void chooseFileToOpen (const juce::String&, const juce::String&, std::function<void (const juce::File&)> opened) override
    {
        pendingOpen = std::move (opened);
    }
    void showCapturePage() override { ++pagesShown; }
};

// A sawtooth-like tone rich enough in harmonics to have a clear cycle.
AudioData tone (double hz, double seconds, double rate = 48000.0, float amplitude = 0.5f)
{
    // The second harmonic at 0.3 keeps the period of the fundamental while making the cycle more
    // than a plain sine. Being mathematically exact, the tone gives the pitch tests a known
    // answer.
    AudioData data;
    const int n = (int) (seconds * rate);
    data.buffer.setSize (1, n);
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / rate;
        data.buffer.setSample (0, i, amplitude * (float) (std::sin (2 * juce::MathConstants<double>::pi * hz * t)
                                                          + 0.3 * std::sin (4 * juce::MathConstants<double>::pi * hz * t)));
    }
    data.sampleRate = rate;
    data.name = "tone.wav";
    return data;
}

struct CaptureRig
{
    // The host comes first because the page is built on it; it is also destroyed last, after the
    // page has gone.
    FakeCaptureHost host;
    CapturePage page { host };
    CaptureRig() { page.setBounds (0, 0, 1000, 216); }
};
} // namespace

TEST (CapturePage, AClickOnASteadyNoteReadsItsPitchAndCapturesOneCycleAsAnUndoStep)
{
    CaptureRig rig;
    EXPECT_FALSE (rig.page.cycleButton.isEnabled());
    EXPECT_FALSE (rig.page.captureOneCycle()) << "nothing recorded yet";
    rig.page.setCaptureRecording (tone (220.0, 2.0));
    // Two seconds at 48000 are 96000 samples, and a quarter of that is 24000, the 0.50 s of the
    // status text.
    EXPECT_EQ (rig.page.recordingView.mark, 24000) << "a new recording is read at a quarter of its length";
    EXPECT_NEAR (rig.page.pitch().hz, 220.0, 1.0);
    EXPECT_TRUE (rig.page.pitchReadout.getText().startsWith ("A3")) << rig.page.pitchReadout.getText();
    EXPECT_EQ (rig.page.status.getText(), "At 0.50 s. Pitch confidence 100%.");
    EXPECT_TRUE (rig.page.cycleButton.isEnabled());
    EXPECT_EQ (rig.page.recordingView.cycleCount, 8);
    EXPECT_EQ (rig.page.recordingView.caption, "the 8 cycles averaged");

    // More cycles widen the chosen band, not the wave.
    rig.page.cyclesKnob.setValue (32.0, juce::sendNotificationSync);
    // The value was set with a synchronous notification, so the page has already reacted when this
    // line runs. The period stays near 48000 / 220 = 218 samples.
    EXPECT_EQ (rig.page.recordingView.cycleCount, 32);
    EXPECT_NEAR (rig.page.recordingView.cyclePeriod, 48000.0 / 220.0, 1.0);

    // A copy is needed here, since the capture changes the layer's frames in place.
    const auto before = copyWaveFrame (rig.host.layer.frames, 0);
    paneltest::click (rig.page.cycleButton);
    EXPECT_EQ (rig.host.undoSteps, 1);
    EXPECT_EQ (rig.host.framesShown, 1);
    EXPECT_NE (copyWaveFrame (rig.host.layer.frames, 0), before);
    EXPECT_EQ (rig.page.status.getText(), "Captured 32 cycles of A3 from tone.wav into Lead. It now plays at any pitch, "
                                          "through this layer's filter and effects.");
}

TEST (CapturePage, SilenceGivesLowConfidenceAndTheMedianNoteFromThere)
{
    CaptureRig rig;
    auto data = tone (330.0, 3.0);
    data.buffer.clear (0, 0, 48000);   // a silent first second, then the note
    rig.page.setCaptureRecording (std::move (data));
    // Sample 40000 is 0.83 s in, still inside the silence and 8000 samples before the note starts.
    // The status therefore has to report both the poor reading here and the note found further on,
    // E4 for 330 Hz.
    rig.page.analysePitchAtCursor (40000);
    const auto text = rig.page.status.getText();
    EXPECT_TRUE (text.startsWith ("At 0.83 s. Pitch confidence ")) << text;
    // getIntValue reads the digits that follow the word and stops at the percent sign.
    EXPECT_LT (text.fromFirstOccurrenceOf ("confidence ", false, false).getIntValue(), 80);
    EXPECT_TRUE (text.contains (": no steady pitch right here. The note from here is E4")) << text;
}

TEST (CapturePage, AWavetableAndASampleChangeTheLayerWithoutAnUndoStep)
{
    CaptureRig rig;
    // Nothing to follow in an empty recording.
    paneltest::click (rig.page.wavetableButton);
    EXPECT_EQ (rig.page.status.getText(), "Could not find a note to follow from here.");

    auto data = tone (220.0, 2.0);
    // The level falls by e^(-1.5) each second, to about 5% at the end of the two seconds, so
    // frames taken along the way differ in loudness.
    for (int i = 0; i < data.buffer.getNumSamples(); ++i)   // a note that fades away
        data.buffer.setSample (0, i, data.buffer.getSample (0, i) * std::exp (-1.5f * (float) i / 48000.0f));
    rig.page.setCaptureRecording (std::move (data));
    rig.page.analysePitchAtCursor (2000);
    rig.page.framesKnob.setValue (8.0);
    ASSERT_TRUE (rig.page.captureWavetable()) << rig.page.status.getText();
    EXPECT_EQ (waveFrameCount (rig.host.layer.frames), 8);
    EXPECT_EQ (getLayerParam (rig.host.layer, "source"), 0.0);
    // The layer is set to play stored frames and to move through them to the end, over a time
    // taken from the recording.
    EXPECT_EQ (getLayerParam (rig.host.layer, "morphend"), 1.0);
    EXPECT_GT (getLayerParam (rig.host.layer, "morphtime"), 0.1);
    // Eight frames have seven gaps between them, and the band is drawn over those gaps.
    EXPECT_EQ (rig.page.recordingView.cycleCount, 7);
    EXPECT_EQ (rig.page.recordingView.caption, "where the 8 frames were taken");
    EXPECT_TRUE (rig.page.status.getText().startsWith ("8 frames over ")) << rig.page.status.getText();

    ASSERT_TRUE (rig.page.useRecordingAsSample());
    EXPECT_EQ (getLayerParam (rig.host.layer, "source"), 1.0);
    ASSERT_NE (rig.host.layer.sample.load(), nullptr);
    // The sample starts at the mark set above: 2000 / 48000 is 0.04 s.
    EXPECT_TRUE (rig.page.status.getText().startsWith ("Lead plays tone.wav from 0.04 s, its A3 on the key that plays 2"))
        << rig.page.status.getText();
    EXPECT_EQ (rig.host.undoSteps, 0);
    // The two refreshes belong to the wavetable and the sample, both of which change layer
    // parameters; neither one pushes an undo step.
    EXPECT_EQ (rig.host.controlRefreshes, 2);
}

TEST (CapturePage, RecordingTheInputKeepsTheOldRecordingWhenStoppedUnder256Samples)
{
    CaptureRig rig;
    // With no input the start is refused, and the button must not be left showing Stop.
    rig.host.hasInput = false;
    paneltest::click (rig.page.recordButton);
    EXPECT_EQ (rig.page.status.getText(), "No audio input. Pick one in Audio / MIDI.");
    EXPECT_EQ (rig.page.recordButton.getButtonText(), "Record");

    rig.host.hasInput = true;
    rig.page.setCaptureRecording (tone (220.0, 1.0));
    paneltest::click (rig.page.recordButton);
    EXPECT_EQ (rig.page.recordButton.getButtonText(), "Stop");
    EXPECT_TRUE (rig.page.recordButton.getToggleState());
    // Filled after the click, because starting a recording clears the input. 255 is one sample
    // below the shortest recording the page accepts.
    rig.host.input.assign (255, 0.25f);
    rig.page.refreshLive();
    EXPECT_EQ (rig.page.status.getText(), "Recording... 0.0 s");
    paneltest::click (rig.page.recordButton);
    EXPECT_EQ (rig.page.recordButton.getButtonText(), "Record");
    EXPECT_EQ (rig.page.recording().name, "tone.wav") << "255 samples are too few";

    // The audio thread ends a full recording; the next tick takes it.
    paneltest::click (rig.page.recordButton);
    // The pitch differs from the 220 Hz of the loaded tone, so the reading at the end proves that
    // the new samples were taken and analysed.
    const auto taken = tone (110.0, 1.0);
    rig.host.input.assign (taken.buffer.getReadPointer (0), taken.buffer.getReadPointer (0) + 48000);
    // No second click follows: the page has to notice on its next refresh that the input is no
    // longer armed.
    rig.host.armed = false;
    rig.page.refreshLive();
    EXPECT_EQ (rig.page.recordButton.getButtonText(), "Record");
    EXPECT_EQ (rig.page.recording().buffer.getNumSamples(), 48000);
    EXPECT_TRUE (rig.page.recording().name.startsWith ("Recorded ")) << rig.page.recording().name;
    // The name is made from the time of day, so the test checks its beginning and its am or pm
    // ending and leaves the digits alone.
    EXPECT_TRUE (rig.page.recording().name.endsWith ("am") || rig.page.recording().name.endsWith ("pm"));
    EXPECT_NEAR (rig.page.pitch().hz, 110.0, 1.0);
}

TEST (CapturePage, LoadingAFileMakesItTheRecordingAndShowsThePage)
{
    CaptureRig rig;
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("flute.wav");
    ASSERT_TRUE (testsound::writeSound (file, testsound::sines ({ 440.0, 440.0 }, 44100.0, 44100), 44100.0));

    // The click just asks the host for a file; nothing is loaded until the stored callback is
    // called with one.
    paneltest::click (rig.page.loadButton);
    ASSERT_TRUE (rig.host.pendingOpen != nullptr);
    rig.host.pendingOpen (file);
    EXPECT_EQ (rig.host.pagesShown, 1);
    EXPECT_EQ (rig.page.recording().buffer.getNumChannels(), 1);
    // The file's own rate is kept and not converted to the 48000 of the input, and the pitch must
    // be worked out with it.
    EXPECT_EQ (rig.page.recording().sampleRate, 44100.0);
    EXPECT_NEAR (rig.page.pitch().hz, 440.0, 2.0);

    // A file that does not decode keeps the recording and says why.
    const auto bad = scratch.file ("noise.wav");
    // The extension is right but the content is plain text, so the failure comes from decoding.
    bad.replaceWithText ("not a sound");
    EXPECT_FALSE (rig.page.loadCaptureRecording (bad));
    // A count still at 1 shows that the failed load did not bring the page forward again.
    EXPECT_EQ (rig.host.pagesShown, 1);
    EXPECT_FALSE (rig.page.status.getText().isEmpty());
    EXPECT_EQ (rig.page.recording().sampleRate, 44100.0);
}

TEST (CapturePage, PlayingBackShowsItsPositionAndLaysOutTheColumn)
{
    CaptureRig rig;
    rig.page.setCaptureRecording (tone (220.0, 0.5));
    paneltest::click (rig.page.playButton);
    juce::AudioBuffer<float> out (2, 512);
    // A new AudioBuffer holds undefined samples, so it is cleared before playback is mixed into
    // it.
    out.clear();
    // The output rate equals the recording's rate, so 512 output samples move the position by
    // exactly 512.
    rig.page.playback().mixInto (out, 0, 512, 48000.0);
    rig.page.refreshLive();
    EXPECT_EQ (rig.page.playButton.getButtonText(), "Stop playing");
    EXPECT_EQ (rig.page.recordingView.playPosition, 512.0);
    paneltest::click (rig.page.playButton);
    // Stopping and starting reach the button's text through this refresh, as the first click above
    // also needed one.
    rig.page.refreshLive();
    EXPECT_EQ (rig.page.playButton.getButtonText(), "Play recording");

    // These figures hold for the page size of 1000 by 216 set in CaptureRig. The view takes 740, a
    // gap of 10 follows, and the column of controls ends at 1000.
    EXPECT_EQ (rig.page.recordingView.getBounds(), juce::Rectangle<int> (0, 0, 740, 216));
    EXPECT_EQ (rig.page.recordButton.getBounds(), juce::Rectangle<int> (750, 0, 80, 26));
    EXPECT_EQ (rig.page.playButton.getBounds(), juce::Rectangle<int> (750, 30, 123, 26));
    EXPECT_EQ (rig.page.cyclesKnob.getBounds(), juce::Rectangle<int> (794, 82, 66, 44));
    EXPECT_EQ (rig.page.wavetableButton.getBounds(), juce::Rectangle<int> (866, 136, 134, 32));
    // The argument is in seconds: 0.25 s is the middle of a recording of 0.5 s, and so the middle
    // of a view 740 wide.
    EXPECT_EQ (rig.page.recordingViewPointAt (0.25), juce::Point<int> (370, 59));
}

TEST (CapturePage, AnM4aAndAnAacRecordingLoadThroughTheSystemDecoder)
{
    // The encoded files are made during the test, so without the program there is nothing to load,
    // and the test is skipped instead of failing.
    if (! testsound::ffmpegAvailable())
        GTEST_SKIP() << "needs the ffmpeg program to make the files";
    CaptureRig rig;
    testsound::ScratchFolder scratch;
    const auto wav = scratch.file ("source.wav");
    ASSERT_TRUE (testsound::writeSound (wav, testsound::sines ({ 330.0 }, 48000.0, 48000), 48000.0));
    for (const char* name : { "voice.m4a", "voice.aac" })
    {
        const auto file = scratch.file (name);
        ASSERT_TRUE (testsound::runFfmpeg ({ "-i", wav.getFullPathName(), "-c:a", "aac", file.getFullPathName() }));
        // Both containers are loaded into the same page, one after the other; the name check shows
        // that the second replaced the first.
        ASSERT_TRUE (rig.page.loadCaptureRecording (file)) << name << ": " << rig.page.status.getText();
        EXPECT_EQ (rig.page.recording().name, name);
        EXPECT_NEAR (rig.page.pitch().hz, 330.0, 2.0) << name;
    }
}

TEST (CapturePage, PaintsTheRecordButtonRedWhileRecordingAndTheCaptureButtonsBlue)
{
    CaptureRig rig;
    rig.page.setCaptureRecording (tone (220.0, 1.0));
    const juce::Colour red (0xffb84a3a), blue (0xff2f6fa8);
    auto image = paneltest::snapshot (rig.page);
    // Counted before recording starts, so the red found later comes from the button changing its
    // colour.
    EXPECT_EQ (paneltest::countNear (image, red, rig.page.recordButton.getBounds(), 40), 0);
    EXPECT_GT (paneltest::countNear (image, blue, rig.page.wavetableButton.getBounds()), 500);

    paneltest::click (rig.page.recordButton);
    // The picture does not follow the page, so a new one is needed after the click.
    image = paneltest::snapshot (rig.page);
    EXPECT_GT (paneltest::countNear (image, red, rig.page.recordButton.getBounds(), 40), 500);
    // The overview draws the recording in its trace colour.
    EXPECT_GT (paneltest::countNear (image, juce::Colour (0xff7dff9a), rig.page.recordingView.getBounds(), 30), 100);
}
