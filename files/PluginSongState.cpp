#include "files/PluginSongState.h"

namespace
{
// The description without the time it was made ("infoUpdateTime"), which the framework
// stamps anew whenever an instance describes itself: an unchanged plugin is written the
// same at every save.
juce::String descriptionText (const juce::PluginDescription& description)
{
    if (auto xml = description.createXml())
    {
        xml->removeAttribute ("infoUpdateTime");
        return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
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

juce::var savePluginToSong (juce::AudioPluginInstance& instance)
{
    auto* object = new juce::DynamicObject();
    juce::PluginDescription description;
    instance.fillInPluginDescription (description);
    object->setProperty ("plugin", descriptionText (description));

    juce::MemoryBlock state;
    instance.getStateInformation (state);
    object->setProperty ("state", state.toBase64Encoding());
    return juce::var (object);
}

std::unique_ptr<juce::AudioPluginInstance> loadPluginFromSong (PluginHost& host, const juce::var& entry,
                                                               juce::String& error)
{
    juce::PluginDescription wanted;
    if (! readDescription (entry, wanted))
    {
        error = "the song does not say which plugin";
        return nullptr;
    }

    juce::PluginDescription known;
    if (! host.findKnownPlugin (wanted, known))
    {
        error = wanted.name + ": it is not among the plugins found on this computer";
        return nullptr;
    }

    juce::String why;
    auto instance = host.createInstance (known, why);
    if (instance == nullptr)
    {
        error = wanted.name + ": " + why;
        return nullptr;
    }

    juce::MemoryBlock state;
    if (state.fromBase64Encoding (entry.getProperty ("state", {}).toString()) && state.getSize() > 0)
        instance->setStateInformation (state.getData(), (int) state.getSize());
    return instance;
}

juce::var pluginSlotToSong (const PluginSlot& slot)
{
    if (auto* instance = slot.getInstance())
        return savePluginToSong (*instance);
    return slot.unopenedEntry;
}

void restorePluginSlotFromSong (PluginSlot& slot, const juce::var& entry, juce::StringArray* problems)
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::var kept;

    if (! entry.isVoid() && ! entry.isUndefined())
    {
        juce::String error = "the song does not say which plugin";
        juce::PluginDescription named;
        // The host (and with it the known list) is only woken for an entry that names a plugin.
        if (readDescription (entry, named))
        {
            instance = loadPluginFromSong (PluginHost::instance(), entry, error);
            if (instance == nullptr)
                kept = entry;
        }
        if (instance == nullptr && problems != nullptr)
            problems->add (error);
    }

    PluginHost::installPluginInstance (slot, instance);
    slot.unopenedEntry = kept;
}
