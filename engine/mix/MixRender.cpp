#include "engine/mix/MixRender.h"
#include "engine/mix/LayerRender.h"
#include "engine/effects/ChainRest.h"
#include "engine/playback/SongPlayer.h"
#include "engine/SoundEngine.h"
#include <cmath>
#include <immintrin.h>
#include <limits>

namespace
{
// The largest magnitude among both channels' samples, as a running std::max over them
// in order finds it: a NaN never wins. Four samples of each at a time; the lanes' maxima
// give the same value, as the largest of values that are not NaN is found in any order.
// audio thread (or a worker)
float largestMagnitude (const float* left, const float* right, int n) noexcept
{
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 lanes = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // The second operand is kept where either is NaN.
        lanes = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (left + i), magnitude), lanes);
        lanes = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (right + i), magnitude), lanes);
    }
    alignas (16) float each[4];
    _mm_store_ps (each, lanes);
    float peak = std::max (std::max (each[0], each[1]), std::max (each[2], each[3]));
    for (; i < n; ++i)
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
    return peak;
}
} // namespace

// audio thread
void measureBlockLevels (const float* left, const float* right, int n, SampleFifo& feed,
                         std::atomic<float>& peakOut, std::atomic<float>& rmsOut) noexcept
{
    if (n <= 0)
    {
        peakOut.store (0.0f);
        rmsOut.store (0.0f);
        return;
    }

    // In pieces of 256 samples: the mono mix goes to the scope feed, the peak comes from
    // both channels, and the squares are summed in double precision (four running sums,
    // so the additions need not wait for one another).
    float scratch[256];
    float peak = 0.0f;
    double sum = 0.0;
    for (int from = 0; from < n; from += 256)
    {
        const int count = std::min (256, n - from);
        const float* l = left + from;
        const float* r = right + from;
        for (int i = 0; i < count; ++i)
            scratch[i] = (l[i] + r[i]) * 0.5f;

        const auto rangeL = juce::FloatVectorOperations::findMinAndMax (l, count);
        const auto rangeR = juce::FloatVectorOperations::findMinAndMax (r, count);
        peak = std::max ({ peak, std::abs (rangeL.getStart()), std::abs (rangeL.getEnd()),
                           std::abs (rangeR.getStart()), std::abs (rangeR.getEnd()) });

        double s[4] = {};
        int i = 0;
        for (; i + 4 <= count; i += 4)
            for (int k = 0; k < 4; ++k)
                s[k] += (double) scratch[i + k] * (double) scratch[i + k];
        for (; i < count; ++i)
            s[0] += (double) scratch[i] * (double) scratch[i];
        sum += (s[0] + s[1]) + (s[2] + s[3]);

        feed.write (scratch, count);
    }
    peakOut.store (peak);
    rmsOut.store ((float) std::sqrt (sum / n));
}

// audio thread
float softClipSample (float x) noexcept
{
    const float m = std::abs (x);
    if (m <= 0.8f)
        return x;
    if (std::isnan (m))   // a broken sample never reaches the device
        return 0.0f;
    const float bent = 0.8f + 0.2f * std::tanh ((m - 0.8f) / 0.2f);
    return x < 0.0f ? -bent : bent;
}

// audio thread
void softClip (float* samples, int n) noexcept
{
    // Most blocks have nothing to bend: one pass that vectorises finds out (a NaN fails
    // the comparison and is mended below).
    int outside = 0;
    for (int i = 0; i < n; ++i)
        outside |= std::abs (samples[i]) <= 0.8f ? 0 : 1;
    if (outside == 0)
        return;
    for (int i = 0; i < n; ++i)
        samples[i] = softClipSample (samples[i]);
}


// audio thread (or a worker)
void renderBusChain (SoundEngine& e, int bus, float* left, float* right, int chunk, float level) noexcept
{
    const bool group = bus < SoundEngine::numGroups;
    const int k = group ? bus : bus - SoundEngine::numGroups;
    EffectChain& chain = group ? *e.groupChains[k] : *e.sendChains[k];
    const EffectParams& params = group ? e.groups[k] : e.sends[k];
    PluginSlot* plugins = e.busPlugins[group ? 5 + k : 1 + k];
    std::atomic<float>& meter = group ? e.groupMeters[k] : e.sendMeters[k];

    const float* sideLeft = nullptr;
    const float* sideRight = nullptr;
    if (const auto* source = e.sidechainSource (params.compSidechain.load()))
    {
        sideLeft = source->getReadPointer (0);
        sideRight = source->getReadPointer (1);
    }
    renderEffectChain (chain, left, right, chunk, sideLeft, sideRight);
    for (int p = 0; p < SoundEngine::slotsPerBus; ++p)
        plugins[p].processEffect (left, right, chunk);

    const float peak = largestMagnitude (left, right, chunk) * level;
    meter.store (std::max (0.97f * meter.load(), peak));
}

