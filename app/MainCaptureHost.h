/*
 * Lets the Capture page work on the main window through the CapturePageHost interface, keeping no
 * state of its own beyond a reference to that window.
 */
#pragma once
#include "pages/CapturePage.h"

// Enough for the reference kept below, without including the window's whole header here.
class MainComponent;

// The main window's side of the Capture page: its edited layer, its input recording and
// its file chooser.
class MainCaptureHost : public CapturePageHost
{
public:
    explicit MainCaptureHost (MainComponent& owner) : owner (owner) {}

    Layer& editedLayer() override;
    int shownWaveFrame() override;
    void pushSoundUndo (const juce::String& key) override;
    void showCapturedFrame (const WaveFrame& frame) override;
    void refreshLayerControls() override;
    bool startInputCapture() override;
    void stopInputCapture() override;
    bool inputCaptureArmed() override;
    int inputCaptureLength() override;
    const float* inputCaptureSamples() override;
    double inputCaptureRate() override;
    void chooseFileToOpen (const juce::String& title, const juce::String& patterns,
                           std::function<void (const juce::File&)> opened) override;
    void showCapturePage() override;

private:
    // Not owned: the window must outlive this object.
    MainComponent& owner;
};
