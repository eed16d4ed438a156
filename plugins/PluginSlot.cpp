#include "plugins/PluginSlot.h"
#include "plugins/PluginHost.h"
#include <limits>

namespace
{
// audio thread: the plugin's main output into left and right (a mono one into both).
inline void copyMainOut (const juce::AudioBuffer<float>& view, float* left, float* right, int mainOut) noexcept
{
    if (mainOut < 1)
        return;
    const int n = view.getNumSamples();
    juce::FloatVectorOperations::copy (left, view.getReadPointer (0), n);
    juce::FloatVectorOperations::copy (right, view.getReadPointer (mainOut > 1 ? 1 : 0), n);
}
} // namespace

PluginSlot::~PluginSlot()
{
    std::unique_ptr<juce::AudioPluginInstance> leaving;
    {
        const juce::SpinLock::ScopedLockType held (lock);
        std::swap (leaving, instance);
        scratch.setSize (0, 0);
        holding.store (false);
    }
    PluginHost::closeInstance (std::move (leaving));
}

PluginSlot::Channels PluginSlot::channelsOf (const juce::AudioPluginInstance& plugin) noexcept
{
    return { juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
             plugin.getMainBusNumInputChannels(), plugin.getMainBusNumOutputChannels() };
}

int PluginSlot::channelsNeeded (const Channels& channels) noexcept
{
    return juce::jmax (2, channels.total);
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
// than fits, the events after the last that fits are left out rather than grow it. A
// whole block is copied as it is; a piece takes the events from its start up to the next
// piece (the last one all that remain).
void PluginSlot::copyMidi (const juce::MidiBuffer& source, int from, int end, bool wholeBlock) noexcept
{
    midi.data.clearQuick();
    if (wholeBlock && source.data.size() <= midiBytes)
    {
        midi.data.addArray (source.data.begin(), source.data.size());
        return;
    }
    constexpr int header = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    for (auto it = source.findNextSamplePosition (from); it != source.cend(); ++it)
    {
        const auto m = *it;
        if (m.samplePosition >= end || midi.data.size() + header + m.numBytes > midiBytes)
            break;
        midi.addEvent (m.data, m.numBytes, m.samplePosition - from);
    }
}

// audio thread
bool PluginSlot::renderInstrument (float* left, float* right, int numSamples, const juce::MidiBuffer& blockMidi,
                                   bool* foundEmpty) noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (foundEmpty != nullptr)
        *foundEmpty = held.isLocked() && instance == nullptr;
    if (! held.isLocked() || ! canPlay (numSamples))
        return false;

    const Channels channels = layout;
    const auto play = [&] (int from, int n, bool last) noexcept
    {
        // A view of the scratch storage of exactly this piece's length: no allocation.
        juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), channels.total, n);
        view.clear();
        copyMidi (blockMidi, from, last ? std::numeric_limits<int>::max() : from + n, from == 0 && last);
        instance->processBlock (view, midi);
        copyMainOut (view, left + from, right + from, channels.mainOut);
    };

    // Live, a block is one piece.
    const int piece = scratch.getNumSamples();
    if (numSamples <= piece)
    {
        play (0, numSamples, true);
        return true;
    }
    for (int from = 0; from < numSamples; from += piece)
        play (from, std::min (piece, numSamples - from), from + piece >= numSamples);
    return true;
}

// audio thread
bool PluginSlot::processEffect (float* left, float* right, int numSamples) noexcept
{
    // An empty slot (nearly every one) is passed by on a read, without writing the lock.
    // An instance installed meanwhile plays from the next block, as it would have had its
    // install taken the lock first.
    if (! holding.load (std::memory_order_acquire))
        return false;
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (! held.isLocked() || ! canPlay (numSamples))
        return false;
    const Channels channels = layout;
    const auto play = [&] (float* l, float* r, int n) noexcept
    {
        juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), channels.total, n);
        float* a = view.getWritePointer (0);
        if (channels.mainIn == 1)
        {
            for (int i = 0; i < n; ++i)
                a[i] = (l[i] + r[i]) * 0.5f;
        }
        else if (channels.mainIn > 1)
        {
            juce::FloatVectorOperations::copy (a, l, n);
            juce::FloatVectorOperations::copy (view.getWritePointer (1), r, n);
        }
        // Every channel not fed above is silent.
        for (int c = std::min (channels.mainIn, 2); c < channels.total; ++c)
            juce::FloatVectorOperations::clear (view.getWritePointer (c), n);

        // Effects hear no MIDI; the slot's buffer takes whatever the plugin sends back.
        midi.data.clearQuick();
        instance->processBlock (view, midi);
        copyMainOut (view, l, r, channels.mainOut);
    };

    // Live, a block is one piece.
    const int piece = scratch.getNumSamples();
    if (numSamples <= piece)
    {
        play (left, right, numSamples);
        return true;
    }
    for (int from = 0; from < numSamples; from += piece)
        play (left + from, right + from, std::min (piece, numSamples - from));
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
    layout = channelsOf (*instance);
    const int channels = channelsNeeded (layout);
    if (scratch.getNumChannels() != channels || scratch.getNumSamples() != blockSize)
        scratch.setSize (channels, blockSize);
}

std::unique_ptr<juce::AudioPluginInstance> PluginSlot::exchange (std::unique_ptr<juce::AudioPluginInstance> newInstance)
{
    juce::AudioBuffer<float> newScratch;
    juce::MidiBuffer newMidi;
    Channels newLayout;
    if (newInstance != nullptr)
    {
        makeReady (*newInstance, preparedRate, preparedBlock);
        newLayout = channelsOf (*newInstance);
        newScratch.setSize (channelsNeeded (newLayout), preparedBlock);
        newMidi.ensureSize (midiBytes);
    }

    {
        const juce::SpinLock::ScopedLockType held (lock);
        std::swap (instance, newInstance);
        std::swap (scratch, newScratch);
        midi.swapWith (newMidi);
        layout = newLayout;
        bypassed.store (false);
        holding.store (instance != nullptr);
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
