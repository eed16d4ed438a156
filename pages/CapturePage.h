#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include "engine/analysis/PitchDetection.h"
#include "engine/playback/RecordingPlayback.h"
#include "model/AudioData.h"
#include "model/WaveSet.h"
#include "pages/RecordingView.h"

struct Layer;

// What the Capture page needs of the main window: the edited layer and its controls, the
// sound undo, the 60 s recording of the sound input that the audio thread fills, and the
// window's file chooser.
class CapturePageHost
{
public:
    virtual ~CapturePageHost() = default;
    virtual Layer& editedLayer() = 0;
    virtual int shownWaveFrame() = 0;
    virtual void pushSoundUndo (const juce::String& key) = 0;
    // The wave editor shows a frame that was just captured into the shown frame.
    virtual void showCapturedFrame (const WaveFrame& frame) = 0;
    virtual void refreshLayerControls() = 0;

    // Arms the input recording from its first sample; false when there is no input.
    virtual bool startInputCapture() = 0;
    virtual void stopInputCapture() = 0;
    virtual bool inputCaptureArmed() = 0;
    // The samples written so far and the rate the input runs at.
    virtual int inputCaptureLength() = 0;
    virtual const float* inputCaptureSamples() = 0;
    virtual double inputCaptureRate() = 0;

    // Asks for a file to open and hands it over.
    virtual void chooseFileToOpen (const juce::String& title, const juce::String& patterns,
                                   std::function<void (const juce::File&)> opened) = 0;
    virtual void showCapturePage() = 0;
};

// The Capture page: record the sound input or load a recording, click where a note is
// steady, read its pitch, and capture one averaged cycle into the shown wave frame, a
// morphing wavetable, or the recording as the layer's sample; the recording can be played
// back. The recording lives as long as the page and is never saved with the song.
class CapturePage : public juce::Component
{
public:
    explicit CapturePage (CapturePageHost& host);

    void resized() override;

    void toggleInputRecording();
    // The recording (one channel) replaces the page's; the mark goes to a quarter of it.
    void setCaptureRecording (AudioData recording);
    // Decodes any sound file to one channel; false with the reader's message in the status.
    bool loadCaptureRecording (const juce::File& file);
    void analysePitchAtCursor (int sampleIndex);
    bool captureOneCycle();
    bool captureWavetable();
    bool useRecordingAsSample();
    // A sound file as the edited layer's sample: loaded as the recording and used from its
    // first sample that reaches 5% of its peak. False (the reason in the status) when it
    // cannot be read or gives no sample.
    bool useFileAsSample (const juce::File& file);
    // Once a tick: the recording's progress and the play position.
    void refreshLive();
    // Where the overview shows a time of the recording, in this page's coordinates.
    juce::Point<int> recordingViewPointAt (double seconds) const;

    const AudioData& recording() const noexcept { return captureRecording; }
    RecordingPlayback& playback() noexcept { return player; }
    const PitchEstimate& pitch() const noexcept { return capturePitch; }

    RecordingView recordingView;
    juce::TextButton recordButton { "Record" }, loadButton { "Load recording..." }, playButton { "Play recording" },
        cycleButton { "Capture one cycle" }, wavetableButton { "Capture wavetable" }, sampleButton { "Use as sample" };
    juce::Slider cyclesKnob, framesKnob;
    juce::Label cyclesLabel { {}, "Cycles" }, framesLabel { {}, "Frames" }, pitchReadout, status;

private:
    CapturePageHost& host;
    AudioData captureRecording;
    RecordingPlayback player { captureRecording };
    PitchEstimate capturePitch;
    double shownPlayPosition = -1.0;

    // The recording as the analysis reads it: its first channel, not copied.
    MonoRecording analysed() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CapturePage)
};
