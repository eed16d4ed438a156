// The arrangement's geometry, hit tests, sound drops and its mouse and keyboard editing,
// driven through the main mouse source and key presses on a fake host.
#include <gtest/gtest.h>
#include <cmath>
#include "model/SongEditing.h"
#include "tests/editors/ArrangeRig.h"

namespace
{
// Builds a drag without a source component. The position is rounded to whole pixels, so a beat
// turned into x may come back slightly different.
juce::DragAndDropTarget::SourceDetails dragOf (const juce::String& description, juce::Point<float> p)
{
    return { juce::var (description), nullptr, p.roundToInt() };
}
} // namespace

TEST (ArrangeView, LaneHeightFollowsTheViewWithinItsLimitsUntilZoomed)
{
    ArrangeRig rig;
    rig.order.clear();
    for (int t = 0; t < 16; ++t)
        rig.order.push_back (t);
    rig.view->setSize (1000, 300);
    // Sixteen lanes in 300 px would get less than 19 px each, so the lower limit of 42 applies. At
    // 3000 px the share would exceed the upper limit of 120.
    EXPECT_FLOAT_EQ (rig.view->laneHeight(), 42.0f);
    rig.view->setSize (1000, 3000);
    EXPECT_FLOAT_EQ (rig.view->laneHeight(), 120.0f);
    rig.view->setSize (1000, 300);
    // One zoom step multiplies the height by 1.15, 42 becoming 48.3, and fixes it. The later
    // resize therefore leaves it alone.
    rig.view->zoomVertically (1.0f);
    EXPECT_NEAR (rig.view->laneHeight(), 48.3f, 1e-4);
    rig.view->setSize (1000, 600);
    EXPECT_NEAR (rig.view->laneHeight(), 48.3f, 1e-4);

    rig.order.clear();   // no lanes: the automatic height divides by one
    // A fixed height of zero switches back to the automatic one.
    rig.view->fixedLaneHeight = 0.0f;
    EXPECT_FLOAT_EQ (rig.view->laneHeight(), 120.0f);
    EXPECT_EQ (rig.view->laneAt (100.0f), -1);
}

TEST (ArrangeView, LanesAndScrolling)
{
    ArrangeRig rig;
    // Lanes begin below the top 20 px and are 92 px high here. A boundary belongs to the lane
    // below it: 20 + 92 = 112 is already lane 1. Four lanes end at 388.
    EXPECT_EQ (rig.view->laneAt (19.0f), -1);
    EXPECT_EQ (rig.view->laneAt (20.0f), 0);
    EXPECT_EQ (rig.view->laneAt (111.9f), 0);
    EXPECT_EQ (rig.view->laneAt (112.0f), 1);
    EXPECT_EQ (rig.view->laneAt (389.0f), -1);   // below the last of four lanes
    rig.order = { 0, 1, 2, 3, 4, 5 };             // 6 lanes of 61.3 px: 368 px of room
    rig.view->scrollVertically (-10.0f);
    // Automatic heights fill the room exactly, so the scroll range is zero apart from float
    // rounding.
    EXPECT_NEAR (rig.view->scrollY, 6.0f * (368.0f / 6.0f) - 368.0f, 1e-3);   // clamped to what is there
    rig.view->fixedLaneHeight = 100.0f;
    rig.view->scrollVertically (-10.0f);
    // Six lanes of 100 px in 368 px of room leave 232 px to scroll, and a larger request stops
    // there.
    EXPECT_FLOAT_EQ (rig.view->scrollY, 600.0f - 368.0f);
    EXPECT_FLOAT_EQ (rig.view->laneTop (5), 20.0f + 500.0f - 232.0f);
    // The point lies at the lane's vertical middle: top 288 plus half of 100.
    EXPECT_EQ (rig.view->pointAt (5, 2.0), juce::Point<float> (rig.xOf (2.0), 288.0f + 50.0f));
}

TEST (ArrangeView, PitchRangeWidensToAnOctave)
{
    ArrangeRig rig;
    // A track without notes gets a fixed range of two octaves.
    EXPECT_EQ (rig.view->pitchRangeOf (0), std::make_pair (48, 72));
    rig.song().notes[0] = { Note { 60, 0.0, 1.0 } };
    // A single pitch is widened by six semitones on each side.
    EXPECT_EQ (rig.view->pitchRangeOf (0), std::make_pair (54, 66));
    rig.song().notes[0].push_back (Note { 63, 1.0, 1.0 });
    // The span of 3 lacks 9 semitones to an octave. Integer halving puts 4 below and 5 above,
    // giving 56 to 68.
    EXPECT_EQ (rig.view->pitchRangeOf (0), std::make_pair (56, 68));
    rig.song().notes[0].push_back (Note { 80, 1.0, 1.0 });
    // A span of 20 is already wider than an octave and is left as it is.
    EXPECT_EQ (rig.view->pitchRangeOf (0), std::make_pair (60, 80));
}

