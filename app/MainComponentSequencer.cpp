// What the Sequencer page asks of the window, and the window's keys for it.
#include "app/MainComponent.h"
#include "engine/analysis/ChopClip.h"

// Call this before changing the song: the undo step is a copy of the song as it stands at the
// call.
void MainComponent::songEditBegins() { pushSongUndo(); }
void MainComponent::stepSongHistory (bool redo) { undoRedoSong (redo); }
bool MainComponent::songCanUndo() const { return songHistory.canUndo(); }
bool MainComponent::songCanRedo() const { return songHistory.canRedo(); }

void MainComponent::selectEditedLayer (int slot)
{
    selectLayer (slot);
    sequencer.refreshTransport();
}

juce::String MainComponent::trackName (int track) const
{
    if (track < 0 || track >= SoundEngine::numSlots)
        return {};
    return engine.layer (track).name;
}

// Null for a track outside 0 to numSlots - 1, so callers must check. Otherwise it points at the
// engine's own layer, and changes through it reach the sound.
LayerSettings* MainComponent::trackLayer (int track)
{
    if (track < 0 || track >= SoundEngine::numSlots)
        return nullptr;
    return &engine.layer (track);
}

// A which of 0 asks for mute and any other value for solo. A track out of range reads as neither.
bool MainComponent::trackFlag (int track, int which) const
{
    if (track < 0 || track >= SoundEngine::numSlots)
        return false;
    const auto& layer = engine.layer (track);
    return which == 0 ? layer.muted.load() : layer.soloed.load();
}

void MainComponent::toggleTrackFlag (int track, int which)
{
    if (track < 0 || track >= SoundEngine::numSlots)
        return;
    auto& flag = which == 0 ? engine.layer (track).muted : engine.layer (track).soloed;
    flag = ! flag.load();
}

void MainComponent::auditionNote (int pitch, bool on)
{
    // Channel 16: the player never records the editors' audition notes.
    if (on)
        keyboardState.noteOn (16, pitch, 0.7f);
    else
        keyboardState.noteOff (16, pitch, 0.0f);
}

void MainComponent::importMidi() { launchFileChooser (false, "Import a MIDI file", "*.mid;*.midi"); }

void MainComponent::showExportMenu (juce::Component&) { ::showExportMenu (*this); }

void MainComponent::toggleSoundIn()
{
    // Turning it off works in any case, and so does a run without a user. Only turning it on with
    // no input channel open leads to the message, and the flag then stays as it was.
    if (soundIn.soundInOn.load() || ! interactive || inputChannelCount > 0)
    {
        soundIn.soundInOn = ! soundIn.soundInOn.load();
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "No sound input",
                                            "No input is open on the sound card. Pick one (a microphone or line in) in "
                                            "Audio / MIDI..., then turn Sound in on.");
}

void MainComponent::setKeysPlayThisTrack (bool on)
{
    keysThisTrack = on;
    // -1 stands for no fixed track. The sound input's track follows the edited layer whether the
    // keys are tied to it or not.
    keysTarget = on ? currentLayer : -1;
    soundInTrack = currentLayer;
}

// Drops the result; call chopClipOntoLayer to learn whether the chop worked.
void MainComponent::chopClip (int track, int clipIndex, int mode) { chopClipOntoLayer (track, clipIndex, mode); }

bool MainComponent::chopClipOntoLayer (int track, int clipIndex, int mode)
{
    // What chopping asks of the window.
    struct Chopper : ChopHost
    {
        // The host lives on this function's stack and refers to the window, so it may be used only
        // until chopClipToTrack returns.
        MainComponent& main;
        explicit Chopper (MainComponent& m) : main (m) {}
        Song& editedSong() override { return main.song; }
        SoundEngine& soundEngine() override { return main.engine; }
        const KeyFrequencyTable& keyFrequencies() override { return main.keyFrequencies; }
        bool isInteractive() const override { return main.interactive; }
        void showWarning (const juce::String& title, const juce::String& text) override
        {
            main.showAlert (juce::MessageBoxIconType::WarningIcon, title, text);
        }
        void pushSongUndo() override { main.pushSongUndo(); }
        void choppedOntoLayer (int slot) override
        {
            // The changed song is published first, then the list is rebuilt before the new slot is
            // selected in it.
            main.publishSong();
            main.refreshLayerList();
            main.selectLayer (slot);
            main.refreshTransport();
            main.repaint();
        }
    } chopper (*this);
    return chopClipToTrack (chopper, track, clipIndex, mode);
}

void MainComponent::followChanged (bool on)
{
    followPlayhead = on;
    // The choice is remembered only when there is a settings file; without one it lasts as long as
    // the window.
    if (settings != nullptr)
        settings->setValue ("followPlayhead", on);
}


void MainComponent::wireSequencerPage()
{
    keyboard.onCaptionClicked = [this]
    {
        keysThisTrack = true;
        sequencer.refreshKeyPlayButton();
    };
}

void MainComponent::setKeyboardCaption (const juce::String& text)
{
    // An unchanged caption returns early, so repeated calls with the same text cost no repaint.
    if (keyboard.caption == text)
        return;
    keyboard.caption = text;
    keyboard.repaint();
}
