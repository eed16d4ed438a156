// Split, duplicate, the clip and note menus, the own-tempo dialog and showing a clip's file.
#include <gtest/gtest.h>
#include "tests/editors/ArrangeRig.h"
#include "tests/support/FakeXdgOpen.h"

namespace
{
// The items of a menu and its submenus by id: text, enabled, ticked.
struct MenuItemState
{
    juce::String text;
    bool enabled = false, ticked = false;
};

// The iterator descends into submenus. The map sorts by id, so the order on screen is lost, and an
// id used twice would keep its last item only.
std::map<int, MenuItemState> itemsOf (const juce::PopupMenu& menu)
{
    std::map<int, MenuItemState> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Separators and section headers carry id 0 in JUCE and cannot be chosen, so they are left
        // out.
        if (item.itemID != 0)
            items[item.itemID] = { item.text, item.isEnabled, item.isTicked };
    }
    return items;
}

// Ids come back in ascending order, so a comparison with a list checks which items are offered,
// not where they stand in the menu.
std::vector<int> idsOf (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    for (const auto& [id, state] : itemsOf (menu))
        ids.push_back (id);
    return ids;
}
} // namespace

TEST (ArrangeViewOperations, SplittingAClipCutsItAtItsOwnTempo)
{
    ArrangeRig rig;
    rig.song().bpm = 90.0;
    rig.addClip (0, 0.0, 2.0);
    auto& c = rig.clip (0, 0);
    // With stretch on, sourceBpm turns beats into seconds of the file: one beat is 60 / 120 = 0.5
    // s. The song's 90 bpm would give 0.667 s.
    c.stretch = true;
    c.sourceBpm = 120.0;
    c.fadeIn = 0.8f;
    c.fadeOut = 0.3f;
    rig.view->selectedClips = { { 0, 0 } };
    EXPECT_EQ (rig.view->splitAt (1.0), 1);
    ASSERT_EQ (rig.song().audioClips[0].size(), 2u);
    // Both parts are looked up after the split, since adding the right part to the list may
    // invalidate the earlier reference c.
    const auto& left = rig.clip (0, 0);
    const auto& right = rig.clip (0, 1);
    EXPECT_DOUBLE_EQ (left.length, 0.5);
    // The fade in of 0.8 s no longer fits and is cut to the part's 0.5 s. The two sides of the cut
    // get no fade, while the fade out goes with the right part.
    EXPECT_FLOAT_EQ (left.fadeIn, 0.5f);
    EXPECT_FLOAT_EQ (left.fadeOut, 0.0f);
    EXPECT_DOUBLE_EQ (right.start, 1.0);
    EXPECT_DOUBLE_EQ (right.offset, 0.5);
    EXPECT_DOUBLE_EQ (right.length, 1.5);
    EXPECT_FLOAT_EQ (right.fadeIn, 0.0f);
    EXPECT_FLOAT_EQ (right.fadeOut, 0.3f);
    EXPECT_EQ (rig.view->selectedClips, (Selection { { 0, 1 } }));
    EXPECT_EQ (rig.fake.befores, 1);

    // Without its own tempo the song's tempo at the clip's start decides, not later changes.
    ArrangeRig songTempo;
    // The clip starts at 120 bpm, so one beat is 0.5 s. Following the change at beat 0.5 would
    // give 0.25 + 0.5 = 0.75 s instead.
    songTempo.song().tempos = { { 0.5, 60.0 } };
    songTempo.addClip (0, 0.0, 4.0);
    songTempo.view->selectedClips = { { 0, 0 } };
    EXPECT_EQ (songTempo.view->splitAt (1.0), 1);
    EXPECT_DOUBLE_EQ (songTempo.clip (0, 0).length, 0.5);
}

TEST (ArrangeViewOperations, SplittingOnABoundaryDoesNothing)
{
    ArrangeRig rig;
    const int id = rig.addPattern (4.0);
    rig.addBlock (0, id, 0.0);
    rig.view->selectedBlocks = { { 0, 0 } };
    // The block covers beats 0 to 4. Both ends, a point within rounding distance of the end and a
    // point outside all return 0 and take no undo step.
    for (double x : { 0.0, 4.0, 4.0 - 1e-7, 10.0 })
        EXPECT_EQ (rig.view->splitAt (x), 0) << x;
    EXPECT_EQ (rig.fake.befores, 0);
    EXPECT_EQ (rig.song().blocks[0].size(), 1u);

    // Splitting again splits the right-hand parts that stay selected.
    EXPECT_EQ (rig.view->splitAt (1.0), 1);
    // This works because the first split left the part from beat 1 to 4 selected; the left part,
    // ending at beat 1, does not contain beat 2.
    EXPECT_EQ (rig.view->splitAt (2.0), 1);
    ASSERT_EQ (rig.song().blocks[0].size(), 3u);
    // The values after the id are start, offset into the pattern and length. The middle part
    // begins one beat into the pattern and lasts until the second cut.
    EXPECT_EQ (rig.block (0, 1), (PatternBlock { id, 1.0, 1.0, 1.0 }));
    EXPECT_EQ (rig.block (0, 2), (PatternBlock { id, 2.0, 2.0, 2.0 }));
}