TEST (ArrangeView, HitTestsOfBlocksAndClipZones)
{
    ArrangeRig rig;
    const int id = rig.addPattern (4.0);
    rig.addBlock (0, id, 0.0);
    rig.addBlock (0, id, 2.0);          // drawn last: wins where they overlap
    rig.addBlock (0, 99, 8.0);          // no such pattern: 4 px wide, still hit
    EXPECT_EQ (rig.view->blockAt (0, { rig.xOf (3.0), 60.0f }), 1);
    EXPECT_EQ (rig.view->blockAt (0, { rig.xOf (1.0), 60.0f }), 0);
    // Two pixels in is still on the 4 px block and five is past it, so a block without its pattern
    // can still be picked up.
    EXPECT_EQ (rig.view->blockAt (0, { rig.xOf (8.0) + 2.0f, 60.0f }), 2);
    EXPECT_EQ (rig.view->blockAt (0, { rig.xOf (8.0) + 5.0f, 60.0f }), -1);
    EXPECT_EQ (rig.view->blockAt (1, { rig.xOf (1.0), 150.0f }), -1);

    const auto bounds = rig.view->blockBounds (0, rig.block (0, 0));
    // Four beats at 36 px are 144, less a one pixel gap. The 92 px lane leaves 2 px free above the
    // block and 3 px below.
    EXPECT_EQ (bounds, juce::Rectangle<float> (150.0f, 22.0f, 143.0f, 87.0f));
    // The result is -1 for the left edge, 1 for the right edge and 0 for anything between.
    EXPECT_EQ (ArrangeView::edgeAt (bounds, { 152.0f, 60.0f }), -1);
    EXPECT_EQ (ArrangeView::edgeAt (bounds, { 290.0f, 60.0f }), 1);
    EXPECT_EQ (ArrangeView::edgeAt (bounds, { 220.0f, 60.0f }), 0);

    rig.addClip (1, 0.0, 2.0);          // 4 beats: x 150..293, y 114..201
    auto& c = rig.clip (1, 0);
    c.fadeIn = 0.5f;                    // 1 beat: handle at 186
    struct Case { float x, y; ArrangeView::ClipZone zone; };
    // The zones overlap, so their order matters. Near the top right corner the fade handle wins
    // over the edge, while at the top left the edge wins because the fade in has moved its handle
    // away to 186. The gain strip is thin: 4 px below the clip's top is inside it, 8 px is body.
    for (const auto& k : { Case { 186.0f, 118.0f, ArrangeView::fadeInHandle }, Case { 289.0f, 118.0f, ArrangeView::fadeOutHandle },
                           Case { 152.0f, 118.0f, ArrangeView::leftEdge }, Case { 152.0f, 150.0f, ArrangeView::leftEdge },
                           Case { 290.0f, 150.0f, ArrangeView::rightEdge }, Case { 230.0f, 118.0f, ArrangeView::gainStrip },
                           Case { 230.0f, 122.0f, ArrangeView::body }, Case { 230.0f, 210.0f, ArrangeView::noZone } })
        EXPECT_EQ (rig.view->clipZoneAt (1, 0, { k.x, k.y }), k.zone) << k.x << ", " << k.y;
}

TEST (ArrangeView, SoundDropsLandOnTheGridOfTheLaneUnderThem)
{
    ArrangeRig rig;
    rig.fake.host.gridStep = 0.5;
    // The kind of drag is told by the prefix of its description, and a pattern is refused.
    EXPECT_FALSE (rig.view->isInterestedInDragSource (dragOf ("pattern:3", {})));
    EXPECT_TRUE (rig.view->isInterestedInDragSource (dragOf ("sound:/a/b.wav", {})));

    // Beat 1.9 goes down to the grid line at or before it, 1.5, although 2.0 is nearer.
    const juce::Point<float> at (rig.xOf (1.9), rig.laneMiddle (2));
    rig.view->itemDragMove (dragOf ("sound:/a/b.wav", at));
    EXPECT_EQ (rig.view->dropLane, 2);
    EXPECT_DOUBLE_EQ (rig.view->dropBeat, 1.5);
    rig.view->itemDropped (dragOf ("sound:/a/b.wav", at));
    // The drop clears the mark, so no lane stays highlighted. The file is passed on without the
    // prefix.
    EXPECT_EQ (rig.view->dropLane, -1);
    ASSERT_EQ (rig.addedFiles.size(), 1u);
    EXPECT_EQ (rig.addedFiles[0], std::make_tuple (juce::String ("/a/b.wav"), 2, 1.5));

    // Over the header and below the last lane nothing is added and no lane is marked.
    for (const auto p : { juce::Point<float> (100.0f, 60.0f), juce::Point<float> (400.0f, 395.0f) })
    {
        rig.view->itemDragMove (dragOf ("sound:/a/b.wav", p));
        EXPECT_EQ (rig.view->dropLane, -1);
        rig.view->itemDropped (dragOf ("sound:/a/b.wav", p));
    }
    EXPECT_EQ (rig.addedFiles.size(), 1u);
}