// audio thread (or a worker)
bool groupCanRest (const SoundEngine& e, int g, const float* left, const float* right, int chunk) noexcept
{
    if (e.groupMeters[g].load() >= 1.0e-5f)
        return false;
    // A plugin may sound long after its input has stopped (an echo seconds later) and
    // seldom tells how long, so a group that plays one never rests.
    for (const auto& slot : e.busPlugins[5 + g])
        if (slot.isPlaying())
            return false;
    return samplesAreSilent (left, chunk) && samplesAreSilent (right, chunk);
}

// render thread
void SoundEngine::forgetGainRamps() noexcept
{
    for (auto& level : lastSendLevels)
        level = std::numeric_limits<float>::quiet_NaN();
    for (auto& level : lastGroupLevels)
        level = std::numeric_limits<float>::quiet_NaN();
    for (auto& l : layers)
        l->gainsKnown = false;
}

// audio thread
void SoundEngine::renderMix (juce::AudioBuffer<float>& output, int start, int n, const juce::MidiBuffer& liveMidi,
                             int keysTarget, const juce::MidiBuffer* trackMidi, SongPlayer* player) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const int channels = output.getNumChannels();
    if (channels <= 0)
        return;
    // The constructor prepares the engine, so the chunk length is never 0.
    const int chunkLimit = std::max (1, blockSize);

    for (int done = 0; done < n;)
    {
        const int chunk = std::min (n - done, chunkLimit);
        const int at = start + done;

        // The groups and the sends clear their own channels, each in its own task.
        renderLayers (*this, output, at, chunk, liveMidi, keysTarget, trackMidi, done, player);

        // The groups and the sends ran with the layers. Their levels go into the output in
        // this fixed order: groups, then sends, each ramping from the level its last
        // chunk ended on.
        const LayerStage& layersDone = layerStage();
        const auto addLevelled = [&] (const juce::AudioBuffer<float>& bus, int leftChannel, float level, float& lastLevel)
        {
            const float from = std::isnan (lastLevel) ? level : lastLevel;
            lastLevel = level;
            output.addFromWithRamp (0, at, bus.getReadPointer (leftChannel), chunk, from, level);
            if (channels > 1)
                output.addFromWithRamp (1, at, bus.getReadPointer (leftChannel + 1), chunk, from, level);
        };

        for (int g = 0; g < numGroups; ++g)
        {
            // A group that stayed silent starts at its own level when it sounds again.
            if (layersDone.groupRan[g])
                addLevelled (groupBus, 2 * g, layersDone.groupLevels[g], lastGroupLevels[g]);
            else
                lastGroupLevels[g] = std::numeric_limits<float>::quiet_NaN();
        }
        for (int s = 0; s < numSends; ++s)
            addLevelled (sendBus, 2 * s, layersDone.sendLevels[s], lastSendLevels[s]);

        float* out0 = output.getWritePointer (0) + at;
        float* out1 = channels > 1 ? output.getWritePointer (1) + at : out0;
        measureBlockLevels (out0, out1, chunk, preMasterFeed, preMasterPeak, preMasterRms);
        if (channels > 1)
        {
            const float* sideLeft = nullptr;
            const float* sideRight = nullptr;
            if (const auto* source = sidechainSource (masterEffects.compSidechain.load()))
            {
                sideLeft = source->getReadPointer (0);
                sideRight = source->getReadPointer (1);
            }
            renderEffectChain (masterChain, out0, out1, chunk, sideLeft, sideRight);
            for (auto& slot : busPlugins[0])
                slot.processEffect (out0, out1, chunk);
        }

        done += chunk;
    }

    float* out0 = output.getWritePointer (0) + start;
    float* out1 = channels > 1 ? output.getWritePointer (1) + start : out0;
    if (n > 0)
    {
        softClip (out0, n);
        if (channels > 1)
            softClip (out1, n);
    }
    measureBlockLevels (out0, out1, n, postMasterFeed, postMasterPeak, postMasterRms);
}
