#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "model/Automation.h"
#include <cmath>
#include <limits>
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include <atomic>
#include <thread>
#include <vector>

// The device callback under loads that pour more MIDI into a block than its buffers
// have room for: it must still allocate nothing and leave no note hanging.
namespace
{
Note chordNote (int pitch, double start, double length)
{
    Note n;
    n.pitch = pitch;
    n.start = start;
    n.length = length;
    n.velocity = 0.8f;
    return n;
}

float blockPeak (const juce::AudioBuffer<float>& buffer)
{
    return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()),
                       buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}
} // namespace

// A loop a few samples long replays its notes on every sample or two: each track's MIDI
// would run to hundreds of kilobytes per block. One shorter than a sample is played
// through, its notes struck once.
struct TinyLoop
{
    double length;   // beats
    bool holdsPlayhead;
};

void PrintTo (const TinyLoop& loop, std::ostream* os) { *os << "a loop of " << loop.length << " beats"; }

class AudioCallbackFlood : public ::testing::TestWithParam<TinyLoop> {};

TEST_P (AudioCallbackFlood, SongWithATinyLoopOnEveryTrackAllocatesNothingAndStopsItsNotes)
{
    const double loopLength = GetParam().length;
    MainComponent main (false);
    constexpr int block = 4096;
    main.prepareToPlay (block, 48000.0);
    main.song.loop = true;
    main.song.loopStart = 1.0;
    main.song.loopEnd = 1.0 + loopLength;
    for (int t = 0; t < Song::numTracks; ++t)
        for (int k = 0; k < 12; ++k)
            main.song.notes[(size_t) t].push_back (chordNote (48 + k, 1.0, 0.5));
    main.publishSong();
    main.playbackState.startBeat = 1.0;
    main.playbackState.playing = true;

    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
    {
        AllocationCounter counter;
        for (int b = 0; b < 8; ++b)
        {
            buffer.clear();
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
        }
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_TRUE (main.playbackState.playing.load());
    EXPECT_GE (main.playbackState.playhead.load(), main.song.loopStart);
    if (GetParam().holdsPlayhead)
        EXPECT_LE (main.playbackState.playhead.load(), main.song.loopEnd) << "the loop holds the playhead";
    else
        EXPECT_GT (main.playbackState.playhead.load(), 1.5) << "the song plays on through the loop";
    for (int t = 0; t < Song::numTracks; ++t)
        EXPECT_LE (main.trackMidiBuffers[t].data.size(), SongPlayer::trackMidiBytes) << "track " << t;

    // Stopped, every key the player started is switched off again.
    main.playbackState.playing = false;
    buffer.clear();
    main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
    for (int t = 0; t < Song::numTracks; ++t)
        for (int key = 0; key < 128; ++key)
            EXPECT_FALSE (main.playbackState.sounding[t][key]) << "track " << t << " key " << key;
    for (int b = 0; b < 60; ++b)
    {
        buffer.clear();
        main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
    }
    EXPECT_LT (blockPeak (buffer), 0.01f);
}

// 1e-4 beat is 2.4 samples at 120 bpm and 48 kHz; 2e-6 beat is a twentieth of a sample.
INSTANTIATE_TEST_SUITE_P (LoopLengths, AudioCallbackFlood,
                          ::testing::Values (TinyLoop { 1.0e-4, true }, TinyLoop { 2.0e-6, false }));

namespace
{
// Holds whoever calls it (the keyboard state's lock with it) until let go.
struct StallingListener : juce::MidiKeyboardState::Listener
{
    juce::WaitableEvent entered, release;
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override
    {
        entered.signal();
        release.wait (5000);
    }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
};
} // namespace

// MIDI input pours in from its own thread: sysex dumps, clock ticks and far more notes
// than a block holds. The callback takes what fits, allocates nothing, plays the notes
// and keeps the keyboard showing them.
TEST (AudioCallbackMidiInput, AFloodWithSysexFromTheInputThreadAllocatesNothing)
{
    MainComponent main (false);
    constexpr int block = 512;
    main.prepareToPlay (block, 48000.0);
    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));

    std::vector<juce::uint8> dump (20000, 0x11);
    dump.front() = 0xf0;
    dump.back() = 0xf7;
    const auto sysex = juce::MidiMessage (dump.data(), (int) dump.size());

    std::atomic<bool> done { false };
    std::thread input ([&]
    {
        for (int round = 0; round < 200; ++round)
        {
            main.liveMidi.handleIncomingMidiMessage (nullptr, sysex);
            main.liveMidi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiClock());
            for (int k = 0; k < 40; ++k)
            {
                main.liveMidi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 40 + k, (juce::uint8) 90));
                main.liveMidi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::pitchWheel (1, 8192 + k));
            }
        }
        main.liveMidi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 81, (juce::uint8) 100));
        done = true;
    });

    float loudest = 0.0f;
    {
        AllocationCounter counter;
        for (int b = 0; b < 400 || ! done.load(); ++b)
        {
            buffer.clear();
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
            EXPECT_LE (main.blockMidi.data.size(), 8192);
            loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, block));
        }
        EXPECT_EQ (counter.count(), 0u);
    }
    input.join();
    EXPECT_GT (loudest, 0.01f);
    EXPECT_TRUE (main.keyboardState.isNoteOn (1, 81)) << "input notes light up on the keyboard";
}

