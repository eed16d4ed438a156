#pragma once
#include "model/Song.h"
#include <deque>

// Song undo: whole copies of the song taken before each edit, the newest 400 kept, and the
// songs that undo took back, for redo. Message thread.
class SongHistory
{
public:
    static constexpr size_t maxSteps = 400;

    // Keeps a copy of the song as it is before an edit (dropping the oldest beyond 400)
    // and forgets every redo step.
    void push (const Song& before);

    // Undo (redo false) or redo: the current song goes onto the other stack and the newest
    // step of this one becomes the song. False, changing nothing, when there is no step.
    bool step (Song& song, bool redo);

    // Forgets both stacks (a new song, an opened file, an imported MIDI file).
    void clear();

    bool canUndo() const noexcept { return ! undo.empty(); }
    bool canRedo() const noexcept { return ! redo.empty(); }

    // Oldest first; the next step is the last entry.
    std::deque<Song> undo, redo;
};
