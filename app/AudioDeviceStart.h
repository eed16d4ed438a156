#pragma once
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

// Opens the sound device at start: the one chosen in the Audio and MIDI dialog last time
// (stored under "audioDevice"), else the system's default, which is JACK while a JACK
// server runs (PipeWire's included) and ALSA's default otherwise. libjack's complaints
// about a missing server are kept off standard error. Returns false when no device
// could be opened at all.
bool openAudioDevice (juce::AudioDeviceManager& devices, juce::PropertiesFile* settings,
                      const std::function<void (const juce::XmlElement*)>& open);

// Keeps the device chosen in the dialog in the settings file, written at once, so the
// next start opens it again.
class AudioDeviceMemory : private juce::ChangeListener
{
public:
    AudioDeviceMemory (juce::AudioDeviceManager& devices, juce::PropertiesFile& settings);
    ~AudioDeviceMemory() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::AudioDeviceManager& devices;
    juce::PropertiesFile& settings;
};
