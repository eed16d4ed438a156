// Voices and sounds into layers: the voice library and sounds panels' callbacks, the one
// preview both use, and saving the edited layer as a voice.
#include "app/MainComponent.h"
#include "files/VoiceLibrary.h"
#include "pages/SaveVoiceDialog.h"

void MainComponent::buildVoicePanels()
{
    // Both panels start hidden; showSidePanel gives them their bounds when they are opened.
    addChildComponent (libraryPanel);
    addChildComponent (soundsPanel);

    libraryPanel.onPlay = [this] (const LibraryVoice& voice) { previewVoice (voice); };
    libraryPanel.onAdd = [this] (const LibraryVoice& voice) { addVoiceAsLayer (voice); };
    libraryPanel.onReplace = [this] (const LibraryVoice& voice) { replaceLayerWithVoice (voice); };
    libraryPanel.onSave = [this] { showSaveVoiceDialog(); };
    // Asked by the voice's file, so the answer follows the shared preview, whoever started or
    // stopped it.
    libraryPanel.isHeard = [this] (const LibraryVoice& voice) { return previews.isPlaying (voice.file); };
    libraryPanel.onClose = [this] { showSidePanel (libraryPanel, libraryButton, false); };

    soundsPanel.onPick = [this] (const juce::File& file) { previewSound (file); };
    soundsPanel.onUseAsSample = [this] (const juce::File& file) { capturePageView.useFileAsSample (file); };
    soundsPanel.onBeforeRemove = [this] { previews.stop(); };
    soundsPanel.onClose = [this] { showSidePanel (soundsPanel, soundsButton, false); };

    libraryButton.setEnabled (true);
    soundsButton.setEnabled (true);
    libraryButton.setClickingTogglesState (true);
    soundsButton.setClickingTogglesState (true);
    // Clicking has already flipped the toggle, so its state is what the user wants shown.
    libraryButton.onClick = [this] { showSidePanel (libraryPanel, libraryButton, libraryButton.getToggleState()); };
    soundsButton.onClick = [this] { showSidePanel (soundsPanel, soundsButton, soundsButton.getToggleState()); };
}

void MainComponent::showSidePanel (juce::Component& panel, juce::Button& toggle, bool shown)
{
    // Closing either panel silences the preview, even one started from the other panel, because
    // both share it.
    if (! shown)
        previews.stop();
    else if (&panel == &libraryPanel)
        libraryPanel.reload();   // voices saved or deleted elsewhere show up
    else
        soundsPanel.rescan();
    panel.setBounds (&panel == &libraryPanel ? layout.libraryPanel : layout.soundsPanel);
    panel.setVisible (shown);
    if (shown)
        panel.toFront (true);
    // Brings the button into line when the panel is closed from its own side. No notification is
    // sent, as that would run onClick and come back here.
    toggle.setToggleState (shown, juce::dontSendNotification);
}

void MainComponent::previewSound (const juce::File& file)
{
    previews.previewSound (file, sampleRate);
}

void MainComponent::previewVoice (const LibraryVoice& voice)
{
    previews.previewVoice (voice, sampleRate);
    // Redrawn because the voice that isHeard reports may have changed.
    libraryPanel.repaint();
}

bool MainComponent::pickLibraryVoice (const juce::String& name)
{
    // False means that the name couldn't be selected, and nothing is played. Once it is selected
    // the result is true, whether or not a preview follows.
    if (! libraryPanel.selectLibraryVoice (name))
        return false;
    if (const auto* voice = libraryPanel.selectedVoice())
        previewVoice (*voice);
    return true;
}

bool MainComponent::pickSound (const juce::String& name)
{
    if (! soundsPanel.selectSound (name))
        return false;
    if (const auto* sound = soundsPanel.selectedSound())
        previewSound (sound->file);
    return true;
}

void MainComponent::addVoiceAsLayer (const LibraryVoice& voice)
{
    const int slot = engine.addLayer();
    // A negative slot means the instrument is full. Without a user the call just returns, with no
    // message and no change.
    if (slot < 0)
    {
        if (interactive)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "No room",
                                                    "An instrument holds " + juce::String (SoundEngine::numSlots)
                                                        + " layers; remove one first.");
        return;
    }
    // Notes and blocks still in this slot from earlier use would otherwise play with the new
    // voice. They go before the song is published.
    song.notes[(size_t) slot].clear();
    song.blocks[(size_t) slot].clear();
    voice.applyToLayer (engine.layer (slot));
    publishSong();
    selectLayer (slot);
}

void MainComponent::replaceLayerWithVoice (const LibraryVoice& voice)
{
    // The undo step is taken before the voice overwrites the layer. Only the sound changes; the
    // track's notes and blocks stay.
    soundUndoStep ({});
    voice.applyToLayer (engine.layer (currentLayer));
    refreshEditedSound();
}

bool MainComponent::saveLayerAsVoice (const juce::String& name, const juce::String& category, const juce::String& description)
{
    const auto failure = ::saveLayerAsVoice (engine.layer (currentLayer), name, category, description);
    // An empty string means success; otherwise it is the reason, kept in lastVoiceMessage so that
    // a run without message boxes can still read it.
    if (failure.isNotEmpty())
    {
        lastVoiceMessage = failure;
        if (interactive)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Not saved", failure);
        return false;
    }
    lastVoiceMessage = {};
    // The list is read again first, so that the voice just saved is there to be selected.
    libraryPanel.reload();
    libraryPanel.selectLibraryVoice (name.trim());
    return true;
}

void MainComponent::showSaveVoiceDialog()
{
    auto dialog = makeSaveVoiceDialog (engine.layer (currentLayer).name, libraryCategories (libraryPanel.getVoices()));
    // The final true passed to enterModalState has the dialog deleted when it is dismissed, so the
    // unique_ptr must let go of it here.
    auto* window = dialog.release();
    juce::Component::SafePointer<MainComponent> safe (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safe, window] (int result)
    {
        auto text = [window] (const char* field)
        {
            auto* editor = window->getTextEditor (field);
            // A field the dialog lacks reads as empty text.
            return editor != nullptr ? editor->getText() : juce::String();
        };
        if (result == 1 && safe != nullptr)
            safe->saveLayerAsVoice (text ("name"), text ("category"), text ("description"));
    }), true);
}
