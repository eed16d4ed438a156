/*
 * Runs the page that turns a recording into a layer's sound. A recording arrives from the audio
 * input or a file, goes through setCaptureRecording() and is analysed at the mark; the three
 * capture actions then write a single cycle, a wavetable or a sample into the host's edited layer.
 * captureRecording, capturePitch and the mark in recordingView are shared state, so the captures
 * use whatever analysePitchAtCursor() last left there. refreshLive() has to be called repeatedly
 * to keep the status and play position current and to collect a recording that filled up.
 */
#include "pages/CapturePage.h"
#include "engine/analysis/Capture.h"
#include "engine/mix/Layer.h"
#include "engine/synth/WaveFrames.h"
#include "model/LayerParamKeys.h"
#include <cmath>

namespace
{
const juce::Colour recordingColour (0xffb84a3a);
const juce::Colour captureColour (0xff2f6fa8);
const juce::Colour knobColour (0xff59c3ff);
const juce::Colour outlineColour (0xff3a404a);
// A take shorter than this is dropped and the earlier recording stays.
constexpr int fewestRecordedSamples = 256;

void styleKnob (juce::Slider& knob, double low, double high, double start)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxRight, false, 34, 16);
    knob.setColour (juce::Slider::rotarySliderFillColourId, knobColour);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, outlineColour);
    knob.setRange (low, high, 1.0);
    knob.setValue (start, juce::dontSendNotification);
}

// "Recorded 3:07pm": the hour on a 12-hour clock without a leading zero.
juce::String recordedName (const juce::Time& now)
{
    return "Recorded " + juce::String (now.getHoursInAmPmFormat()) + ":" + juce::String (now.getMinutes()).paddedLeft ('0', 2)
         + (now.isAfternoon() ? "pm" : "am");
}
} // namespace

