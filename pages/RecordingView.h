#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>
#include "model/AudioData.h"

// The Capture page's picture of its recording: an overview of the whole recording (its
// first channel) on the upper 55% with the mark, the chosen cycles and the play
// position, and below it a close-up that starts at the mark, or around the chosen
// cycles with their boundaries. A click or drag in the overview band moves the mark.
class RecordingView : public juce::Component
{
public:
    RecordingView();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    // The owner calls this after changing the recording's samples in place, so that the
    // overview is measured again.
    void recordingChanged();

    // The close-up's window: its first sample and its length in samples.
    double closeUpStart() const noexcept;
    double closeUpLength() const noexcept;

    const AudioData* recording = nullptr;   // not owned
    int mark = 0;
    int cycleStart = -1;
    double cyclePeriod = 0.0;
    int cycleCount = 0;
    double playPosition = -1.0;
    juce::String caption;
    std::function<void (int mark)> onMarkMoved;

private:
    // The overview's columns, measured once per recording and width.
    struct Column
    {
        float high = 0.0f, low = 0.0f;
    };
    std::vector<Column> columns;
    const AudioData* measuredRecording = nullptr;
    int measuredSamples = -1, measuredWidth = -1;
    float largest = 0.0001f;

    int sampleCount() const noexcept;
    void measure();
    void moveMark (juce::Point<float> position);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingView)
};