TEST (ArrangeViewOperations, DuplicatePutsCopiesAfterTheWholeSelection)
{
    ArrangeRig rig;
    const int id = rig.addPattern (3.0);
    rig.addBlock (0, id, 0.0);
    rig.addClip (1, 2.0, 1.5);   // beats 2..5 at 120 bpm
    rig.view->selectedBlocks = { { 0, 0 } };
    rig.view->selectedClips = { { 1, 0 } };
    EXPECT_TRUE (rig.key ('d', ArrangeRig::with (juce::ModifierKeys::ctrlModifier, {})));
    ASSERT_EQ (rig.song().blocks[0].size(), 2u);
    ASSERT_EQ (rig.song().audioClips[1].size(), 2u);
    // The selection spans beats 0 to 5, so each item moves by 5: the block from 0 to 5 and the
    // clip from 2 to 7. Their distance is kept and no copy overlaps an original.
    EXPECT_DOUBLE_EQ (rig.block (0, 1).start, 5.0);
    EXPECT_DOUBLE_EQ (rig.clip (1, 1).start, 7.0);
    EXPECT_EQ (rig.view->selectedBlocks, (Selection { { 0, 1 } }));
    EXPECT_EQ (rig.view->selectedClips, (Selection { { 1, 1 } }));
    EXPECT_EQ (rig.fake.befores, 1);
}

