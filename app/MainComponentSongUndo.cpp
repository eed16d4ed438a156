// Song undo: whole copies of the song, the newest 400 kept.
#include "app/MainComponent.h"

namespace
{
constexpr size_t songUndoSteps = 400;
} // namespace

void MainComponent::pushSongUndo()
{
    songUndo.push_back (song);
    // The 401st copy pushes out the oldest.
    if (songUndo.size() > songUndoSteps)
        songUndo.erase (songUndo.begin());
    songRedo.clear();
    sequencer.refreshTransport();
}

void MainComponent::undoRedoSong (bool redo)
{
    auto& from = redo ? songRedo : songUndo;
    auto& to = redo ? songUndo : songRedo;
    if (from.empty())
        return;
    // The present song is saved on the opposite list before being overwritten, so an undo can be
    // redone and the other way round.
    to.push_back (song);
    song = std::move (from.back());
    from.pop_back();
    sequencer.pianoRoll.selection.clear();
    sequencer.refreshShownView();
    publishSong();
    sequencer.refreshTransport();
}
