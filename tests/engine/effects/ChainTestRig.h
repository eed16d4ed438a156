#pragma once
#include <cstring>
#include "engine/effects/EffectChain.h"
#include "model/EffectParams.h"
#include "model/EffectParamKeys.h"
#include <juce_core/juce_core.h>
#include <vector>

// A prepared effect chain with its settings record, and stereo buffers to render through
// it in blocks.
struct ChainRig
{
    explicit ChainRig (double rate = 48000.0) : chain (params) { allocateEffectChain (chain, rate); }

    void set (const char* key, double value) { setEffectParam (params, juce::String (key), value); }

    // Stores the value into the field as it is, past the range that the key functions hold
    // settings in, to show that the chain still guards itself against a field written
    // directly.
    void setUnchecked (const char* key, double value)
    {
        struct Writer
        {
            const char* wanted;
            double value;
            void visitInt (const char* k, std::atomic<int>& f) { if (std::strcmp (k, wanted) == 0) f.store ((int) value); }
            void visitFloat (const char* k, std::atomic<float>& f) { if (std::strcmp (k, wanted) == 0) f.store ((float) value); }
        };
        visitEffectParams (params, Writer { key, value });
    }

    // Renders the two channels in place in blocks of the given size.
    void render (std::vector<float>& left, std::vector<float>& right, int blockSize = 256,
                 const float* sideLeft = nullptr, const float* sideRight = nullptr)
    {
        const int total = (int) left.size();
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            renderEffectChain (chain, left.data() + start, right.data() + start, n,
                               sideLeft != nullptr ? sideLeft + start : nullptr,
                               sideRight != nullptr ? sideRight + start : nullptr);
        }
    }

    // Renders one mono signal on both channels and returns the left output.
    std::vector<float> renderMono (const std::vector<float>& in, int blockSize = 256)
    {
        std::vector<float> l = in, r = in;
        render (l, r, blockSize);
        return l;
    }

    EffectParams params;
    EffectChain chain;
};