TEST (ArrangeViewOperations, ClipMenuItemsFollowTheClip)
{
    ArrangeRig rig;
    rig.addClip (0, 0.0, 2.0, true, "/sounds/loop.wav");
    // This is a snapshot of the menu's state, so it has to be read again after the clip changes.
    auto items = itemsOf (rig.view->clipMenu (0, 0));
    EXPECT_EQ (idsOf (rig.view->clipMenu (0, 0)), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    // Item 7 resets gain and fades, and is disabled while there is nothing to reset.
    EXPECT_FALSE (items[7].enabled);
    EXPECT_FALSE (items[5].ticked);
    EXPECT_EQ (items[6].text, "Its own tempo: not set...");

    rig.view->applyClipMenuItem (5, 0, 0, 0.0);   // stretch on: the length suggests the tempo
    EXPECT_TRUE (rig.clip (0, 0).stretch);
    EXPECT_DOUBLE_EQ (rig.clip (0, 0).sourceBpm, 120.0);
    rig.view->applyClipMenuItem (5, 0, 0, 0.0);   // off again: the tempo is kept for next time
    EXPECT_FALSE (rig.clip (0, 0).stretch);
    EXPECT_DOUBLE_EQ (rig.clip (0, 0).sourceBpm, 120.0);

    rig.clip (0, 0).gain = 2.0f;
    rig.clip (0, 0).fadeOut = 0.2f;
    items = itemsOf (rig.view->clipMenu (0, 0));
    EXPECT_TRUE (items[7].enabled);
    EXPECT_EQ (items[6].text, "Its own tempo: 120.00 bpm...");
    rig.view->applyClipMenuItem (7, 0, 0, 0.0);
    EXPECT_EQ (rig.clip (0, 0).gain, 1.0f);
    EXPECT_EQ (rig.clip (0, 0).fadeOut, 0.0f);
    // The three steps are stretch on, stretch off and the reset. Gain and fade were written
    // straight into the clip above, which takes no undo step.
    EXPECT_EQ (rig.fake.befores, 3);

    rig.view->applyClipMenuItem (9, 0, 0, 0.0);
    rig.view->applyClipMenuItem (7, 0, 5, 0.0);   // a clip that is gone: nothing
    // Item 9 only reports the clip through the rig's chops list; it leaves the undo count alone.
    // The call for the absent clip adds nothing.
    EXPECT_EQ (rig.chops, (std::vector<std::tuple<int, int, int>> { { 0, 0, 1 } }));
    EXPECT_EQ (rig.fake.befores, 3);

    rig.view->selectedClips = { { 0, 0 } };
    // The last argument is the clicked beat. Beat 1 lies inside the clip's four beats, so the cut
    // leaves two parts.
    rig.view->applyClipMenuItem (1, 0, 0, 1.0);   // split at the click
    EXPECT_EQ (rig.song().audioClips[0].size(), 2u);
}

TEST (ArrangeViewOperations, OwnTempoDialogTakesTempiFrom20To400)
{
    ArrangeRig rig;
    rig.addClip (0, 0.0, 2.0);
    // Four refusals follow: a tempo just below the limit, text that is no number, a dialog closed
    // with result 0, and an index with no clip. None may touch the clip or take an undo step.
    rig.view->applyClipTempo (1, 0, 0, "19.99");
    rig.view->applyClipTempo (1, 0, 0, "abc");
    rig.view->applyClipTempo (0, 0, 0, "100");
    rig.view->applyClipTempo (1, 0, 3, "100");
    EXPECT_FALSE (rig.clip (0, 0).stretch);
    EXPECT_EQ (rig.fake.befores, 0);
    // The upper limit itself is accepted, and setting a tempo also turns stretch on.
    rig.view->applyClipTempo (1, 0, 0, "400");
    EXPECT_DOUBLE_EQ (rig.clip (0, 0).sourceBpm, 400.0);
    EXPECT_TRUE (rig.clip (0, 0).stretch);

    // Zero stands for no tempo of its own, which makes the dialog start from a suggestion.
    rig.clip (0, 0).sourceBpm = 0.0;
    rig.view->askClipTempo (0, 0);
    auto* dialog = rig.view->getTempoDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Its own tempo");
    ASSERT_NE (dialog->getTextEditor ("bpm"), nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("bpm"), "120.00");   // the suggestion when none is set
    dialog->getTextEditor ("bpm")->setText ("133.5");
    dialog->exitModalState (1);
    // JUCE delivers the result of a modal component through the message loop, so the clip changes
    // only after the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_DOUBLE_EQ (rig.clip (0, 0).sourceBpm, 133.5);
    EXPECT_EQ (rig.view->getTempoDialog(), nullptr);   // deleted once answered

    rig.view->askClipTempo (0, 0);   // an answer after the view is gone does nothing
    // The view goes while its dialog is still open. Running the loop afterwards lets a pending
    // callback arrive, which must not reach the deleted view.
    rig.view.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST (ArrangeViewOperations, ShowTheFileOpensItsFolderWithoutAShell)
{
    FakeXdgOpen fake;
    // The folder and file names hold command substitutions. Passed through a shell, they would
    // create files named x and y.
    const auto folder = fake.folder.file ("sounds $(touch x)");
    ASSERT_TRUE (folder.createDirectory());
    ArrangeRig rig;
    rig.addClip (0, 0.0, 1.0, true, folder.getChildFile ("hit `touch y` $(touch x).wav").getFullPathName());
    rig.view->applyClipMenuItem (3, 0, 0, 0.0);
    // The folder must arrive as one unchanged argument, with its spaces and special characters
    // neither split nor expanded.
    EXPECT_EQ (fake.arguments(), juce::StringArray { folder.getFullPathName() });
    // A relative touch writes to the working directory of whatever process runs it, so each likely
    // directory is searched.
    for (const auto& place : { fake.folder.get(), folder, juce::File::getCurrentWorkingDirectory() })
    {
        EXPECT_FALSE (place.getChildFile ("x").exists());
        EXPECT_FALSE (place.getChildFile ("y").exists());
    }
}

TEST (ArrangeViewOperations, NoteMenuOffersWhatFitsTheSelection)
{
    ArrangeRig rig;
    auto items = itemsOf (rig.view->noteMenu (2));
    // With no notes selected the menu offers 13, 15 and 16, and 16 needs a track: it disappears
    // for track -1.
    EXPECT_EQ (idsOf (rig.view->noteMenu (2)), (std::vector<int> { 13, 15, 16 }));
    // Item 13 pastes, so it stays disabled until item 10 has copied something.
    EXPECT_FALSE (items[13].enabled);
    EXPECT_EQ (idsOf (rig.view->noteMenu (-1)), (std::vector<int> { 13, 15 }));

    rig.song().notes[1] = { Note { 60, 2.0, 1.0 } };
    rig.song().notes[5] = { Note { 64, 3.0, 1.0 } };
    rig.view->selectedNotes = { { 1, 0 }, { 5, 0 } };
    EXPECT_EQ (idsOf (rig.view->noteMenu (2)), (std::vector<int> { 1, 10, 11, 12, 13, 14 }));
    rig.view->applyNoteMenuItem (10, 0.0, 2);
    rig.view->selectedNotes.clear();
    EXPECT_TRUE (itemsOf (rig.view->noteMenu (2))[13].enabled);
    rig.view->applyNoteMenuItem (13, 4.0, 2);   // each note back on its own track
    ASSERT_EQ (rig.song().notes[1].size(), 2u);
    ASSERT_EQ (rig.song().notes[5].size(), 2u);
    // The earliest copied note lands on the given beat and the others keep their distance: 2
    // becomes 4 and 3 becomes 5. The track argument 2 does not redirect them.
    EXPECT_DOUBLE_EQ (rig.song().notes[1][1].start, 4.0);
    EXPECT_DOUBLE_EQ (rig.song().notes[5][1].start, 5.0);
    EXPECT_EQ (rig.view->selectedNotes, (Selection { { 1, 1 }, { 5, 1 } }));
}