TEST (ArrangeView, HeaderButtonsAndBarsMixTheTrackWithoutUndo)
{
    ArrangeRig rig;
    const float top = 20.0f + 92.0f;   // lane 1
    rig.mouse->click ({ 115.0f, top + 8.0f });
    rig.mouse->click ({ 135.0f, top + 8.0f });
    rig.mouse->click ({ 115.0f, top + 19.0f });   // between the buttons and the bars: selects only
    rig.mouse->click ({ 60.0f, top + 8.0f });     // left of M: selects only
    // Each entry is a track and a flag, 0 for M and 1 for S. The two clicks beside the buttons add
    // none.
    EXPECT_EQ (rig.flagToggles, (std::vector<std::pair<int, int>> { { 1, 0 }, { 1, 1 } }));
    // All four clicks select the track, whether or not they hit a button.
    EXPECT_EQ (rig.selectedTracks, (std::vector<int> { 1, 1, 1, 1 }));

    rig.mouse->press ({ 39.0f, top + 28.0f });
    rig.mouse->drag ({ 2.0f, top + 28.0f });
    rig.mouse->release ({ 2.0f, top + 28.0f });
    rig.mouse->click ({ 109.0f, top + 28.0f });
    rig.mouse->click ({ 140.0f, top + 28.0f });
    // The press and the drag each report a value and the release adds none. With the two clicks on
    // the second bar that makes four.
    ASSERT_EQ (rig.mixes.size(), 4u);
    EXPECT_EQ (rig.mixes[0], std::make_tuple (1, 0, 0.5f));
    EXPECT_EQ (rig.mixes[1], std::make_tuple (1, 0, 0.0f));
    EXPECT_EQ (rig.mixes[2], std::make_tuple (1, 1, 0.0f));
    EXPECT_EQ (rig.mixes[3], std::make_tuple (1, 1, 1.0f));
    // Mixing goes through the rig's mix and flag callbacks and not through the song's undo hooks.
    EXPECT_EQ (rig.fake.befores, 0);
    EXPECT_EQ (rig.fake.afters, 0);
}

TEST (ArrangeView, BlocksMoveInTheirPatternsUnitsAndSnapToMagnets)
{
    ArrangeRig rig;
    const int bar = rig.addPattern (4.0), half = rig.addPattern (2.0);
    rig.addBlock (0, bar, 0.0);
    const float y = rig.laneMiddle (0);
    rig.mouse->press ({ rig.xOf (2.0), y });
    // Without a modifier the block moves in steps of its pattern's length, 4 beats. A drag of 1.3
    // beats rounds to no step, one of 2.5 beats to a whole step.
    rig.mouse->drag ({ rig.xOf (3.3), y });
    EXPECT_DOUBLE_EQ (rig.block (0, 0).start, 0.0);
    rig.mouse->drag ({ rig.xOf (4.5), y });
    EXPECT_DOUBLE_EQ (rig.block (0, 0).start, 4.0);
    rig.mouse->release ({ rig.xOf (4.5), y });
    // The whole drag takes one undo step, however many mouse moves it had.
    EXPECT_EQ (rig.fake.befores, 1);
    EXPECT_EQ (rig.fake.afters, 2);

    // Alt turns snapping off: the block follows the mouse by 0.7 beats, from 4 to 4.7. The
    // tolerance covers the float pixel positions.
    rig.mouse->press ({ rig.xOf (6.0), y }, ArrangeRig::with (juce::ModifierKeys::altModifier));
    rig.mouse->drag ({ rig.xOf (6.7), y });
    rig.mouse->release ({ rig.xOf (6.7), y });
    EXPECT_NEAR (rig.block (0, 0).start, 4.7, 1e-5);

    // A length of 0 means the block plays its pattern to the end, so the first block is 2 beats
    // long.
    rig.song().blocks[0] = { { half, 0.0, 0.0, 0.0 }, { bar, 9.0, 0.0, 0.0 } };
    rig.mouse->press ({ rig.xOf (1.0), y });
    rig.mouse->drag ({ rig.xOf (2.2), y });
    EXPECT_DOUBLE_EQ (rig.block (0, 0).start, 2.0);   // half a bar
    rig.mouse->drag ({ rig.xOf (7.9), y });           // its end meets the other block's start
    // The mouse moved 6.9 beats, which the 2-beat steps would round to 6. The block's end would be
    // near the neighbour's start at 9, so the magnet wins and gives 9 - 2 = 7.
    EXPECT_DOUBLE_EQ (rig.block (0, 0).start, 7.0);
    rig.mouse->release ({ rig.xOf (7.9), y });
}

