#include "plugins/PluginSlot.h"
#include "plugins/PluginHost.h"

PluginSlot::~PluginSlot()
{
    std::unique_ptr<juce::AudioPluginInstance> leaving;
    {
        const juce::SpinLock::ScopedLockType held (lock);
        std::swap (leaving, instance);
        scratch.setSize (0, 0);
    }
    PluginHost::closeInstance (std::move (leaving));
}

int PluginSlot::channelsNeeded (const juce::AudioPluginInstance& plugin) noexcept
{
    return juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
}

void PluginSlot::makeReady (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    // Prepared first: the framework's VST3 host skips preparing an active plugin whose rate
    // and block already read as the new ones. Plugins that do not record them get them after.
    plugin.enableAllBuses();
    plugin.prepareToPlay (sampleRate, blockSize);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
}

// audio thread: the MIDI goes into the slot's reserved storage; when a block holds more
// than fits, the events after the last that fits are left out rather than grow it.
void PluginSlot::copyMidi (const juce::MidiBuffer& source) noexcept
{
    midi.data.clearQuick();
    if (source.data.size() <= midiBytes)
    {
        midi.data.addArray (source.data.begin(), source.data.size());
        return;
    }
    constexpr int header = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    for (const auto m : source)
    {
        if (midi.data.size() + header + m.numBytes > midiBytes)
            break;
        midi.addEvent (m.data, m.numBytes, m.samplePosition);
    }
}

// audio thread
bool PluginSlot::renderInstrument (float* left, float* right, int numSamples, const juce::MidiBuffer& blockMidi,
                                   bool* foundEmpty) noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (foundEmpty != nullptr)
        *foundEmpty = held.isLocked() && instance == nullptr;
    if (! held.isLocked() || instance == nullptr || bypassed.load() || numSamples <= 0)
        return false;
    const int channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    if (channels < 1 || scratch.getNumSamples() < numSamples || scratch.getNumChannels() < channels)
        return false;

    // A view of the scratch storage of exactly this block's length: no allocation.
    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), channels, numSamples);
    view.clear();
    copyMidi (blockMidi);
    instance->processBlock (view, midi);

    juce::FloatVectorOperations::copy (left, view.getReadPointer (0), numSamples);
    juce::FloatVectorOperations::copy (right, view.getReadPointer (channels > 1 ? 1 : 0), numSamples);
    return true;
}

// audio thread
bool PluginSlot::processEffect (float* left, float* right, int numSamples) noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (! held.isLocked() || instance == nullptr || bypassed.load() || numSamples <= 0)
        return false;
    const int channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    if (channels < 1 || scratch.getNumSamples() < numSamples || scratch.getNumChannels() < channels)
        return false;

    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), channels, numSamples);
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

    // Effects hear no MIDI; the slot's buffer takes whatever the plugin sends back.
    midi.data.clearQuick();
    instance->processBlock (view, midi);

    juce::FloatVectorOperations::copy (left, view.getReadPointer (0), numSamples);
    juce::FloatVectorOperations::copy (right, view.getReadPointer (channels > 1 ? 1 : 0), numSamples);
    return true;
}

void PluginSlot::prepare (double sampleRate, int blockSize)
{
    const juce::SpinLock::ScopedLockType held (lock);
    preparedRate = sampleRate;
    preparedBlock = blockSize;
    if (instance == nullptr)
        return;
    makeReady (*instance, sampleRate, blockSize);
    const int channels = channelsNeeded (*instance);
    if (scratch.getNumChannels() != channels || scratch.getNumSamples() != blockSize)
        scratch.setSize (channels, blockSize);
}

std::unique_ptr<juce::AudioPluginInstance> PluginSlot::exchange (std::unique_ptr<juce::AudioPluginInstance> newInstance)
{
    juce::AudioBuffer<float> newScratch;
    juce::MidiBuffer newMidi;
    if (newInstance != nullptr)
    {
        makeReady (*newInstance, preparedRate, preparedBlock);
        newScratch.setSize (channelsNeeded (*newInstance), preparedBlock);
        newMidi.ensureSize (midiBytes);
    }

    {
        const juce::SpinLock::ScopedLockType held (lock);
        std::swap (instance, newInstance);
        std::swap (scratch, newScratch);
        midi.swapWith (newMidi);
        bypassed.store (false);
    }
    unopenedEntry = juce::var();

    // The old scratch buffer and MIDI storage go with this scope, outside the lock.
    return newInstance;
}

void PluginSlot::resetSound()
{
    const juce::SpinLock::ScopedLockType held (lock);
    if (instance != nullptr)
        instance->reset();
}
