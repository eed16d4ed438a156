#include "files/PluginSongState.h"
#include "model/XmlText.h"
#include <limits>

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

    auto xml = parseXmlText (text);
    return xml != nullptr && description.loadFromXml (*xml);
}

// The framework's VST3 host takes a state that begins with its XML mark as XML text and
// parses it: a state nested too deep for its parser is not handed over.
bool stateMayBeApplied (const juce::MemoryBlock& state)
{
    constexpr juce::uint32 xmlMark = 0x21324356;
    const auto size = state.getSize();
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return false;
    if (size <= 8)
        return true;
    const auto* data = static_cast<const char*> (state.getData());
    if (juce::ByteOrder::littleEndianInt (data) != xmlMark)
        return true;
    const auto length = (int) juce::ByteOrder::littleEndianInt (data + 4);
    return length <= 0 || xmlNestingIsSafe (juce::String::fromUTF8 (data + 8, juce::jmin ((int) size - 8, length)));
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
    if (state.fromBase64Encoding (entry.getProperty ("state", {}).toString()) && stateMayBeApplied (state))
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