TEST (ArrangeView, OneDraggedBlockFollowsTheLaneAndTwoStay)
{
    ArrangeRig rig;
    const int id = rig.addPattern (4.0);
    rig.addBlock (0, id, 0.0);
    rig.mouse->press ({ rig.xOf (2.0), rig.laneMiddle (0) });
    // The mouse keeps its beat and changes only its lane. The block moves to the other track's
    // list, so its selection entry must be rewritten along with it.
    rig.mouse->drag ({ rig.xOf (2.0), rig.laneMiddle (2) });
    rig.mouse->release ({ rig.xOf (2.0), rig.laneMiddle (2) });
    EXPECT_TRUE (rig.song().blocks[0].empty());
    ASSERT_EQ (rig.song().blocks[2].size(), 1u);
    EXPECT_EQ (rig.view->selectedBlocks, (Selection { { 2, 0 } }));
    EXPECT_EQ (rig.selectedTracks.back(), 2);

    rig.addBlock (1, id, 8.0);
    rig.view->selectedBlocks = { { 2, 0 }, { 1, 0 } };
    rig.mouse->press ({ rig.xOf (2.0), rig.laneMiddle (2) });
    // The mouse goes 4 beats right and one lane down. With two blocks selected only the time
    // counts: both move by 4 and stay on their tracks.
    rig.mouse->drag ({ rig.xOf (6.0), rig.laneMiddle (3) });
    rig.mouse->release ({ rig.xOf (6.0), rig.laneMiddle (3) });
    EXPECT_DOUBLE_EQ (rig.block (2, 0).start, 4.0);
    EXPECT_DOUBLE_EQ (rig.block (1, 0).start, 12.0);
    EXPECT_TRUE (rig.song().blocks[3].empty());
}

TEST (ArrangeView, RepeatDragPlacesWholePatternsBehindThePlacedBlock)
{
    ArrangeRig rig;
    rig.fake.host.patternToPlace = rig.addPattern (4.0);
    const float y = rig.laneMiddle (0);
    rig.mouse->press ({ rig.xOf (9.0), y });
    ASSERT_EQ (rig.song().blocks[0].size(), 1u);
    // A press at beat 9 places the 4-beat pattern at the multiple below it, 8.
    EXPECT_DOUBLE_EQ (rig.block (0, 0).start, 8.0);
    EXPECT_EQ (rig.view->getDragMode(), ArrangeView::repeatBlock);
    // Dragging to beat 20 fills the room after the first block with copies at 12 and 16. None
    // starts at 20 itself.
    rig.mouse->drag ({ rig.xOf (20.0), y });
    rig.mouse->drag ({ rig.xOf (13.0), y });   // dragging back removes nothing
    rig.mouse->release ({ rig.xOf (13.0), y });
    std::vector<double> starts;
    for (const auto& b : rig.song().blocks[0])
        starts.push_back (b.start);
    EXPECT_EQ (starts, (std::vector<double> { 8.0, 12.0, 16.0 }));
    EXPECT_EQ (rig.view->selectedBlocks.size(), 3u);
    // Placing the block and repeating it belong to one gesture and undo together.
    EXPECT_EQ (rig.fake.befores, 1);
}

TEST (ArrangeView, CtrlDragCopiesAClipInOneUndoStep)
{
    ArrangeRig rig;
    rig.addClip (0, 0.0, 2.0);
    // A copy by value, since the song itself is about to change.
    const Song before = rig.song();
    const float y = rig.laneMiddle (0);
    rig.mouse->press ({ rig.xOf (1.5), y }, ArrangeRig::with (juce::ModifierKeys::ctrlModifier));
    rig.mouse->drag ({ rig.xOf (3.0), y });
    // A second move in the same drag must not make a second copy.
    rig.mouse->drag ({ rig.xOf (3.6), y });
    rig.mouse->release ({ rig.xOf (3.6), y });
    ASSERT_EQ (rig.song().audioClips[0].size(), 2u);
    EXPECT_DOUBLE_EQ (rig.clip (0, 1).start, 0.0);   // the copy stays
    // The original item keeps index 0 and moves, while the copy is added behind it. Indices held
    // during the drag thus still name the dragged clip. The 2.1 beats of movement snap to 2.
    EXPECT_DOUBLE_EQ (rig.clip (0, 0).start, 2.0);
    EXPECT_EQ (rig.fake.befores, 1);
    rig.fake.undoLast();
    ASSERT_EQ (rig.song().audioClips[0].size(), 1u);
    EXPECT_DOUBLE_EQ (rig.clip (0, 0).start, before.audioClips[0][0].start);
}

