/*
 * Forwards the needs of a sound-input take to the MainComponent that owns the state, so the take's
 * code depends only on the SoundInHost interface. The object holds just a reference, so the
 * component must outlive it. The take and the song are handed out by reference and edited in
 * place; songChanged is the call that then publishes the edited song and brings the transport and
 * the window up to date.
 */
#include "app/MainSoundInHost.h"
#include "app/MainComponent.h"
#include "platform/SystemFolders.h"

SoundInTake& MainSoundInHost::soundInTake() { return owner.soundIn; }
Song& MainSoundInHost::editedSong() { return owner.song; }
bool MainSoundInHost::songPlaying() const { return owner.playbackState.playing.load(); }
bool MainSoundInHost::songRecording() const { return owner.playbackState.recording.load(); }
double MainSoundInHost::deviceSampleRate() const { return owner.sampleRate; }
int MainSoundInHost::editedLayer() const { return owner.currentLayer; }
juce::File MainSoundInHost::projectFile() const { return owner.songFileValue; }
juce::File MainSoundInHost::userFolder() const { return userDocumentsFolder(); }
bool MainSoundInHost::isInteractive() const { return owner.interactive; }

int MainSoundInHost::deviceLatencySamples() const
{
    auto* device = owner.deviceManager.getCurrentAudioDevice();
    // -1 means that no device is open, which keeps that case apart from a device reporting zero
    // latency.
    return device != nullptr ? device->getInputLatencyInSamples() + device->getOutputLatencyInSamples() : -1;
}

std::shared_ptr<AudioData> MainSoundInHost::getCachedAudio (const juce::String& path, juce::String& error)
{
    return owner.getCachedAudio (path, error);
}

void MainSoundInHost::forgetCachedAudio (const juce::String& path) { owner.audioCache.erase (path); }

void MainSoundInHost::songChanged()
{
    owner.publishSong();
    owner.refreshTransport();
    owner.repaint();
}

void MainSoundInHost::soundInChanged() { owner.sequencer.refreshSoundInButton(); }

void MainSoundInHost::showWarning (const juce::String& title, const juce::String& text)
{
    owner.showAlert (juce::MessageBoxIconType::WarningIcon, title, text);
}
