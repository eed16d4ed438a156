#include "app/AudioDeviceStart.h"
#include "platform/QuietStandardError.h"

bool openAudioDevice (juce::AudioDeviceManager& devices, juce::PropertiesFile* settings,
                      const std::function<void (const juce::XmlElement*)>& open)
{
    const QuietStandardError quiet;
    const auto stored = settings != nullptr ? settings->getXmlValue ("audioDevice") : nullptr;
    if (stored == nullptr)
    {
        // The framework's default is the first kind of device that lists any, which is
        // ALSA even while a JACK server holds the card and leaves ALSA's default silent.
        for (auto* type : devices.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK" && ! type->getDeviceNames (false).isEmpty())
                devices.setCurrentAudioDeviceType (type->getTypeName(), true);
    }
    open (stored.get());
    return devices.getCurrentAudioDevice() != nullptr;
}

AudioDeviceMemory::AudioDeviceMemory (juce::AudioDeviceManager& d, juce::PropertiesFile& s)
    : devices (d), settings (s)
{
    devices.addChangeListener (this);
}

AudioDeviceMemory::~AudioDeviceMemory()
{
    devices.removeChangeListener (this);
}

void AudioDeviceMemory::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only a device that opened is worth opening again next time.
    if (devices.getCurrentAudioDevice() == nullptr)
        return;
    if (const auto state = devices.createStateXml())
    {
        settings.setValue ("audioDevice", state.get());
        settings.saveIfNeeded();
    }
}