// Ctrl with a press on a block or a clip copies only once the drag moves it: a click, or a
// drag too small to reach the next grid step, leaves the song as it was and pushes no undo
// step. A drag that moves it leaves the copy where it was.
TEST (ArrangeView, CtrlClickWithoutADragLeavesNoCopy)
{
    // Zero sends no drag event at all, 0.05 beats is under two pixels, and 4 beats is a full
    // pattern step.
    for (const bool clip : { false, true })
        for (const float moveBeats : { 0.0f, 0.05f, 4.0f })
        {
            SCOPED_TRACE (juce::String (clip ? "clip" : "block") + " moved by " + juce::String (moveBeats));
            ArrangeRig rig;
            if (clip)
                rig.addClip (0, 0.0, 2.0);
            else
                rig.addBlock (0, rig.addPattern (4.0), 0.0);
            // The blocks are copied whole so they can be compared item by item afterwards. For
            // clips only the count is kept.
            const auto blocks = rig.song().blocks[0];
            const auto clips = rig.song().audioClips[0].size();
            const float y = rig.laneMiddle (0);
            rig.mouse->press ({ rig.xOf (1.0), y }, ArrangeRig::with (juce::ModifierKeys::ctrlModifier));
            if (moveBeats > 0.0f)
                rig.mouse->drag ({ rig.xOf (1.0 + moveBeats), y });
            rig.mouse->release ({ rig.xOf (1.0 + moveBeats), y });

            const bool moved = moveBeats >= 1.0f;
            EXPECT_EQ (rig.fake.befores, moved ? 1 : 0);
            const size_t items = clip ? rig.song().audioClips[0].size() : rig.song().blocks[0].size();
            EXPECT_EQ (items, (clip ? clips : blocks.size()) + (moved ? 1 : 0));
            if (! moved && ! clip)
                EXPECT_EQ (rig.song().blocks[0], blocks);
            if (moved)
                EXPECT_DOUBLE_EQ (clip ? rig.clip (0, 1).start : rig.block (0, 1).start, 0.0) << "the copy stays";
        }
}

TEST (ArrangeView, TrimmingBlocksStopsAtThePattern)
{
    ArrangeRig rig;
    const int id = rig.addPattern (4.0);
    rig.addBlock (0, id, 4.0, 1.0, 2.0);    // pattern time 1..3 at beats 4..6: the pattern begins at beat 3
    const float y = rig.laneMiddle (0);
    rig.mouse->press ({ rig.xOf (4.0) + 1.0f, y });
    EXPECT_EQ (rig.view->getDragMode(), ArrangeView::trimBlock);
    // The start is pulled towards beat 1 but stops at 3, where the pattern's time 0 lies. The end
    // stays at 6, so the offset falls to 0 and the length grows to 3.
    rig.mouse->drag ({ rig.xOf (1.0), y });
    rig.mouse->release ({ rig.xOf (1.0), y });
    EXPECT_EQ (rig.block (0, 0), (PatternBlock { id, 3.0, 0.0, 3.0 }));

    rig.mouse->press ({ rig.xOf (6.0) - 2.0f, y });   // the right edge, past the start: the shortest block
    rig.mouse->drag ({ rig.xOf (1.0), y });
    EXPECT_DOUBLE_EQ (rig.block (0, 0).length, 0.25);
    // The same drag goes from shortest to longest. The block starts at beat 3 with offset 0, so
    // the 4-beat pattern ends at 7.
    rig.mouse->drag ({ rig.xOf (12.0), y });            // beyond the pattern: its end
    rig.mouse->release ({ rig.xOf (12.0), y });
    EXPECT_DOUBLE_EQ (patternBlockEnd (rig.song(), rig.block (0, 0)), 7.0);
}

TEST (ArrangeView, TrimmingClipsStopsAtTheFileAndKeepsFadesInside)
{
    ArrangeRig rig;
    rig.fake.host.gridStep = 0.2;
    rig.addClip (0, 0.0, 1.0);               // 2 beats of a 1 s file
    rig.clip (0, 0).length = 0.5;            // now 1 beat
    rig.clip (0, 0).fadeOut = 0.3f;
    rig.clip (0, 0).fadeIn = 0.05f;
    const float y = rig.laneMiddle (0);
    // The press lies 2 px inside the right edge, close enough to take the edge and not the body.
    rig.mouse->press ({ rig.xOf (1.0) - 2.0f, y });
    EXPECT_EQ (rig.view->getDragMode(), ArrangeView::trimClip);
    rig.mouse->drag ({ rig.xOf (5.0), y });
    // Beat 5 would need 2.5 s of sound, but the file ends after 1 s.
    EXPECT_DOUBLE_EQ (rig.clip (0, 0).length, 1.0);
    rig.mouse->drag ({ rig.xOf (0.4) + 1.0f, y });
    rig.mouse->release ({ rig.xOf (0.4) + 1.0f, y });
    // The edge snaps to beat 0.4, which is 0.2 s at 120 bpm. The fade in keeps its 0.05 s, leaving
    // 0.2 - 0.05 = 0.15 s for the fade out.
    EXPECT_NEAR (rig.clip (0, 0).length, 0.2, 1e-9);
    EXPECT_NEAR (rig.clip (0, 0).fadeOut, 0.15f, 1e-6);
    EXPECT_EQ (rig.fake.befores, 1);
}

