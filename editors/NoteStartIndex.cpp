/*
 * Keeps indices into a note list sorted by start, plus the longest note length, and answers range
 * queries from them by binary search. Queries need the list that update saw last, since the
 * indices point into it.
 */
#include "editors/NoteStartIndex.h"
#include <algorithm>
#include <numeric>

void NoteStartIndex::update (const std::vector<Note>& notes)
{
    bool inOrder = order.size() == notes.size();
    double maxLength = 0.0;
    for (size_t i = 0; inOrder && i < order.size(); ++i)
    {
        // Equal sizes keep the old indices in range, so the list can be read through them.
        const auto& n = notes[(size_t) order[i]];
        if (i > 0 && n.start < notes[(size_t) order[i - 1]].start)
            inOrder = false;
        maxLength = std::max (maxLength, n.length);
    }
    if (! inOrder)
    {
        order.resize (notes.size());
        std::iota (order.begin(), order.end(), 0);
        std::stable_sort (order.begin(), order.end(),
                          [&notes] (int a, int b) { return notes[(size_t) a].start < notes[(size_t) b].start; });
        // The check may have stopped early with only part of the maximum.
        maxLength = 0.0;
        for (const auto& n : notes)
            maxLength = std::max (maxLength, n.length);
    }
    longest = maxLength;
}

size_t NoteStartIndex::firstStartingFrom (const std::vector<Note>& notes, double beat) const
{
    const auto it = std::lower_bound (order.begin(), order.end(), beat,
                                      [&notes] (int index, double b) { return notes[(size_t) index].start < b; });
    return (size_t) (it - order.begin());
}

size_t NoteStartIndex::countNear (const std::vector<Note>& notes, double from, double to) const
{
    // A longest note of 4 and a from of 8 start the search at 4; earlier notes end before 8.
    const auto first = firstStartingFrom (notes, from - longest);
    const auto last = std::upper_bound (order.begin(), order.end(), to,
                                        [&notes] (double b, int index) { return b < notes[(size_t) index].start; });
    const auto end = (size_t) (last - order.begin());
    // The sizes are unsigned, so a reversed range would wrap instead of giving zero.
    return end > first ? end - first : 0;
}
