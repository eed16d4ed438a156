/*
 * Builds the plugin menu from a set of slots and lists, compares it as text, and then applies
 * choices by id and by name to see how the slots change. A PluginMenuTarget points at the slots,
 * so what a choice installs or removes shows up directly in the Slots object. Ids carry their
 * argument as an offset from a base: a list index for plugins to add, a slot index for effects
 * already there. Tests that load real plugins take them from a ScopedHost; the others use the
 * in-process TestPlugin.
 */
#include "plugins/PluginMenu.h"
#include "tests/plugins/TestPlugin.h"
#include "tests/support/TestPluginHost.h"
#include <gtest/gtest.h>

namespace
{
// The menu as lines: "[id] text" with "(off)" for a disabled item and "(ticked)", "# " for a
// section header, "--" for a separator, and a submenu's items indented under it.
void describe (const juce::PopupMenu& menu, juce::StringArray& lines, const juce::String& indent = {})
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            lines.add (indent + "--");
            continue;
        }
        if (item.isSectionHeader)
        {
            lines.add (indent + "# " + item.text);
            continue;
        }
        // A submenu's own line shows "> " in place of an id, since it is opened and not chosen.
        juce::String line = indent + (item.subMenu != nullptr ? "> " : "[" + juce::String (item.itemID) + "] ") + item.text;
        if (! item.isEnabled)
            line << " (off)";
        if (item.isTicked)
            line << " (ticked)";
        lines.add (line);
        if (item.subMenu != nullptr)
            describe (*item.subMenu, lines, indent + "  ");
    }
}

// Fills in only what the menu needs: the name and maker it prints, and whether the plugin is an
// instrument.
juce::PluginDescription known (const juce::String& name, const juce::String& maker, bool instrument)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.isInstrument = instrument;
    return d;
}

// Owns one instrument slot and four effect slots, the set a target refers to.
struct Slots
{
    PluginSlot instrument;
    PluginSlot effects[4];

    // Takes slot indices from 0 to 3; slots not named are left as they are, so gaps can be made.
    // The instrument has no inputs and two outputs, the effects two of each.
    void fill (bool withInstrument, const std::vector<int>& effectSlots)
    {
        if (withInstrument)
            testplugins::install (instrument, std::make_unique<TestPlugin> (0, 2, 1.0f));
        for (int s : effectSlots)
            testplugins::install (effects[s], std::make_unique<TestPlugin> (2, 2, 1.0f));
    }

    // The result holds pointers into this object, so it must not outlive it. The bus name shows
    // only when `layerPage` is false; the layer page speaks of the track instead.
    PluginMenuTarget target (bool layerPage, const juce::String& busName = "Master")
    {
        return { layerPage, "Lead", busName, &instrument, effects };
    }
};
} // namespace

