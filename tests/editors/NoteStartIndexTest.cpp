/*
 * Checks the note index against a plain walk over the whole list. One list of 500 random notes is
 * edited forty times; after each edit the index is updated and asked about five random ranges, and
 * the sorted positions it reports must equal those of the walk. The update has to come after the
 * edit and before the queries, because both sides then answer for the same list.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include "editors/NoteStartIndex.h"
#include "tests/support/Builders.h"

namespace
{
std::vector<int> overlapping (const NoteStartIndex& index, const std::vector<Note>& notes, double from, double to)
{
    std::vector<int> found;
    index.forEachOverlapping (notes, from, to, [&] (int i) { found.push_back (i); });
    // The walk yields ascending positions, so sorting makes the visiting order irrelevant, while a
    // note reported twice would still fail the comparison.
    std::sort (found.begin(), found.end());
    return found;
}

std::vector<int> byWalkingAll (const std::vector<Note>& notes, double from, double to)
{
    std::vector<int> found;
    // Both ends count as overlap: a note from 1.0 to 2.0 is found by a range that starts at 2.0.
    for (int i = 0; i < (int) notes.size(); ++i)
        if (notes[(size_t) i].start <= to && notes[(size_t) i].start + notes[(size_t) i].length >= from)
            found.push_back (i);
    return found;
}
} // namespace

// Whatever happens to the list between updates (appends, erasures, moves in place that keep
// its size), the index finds exactly the notes a full walk finds.
TEST (NoteStartIndex, FindsWhatAFullWalkFindsAfterAnyEdit)
{
    juce::Random random (7);
    std::vector<Note> notes;
    for (int i = 0; i < 500; ++i)
        notes.push_back (makeNote (60, random.nextDouble() * 100.0, 0.1 + random.nextDouble() * (i % 50 == 0 ? 20.0 : 1.0)));
    NoteStartIndex index;
    for (int round = 0; round < 40; ++round)
    {
        switch (round % 4)
        {
            case 0: notes.push_back (makeNote (61, random.nextDouble() * 100.0, 0.5)); break;
            case 1: notes.erase (notes.begin() + random.nextInt ((int) notes.size())); break;
            case 2: notes[(size_t) random.nextInt ((int) notes.size())].start = random.nextDouble() * 100.0; break;
            default: notes[(size_t) random.nextInt ((int) notes.size())].length = 30.0; break;
        }
        index.update (notes);
        for (int q = 0; q < 5; ++q)
        {
            const double from = random.nextDouble() * 110.0 - 5.0;
            const double to = from + random.nextDouble() * 20.0;
            const auto expected = byWalkingAll (notes, from, to);
            ASSERT_EQ (overlapping (index, notes, from, to), expected) << round << " " << from;
            // The count may be too high but never too low; it is only held to be an upper bound on
            // the exact matches.
            ASSERT_GE (index.countNear (notes, from, to), expected.size()) << round << " " << from;
        }
    }
}
