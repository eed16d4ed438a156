// Cost of one effect chain with all eleven effects on, the Spool in each mode, over
// 48 kHz stereo blocks of 64, 256 and 1024 samples.
#include "bench/RealTime.h"
#include "engine/effects/EffectChain.h"
#include "model/EffectParamKeys.h"
#include <juce_core/juce_core.h>
#include <algorithm>
#include <vector>

namespace
{
void chainWithEverythingOn (benchmark::State& state, int spoolMode, int onlyKind, int modType = 0)
{
    const int blockSize = (int) state.range (0);
    EffectParams params;
    EffectChain chain (params);
    const char* const keys[] = { "eq_on", "wah_on", "dist_on", "crush_on", "amp_on", "comp_on",
                                 "mod_on", "delay_on", "spool_on", "reverb_on", "limit_on" };
    for (int kind = 0; kind < 11; ++kind)
        if (onlyKind < 0 || onlyKind == kind)
            setEffectParam (params, keys[kind], 1);
    setEffectParam (params, "eq_low", 3);
    setEffectParam (params, "spool_mode", spoolMode);
    setEffectParam (params, "mod_type", modType);
    allocateEffectChain (chain, 48000.0);
    chain.ensureSpoolTape();

    // A second of noise, fed through block by block (copying it in costs next to nothing).
    juce::Random random (3);
    std::vector<float> source (48000);
    for (auto& x : source)
        x = random.nextFloat() * 0.5f - 0.25f;
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    size_t position = 0;

    for (auto _ : state)
    {
        if (position + (size_t) blockSize > source.size())
            position = 0;
        std::copy_n (source.begin() + (long) position, blockSize, left.begin());
        std::copy_n (source.begin() + (long) position, blockSize, right.begin());
        position += (size_t) blockSize;
        renderEffectChain (chain, left.data(), right.data(), blockSize, nullptr, nullptr);
        benchmark::DoNotOptimize (left.data());
    }

    reportRealTimeShare (state, blockSize / 48000.0);
}

void BM_EffectChainAllOnSpoolChop (benchmark::State& s) { chainWithEverythingOn (s, 0, -1); }
void BM_EffectChainAllOnSpoolTapeLoop (benchmark::State& s) { chainWithEverythingOn (s, 1, -1); }
void BM_EffectAlone (benchmark::State& s) { chainWithEverythingOn (s, (int) s.range (2), (int) s.range (1)); }
void BM_PhaserAlone (benchmark::State& s) { chainWithEverythingOn (s, 0, effectModulation, 2); }
} // namespace

BENCHMARK (BM_EffectChainAllOnSpoolChop)->Arg (64)->Arg (256)->Arg (1024)->MinTime (0.1);
BENCHMARK (BM_EffectChainAllOnSpoolTapeLoop)->Arg (64)->Arg (256)->Arg (1024)->MinTime (0.1);
// Each effect on its own over 256-sample blocks, to see where the chain's time goes.
BENCHMARK (BM_EffectAlone)->ArgsProduct ({ { 256 }, { 0, 1, 2, 3, 4, 5, 6, 7, 9, 10 }, { 0 } })->Args ({ 256, 8, 0 })->Args ({ 256, 8, 1 })->MinTime (0.05);
BENCHMARK (BM_PhaserAlone)->Arg (256)->MinTime (0.05);
