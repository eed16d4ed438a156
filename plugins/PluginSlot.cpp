#include "plugins/PluginSlot.h"

PluginSlot::~PluginSlot()
{
    const juce::SpinLock::ScopedLockType held (lock);
    scratch.setSize (0, 0);
    if (instance != nullptr)
        instance->releaseResources();
    instance.reset();
}

int PluginSlot::channelsNeeded (const juce::AudioPluginInstance& plugin) noexcept
{
    return juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
}

// audio thread
bool PluginSlot::renderInstrument (float* left, float* right, int numSamples, juce::MidiBuffer& midi,
                                   bool* foundEmpty) noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (foundEmpty != nullptr)
        *foundEmpty = held.isLocked() && instance == nullptr;
    if (! held.isLocked() || instance == nullptr || bypass.load() || numSamples <= 0)
        return false;
    if (scratch.getNumSamples() < numSamples || scratch.getNumChannels() < 2)
        return false;

    // A view of the scratch storage of exactly this block's length: no allocation.
    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), numSamples);
    view.clear();
    instance->processBlock (view, midi);

    const int outs = instance->getTotalNumOutputChannels();
    if (outs <= 0)
        return false;
    juce::FloatVectorOperations::copy (left, view.getReadPointer (0), numSamples);
    juce::FloatVectorOperations::copy (right, view.getReadPointer (outs > 1 ? 1 : 0), numSamples);
    return true;
}

// audio thread
bool PluginSlot::processEffect (float* left, float* right, int numSamples) noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (! held.isLocked() || instance == nullptr || bypass.load() || numSamples <= 0)
        return false;
    const int channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    if (channels <= 0 || scratch.getNumSamples() < numSamples || scratch.getNumChannels() < channels)
        return false;

    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), numSamples);
    view.clear();
    float* a = view.getWritePointer (0);
    if (channels == 1)
    {
        for (int i = 0; i < numSamples; ++i)
            a[i] = (left[i] + right[i]) * 0.5f;
    }
    else
    {
        juce::FloatVectorOperations::copy (a, left, numSamples);
        juce::FloatVectorOperations::copy (view.getWritePointer (1), right, numSamples);
    }

    juce::MidiBuffer noMidi;   // an empty MidiBuffer holds no storage
    instance->processBlock (view, noMidi);

    juce::FloatVectorOperations::copy (left, view.getReadPointer (0), numSamples);
    juce::FloatVectorOperations::copy (right, view.getReadPointer (channels > 1 ? 1 : 0), numSamples);
    return true;
}

void PluginSlot::prepare (double sampleRate, int blockSize)
{
    const juce::SpinLock::ScopedLockType held (lock);
    if (instance == nullptr)
        return;
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    scratch.setSize (channelsNeeded (*instance), blockSize);
}

void PluginSlot::install (std::unique_ptr<juce::AudioPluginInstance> newInstance, double sampleRate, int blockSize)
{
    juce::AudioBuffer<float> newScratch;
    if (newInstance != nullptr)
    {
        newInstance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        newInstance->prepareToPlay (sampleRate, blockSize);
        newScratch.setSize (channelsNeeded (*newInstance), blockSize);
    }

    {
        const juce::SpinLock::ScopedLockType held (lock);
        std::swap (instance, newInstance);
        std::swap (scratch, newScratch);
        bypass.store (false);
    }

    // The old instance is now only ours: release and delete it outside the lock.
    if (newInstance != nullptr)
        newInstance->releaseResources();
    newInstance.reset();
}