TEST (ArrangeView, GainStripDragsAQuarterDecibelAPixel)
{
    struct Case { float fromGain; float pixels; float expectedDb; };   // -100 = silence
    // Down is quieter: 100 px give -25 dB, and 200 px reach silence. A gain of 1.1885 is +1.5 dB;
    // 5 px down would leave 0.25 dB, which snaps to 0. Going up 100 px stops at +12 dB.
    for (const auto& k : { Case { 1.0f, 100.0f, -25.0f }, Case { 1.0f, 200.0f, -100.0f }, Case { 1.1885f, 5.0f, 0.0f },
                           Case { 1.0f, -100.0f, 12.0f } })
    {
        ArrangeRig rig;
        rig.addClip (0, 0.0, 2.0);
        rig.clip (0, 0).gain = k.fromGain;
        rig.mouse->press ({ rig.xOf (2.0), 25.0f });
        EXPECT_EQ (rig.view->getDragMode(), ArrangeView::clipGain);
        rig.mouse->drag ({ rig.xOf (2.0), 25.0f + k.pixels });
        rig.mouse->release ({ rig.xOf (2.0), 25.0f + k.pixels });
        const float gain = rig.clip (0, 0).gain;
        // Silence is a gain of exactly zero, whose logarithm is not finite, so it is compared
        // directly.
        if (k.expectedDb < -99.0f)
            EXPECT_EQ (gain, 0.0f);
        else
            EXPECT_NEAR (20.0f * std::log10 (gain), k.expectedDb, 1e-4) << k.pixels;
    }
}

TEST (ArrangeView, FadeHandlesDragTheFadesWithinTheClip)
{
    ArrangeRig rig;
    rig.addClip (0, 0.0, 2.0);   // 4 beats, 2 beats a second
    rig.mouse->press ({ rig.xOf (0.0) + 4.0f, 25.0f });
    EXPECT_EQ (rig.view->getDragMode(), ArrangeView::clipFade);
    // Beat 1 is 0.5 s into the clip. The later drag to beat 9 is held at the clip's full 2 s.
    rig.mouse->drag ({ rig.xOf (1.0), 25.0f });
    EXPECT_NEAR (rig.clip (0, 0).fadeIn, 0.5f, 1e-6);
    rig.mouse->drag ({ rig.xOf (9.0), 25.0f });
    rig.mouse->release ({ rig.xOf (9.0), 25.0f });
    EXPECT_NEAR (rig.clip (0, 0).fadeIn, 2.0f, 1e-6);
    rig.clip (0, 0).fadeIn = 1.0f;
    rig.mouse->press ({ rig.xOf (4.0) - 5.0f, 25.0f });
    EXPECT_EQ (rig.view->getDragMode(), ArrangeView::clipFade);
    // From beat 1 to the clip's end would be a fade of 1.5 s, but the fade in already takes 1 s of
    // the 2 s.
    rig.mouse->drag ({ rig.xOf (1.0), 25.0f });
    rig.mouse->release ({ rig.xOf (1.0), 25.0f });
    EXPECT_NEAR (rig.clip (0, 0).fadeOut, 1.0f, 1e-6);   // what is left beside the fade in
    EXPECT_NEAR (rig.clip (0, 0).fadeIn, 1.0f, 1e-6);
}

