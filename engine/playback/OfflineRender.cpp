/*
 * Renders a song without a device by driving the shared playback block in a loop. The constructor
 * prepares the engine and the MIDI storage, play publishes a song and starts the player, and
 * render then fills a buffer block by block.
 */
#include "engine/playback/OfflineRender.h"
#include "engine/playback/PlaybackBlock.h"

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
    // The song and the start beat are in place before the player is set playing, so the first
    // playing block finds both.
    player.startBeat.store (fromBeat);
    player.playing.store (true);
}

// audio thread
void OfflineRenderer::renderBlock (juce::AudioBuffer<float>& output, int start, int n) noexcept
{
    for (int c = 0; c < output.getNumChannels(); ++c)
        juce::FloatVectorOperations::clear (output.getWritePointer (c) + start, n);
    renderPlaybackBlock (engine, player, liveMidi, trackMidi.data(), keysTarget, output, start, n, sampleRate);
}

juce::AudioBuffer<float> OfflineRenderer::render (int numSamples)
{
    juce::AudioBuffer<float> out (2, juce::jmax (0, numSamples));
    out.clear();
    // The last block is cut to what is left: 1200 samples in blocks of 512 go as 512, 512 and 176.
    // A length of zero or less renders nothing.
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
