#pragma once
#include <juce_audio_devices/juce_audio_devices.h>
#include <array>

// The live MIDI of the program, from the MIDI input devices and from the on-screen and
// computer keyboards, handed to the audio thread without a lock: the senders (the MIDI
// input thread, the message thread) take turns at a lock among themselves and write into
// a fixed ring; the audio thread only reads the ring. The keyboard state is kept up to
// date with the input's notes, so that they light up on the keyboard.
//
// Only channel messages travel (notes, controllers, bends, pressure, programs): system
// messages and sysex, which no layer uses, are dropped on the sending side.
class LiveMidiInput : public juce::MidiInputCallback,
                      private juce::MidiKeyboardState::Listener
{
public:
    static constexpr int queueSize = 2048;
    // The most messages one block takes; the rest wait for the next block.
    static constexpr int maxPerBlock = 512;

    explicit LiveMidiInput (juce::MidiKeyboardState& keyboardState);
    ~LiveMidiInput() override;

    // The sample rate the messages are placed at (before the device starts).
    void reset (double sampleRate) noexcept;

    // MIDI input thread.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    // Any thread but the audio thread: queues one message stamped now.
    void addMessage (const juce::MidiMessage& message);

    // audio thread: moves the waiting messages into `block`, placed by their arrival time
    // within the last block's length and in order, never past `maxBytes` of the block's
    // storage.
    void takeBlock (juce::MidiBuffer& block, int numSamples, int maxBytes) noexcept;

private:
    struct Event
    {
        juce::uint8 bytes[3] {};
        juce::uint8 size = 0;
        double seconds = 0.0;   // arrival, on the high-resolution millisecond clock
    };

    void push (const juce::MidiMessage& message, double seconds);
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    juce::MidiKeyboardState& keyboard;
    juce::CriticalSection sendLock;   // senders only
    juce::AbstractFifo fifo { queueSize };
    std::array<Event, queueSize> events {};
    double rate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE (LiveMidiInput)
};