// The menu item by item for the two pages, with and without plugins and known lists.
TEST (PluginMenu, ItemsTextsIdsEnablingAndTicks)
{
    const PluginMenuLists none;
    // Positions here decide the ids: Keys is 1000, Pad 1001 and Verb 2000.
    const PluginMenuLists lists { { known ("Keys", "Acme", true), known ("Pad", "Bo", true) }, { known ("Verb", "Cy", false) } };

    struct Case
    {
        bool layerPage;
        juce::String bus;
        bool instrument;
        std::vector<int> effects;
        // Bypasses the first slot named in `effects`, which therefore must not be empty when this
        // is set.
        bool bypassFirst;
        bool withLists;
        juce::StringArray expected;
    };
    // The cases are an empty layer page without lists, a bus page with a gap between its effects,
    // and a full layer page. With slots 0 and 2 filled, the headings read 1 and 3 and the ids end
    // in 0 and 2: numbers follow the slot, not the count of plugins. With all four filled, the add
    // submenu is disabled but still lists its plugins.
    const Case cases[] = {
        { true, "", false, {}, false, false,
          { "# Instrument of Lead", "> Play this track with a plugin",
            "  [-1] No instrument plugins found yet: Find plugins... (off)", "--",
            "# Plugin effects, after this track's own", "> Add a plugin effect",
            "  [-1] No effect plugins found yet: Find plugins... (off)", "--",
            "[3] Find plugins...  (scan this computer's VST3 folders)" } },
        { false, "Send B", false, { 0, 2 }, true, true,
          { "# Plugin effects, after Send B's own",
            "> 1.  Test plugin", "  [100] Open its window", "  [200] Bypass (ticked)", "  [300] Remove",
            "> 3.  Test plugin", "  [102] Open its window", "  [202] Bypass", "  [302] Remove",
            "> Add a plugin effect", "  [2000] Verb   (Cy)", "--",
            "[3] Find plugins...  (scan this computer's VST3 folders)" } },
        { true, "", true, { 0, 1, 2, 3 }, false, true,
          { "# Instrument of Lead", "[1] Open Test plugin's window", "> Play it with another plugin",
            "  [1000] Keys   (Acme)", "  [1001] Pad   (Bo)", "[2] Back to Sorvelin's own voice (remove Test plugin)", "--",
            "# Plugin effects, after this track's own",
            "> 1.  Test plugin", "  [100] Open its window", "  [200] Bypass", "  [300] Remove",
            "> 2.  Test plugin", "  [101] Open its window", "  [201] Bypass", "  [301] Remove",
            "> 3.  Test plugin", "  [102] Open its window", "  [202] Bypass", "  [302] Remove",
            "> 4.  Test plugin", "  [103] Open its window", "  [203] Bypass", "  [303] Remove",
            "> Add a plugin effect (off)", "  [2000] Verb   (Cy)", "--",
            "[3] Find plugins...  (scan this computer's VST3 folders)" } },
    };

    for (const auto& c : cases)
    {
        // Fresh slots for each case, so no plugin or bypass carries over.
        Slots slots;
        slots.fill (c.instrument, c.effects);
        if (c.bypassFirst)
            slots.effects[c.effects.front()].bypassed = true;

        juce::StringArray lines;
        describe (buildPluginMenu (slots.target (c.layerPage, c.bus), c.withLists ? lists : none), lines);
        // Joined into one string, so a failure prints the whole menu and a missing or extra line
        // is caught as well.
        EXPECT_EQ (lines.joinIntoString ("\n"), c.expected.joinIntoString ("\n"));
    }
}

// The button counts the filled effect slots, and the instrument on the Layer effects page.
TEST (PluginMenu, ButtonTextCountsThePlugins)
{
    Slots slots;
    EXPECT_EQ (pluginsButtonText (slots.target (true)), "Plugins...");
    slots.fill (true, { 0, 2 });
    // One instrument and two effects make 3; off the layer page the instrument is left out, which
    // gives 2.
    EXPECT_EQ (pluginsButtonText (slots.target (true)), "Plugins (3)...");
    EXPECT_EQ (pluginsButtonText (slots.target (false)), "Plugins (2)...");
}

