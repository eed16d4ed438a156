/*
 * Builds the plugin menu of a layer or bus page and carries out the choice made in it.
 * buildPluginMenu turns slots and list positions into item ids, and applyPluginMenuChoice turns an
 * id back into a slot or a plugin, so both need the same target and the same lists in the same
 * order. New instances come from the host and go into a slot through installNew; windows and
 * messages go out through the caller's actions, any of which may be unset. Two further functions
 * fill slots by plugin name, without the menu.
 */
#include "plugins/PluginMenu.h"

namespace
{
juce::String itemText (const juce::PluginDescription& d)
{
    return d.name + "   (" + d.manufacturerName + ")";
}

// An item's id is `firstId` plus its position, so the third plugin has `firstId` + 2. An empty
// list gives one disabled line instead, whose id of -1 matches no choice.
juce::PopupMenu listMenu (const std::vector<juce::PluginDescription>& types, int firstId, const juce::String& noneText)
{
    juce::PopupMenu menu;
    if (types.empty())
        menu.addItem (-1, noneText, false);
    for (size_t i = 0; i < types.size(); ++i)
        menu.addItem (firstId + (int) i, itemText (types[i]));
    return menu;
}

// Null for a target without effects and for any index outside 0 to 3, so callers can pass an index
// worked out from an id and test only the result.
PluginSlot* effectSlot (const PluginMenuTarget& target, int index)
{
    return target.effects != nullptr && index >= 0 && index < 4 ? &target.effects[index] : nullptr;
}

// The lowest empty slot, so a gap is filled before later slots: with 0 and 2 taken the answer is
// 1. It is -1 when all four are taken or there are no effects.
int firstFreeSlot (PluginSlot* effects)
{
    for (int s = 0; s < 4 && effects != nullptr; ++s)
        if (effects[s].isEmpty())
            return s;
    return -1;
}

// A new instance put into the slot; false, with the slot as it was, when none could be made.
bool installNew (PluginHost& host, PluginSlot& slot, const juce::PluginDescription& d, juce::String& error)
{
    auto made = host.createInstance (d, error);
    if (made == nullptr)
        return false;
    // The slot's old instance loses its windows and is deleted in this call, so no pointer to it
    // may be used afterwards.
    PluginHost::installPluginInstance (slot, made);
    return true;
}
} // namespace

juce::PopupMenu buildPluginMenu (const PluginMenuTarget& target, const PluginMenuLists& lists)
{
    using namespace PluginMenuIds;
    juce::PopupMenu menu;

    if (target.layerPage)
    {
        menu.addSectionHeader ("Instrument of " + target.layerName);
        auto instruments = listMenu (lists.instruments, firstInstrument, "No instrument plugins found yet: Find plugins...");
        auto* playing = target.instrument != nullptr ? target.instrument->getInstance() : nullptr;
        if (playing != nullptr)
        {
            const auto name = playing->getName();
            menu.addItem (openInstrument, "Open " + name + "'s window");
            menu.addSubMenu ("Play it with another plugin", instruments);
            menu.addItem (removeInstrument, "Back to Sorvelin's own voice (remove " + name + ")");
        }
        else
        {
            menu.addSubMenu ("Play this track with a plugin", instruments);
        }
        menu.addSeparator();
    }

    const auto owner = target.layerPage ? juce::String ("this track's") : target.busName + "'s";
    menu.addSectionHeader ("Plugin effects, after " + owner + " own");

    // Empty slots are skipped but the numbers stay: with slots 0 and 2 filled, the menu shows 1
    // and 3. The ids carry the index counted from 0.
    for (int s = 0; s < 4; ++s)
        if (auto* slot = effectSlot (target, s); slot != nullptr && ! slot->isEmpty())
        {
            juce::PopupMenu slotMenu;
            slotMenu.addItem (openEffect + s, "Open its window");
            slotMenu.addItem (bypassEffect + s, "Bypass", true, slot->bypassed.load());
            slotMenu.addItem (removeEffect + s, "Remove");
            menu.addSubMenu (juce::String (s + 1) + ".  " + slot->getInstance()->getName(), slotMenu);
        }

    // The submenu is greyed out when no slot is free.
    menu.addSubMenu ("Add a plugin effect", listMenu (lists.effects, firstEffect, "No effect plugins found yet: Find plugins..."),
                     firstFreeSlot (target.effects) >= 0);
    menu.addSeparator();
    menu.addItem (findPlugins, "Find plugins...  (scan this computer's VST3 folders)");
    return menu;
}

