// Sound files as audio clips: adding them to a track (from the sounds panel, a drop on
// the arrangement, the note menu's file chooser), a clip's own tempo and chopping by beat,
// and the clips' files copied beside a saved project.
#include "app/MainComponent.h"
#include "editors/ClipTiming.h"
#include "files/ClipFiles.h"
#include "model/AudioFileLoading.h"
#include "model/SongEditing.h"
#include "platform/SystemFolders.h"

namespace
{
// The first clip of the track under the beat (from a little before its start up to its
// end), or -1.
int clipIndexAt (const Song& song, int track, double beat, double earlier)
{
    if (track < 0 || track >= Song::numTracks)
        return -1;
    const auto& clips = song.audioClips[(size_t) track];
    // The range includes the clip's start and excludes its end, so with clips on beats 0 to 4 and
    // 4 to 8, beat 4 finds the second. Where clips overlap, the one earlier in the list wins,
    // whatever their starts.
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].start - earlier <= beat && beat < audioClipEndBeat (song, clips[i]))
            return (int) i;
    return -1;
}
} // namespace

void MainComponent::wireClips()
{
    auto& host = sequencer.editorHost;
    host.addFileAt = [this] (juce::File& file, int track, double beat)
    {
        if (! addAudioClip (file.getFullPathName(), track, beat))
            showAlert (juce::MessageBoxIconType::WarningIcon, "Could not read it", "Could not read " + file.getFileName());
    };
    host.addSoundFileAt = [this] (int track, double beat)
    {
        // Track and beat are captured by value, so the callback puts the clip at the place this
        // call was made for.
        chooseFileToOpen ("Add a sound file", soundFileWildcards(), [this, track, beat] (const juce::File& file)
        {
            addAudioClip (file.getFullPathName(), track, beat);
        }, musicFolder());
    };
    soundsPanel.onPutOnTrack = [this] (const juce::File& file) { addSoundFileToTrack (file); };
}

// Loads the sound and checks the track before touching the song, so a false return leaves the song
// and the selection as they were.
bool MainComponent::addAudioClip (const juce::String& path, int track, double startBeat)
{
    juce::String error;
    auto sound = getCachedAudio (path, error);
    if (sound == nullptr || track < 0 || track >= Song::numTracks)
        return false;

    AudioClip clip;
    clip.path = path;
    clip.start = juce::jmax (0.0, startBeat);
    // The length is in seconds: 88200 samples at a rate of 44100 give 2.0. audioClipEndBeat turns
    // it into beats where an end is needed.
    clip.length = (double) sound->buffer.getNumSamples() / sound->sampleRate;
    // Moved last because the length above still reads the sound.
    clip.sound = std::move (sound);

    auto& host = sequencer.editorHost;
    // The change to the song must stay between beforeEdit and afterEdit, which is why nothing that
    // can fail comes after this.
    host.beforeEdit();
    auto& clips = song.audioClips[(size_t) track];
    clips.push_back (std::move (clip));
    // The clip has been moved into the list by now, so its end is read from there.
    growBarsToCover (song, audioClipEndBeat (song, clips.back()));
    host.afterEdit();

    auto& view = sequencer.arrangeView;
    view.updateScrollRange();
    // The new clip was appended, so its index is the size less one. Block selection is cleared to
    // leave the new clip as the sole selection.
    view.selectedClips = { { track, (int) clips.size() - 1 } };
    view.selectedBlocks.clear();
    view.repaint();
    refreshTransport();
    return true;
}

void MainComponent::addSoundFileToTrack (const juce::File& file)
{
    if (page != sequencerPage)
        showPage (sequencerPage);
    if (! sequencer.arrangementShown)
    {
        sequencer.arrangementShown = true;
        sequencer.refreshTrackNotesList();
        publishSong();
    }
    const double grid = sequencer.editorHost.gridStep;
    // Rounds the start position down to the grid. The small addition keeps a beat that is a hair
    // under a grid line on that line: with a grid of 0.25, 0.7499999999 divides to 2.9999999996,
    // which becomes 3 and gives 0.75.
    const double beat = juce::jmax (0.0, std::floor (playbackState.startBeat.load() / grid + 1e-9) * grid);
    if (! addAudioClip (file.getFullPathName(), currentLayer, beat))
        showAlert (juce::MessageBoxIconType::WarningIcon, "Could not read it", "Could not read " + file.getFileName());
}

// Takes x and y in this component's own coordinates. False means the drop did not land on a track
// of the visible arrangement; true means it did, even if no file could be added.
bool MainComponent::dropSoundsOnArrangement (const juce::StringArray& paths, int x, int y)
{
    auto& view = sequencer.arrangeView;
    if (page != sequencerPage || ! sequencer.arrangementShown || ! view.isShowing())
        return false;
    const auto p = view.getLocalPoint (this, juce::Point<int> (x, y));
    if (! view.getLocalBounds().contains (p))
        return false;
    const auto [track, firstBeat] = view.dropPositionAt (p.toFloat());
    if (track < 0)
        return false;

    // The files lie end to end: each starts where the one before it ends.
    double beat = firstBeat;
    juce::StringArray unreadable;
    for (const auto& path : paths)
    {
        const juce::File file (path);
        if (! isSoundFile (file))
            continue;
        // An unreadable file leaves the beat alone, so no gap opens: if the first file runs from 8
        // to 12 and the second fails, the third starts at 12.
        if (addAudioClip (path, track, beat))
            beat = audioClipEndBeat (song, song.audioClips[(size_t) track].back());
        else
            unreadable.add (file.getFileName());
    }
    if (! unreadable.isEmpty())
        showAlert (juce::MessageBoxIconType::WarningIcon, "Could not read it", "Could not read " + unreadable.joinIntoString (", "));
    return true;
}

bool MainComponent::setClipTempoAt (double beat, double tempo)
{
    const int index = clipIndexAt (song, currentLayer, beat, 0.0);
    if (index < 0)
        return false;
    sequencer.editorHost.beforeEdit();
    auto& clip = song.audioClips[(size_t) currentLayer][(size_t) index];
    // A tempo of zero or less switches stretching off and leaves the stored sourceBpm as it was.
    clip.stretch = tempo > 0.0;
    if (tempo > 0.0)
        clip.sourceBpm = tempo;
    sequencer.editorHost.afterEdit();
    refreshTransport();
    return true;
}

bool MainComponent::chopClipAt (double beat, int mode)
{
    // The slack lets a beat such as 3.9999995 find a clip that starts at 4, provided no clip
    // earlier in the list covers it.
    const int index = clipIndexAt (song, currentLayer, beat, 1.0e-6);
    if (index < 0)
        return false;
    return chopClipOntoLayer (currentLayer, index, mode);
}

void MainComponent::collectClipFiles (const juce::File& projectFile)
{
    // The leading colons pick the free function; without them the member of the same name would
    // hide it. The song is published only if the count returned is above zero.
    if (::collectClipFiles (song, projectFile, audioCache) > 0)
        publishSong();
}
