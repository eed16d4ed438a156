/*
 * Renders one block by running the song player, the automation, the clock, the mix and the
 * metronome in a fixed order. The player goes first because its segments give the beat that the
 * automation and the clock use. Automation is set once a block, before the mix, so its values hold
 * for the whole block.
 */
#include "engine/playback/PlaybackBlock.h"
#include "engine/playback/SongClock.h"
#include "engine/SoundEngine.h"

// audio thread
void applySongAutomation (SoundEngine& engine, const Song& song, const PlaybackIndex* index, double beat,
                          int skippedTrack) noexcept
{
    // An index made for another song object, compared by address, is ignored, and the lanes are
    // resolved one by one below.
    if (index != nullptr && index->song.get() != &song)
        index = nullptr;

    for (int t = 0; t < Song::numTracks; ++t)
    {
        if (t == skippedTrack)
            continue;
        LayerSettings& layer = engine.layer (t);
        if (index != nullptr)
        {
            for (const auto& target : index->lanes[(size_t) t])
                applyLaneTarget (target, layer, beat);
            continue;
        }
        for (const auto& lane : song.lanes[(size_t) t])
        {
            LaneTarget target;
            // A lane that does not resolve is passed over and leaves the layer as it is.
            if (resolveLaneTarget (lane, target))
                applyLaneTarget (target, layer, beat);
        }
    }
}

// audio thread
double playbackBlockBeat (const SongPlayer& player) noexcept
{
    return player.segmentCount > 0 ? player.segments[0].startBeat : player.playhead.load();
}

// audio thread
void renderPlaybackBlock (SoundEngine& engine, SongPlayer& player, const juce::MidiBuffer& liveMidi,
                          juce::MidiBuffer* trackMidi, int keysTarget, juce::AudioBuffer<float>& output, int start,
                          int numSamples, double sampleRate) noexcept
{
    const bool playing = player.playing.load();
    renderSongBlock (player, liveMidi, trackMidi, numSamples, sampleRate);

    // The beat this block really starts at: after a restart that is the new start beat,
    // not the playhead where the last run stopped.
    const double beat = playbackBlockBeat (player);
    if (playing && player.songPlaying != nullptr)
    {
        // The track being recorded keeps its current settings instead of having its lanes written
        // over them; -1 matches no track.
        const int skipped = player.recording.load() ? player.recordTrack.load() : -1;
        applySongAutomation (engine, *player.songPlaying, player.indexPlaying.get(), beat, skipped);
    }
    songClock.store (player.tempoNow.load(), beat, playing);

    engine.renderMix (output, start, numSamples, liveMidi, keysTarget, trackMidi, &player);
    renderMetronome (player, output, start, numSamples, sampleRate);
}