CapturePage::CapturePage (CapturePageHost& h)
    : host (h)
{
    // One channel with no samples is the empty state that the methods below test for.
    captureRecording.buffer.setSize (1, 0);
    // The view holds a pointer to the member, not a copy.
    recordingView.recording = &captureRecording;
    recordingView.onMarkMoved = [this] (int mark) { analysePitchAtCursor (mark); };

    recordButton.setColour (juce::TextButton::buttonOnColourId, recordingColour);
    recordButton.onClick = [this] { toggleInputRecording(); };
    loadButton.onClick = [this]
    {
        // The chooser may answer after the page is gone; the pointer then reads null and the file
        // is ignored.
        juce::Component::SafePointer<CapturePage> safe (this);
        host.chooseFileToOpen ("Load a recording", "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.m4a;*.aac",
                               [safe] (const juce::File& file)
                               {
                                   if (safe != nullptr && safe->loadCaptureRecording (file))
                                       safe->host.showCapturePage();
                               });
    };
    playButton.onClick = [this] { player.togglePlaying(); };
    for (auto* b : { &cycleButton, &wavetableButton })
        b->setColour (juce::TextButton::buttonColourId, captureColour);
    cycleButton.onClick = [this] { captureOneCycle(); };
    wavetableButton.onClick = [this] { captureWavetable(); };
    sampleButton.onClick = [this] { useRecordingAsSample(); };
    // Off until an analysis has found a cycle to capture. The wavetable button stays on and
    // reports a failure in the status line instead.
    cycleButton.setEnabled (false);

    styleKnob (cyclesKnob, 1, 32, 8);
    styleKnob (framesKnob, 2, 32, 16);
    // The cycle count decides whether a capture fits and what the view marks, so a change repeats
    // the analysis at the same mark.
    cyclesKnob.onValueChange = [this] { analysePitchAtCursor (recordingView.mark); };

    for (auto* label : { &cyclesLabel, &framesLabel })
    {
        label->setFont (juce::Font (12.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
    }
    pitchReadout.setFont (juce::Font (16.0f, juce::Font::bold));
    pitchReadout.setColour (juce::Label::textColourId, knobColour);
    status.setFont (juce::Font (12.0f, juce::Font::plain));
    status.setJustificationType (juce::Justification::topLeft);
    status.setText ("Record an instrument (Audio / MIDI picks the input) or load a recording, click where the note is steady, then capture.",
                    juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &recordingView, &recordButton, &loadButton, &playButton, &sampleButton,
                                                             &pitchReadout, &cyclesLabel, &cyclesKnob, &cycleButton, &framesLabel,
                                                             &framesKnob, &wavetableButton, &status })
        addAndMakeVisible (c);
}

// Wraps the recording's samples without copying them, which makes the result valid only until
// captureRecording is replaced. The const_cast is there because the buffer type takes writable
// pointers; users of the result must not write through it. An empty recording gives an empty
// buffer.
MonoRecording CapturePage::analysed() const
{
    MonoRecording mono;
    const int n = captureRecording.buffer.getNumSamples();
    if (n > 0)
    {
        float* channels[] = { const_cast<float*> (captureRecording.buffer.getReadPointer (0)) };
        mono.samples.setDataToReferTo (channels, 1, n);
    }
    mono.sampleRate = captureRecording.sampleRate;
    mono.name = captureRecording.name;
    return mono;
}

void CapturePage::toggleInputRecording()
{
    // The button text doubles as the state. A capture that ended by itself is no longer armed but
    // still shows "Stop", and its samples have yet to be taken.
    if (host.inputCaptureArmed() || recordButton.getButtonText() == "Stop")
    {
        host.stopInputCapture();
        recordButton.setButtonText ("Record");
        recordButton.setToggleState (false, juce::dontSendNotification);
        const int written = host.inputCaptureLength();
        if (written >= fewestRecordedSamples)
        {
            AudioData taken;
            taken.buffer.setSize (1, written);
            taken.buffer.copyFrom (0, 0, host.inputCaptureSamples(), written);
            taken.sampleRate = host.inputCaptureRate();
            taken.name = recordedName (juce::Time::getCurrentTime());
            setCaptureRecording (std::move (taken));
        }
        return;
    }

    if (host.startInputCapture())
    {
        recordButton.setButtonText ("Stop");
        recordButton.setToggleState (true, juce::dontSendNotification);
        return;
    }
    status.setText ("No audio input. Pick one in Audio / MIDI.", juce::dontSendNotification);
}

void CapturePage::setCaptureRecording (AudioData newRecording)
{
    // The lambda holds newRecording by reference and the lines after it read the new samples, so
    // the player has to run it before replaceRecording() returns.
    player.replaceRecording ([this, &newRecording] { captureRecording = std::move (newRecording); });
    recordingView.recording = &captureRecording;
    // Negative means nothing is playing.
    recordingView.playPosition = -1.0;
    recordingView.recordingChanged();
    // The first mark is a quarter of the way in: sample 12000 of 48000.
    analysePitchAtCursor (captureRecording.buffer.getNumSamples() / 4);
}

bool CapturePage::loadCaptureRecording (const juce::File& file)
{
    juce::String error;
    auto mono = loadMonoForPitch (file, error);
    // On failure the current recording and its analysis stay as they were.
    if (! mono)
    {
        status.setText (error, juce::dontSendNotification);
        return false;
    }
    AudioData loaded;
    loaded.buffer = std::move (mono->samples);
    loaded.sampleRate = mono->sampleRate;
    loaded.name = mono->name;
    setCaptureRecording (std::move (loaded));
    return true;
}

void CapturePage::analysePitchAtCursor (int sampleIndex)
{
    const int length = captureRecording.buffer.getNumSamples();
    if (length == 0)
        return;
    const auto mono = analysed();
    // Positions outside the recording are pulled to its first or last sample.
    const int mark = juce::jlimit (0, length - 1, sampleIndex);
    recordingView.mark = mark;
    capturePitch = estimatePitchAt (mono, mark);

    const int cycles = (int) cyclesKnob.getValue();
    int startUsed = -1;
    // A trial run with the same arguments captureOneCycle() uses: the frame is thrown away, and
    // only its success and start position are kept, so the button is on just when the capture
    // would work.
    const bool found = captureCycleFrame (mono, mark, capturePitch, cycles, startUsed, true).has_value();
    recordingView.cycleStart = found ? startUsed : -1;
    // In samples: 44100 / 441 Hz = 100. Without a pitch it is 0 rather than a division by zero.
    recordingView.cyclePeriod = capturePitch.hz > 0.0 ? mono.sampleRate / capturePitch.hz : 0.0;
    recordingView.cycleCount = found ? cycles : 0;
    recordingView.caption = "the " + juce::String (recordingView.cycleCount) + " cycles averaged";

    pitchReadout.setText (describePitch (capturePitch), juce::dontSendNotification);

    auto text = "At " + juce::String ((double) mark / mono.sampleRate, 2) + " s. Pitch confidence "
              + juce::String ((int) std::round (capturePitch.confidence * 100.0)) + "%";
    // The median is only shown. capturePitch keeps the estimate at the mark, and the captures go
    // on using it.
    if (capturePitch.confidence < 0.8)
        text << ": no steady pitch right here. The note from here is " << describePitch (estimatePitchMedian (mono, mark)) << ".";
    else
        text << ".";
    status.setText (text, juce::dontSendNotification);

    cycleButton.setEnabled (found);
    recordingView.repaint();
}

bool CapturePage::captureOneCycle()
{
    const auto mono = analysed();
    if (mono.samples.getNumSamples() == 0)
        return false;
    const int cycles = (int) cyclesKnob.getValue();
    int startUsed = -1;
    const auto frame = captureCycleFrame (mono, recordingView.mark, capturePitch, cycles, startUsed, true);
    if (! frame)
        return false;

    // After the last chance to fail and before the layer changes, so a failed capture leaves no
    // undo step and a good one can be taken back.
    host.pushSoundUndo ({});
    auto& layer = host.editedLayer();
    replaceWaveFrame (layer.frames, host.shownWaveFrame(), *frame);
    host.showCapturedFrame (*frame);
    status.setText ("Captured " + juce::String (cycles) + " cycles of " + noteName (capturePitch.hz) + " from " + mono.name + " into "
                        + layer.name + ". It now plays at any pitch, through this layer's filter and effects.",
                    juce::dontSendNotification);
    return true;
}

bool CapturePage::captureWavetable()
{
    const auto mono = analysed();
    std::optional<WavetableCapture> captured;
    if (mono.samples.getNumSamples() > 0)
        captured = captureWavetableFrames (mono, recordingView.mark, capturePitch, (int) framesKnob.getValue());
    // Covers both an empty recording, where `captured` was never filled, and a capture that found
    // nothing.
    if (! captured || captured->frames.empty())
    {
        status.setText ("Could not find a note to follow from here.", juce::dontSendNotification);
        return false;
    }

    // A whole new wavetable replaces the layer's frames; the sound undo keeps no step for it.
    auto& layer = host.editedLayer();
    // makeWaveFrames() takes one flat run, so the frames are joined in order; with 2048 samples a
    // frame, 16 frames make 32768.
    std::vector<float> samples;
    samples.reserve (captured->frames.size() * (size_t) waveFrameSize);
    for (const auto& frame : captured->frames)
        samples.insert (samples.end(), frame.begin(), frame.end());
    makeWaveFrames (layer.frames, samples);
    // Source 0 selects the frames, as 1 selects the sample in useRecordingAsSample(). The morph
    // then runs from the first frame to the last over the time the recording took.
    setLayerParam (layer, "source", 0.0);
    setLayerParam (layer, "morph", 0.0);
    setLayerParam (layer, "morphend", 1.0);
    setLayerParam (layer, "morphtime", captured->seconds);
    host.refreshLayerControls();

    const int frames = (int) captured->frames.size();
    recordingView.cycleStart = captured->startSample;
    // N frames have N - 1 gaps: 17 frames from sample 0 to 32000 lie 2000 apart. jmax() avoids
    // dividing by zero for a single frame.
    recordingView.cyclePeriod = (double) (captured->endSample - captured->startSample) / juce::jmax (1, frames - 1);
    recordingView.cycleCount = frames - 1;
    recordingView.caption = "where the " + juce::String (frames) + " frames were taken";
    recordingView.repaint();

    status.setText (juce::String (frames) + " frames over " + juce::String (captured->seconds, 2) + " s of " + mono.name
                        + ". A note plays through them in that time.",
                    juce::dontSendNotification);
    return true;
}

bool CapturePage::useRecordingAsSample()
{
    const auto mono = analysed();
    if (mono.samples.getNumSamples() == 0)
        return false;
    auto sample = makeSampleFromRecording (mono, recordingView.mark, capturePitch);
    if (sample == nullptr)
        return false;

    auto& layer = host.editedLayer();
    // Read before the move below empties the pointer.
    const double root = sample->rootHz;
    layer.sample.publish (std::move (sample));
    setLayerParam (layer, "source", 1.0);
    host.refreshLayerControls();
    status.setText (layer.name + " plays " + mono.name + " from " + juce::String ((double) recordingView.mark / mono.sampleRate, 2)
                        + " s, its " + noteName (root) + " on the key that plays " + juce::String (root, 1) + " Hz.",
                    juce::dontSendNotification);
    return true;
}

bool CapturePage::useFileAsSample (const juce::File& file)
{
    if (! loadCaptureRecording (file))
        return false;
    const int length = captureRecording.buffer.getNumSamples();
    const float* samples = captureRecording.buffer.getReadPointer (0);
    // Finds the onset: the first sample reaching 5% of the peak, so 0.04 for a peak of 0.8. In a
    // silent file the threshold is 0 and the first sample already meets it.
    const float threshold = 0.05f * captureRecording.buffer.getMagnitude (0, 0, length);
    int first = length - 1;
    for (int i = 0; i < length; ++i)
        if (std::abs (samples[i]) >= threshold)
        {
            first = i;
            break;
        }
    // Replaces the quarter-way mark set while loading, since the sample is made from the mark.
    analysePitchAtCursor (first);
    return useRecordingAsSample();
}

void CapturePage::refreshLive()
{
    // The rate is held to at least 1 so that a rate of 0 can't become a divisor.
    if (host.inputCaptureArmed())
        status.setText ("Recording... " + juce::String ((double) host.inputCaptureLength() / juce::jmax (1.0, host.inputCaptureRate()), 1)
                            + " s",
                        juce::dontSendNotification);
    else if (recordButton.getButtonText() == "Stop")
        toggleInputRecording();   // the 60 s filled up

    const double position = player.playPosition();
    // Nothing is redrawn here while the position stands still, so an idle page costs no repaints.
    if (std::abs (position - shownPlayPosition) > 1e-9)
    {
        shownPlayPosition = position;
        recordingView.playPosition = position;
        recordingView.repaint();
        const juce::String text = position >= 0.0 ? "Stop playing" : "Play recording";
        if (playButton.getButtonText() != text)
            playButton.setButtonText (text);
    }
}

// Maps a time to a pixel of the view: 2 s into a 4 s recording, in a view 600 wide, is 300 from
// its left edge. The height is fixed at 27.5% from the top.
juce::Point<int> CapturePage::recordingViewPointAt (double seconds) const
{
    const auto view = recordingView.getBounds();
    const auto length = (double) juce::jmax (1, captureRecording.buffer.getNumSamples());
    const auto sample = std::floor (seconds * captureRecording.sampleRate);
    return { view.getX() + (int) (sample / length * view.getWidth()), view.getY() + (int) (0.275 * view.getHeight()) };
}

void CapturePage::resized()
{
    auto area = getLocalBounds();
    const int w = area.getWidth();
    // The controls take the right-hand 250 px, or the whole width when there is less.
    auto column = area.removeFromRight (juce::jmin (w, 250));
    area.removeFromRight (juce::jmin (w - 250, 10));
    recordingView.setBounds (area);

    auto row = column.removeFromTop (26);
    recordButton.setBounds (row.removeFromLeft (80));
    row.removeFromLeft (4);
    loadButton.setBounds (row);
    column.removeFromTop (4);
    row = column.removeFromTop (26);
    // Two equal halves around a 4 px gap: 250 gives 123 + 4 + 123.
    playButton.setBounds (row.removeFromLeft (row.getWidth() / 2 - 2));
    row.removeFromLeft (4);
    sampleButton.setBounds (row);
    column.removeFromTop (4);
    pitchReadout.setBounds (column.removeFromTop (22));
    for (auto [label, knob, button] : { std::tuple { &cyclesLabel, &cyclesKnob, &cycleButton },
                                        std::tuple { &framesLabel, &framesKnob, &wavetableButton } })
    {
        row = column.removeFromTop (44);
        column.removeFromTop (4);
        label->setBounds (row.removeFromLeft (44));
        knob->setBounds (row.removeFromLeft (66));
        row.removeFromLeft (6);
        button->setBounds (row.reduced (0, 6));
    }
    // The status gets the height that is left, so it shrinks first on a low page.
    status.setBounds (column);
}
