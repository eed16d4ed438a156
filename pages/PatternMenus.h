#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include "model/Song.h"

// The menus of patterns on the Sequencer page and the rename dialog, built here and shown
// and answered by the page.

// The items of the "..." button's menu of the open pattern.
enum PatternMenuItem
{
    renamePatternItem = 1,
    copyPatternItem = 2,
    deletePatternItem = 3,
    dissolvePatternItem = 4
};

// The items of a pattern block's menu (a right-click on the block in the arrangement).
enum PatternBlockItem
{
    openBlockItem = 1,
    renameBlockItem = 2,
    copyBlockItem = 3,
    dissolveBlockItem = 4,
    dissolveAllBlocksItem = 5,
    deleteBlockItem = 6,
    deleteBlockPatternItem = 7
};

juce::PopupMenu patternMenu();

// The menu of block `blockIndex` of the track: a header with the pattern's name (and how
// often it is used when more than once), then its items. Empty when there is no such
// block or its pattern is missing.
juce::PopupMenu patternBlockMenu (const Song& song, int track, int blockIndex);

// "Rename pattern": a text field "name" holding the name, "Rename" (1, Return) and
// "Cancel" (0, Escape).
std::unique_ptr<juce::AlertWindow> makeRenamePatternDialog (const juce::String& name);
