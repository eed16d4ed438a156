// Cost of setting settings by key on the audio thread, as automation lanes and MIDI
// controller links do every block: for each of the 16 layers, eight lanes set a setting by
// key, taking keys from the end of the walk (the slowest to find).
#include "bench/RealTime.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include <memory>
#include <vector>

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    constexpr int lanesPerLayer = 8;

    void BM_LayerSettingsByKeyPerBlock (benchmark::State& state)
    {
        std::vector<std::unique_ptr<LayerSettings>> layers;
        for (int i = 0; i < 16; ++i)
            layers.push_back (std::make_unique<LayerSettings>());

        const juce::StringArray keys { "fx_order10", "fx_order9", "reverb_mix", "spool_output",
                                       "spool_mix", "delay_mix", "cutoff", "volume" };
        double value = 0.0;
        for (auto _ : state)
        {
            for (auto& layer : layers)
                for (int lane = 0; lane < lanesPerLayer; ++lane)
                    setLayerParam (*layer, keys[lane], value);
            value += 0.001;
            benchmark::DoNotOptimize (layers.front()->effects.reverbMix.load());
        }
        reportRealTimeShare (state, blockSize / sampleRate);
    }

    void BM_EffectSettingsByKeyPerBlock (benchmark::State& state)
    {
        // The nine bus chains, eight lanes each, worst-case keys.
        std::vector<std::unique_ptr<EffectParams>> buses;
        for (int i = 0; i < 9; ++i)
            buses.push_back (std::make_unique<EffectParams>());

        const juce::StringArray keys { "fx_order10", "fx_order9", "fx_order8", "reverb_mix",
                                       "reverb_width", "spool_output", "spool_mix", "spool_width" };
        double value = 0.0;
        for (auto _ : state)
        {
            for (auto& bus : buses)
                for (int lane = 0; lane < lanesPerLayer; ++lane)
                    setEffectParam (*bus, keys[lane], value);
            value += 0.001;
            benchmark::DoNotOptimize (buses.front()->reverbMix.load());
        }
        reportRealTimeShare (state, blockSize / sampleRate);
    }
}

BENCHMARK (BM_LayerSettingsByKeyPerBlock)->MinTime (0.1);
BENCHMARK (BM_EffectSettingsByKeyPerBlock)->MinTime (0.1);