// A keyboard note played while another thread is inside the keyboard state (and holds
// its lock) does not hold up the device callback.
TEST (AudioCallbackMidiInput, TheCallbackNeverWaitsForTheKeyboard)
{
    MainComponent main (false);
    constexpr int block = 512;
    main.prepareToPlay (block, 48000.0);
    StallingListener stall;
    main.keyboardState.addListener (&stall);
    std::thread player ([&] { main.keyboardState.noteOn (1, 60, 0.8f); });
    ASSERT_TRUE (stall.entered.wait (5000));

    juce::AudioBuffer<float> buffer (2, block);
    const auto before = juce::Time::getMillisecondCounterHiRes();
    for (int b = 0; b < 4; ++b)
        main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
    const auto took = juce::Time::getMillisecondCounterHiRes() - before;

    stall.release.signal();
    player.join();
    main.keyboardState.removeListener (&stall);
    EXPECT_LT (took, 1000.0);
}

// Every setting that can be automated, on every track, swept beyond its range and fed
// values no editor makes (NaN, huge), while notes play on all tracks: the callback
// allocates nothing and its output stays finite.
TEST (AudioCallbackAutomation, EveryLaneOnEveryTrackWithWildValuesAllocatesNothing)
{
    MainComponent main (false);
    constexpr int block = 256;
    main.prepareToPlay (block, 48000.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int t = 0; t < Song::numTracks; ++t)
    {
        for (int k = 0; k < 8; ++k)
            main.song.notes[(size_t) t].push_back (chordNote (36 + 5 * k + t, 0.25 * k, 0.4));
        for (const auto& row : automatableParameters())
        {
            if (row.key.startsWithChar ('@'))
                continue;
            AutomationLane lane;
            lane.param = row.key;
            const auto span = (float) (row.max - row.min);
            lane.points = { { 0.0, (float) row.min - span }, { 0.5, (float) row.max + span }, { 1.0, nan },
                            { 1.5, 1.0e30f }, { 2.0, -1.0e30f }, { 2.5, (float) row.min }, { 3.0, (float) row.max } };
            main.song.lanes[(size_t) t].push_back (lane);
        }
    }
    main.publishSong();
    main.playbackState.playing = true;

    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
    bool finite = true;
    {
        AllocationCounter counter;
        for (int b = 0; b < 800; ++b)   // a little over four beats at 120 bpm
        {
            buffer.clear();
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    finite = finite && std::isfinite (buffer.getSample (c, i));
        }
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_TRUE (finite);
}

// A busy block (a song on every track, keyboard notes, automation, the input heard on
// a layer) waits on no lock and allocates nothing.
TEST (AudioCallbackLocks, ABusyBlockWaitsOnNoLock)
{
    MainComponent main (false);
    constexpr int block = 512;
    main.prepareToPlay (block, 48000.0);
    main.inputChannelCount = 2;   // as a device with a stereo input has
    main.hearInput = true;
    main.soundIn.soundInOn = true;
    for (int t = 0; t < Song::numTracks; ++t)
        for (int k = 0; k < 16; ++k)
            main.song.notes[(size_t) t].push_back (chordNote (40 + k + t, 0.125 * k, 0.3));
    AutomationLane lane;
    lane.param = "volume";
    lane.points = { { 0.0, 0.2f }, { 2.0, 0.8f } };
    main.song.lanes[3].push_back (lane);
    main.publishSong();
    main.playbackState.playing = true;
    main.playbackState.metronome = true;

    juce::AudioBuffer<float> buffer (2, block);
    main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
    main.keyboardState.noteOn (1, 64, 0.7f);
    main.liveMidi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (2, 67, (juce::uint8) 90));

    LockCounter locks;
    AllocationCounter counter;
    for (int b = 0; b < 200; ++b)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.05f, block);   // the input
        main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
    }
    EXPECT_EQ (locks.count(), 0u);
    EXPECT_EQ (counter.count(), 0u);
}
