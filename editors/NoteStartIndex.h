#pragma once
#include <vector>
#include "model/Song.h"

// The notes of one list in order of start, so that a view finds the notes of a stretch of
// time by binary search instead of walking them all. It checks itself against the list
// on every update (one cheap pass) and sorts again only when the list has changed size
// or its notes have moved out of order, so any edit, however made, is seen.
class NoteStartIndex
{
public:
    void update (const std::vector<Note>& notes);

    // Calls visit(index) for every note of the list that overlaps the beats from..to,
    // in order of start. The list must be the one last passed to update.
    template <typename Visit>
    void forEachOverlapping (const std::vector<Note>& notes, double from, double to, Visit&& visit) const
    {
        const auto first = firstStartingFrom (notes, from - longest);
        for (size_t i = first; i < order.size(); ++i)
        {
            const auto& n = notes[(size_t) order[i]];
            if (n.start > to)
                break;
            if (n.start + n.length >= from)
                visit (order[i]);
        }
    }

    // How many notes start close enough to the beats from..to to overlap them: at least
    // as many as overlap, found by two binary searches.
    size_t countNear (const std::vector<Note>& notes, double from, double to) const;

private:
    size_t firstStartingFrom (const std::vector<Note>& notes, double beat) const;

    std::vector<int> order;
    double longest = 0.0;
};
