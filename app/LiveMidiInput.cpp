#include "app/LiveMidiInput.h"
#include <cmath>

namespace
{
// Set while the input thread lights up the keyboard, whose listener call must not queue
// the note a second time.
thread_local bool showingInput = false;

double nowSeconds() noexcept
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}
} // namespace

LiveMidiInput::LiveMidiInput (juce::MidiKeyboardState& keyboardState)
    : keyboard (keyboardState)
{
    keyboard.addListener (this);
}

LiveMidiInput::~LiveMidiInput()
{
    keyboard.removeListener (this);
}

void LiveMidiInput::reset (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
}

void LiveMidiInput::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    push (message, nowSeconds());
    const juce::ScopedValueSetter<bool> showing (showingInput, true);
    keyboard.processNextMidiEvent (message);
}

void LiveMidiInput::addMessage (const juce::MidiMessage& message)
{
    push (message, nowSeconds());
}

void LiveMidiInput::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! showingInput)
        push (juce::MidiMessage::noteOn (channel, note, velocity), nowSeconds());
}

void LiveMidiInput::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! showingInput)
        push (juce::MidiMessage::noteOff (channel, note, velocity), nowSeconds());
}

void LiveMidiInput::push (const juce::MidiMessage& message, double seconds)
{
    const int size = message.getRawDataSize();
    const auto* data = message.getRawData();
    if (size < 2 || size > 3 || data[0] < 0x80 || data[0] >= 0xf0)
        return;

    Event e;
    for (int i = 0; i < size; ++i)
        e.bytes[i] = data[i];
    e.size = (juce::uint8) size;
    e.seconds = seconds;

    const juce::ScopedLock lock (sendLock);
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        events[(size_t) scope.startIndex1] = e;
    else if (scope.blockSize2 > 0)
        events[(size_t) scope.startIndex2] = e;
    // a full queue drops the message
}

// audio thread
void LiveMidiInput::takeBlock (juce::MidiBuffer& block, int numSamples, int maxBytes) noexcept
{
    if (numSamples <= 0)
        return;
    const int count = juce::jmin (fifo.getNumReady(), maxPerBlock);
    if (count <= 0)
        return;

    // A message that came in just now goes to the block's last sample, one that came a
    // block's length ago or earlier to its first: the block plays what the last block's
    // time brought, keeping the spacing of quick notes.
    const double now = nowSeconds();
    constexpr int header = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    int previous = 0;
    const auto scope = fifo.read (count);
    auto place = [&] (const Event& e) noexcept
    {
        const double age = (now - e.seconds) * rate;
        int offset = numSamples - 1 - (std::isfinite (age) ? (int) juce::jlimit (0.0, (double) numSamples, age) : 0);
        offset = juce::jlimit (previous, numSamples - 1, offset);
        previous = offset;
        if (block.data.size() + header + e.size <= maxBytes)
            block.addEvent (e.bytes, e.size, offset);
    };
    for (int i = 0; i < scope.blockSize1; ++i)
        place (events[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        place (events[(size_t) (scope.startIndex2 + i)]);
}
