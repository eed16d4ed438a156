/*
 * Checks the scale and chord tables and the functions that use them: whether a pitch belongs to a
 * scale, which pitches a chord has, and which notes the chord tool adds to a drawn one. Chord
 * types 12 and 13 take their steps from a scale, so their results depend on the scale type and its
 * root as well.
 */
#include "model/ChordsAndScales.h"
#include <gtest/gtest.h>

TEST (ChordsAndScales, TablesAndNames)
{
    // Type 0 has no intervals and stands for no scale; a type's number is its index in these
    // lists.
    EXPECT_EQ (scaleIntervals().size(), 12u);
    EXPECT_TRUE (scaleIntervals()[0].empty());
    EXPECT_EQ (scaleIntervals()[11], (std::vector<int> { 0, 3, 5, 6, 7, 10 }));
    ASSERT_EQ (scaleTypeNames().size(), 12);
    ASSERT_EQ (chordTypeNames().size(), 14);
    EXPECT_EQ (scaleTypeNames()[9], "Major pentatonic");
    EXPECT_EQ (chordTypeNames()[10], "Power (5th)");
    EXPECT_EQ (chordTypeNames()[13], "7th in scale");
}

TEST (ChordsAndScales, IsInScale)
{
    struct Case { int type, root, pitch; bool in; };
    // Type 0 and types outside the table accept every pitch. Otherwise the distance from the root,
    // wrapped into 0..11, is looked up: for type 11 on root 2, pitch 5 is 3 steps up and in, while
    // pitch 1 wraps to 11 and is out.
    const Case cases[] = {
        { 0, 0, 61, true }, { 12, 0, 61, true }, { -1, 3, 1, true },
        { 11, 2, 1, false }, { 11, 2, 5, true }, { 1, 0, 61, false }, { 1, 0, 59, true },
        { 1, 11, -1, true },  // negative pitches wrap into 0..11
    };
    for (auto& c : cases)
        EXPECT_EQ (isInScale (c.type, c.root, c.pitch), c.in) << c.type << " " << c.root << " " << c.pitch;
}

TEST (ChordsAndScales, BuildChord)
{
    using V = std::vector<int>;
    struct Case { int chord, root, scale, scaleRoot; V pitches; };
    // Scale chords take every second note of the scale. In scale 9, with steps 0, 2, 4, 7, 9, the
    // chord on 60 is 60, 64, 69, 74. Notes above 127 are left out, so a chord can shrink to its
    // root.
    const Case cases[] = {
        { 0, 64, 1, 0, { 64 } },
        { 3, 60, 0, 0, { 60, 64, 67, 70 } },
        { 11, 120, 0, 0, { 120 } },          // 132 is out of range
        { 10, 0, 0, 0, { 0, 7, 12 } },
        { 12, 64, 1, 0, { 64, 67, 71 } },
        { 12, 63, 1, 0, { 63, 66, 70 } },    // outside the scale: shifted by the same offset
        { 13, 60, 9, 0, { 60, 64, 69, 74 } },
        { 12, 62, 0, 0, { 62, 65, 69 } },    // no scale stacks in Major
        { 12, 62, 2, 2, { 62, 65, 69 } },    // D minor
        { 13, 127, 1, 0, { 127 } },
    };
    for (auto& c : cases)
        EXPECT_EQ (buildChord (c.chord, c.root, c.scale, c.scaleRoot), c.pitches) << c.chord << " on " << c.root;
}

TEST (ChordsAndScales, ChordToolAddsCopiesOfTheDrawnNote)
{
    Song s;
    s.scaleType = 1;
    const Note drawn { 64, 2.5, 0.5, 0.7f, false };
    EXPECT_TRUE (chordNotesFor (s, drawn, 0).empty());
    // The drawn note, 64, is not among the results, so the caller must keep it.
    const auto extra = chordNotesFor (s, drawn, 12);
    ASSERT_EQ (extra.size(), 2u);
    EXPECT_EQ (extra[0], (Note { 67, 2.5, 0.5, 0.7f, false }));
    EXPECT_EQ (extra[1].pitch, 71);
}
