/*
 * Builds the pattern menus and the rename dialog without acting on the choice: item ids and button
 * results go back to whoever shows them. patternBlockMenu looks up the block's pattern and its use
 * count in the song, and these decide the header and one of the items.
 */
#include "pages/PatternMenus.h"
#include "model/SongEditing.h"

juce::PopupMenu patternMenu()
{
    juce::PopupMenu menu;
    // The ids start at 1 because a JUCE popup menu returns 0 when dismissed without a choice.
    menu.addItem (renamePatternItem, "Rename...");
    menu.addItem (copyPatternItem, "Make a copy (a pattern of its own)");
    menu.addItem (dissolvePatternItem, "Dissolve: every block of it back into notes on its track, and the pattern removed");
    menu.addItem (deletePatternItem, "Delete it and every place it is used");
    return menu;
}

juce::PopupMenu patternBlockMenu (const Song& song, int track, int blockIndex)
{
    juce::PopupMenu menu;
    // The track is tested first because the block count is read from that track's list.
    if (track < 0 || track >= Song::numTracks || blockIndex < 0 || blockIndex >= (int) song.blocks[(size_t) track].size())
        return menu;
    const auto* pattern = findPattern (song, song.blocks[(size_t) track][(size_t) blockIndex].patternId);
    if (pattern == nullptr)
        return menu;

    // With 3 uses the header ends in "(used 3 times)"; with 1 it shows the name alone, and the
    // item that dissolves them all is left out.
    const int uses = patternUseCount (song, pattern->id);
    menu.addSectionHeader (pattern->name + (uses >= 2 ? "  (used " + juce::String (uses) + " times)" : juce::String()));
    menu.addItem (openBlockItem, "Open in the piano roll  (double-click)");
    menu.addItem (renameBlockItem, "Rename...");
    menu.addItem (copyBlockItem, "Make this block a copy of its own (edit it apart from the others)");
    menu.addSeparator();
    menu.addItem (dissolveBlockItem, "Dissolve this block into notes (the pattern stays for its other blocks)");
    if (uses > 1)
        menu.addItem (dissolveAllBlocksItem, "Dissolve every block of it into notes, and remove the pattern");
    menu.addSeparator();
    menu.addItem (deleteBlockItem, "Delete this block  (Shift + right-click)");
    menu.addItem (deleteBlockPatternItem, "Delete the pattern and every block of it");
    return menu;
}

std::unique_ptr<juce::AlertWindow> makeRenamePatternDialog (const juce::String& name)
{
    auto window = std::make_unique<juce::AlertWindow> ("Rename pattern", "A name for " + name + ":",
                                                       juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", name);
    window->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}
