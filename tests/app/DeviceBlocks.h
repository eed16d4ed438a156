#pragma once
#include "app/MainComponent.h"

// numSamples of the main component's output as a device hears it: through its own audio
// callback, in blocks of `blockSize` frames (the last one shorter), each device buffer
// arriving silent.
inline juce::AudioBuffer<float> playDeviceBlocks (MainComponent& main, int numSamples, int blockSize)
{
    juce::AudioBuffer<float> out (2, numSamples), device (2, blockSize);
    for (int at = 0; at < numSamples; at += blockSize)
    {
        const int n = std::min (blockSize, numSamples - at);
        device.clear();
        main.getNextAudioBlock (juce::AudioSourceChannelInfo (&device, 0, n));
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, at, device, c, 0, n);
    }
    return out;
}
