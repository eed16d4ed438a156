// The song reaching the sound, and song undo.
#include "app/MainComponent.h"
#include "model/PatternSong.h"
#include "model/SongEditing.h"

void MainComponent::publishSong()
{
    stretchCache.refresh (song);
    rebuildLinkTable();

    if (! arrangementShown)
        if (auto patternSong = buildPatternSong (song, openPatternId, currentLayer))
        {
            publishPlaybackSong (playbackState, std::move (*patternSong));
            return;
        }

    publishPlaybackSong (playbackState, buildPlaybackSong (song));
}

void MainComponent::pushSongUndo()
{
    songHistory.push (song);
    songUndoButton.setEnabled (true);
    songRedoButton.setEnabled (false);
}

void MainComponent::undoRedoSong (bool redo)
{
    if (! songHistory.step (song, redo))
        return;
    // The open pattern may be gone with the step: the piano roll then shows the track.
    if (findPattern (song, openPatternId) == nullptr)
        openPatternId = 0;
    publishSong();
    refreshTransport();
}

void MainComponent::clearSongUndo()
{
    songHistory.clear();
    refreshTransport();
}

void MainComponent::refreshTransport()
{
    songUndoButton.setEnabled (songHistory.canUndo());
    songRedoButton.setEnabled (songHistory.canRedo());
}
