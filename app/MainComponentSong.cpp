// The song reaching the sound, and song undo.
#include "app/MainComponent.h"
#include "model/PatternSong.h"
#include "model/SongEditing.h"

void MainComponent::publishSong()
{
    stretchCache.refresh (song);
    rebuildLinkTable();

    if (! sequencer.arrangementShown)
        if (auto patternSong = buildPatternSong (song, sequencer.editorHost.openPatternId, currentLayer))
        {
            publishPlaybackSong (playbackState, std::move (*patternSong));
            return;
        }

    publishPlaybackSong (playbackState, buildPlaybackSong (song));
}

void MainComponent::pushSongUndo()
{
    songHistory.push (song);
    sequencer.songUndoButton.setEnabled (true);
    sequencer.songRedoButton.setEnabled (false);
}

void MainComponent::undoRedoSong (bool redo)
{
    if (! songHistory.step (song, redo))
        return;
    // The selections may name notes the step took away; the open pattern may be gone
    // with it, and the piano roll then shows the track.
    sequencer.pianoRoll.selection.clear();
    sequencer.pianoRoll.repaint();
    sequencer.arrangeView.selectedNotes.clear();
    sequencer.arrangeView.selectedBlocks.clear();
    sequencer.arrangeView.repaint();
    sequencer.refreshTrackNotesList();
    publishSong();
    refreshTransport();
}

void MainComponent::clearSongUndo()
{
    songHistory.clear();
    refreshTransport();
}

void MainComponent::refreshTransport() { sequencer.refreshTransport(); }