void applyPluginMenuChoice (PluginHost& host, const PluginMenuTarget& target, const PluginMenuLists& lists, int id,
                            const PluginMenuActions& actions)
{
    using namespace PluginMenuIds;
    const auto show = [&actions] (juce::AudioProcessor& p, const juce::String& title)
    {
        if (actions.showWindow != nullptr)
            actions.showWindow (p, title);
    };
    const auto warn = [&actions] (const juce::PluginDescription& d, const juce::String& error)
    {
        if (actions.notOpened != nullptr)
            actions.notOpened (d, error);
    };
    // Null off a layer page even if the target carries an instrument, so no choice made there can
    // change it.
    auto* instrument = target.layerPage ? target.instrument : nullptr;

    if (id == openInstrument && instrument != nullptr)
    {
        if (auto* p = instrument->getInstance())
            show (*p, target.layerName + ": " + p->getName());
    }
    else if (id == removeInstrument && instrument != nullptr)
    {
        // Installing an empty pointer clears the slot; the old instance's windows close before it
        // is deleted.
        std::unique_ptr<juce::AudioPluginInstance> none;
        PluginHost::installPluginInstance (*instrument, none);
    }
    else if (id == findPlugins)
    {
        if (actions.showScanner != nullptr)
            actions.showScanner();
    }
    else if (id >= firstInstrument && id < firstEffect)
    {
        const auto i = (size_t) (id - firstInstrument);
        // The list position comes from the id alone, so it is checked against the list before use.
        if (instrument == nullptr || i >= lists.instruments.size())
            return;
        juce::String error;
        if (installNew (host, *instrument, lists.instruments[i], error))
            show (*instrument->getInstance(), target.layerName + ": " + instrument->getInstance()->getName());
        warn (lists.instruments[i], error);
    }
    else if (id >= firstEffect)
    {
        const auto i = (size_t) (id - firstEffect);
        // The slot is looked up at the moment of the choice, not taken from the menu, so a slot
        // filled in between is not overwritten.
        const int s = firstFreeSlot (target.effects);
        if (i >= lists.effects.size() || s < 0)
            return;
        juce::String error;
        if (installNew (host, target.effects[s], lists.effects[i], error))
            show (*target.effects[s].getInstance(), target.effects[s].getInstance()->getName());
        warn (lists.effects[i], error);
    }
    else if (id >= openEffect && id < removeEffect + 4)
    {
        // The remainder gives the slot back only while the three bases are multiples of 100: base
        // + 2 gives slot 2. A remainder above 3 gives null and nothing happens.
        auto* slot = effectSlot (target, id % 100);
        if (slot == nullptr)
            return;
        // The bases must rise in the order open, bypass, remove, since each test only checks that
        // the id lies below the next base.
        if (id < bypassEffect)
        {
            if (auto* p = slot->getInstance())
                show (*p, p->getName());
        }
        else if (id < removeEffect)
        {
            slot->bypassed.store (! slot->bypassed.load());
        }
        else
        {
            std::unique_ptr<juce::AudioPluginInstance> none;
            PluginHost::installPluginInstance (*slot, none);
        }
    }
}

juce::String pluginsButtonText (const PluginMenuTarget& target)
{
    int n = 0;
    for (int s = 0; s < 4; ++s)
        if (auto* slot = effectSlot (target, s); slot != nullptr && ! slot->isEmpty())
            ++n;
    // The instrument counts only on a layer page: with two effects and an instrument the button
    // shows 3 there, but 2 on a bus.
    if (target.layerPage && target.instrument != nullptr && ! target.instrument->isEmpty())
        ++n;
    return n > 0 ? "Plugins (" + juce::String (n) + ")..." : juce::String ("Plugins...");
}

// False stands alike for an unknown name, four full slots and a plugin that could not be made; the
// error text is not passed on.
bool addPluginEffectByName (PluginHost& host, PluginSlot* effects, const juce::String& name)
{
    juce::PluginDescription d;
    if (! host.findPluginByName (name, d))
        return false;
    const int s = firstFreeSlot (effects);
    juce::String error;
    return s >= 0 && installNew (host, effects[s], d, error);
}

// The word "none", in any case, empties the slot and succeeds even if it was empty already. It is
// tested before the lookup, so a plugin of that name cannot be chosen here. With any other name, a
// failure leaves the present instrument in place.
bool setInstrumentPluginByName (PluginHost& host, PluginSlot& instrument, const juce::String& name)
{
    if (name.equalsIgnoreCase ("none"))
    {
        std::unique_ptr<juce::AudioPluginInstance> none;
        PluginHost::installPluginInstance (instrument, none);
        return true;
    }
    juce::PluginDescription d;
    juce::String error;
    return host.findPluginByName (name, d) && installNew (host, instrument, d, error);
}

// An empty error means there is nothing to report, so no box appears. The box is asynchronous and
// the call returns without waiting for an answer.
void showPluginNotOpened (const juce::PluginDescription& description, const juce::String& error)
{
    if (error.isEmpty())
        return;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Plugin not opened",
                                            description.name + ": " + error);
}
