#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <vector>
#include "plugins/PluginHost.h"
#include "plugins/PluginSlot.h"

// The "Plugins..." menu of the effects pages: the edited layer's instrument plugin (on the
// Layer effects page only) and the four plugin effects after the chain of the layer or bus
// shown, the windows of those plugins, and the plugin-list window. Built anew on every
// click from the slots and the known plugins of that moment. Message thread.

// What the menu works on.
struct PluginMenuTarget
{
    bool layerPage = true;             // the Layer effects page: the instrument section shows
    juce::String layerName;            // the edited layer's name
    juce::String busName;              // on the Master effects page: "Master", "Send A"... or the group's name
    PluginSlot* instrument = nullptr;  // the edited layer's instrument slot
    PluginSlot* effects = nullptr;     // the four effect slots of the layer or bus shown
};

// The known plugins as the menu listed them, so that an item number keeps pointing at the
// entry it showed.
struct PluginMenuLists
{
    std::vector<juce::PluginDescription> instruments, effects;

    static PluginMenuLists of (const PluginHost& host) { return { host.knownInstrumentTypes(), host.knownEffectTypes() }; }
};

// What a choice may need of the window around the menu.
struct PluginMenuActions
{
    std::function<void (juce::AudioProcessor&, const juce::String& title)> showWindow;
    std::function<void()> showScanner;
    std::function<void (const juce::PluginDescription&, const juce::String& error)> notOpened;
};

// The menu's item ids.
namespace PluginMenuIds
{
constexpr int openInstrument = 1, removeInstrument = 2, findPlugins = 3;
constexpr int openEffect = 100, bypassEffect = 200, removeEffect = 300;   // + slot index 0 to 3
constexpr int firstInstrument = 1000, firstEffect = 2000;                 // + index in the lists
} // namespace PluginMenuIds

juce::PopupMenu buildPluginMenu (const PluginMenuTarget& target, const PluginMenuLists& lists);

// Carries out the menu's result `id` on the target's slots as they are now; 0 (dismissed)
// and ids that no longer fit do nothing.
void applyPluginMenuChoice (PluginHost& host, const PluginMenuTarget& target, const PluginMenuLists& lists, int id,
                            const PluginMenuActions& actions);

// "Plugins (N)..." with N the filled effect slots, plus the instrument on the Layer effects
// page; "Plugins..." when there are none.
juce::String pluginsButtonText (const PluginMenuTarget& target);

// Puts the known plugin of that name (either kind, any letter case) into the first free of
// the four effect slots. False when the name is unknown, no slot is free or the plugin
// cannot be made; no window, no warning.
bool addPluginEffectByName (PluginHost& host, PluginSlot* effects, const juce::String& name);

// "none" (any letter case) empties the instrument slot; another name puts the known plugin
// of that name there. False when the name is unknown or the plugin cannot be made.
bool setInstrumentPluginByName (PluginHost& host, PluginSlot& instrument, const juce::String& name);

// The "Plugin not opened" warning for a chosen plugin that could not be made; nothing when
// `error` is empty.
void showPluginNotOpened (const juce::PluginDescription& description, const juce::String& error);
