#include "files/PluginSongState.h"

namespace
{
juce::String descriptionText (const juce::PluginDescription& description)
{
    if (auto xml = description.createXml())
        return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return {};
}

bool readDescription (const juce::var& entry, juce::PluginDescription& description)
{
    if (! entry.isObject())
        return false;

    const auto text = entry.getProperty ("plugin", {}).toString();
    if (text.isEmpty())
        return false;

    auto xml = juce::parseXML (text);
    return xml != nullptr && description.loadFromXml (*xml);
}
} // namespace

KeptPlugin::KeptPlugin (const juce::var& object, const juce::PluginDescription& d)
    : juce::AudioPluginInstance (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), ! d.isInstrument)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      slotObject (object),
      description (d)
{
}

void KeptPlugin::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    destData.fromBase64Encoding (slotObject.getProperty ("state", {}).toString());
}

juce::var savePluginToSong (juce::AudioPluginInstance& instance)
{
    if (auto* kept = dynamic_cast<KeptPlugin*> (&instance))
        return kept->getSlotObject();

    auto* object = new juce::DynamicObject();
    juce::PluginDescription description;
    instance.fillInPluginDescription (description);
    const auto text = descriptionText (description);
    if (text.isNotEmpty())
        object->setProperty ("plugin", text);

    juce::MemoryBlock state;
    instance.getStateInformation (state);
    object->setProperty ("state", state.toBase64Encoding());
    return juce::var (object);
}

juce::var pluginSlotToSong (const PluginSlot& slot)
{
    if (auto* instance = slot.getInstance())
        return savePluginToSong (*instance);
    return {};
}

void restorePluginSlotFromSong (PluginSlot& slot, const juce::var& entry, juce::StringArray* problems,
                                double sampleRate, int blockSize)
{
    std::unique_ptr<juce::AudioPluginInstance> instance;

    if (! entry.isVoid() && ! entry.isUndefined())
    {
        juce::PluginDescription description;

        if (readDescription (entry, description))
        {
            instance = std::make_unique<KeptPlugin> (entry, description);
            if (problems != nullptr)
                problems->add (description.name + ": it could not be opened");
        }
        else if (problems != nullptr)
        {
            problems->add ("the song does not say which plugin");
        }
    }

    const bool kept = instance != nullptr;
    slot.install (std::move (instance), sampleRate, juce::jmax (64, blockSize));
    if (kept)
        slot.bypass.store (true);
}
