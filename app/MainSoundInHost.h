#pragma once
#include "engine/export/SoundInRecording.h"

class MainComponent;

// The main window's side of a take of the sound input: its switch and take, its song and
// transport, the device's rate and latency, its sound cache, and where takes are kept.
class MainSoundInHost : public SoundInHost
{
public:
    explicit MainSoundInHost (MainComponent& owner) : owner (owner) {}

    SoundInTake& soundInTake() override;
    Song& editedSong() override;
    bool songPlaying() const override;
    bool songRecording() const override;
    double deviceSampleRate() const override;
    int editedLayer() const override;
    juce::File projectFile() const override;
    juce::File userFolder() const override;
    bool isInteractive() const override;
    int deviceLatencySamples() const override;
    std::shared_ptr<AudioData> getCachedAudio (const juce::String& path, juce::String& error) override;
    void forgetCachedAudio (const juce::String& path) override;
    void songChanged() override;
    void soundInChanged() override;
    void showWarning (const juce::String& title, const juce::String& text) override;

private:
    MainComponent& owner;
};