TEST (ArrangeView, RubberBandSelectsAndAClickBelowTheLanesDeselects)
{
    ArrangeRig rig;
    const int id = rig.addPattern (4.0);
    rig.addBlock (0, id, 0.0);
    rig.addClip (1, 0.0, 2.0);
    rig.song().notes[2] = { Note { 60, 1.0, 1.0 }, Note { 90, 10.0, 1.0 } };
    rig.mouse->press ({ rig.xOf (5.0), 395.0f });
    // The band covers beats 1.5 to 5 in all lanes. The block, the clip and the first note are only
    // partly inside, so touching is enough; the note at beat 10 is missed. The selection is
    // checked before the release because it follows the drag.
    rig.mouse->drag ({ rig.xOf (1.5), 22.0f });
    EXPECT_EQ (rig.view->getDragMode(), ArrangeView::rubberBand);
    EXPECT_EQ (rig.view->selectedBlocks, (Selection { { 0, 0 } }));
    EXPECT_EQ (rig.view->selectedClips, (Selection { { 1, 0 } }));
    EXPECT_EQ (rig.view->selectedNotes, (Selection { { 2, 0 } }));
    rig.mouse->release ({ rig.xOf (1.5), 22.0f });

    // The right button starts a band here too, and one that touches nothing clears all three
    // selections.
    rig.mouse->press ({ 60.0f, 395.0f }, ArrangeRig::right());   // header column, below the lanes
    EXPECT_EQ (rig.view->getDragMode(), ArrangeView::rubberBand);
    rig.mouse->release ({ 62.0f, 397.0f });
    EXPECT_TRUE (rig.view->selectedBlocks.empty());
    EXPECT_TRUE (rig.view->selectedClips.empty());
    EXPECT_TRUE (rig.view->selectedNotes.empty());
    EXPECT_EQ (rig.fake.befores, 0);
}

TEST (ArrangeView, NotesMoveOnTheGridAndShiftRightClickDeletesOne)
{
    ArrangeRig rig;
    rig.song().notes[1] = { Note { 60, 1.0, 1.0 }, Note { 64, 3.0, 1.0 } };
    // The range can be used for both notes, since moving in time leaves the pitches alone.
    const auto [low, high] = rig.view->pitchRangeOf (1);
    const auto r = rig.view->noteBounds (1, rig.song().notes[1][0], low, high);
    rig.mouse->press (r.getCentre());
    // At 36 px a beat this is 0.9 beats, which snaps to a whole beat and moves the note from 1 to
    // 2.
    rig.mouse->drag (r.getCentre() + juce::Point<float> (36.0f * 0.9f, 0.0f));
    rig.mouse->release (r.getCentre() + juce::Point<float> (36.0f * 0.9f, 0.0f));
    EXPECT_DOUBLE_EQ (rig.song().notes[1][0].start, 2.0);
    EXPECT_EQ (rig.song().notes[1][0].pitch, 60);

    const auto r2 = rig.view->noteBounds (1, rig.song().notes[1][1], low, high);
    // The press alone deletes the note, so no release is needed. Together with the move this makes
    // two undo steps.
    rig.mouse->press (r2.getCentre(), ArrangeRig::with (juce::ModifierKeys::shiftModifier, ArrangeRig::right()));
    ASSERT_EQ (rig.song().notes[1].size(), 1u);
    EXPECT_EQ (rig.song().notes[1][0].pitch, 60);
    EXPECT_EQ (rig.fake.befores, 2);
}

TEST (ArrangeView, DoubleClickOpensTheBlocksPatternOrTheTrack)
{
    ArrangeRig rig;
    const int id = rig.addPattern (4.0);
    rig.addBlock (1, id, 0.0);
    // The handler is called directly with a made-up event. Over the block it passes on both the
    // pattern and the lane's track.
    rig.view->mouseDoubleClick (rig.mouse->event ({ rig.xOf (2.0), rig.laneMiddle (1) }, ArrangeRig::left()));
    rig.view->mouseDoubleClick (rig.mouse->event ({ rig.xOf (8.0), rig.laneMiddle (3) }, ArrangeRig::left()));
    rig.view->mouseDoubleClick (rig.mouse->event ({ 60.0f, rig.laneMiddle (3) }, ArrangeRig::left()));
    EXPECT_EQ (rig.fake.openedPatterns, (std::vector<std::pair<int, int>> { { id, 1 } }));
    // The two double clicks in lane 3, one on its empty part and one on its header, lead to a
    // single request to edit the track, and neither opens a pattern.
    EXPECT_EQ (rig.editedTracks, (std::vector<int> { 3 }));
}