// Choices: an instrument replaces the layer's and opens its window titled after the layer; an
// effect goes into the first free slot; bypass flips; remove empties; an id beyond the lists
// or a full set of slots does nothing; a plugin that cannot be made is reported.
TEST (PluginMenu, ChoicesChangeTheSlots)
{
    testplugins::ScopedHost scoped;
    auto& host = scoped.host();
    Slots slots;
    // Both slots start filled, so the instrument choice has something to replace and the first
    // free effect slot is index 1.
    slots.fill (true, { 0 });
    auto target = slots.target (true);
    auto lists = PluginMenuLists::of (host);
    // With exactly one instrument known, the first instrument id can only mean DC Synth.
    ASSERT_EQ (lists.instruments.size(), 1u);

    juce::StringArray opened, warnings;
    PluginMenuActions actions;
    // Records the title instead of opening a window, so the order and number of openings can be
    // checked.
    actions.showWindow = [&opened] (juce::AudioProcessor&, const juce::String& title) { opened.add (title); };
    actions.notOpened = [&warnings] (const juce::PluginDescription& d, const juce::String& e)
    {
        // Only calls that carry an error text are counted as warnings.
        if (e.isNotEmpty())
            warnings.add (d.name + ": " + e);
    };

    applyPluginMenuChoice (host, target, lists, PluginMenuIds::firstInstrument, actions);
    EXPECT_EQ (slots.instrument.getInstance()->getName(), "DC Synth");
    EXPECT_EQ (opened, juce::StringArray ({ "Lead: DC Synth" }));

    // The order of the effects list is not fixed here, so the index is looked up; the id is then
    // the base plus that index.
    int half = 0;
    while (lists.effects[(size_t) half].name != "Half Gain")
        ++half;
    applyPluginMenuChoice (host, target, lists, PluginMenuIds::firstEffect + half, actions);
    EXPECT_EQ (slots.effects[1].getInstance()->getName(), "Half Gain");
    // An effect's window is titled with the plugin's name alone, without the layer's name in
    // front.
    EXPECT_EQ (opened[1], "Half Gain");

    // The offset 1 is the slot that Half Gain went into. Choosing the same id twice brings the
    // bypass back to off.
    applyPluginMenuChoice (host, target, lists, PluginMenuIds::bypassEffect + 1, actions);
    EXPECT_TRUE (slots.effects[1].bypassed.load());
    applyPluginMenuChoice (host, target, lists, PluginMenuIds::bypassEffect + 1, actions);
    EXPECT_FALSE (slots.effects[1].bypassed.load());
    applyPluginMenuChoice (host, target, lists, PluginMenuIds::removeEffect + 1, actions);
    EXPECT_TRUE (slots.effects[1].isEmpty());
    applyPluginMenuChoice (host, target, lists, PluginMenuIds::openEffect + 3, actions);   // an empty slot
    applyPluginMenuChoice (host, target, lists, PluginMenuIds::firstEffect + 99, actions);
    // Still the two windows from before: neither the empty slot nor the id past the list opened
    // one.
    EXPECT_EQ (opened.size(), 2);

    // Changes only this copy of the list, so the entry still looks valid in the menu but its file
    // cannot be loaded.
    lists.effects[0].fileOrIdentifier = scoped.folder().file ("Gone.vst3").getFullPathName();
    applyPluginMenuChoice (host, target, lists, PluginMenuIds::firstEffect, actions);
    EXPECT_EQ (warnings.size(), 1);
    // Slot 1 was emptied above and would have been the one to take the plugin; a failed load
    // leaves it free.
    EXPECT_TRUE (slots.effects[1].isEmpty());

    applyPluginMenuChoice (host, target, lists, PluginMenuIds::removeInstrument, actions);
    EXPECT_TRUE (slots.instrument.isEmpty());
}

// The operations by name: any letter case, "none" removes the instrument, unknown names fail.
TEST (PluginMenu, ByNameOperations)
{
    testplugins::ScopedHost scoped;
    auto& host = scoped.host();
    Slots slots;
    EXPECT_TRUE (setInstrumentPluginByName (host, slots.instrument, "dc synth"));
    EXPECT_FALSE (slots.instrument.isEmpty());
    // A failed lookup keeps the instrument that is already loaded.
    EXPECT_FALSE (setInstrumentPluginByName (host, slots.instrument, "No Such Synth"));
    EXPECT_FALSE (slots.instrument.isEmpty());
    EXPECT_TRUE (setInstrumentPluginByName (host, slots.instrument, "NONE"));
    EXPECT_TRUE (slots.instrument.isEmpty());

    // Each call takes the next free slot, and the same plugin may be added repeatedly, so four
    // calls fill the set.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (addPluginEffectByName (host, slots.effects, "HALF gain"));
    EXPECT_FALSE (addPluginEffectByName (host, slots.effects, "Half Gain"));   // no free slot
    EXPECT_FALSE (addPluginEffectByName (host, slots.effects, "Unknown"));
}
