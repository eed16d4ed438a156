// The Tuning and Capture pages inside the main window: their wiring, the window's side of
// the Capture page and the file chooser that hands a file to a page.
#include "app/MainComponent.h"
#include "engine/synth/WaveFrames.h"
#include "model/ScalaImport.h"
#include "platform/SystemFolders.h"

// Looked up on each call, so the Capture page works on whichever layer is being edited at that
// moment. Don't hold the reference across a change of layer.
Layer& MainCaptureHost::editedLayer() { return owner.engine.layer (owner.currentLayer); }
int MainCaptureHost::shownWaveFrame() { return owner.shownWaveFrame(); }
void MainCaptureHost::pushSoundUndo (const juce::String& key) { owner.soundUndoStep (key); }
// The frame passed in isn't used: showWaveFrame copies the current frame out of the layer, so the
// captured wave must be stored there before this call.
void MainCaptureHost::showCapturedFrame (const WaveFrame&) { owner.showWaveFrame (owner.currentFrame); }
void MainCaptureHost::refreshLayerControls() { owner.refreshEditedSound(); }

bool MainCaptureHost::startInputCapture()
{
    // Refused without a user at the window, without an open input channel, or with no buffer to
    // fill.
    if (! owner.interactive || owner.inputChannelCount <= 0 || owner.captureBuffer.empty())
        return false;
    // The position goes back to the start before the flag goes up, so a new take doesn't carry on
    // from where the last one ended.
    owner.captureWritePosition = 0;
    owner.captureArmed = true;
    return true;
}

void MainCaptureHost::stopInputCapture() { owner.captureArmed = false; }
bool MainCaptureHost::inputCaptureArmed() { return owner.captureArmed.load(); }
int MainCaptureHost::inputCaptureLength()
{
    // Capped at the buffer's size, so a reader that trusts this length stays inside
    // inputCaptureSamples even if the write position has run past the end.
    return juce::jmin (owner.captureWritePosition.load(), (int) owner.captureBuffer.size());
}
const float* MainCaptureHost::inputCaptureSamples() { return owner.captureBuffer.data(); }
double MainCaptureHost::inputCaptureRate() { return owner.sampleRate; }

void MainCaptureHost::chooseFileToOpen (const juce::String& title, const juce::String& patterns,
                                        std::function<void (const juce::File&)> opened)
{
    owner.chooseFileToOpen (title, patterns, std::move (opened));
}

void MainCaptureHost::showCapturePage() { owner.showPage (MainComponent::capturePage); }

void MainComponent::buildTuningAndCapturePages()
{
    addChildComponent (tuningPageView);
    addChildComponent (capturePageView);
    tuningPageView.onLoadScala = [this]
    {
        chooseFileToOpen ("Load a Scala scale", "*.scl", [this] (const juce::File& file)
        {
            // The scale goes through the general file opener, which reports failure by returning
            // false.
            if (! openSongOrMedia (file))
                showAlert (juce::MessageBoxIconType::WarningIcon, "Load failed", "Could not read " + file.getFullPathName());
        });
    };
    keyboard.onKeyPicked = [this] (int) { tuningPageView.refreshRetuneKey(); };
}

void MainComponent::chooseFileToOpen (const juce::String& title, const juce::String& patterns,
                                      std::function<void (const juce::File&)> opened, const juce::File& startFolder)
{
    // The chooser is kept in a member because launchAsync returns at once and the chooser must
    // outlive the call. An empty start folder means the documents folder.
    fileChooserValue = std::make_unique<juce::FileChooser> (title, startFolder == juce::File() ? documentsFolder() : startFolder,
                                                            patterns);
    juce::Component::SafePointer<MainComponent> safe (this);
    fileChooserValue->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [safe, opened = std::move (opened)] (const juce::FileChooser& chooser)
                                   {
                                       const auto file = chooser.getResult();
                                       // Cancelling gives an empty File. The window is checked
                                       // too, since callbacks such as the Scala one capture it as
                                       // a bare pointer.
                                       if (safe != nullptr && file != juce::File())
                                           opened (file);
                                   });
}

int MainComponent::shownWaveFrame() const
{
    return currentFrame;
}

void MainComponent::soundUndoStep (const juce::String& key)
{
    pushSoundUndo (key);
}

void MainComponent::refreshEditedSound()
{
    refreshLayerControls();
}

void MainComponent::applyScaleText (const juce::String& text)
{
    tuningPageView.applyScaleText (text);
}
