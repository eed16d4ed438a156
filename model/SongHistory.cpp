/*
 * Moves whole songs between an undo and a redo stack.
 */
#include "model/SongHistory.h"

void SongHistory::push (const Song& before)
{
    undo.push_back (before);
    while (undo.size() > maxSteps)
        undo.pop_front();
    redo.clear();
}

bool SongHistory::step (Song& song, bool redoing)
{
    auto& from = redoing ? redo : undo;
    auto& to = redoing ? undo : redo;
    if (from.empty())
        return false;
    // The current song must be stored before the next line overwrites it.
    to.push_back (std::move (song));
    song = std::move (from.back());
    from.pop_back();
    return true;
}

void SongHistory::clear()
{
    undo.clear();
    redo.clear();
}