TEST (ArrangeView, KeysDeleteDuplicateSplitAndMakePatterns)
{
    ArrangeRig rig;
    const int id = rig.addPattern (4.0);
    for (double s : { 0.0, 4.0, 8.0, 12.0 })
        rig.addBlock (0, id, s);
    // Two blocks that are not neighbours: removing the first shifts the index of the second, so a
    // careless order would delete the wrong one.
    rig.view->selectedBlocks = { { 0, 1 }, { 0, 3 } };
    EXPECT_TRUE (rig.key (juce::KeyPress::deleteKey));
    ASSERT_EQ (rig.song().blocks[0].size(), 2u);
    EXPECT_DOUBLE_EQ (rig.block (0, 0).start, 0.0);
    EXPECT_DOUBLE_EQ (rig.block (0, 1).start, 8.0);

    rig.fake.playhead = 9.0;   // nothing selected: the current track's blocks
    rig.fake.track = 0;
    EXPECT_TRUE (rig.key ('e', ArrangeRig::with (juce::ModifierKeys::ctrlModifier, {})));
    ASSERT_EQ (rig.song().blocks[0].size(), 3u);
    // The playhead at 9 lies one beat into the block at 8, so the new part starts one beat into
    // the pattern and has 3 beats left.
    EXPECT_EQ (rig.block (0, 2), (PatternBlock { id, 9.0, 1.0, 3.0 }));
    EXPECT_EQ (rig.view->selectedBlocks, (Selection { { 0, 2 } }));

    const int befores = rig.fake.befores;
    rig.fake.playhead = 30.0;
    // The capital letter works as well, and the key counts as handled even when there is nothing
    // to split.
    EXPECT_TRUE (rig.key ('E', ArrangeRig::with (juce::ModifierKeys::ctrlModifier, {})));
    EXPECT_EQ (rig.fake.befores, befores);   // nothing spans it: no undo step

    // Ctrl+P is meant for the notes, so the block left selected by the split is cleared first.
    rig.view->selectedBlocks.clear();
    rig.song().notes[2] = { Note { 60, 4.5, 1.0 }, Note { 62, 5.0, 1.0 } };
    rig.view->selectedNotes = { { 2, 0 }, { 2, 1 } };
    EXPECT_TRUE (rig.key ('p', ArrangeRig::with (juce::ModifierKeys::ctrlModifier, {})));
    // The notes move into a new pattern and a block on the same track takes their place. The
    // selection passes from the notes to that block.
    EXPECT_TRUE (rig.song().notes[2].empty());
    ASSERT_EQ (rig.song().blocks[2].size(), 1u);
    EXPECT_EQ (rig.view->selectedBlocks, (Selection { { 2, 0 } }));
    EXPECT_TRUE (rig.view->selectedNotes.empty());
    EXPECT_EQ (rig.fake.patternListRefreshes, 1);

    rig.song().notes[3] = { Note { 60, 0.0, 1.0 } };   // shared keys reach the notes of every lane
    EXPECT_TRUE (rig.key ('a', ArrangeRig::with (juce::ModifierKeys::ctrlModifier, {})));
    EXPECT_EQ (rig.view->selectedNotes, (Selection { { 3, 0 } }));
}

TEST (ArrangeView, ShiftTogglesAndAClipFollowsTheLane)
{
    ArrangeRig rig;
    const int id = rig.addPattern (4.0);
    rig.addBlock (0, id, 0.0);
    rig.addClip (1, 0.0, 2.0);
    const auto shift = ArrangeRig::with (juce::ModifierKeys::shiftModifier);
    // Shift adds to the selection without dropping items of the other kind, and a second Shift
    // click on the same item takes it out again.
    rig.mouse->click ({ rig.xOf (2.0), rig.laneMiddle (0) }, shift);
    rig.mouse->click ({ rig.xOf (2.0), rig.laneMiddle (1) }, shift);
    EXPECT_EQ (rig.view->selectedBlocks, (Selection { { 0, 0 } }));
    EXPECT_EQ (rig.view->selectedClips, (Selection { { 1, 0 } }));
    rig.mouse->click ({ rig.xOf (2.0), rig.laneMiddle (0) }, shift);
    EXPECT_TRUE (rig.view->selectedBlocks.empty());

    // With notes selected, Delete is the notes' and the clips stay.
    rig.song().notes[3] = { Note { 60, 8.0, 1.0 } };
    // The clip is still selected here as well, which is what makes the order of precedence
    // visible.
    rig.view->selectedNotes = { { 3, 0 } };
    EXPECT_TRUE (rig.key (juce::KeyPress::deleteKey));
    EXPECT_TRUE (rig.song().notes[3].empty());
    EXPECT_EQ (rig.song().audioClips[1].size(), 1u);

    // Only a single dragged item changes lanes, so the press must start from an empty clip
    // selection.
    rig.view->selectedClips.clear();
    rig.mouse->press ({ rig.xOf (2.0), rig.laneMiddle (1) });
    rig.mouse->drag ({ rig.xOf (4.0), rig.laneMiddle (3) });
    rig.mouse->release ({ rig.xOf (4.0), rig.laneMiddle (3) });
    EXPECT_TRUE (rig.song().audioClips[1].empty());
    ASSERT_EQ (rig.song().audioClips[3].size(), 1u);
    // The clip moves 2 beats right and from lane 1 to 3 in one drag. Its selection entry and the
    // selected track follow it.
    EXPECT_DOUBLE_EQ (rig.clip (3, 0).start, 2.0);
    EXPECT_EQ (rig.view->selectedClips, (Selection { { 3, 0 } }));
    EXPECT_EQ (rig.selectedTracks.back(), 3);
}
