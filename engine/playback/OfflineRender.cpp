#include "engine/playback/OfflineRender.h"
#include "engine/playback/SongClock.h"
#include "model/Automation.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"

OfflineRenderer::OfflineRenderer (SoundEngine& e, double rate, int block)
    : engine (e), sampleRate (rate), blockSize (juce::jmax (64, block))
{
    engine.prepareEngine (sampleRate, blockSize);
    engine.ensureSpoolTapes();
    for (auto& m : trackMidi)
        m.ensureSize (12296);
    liveMidi.ensureSize (1024);
}

void OfflineRenderer::play (Song song, double fromBeat)
{
    publishPlaybackSong (player, std::move (song));
    player.startBeat.store (fromBeat);
    player.playing.store (true);
}

// audio thread
void applySongAutomation (SoundEngine& engine, const Song& song, double beat, int skippedTrack) noexcept
{
    for (int t = 0; t < SongPlayer::numTracks; ++t)
    {
        if (t == skippedTrack)
            continue;
        Layer& layer = engine.layer (t);
        for (const auto& lane : song.lanes[(size_t) t])
        {
            const auto* row = findAutomatableParameter (lane.param);
            if (row == nullptr || lane.points.empty())
                continue;
            const double value = laneValueAt (lane, beat, row->stepped);
            if (row->effect)
                setEffectParam (layer.effects, lane.param, value);
            else
                setLayerParam (layer, lane.param, value);
        }
    }
}

// audio thread
void OfflineRenderer::renderBlock (juce::AudioBuffer<float>& output, int start, int n) noexcept
{
    for (int c = 0; c < output.getNumChannels(); ++c)
        juce::FloatVectorOperations::clear (output.getWritePointer (c) + start, n);

    const bool wasPlaying = player.playing.load();
    const double beatAtStart = wasPlaying && player.started ? player.position : player.startBeat.load();
    renderSongBlock (player, liveMidi, trackMidi.data(), n, sampleRate);

    const double blockBeat = player.segmentCount > 0 ? player.segments[0].startBeat : beatAtStart;
    if (wasPlaying && player.songPlaying != nullptr)
    {
        const int skipped = player.recording.load() ? player.recordTrack.load() : -1;
        applySongAutomation (engine, *player.songPlaying, blockBeat, skipped);
    }
    songClock.store (player.tempoNow.load(), blockBeat, wasPlaying);

    engine.renderMix (output, start, n, liveMidi, keysTarget, trackMidi.data(), &player);
    renderMetronome (player, output, start, n, sampleRate);
}

juce::AudioBuffer<float> OfflineRenderer::render (int numSamples)
{
    juce::AudioBuffer<float> out (2, juce::jmax (0, numSamples));
    out.clear();
    for (int done = 0; done < numSamples; done += blockSize)
        renderBlock (out, done, juce::jmin (blockSize, numSamples - done));
    return out;
}

juce::AudioBuffer<float> renderSongOffline (SoundEngine& engine, const Song& song, double rate, int numSamples,
                                            int blockSize)
{
    OfflineRenderer renderer (engine, rate, blockSize);
    renderer.play (song);
    return renderer.render (numSamples);
}
