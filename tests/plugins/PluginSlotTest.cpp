#include "plugins/PluginHost.h"
#include "plugins/PluginSlot.h"
#include "tests/plugins/TestPlugin.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/TestPluginHost.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr int block = 256;

juce::MidiBuffer noteOn (int velocity)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity), 0);
    return midi;
}

enum class SlotState { active, bypassed, lockHeld, longerThanPrepared };

// One block through the slot in the given state: left 0.5, right -0.25 in; what comes out.
struct Result
{
    bool played;
    float left, right;
};

Result run (PluginSlot& slot, SlotState state, bool instrument)
{
    slot.bypassed = state == SlotState::bypassed;
    const int n = state == SlotState::longerThanPrepared ? 2 * block + block / 2 : block;
    std::vector<float> left ((size_t) n, 0.5f), right ((size_t) n, -0.25f);
    auto midi = noteOn (64);
    bool played = false;
    {
        std::unique_ptr<juce::SpinLock::ScopedLockType> busy;
        if (state == SlotState::lockHeld)
            busy = std::make_unique<juce::SpinLock::ScopedLockType> (slot.lock);
        played = instrument ? slot.renderInstrument (left.data(), right.data(), n, midi)
                            : slot.processEffect (left.data(), right.data(), n);
    }
    slot.bypassed = false;
    return { played, left[(size_t) n - 1], right[(size_t) n - 1] };
}
} // namespace

// Each test plugin in each state of its slot: an active slot plays it (a mono plugin hears the
// average and feeds both sides, also when it has a sidechain input, which hears silence; a
// four-channel one gets silence on its further inputs and only its first two outputs are
// heard; the instrument plays DC at the velocity), also a block longer than the one it was
// prepared for; a bypassed slot and a busy one leave the sound as it was.
TEST (PluginSlot, TestPluginsInEverySlotState)
{
    testplugins::ScopedHost host;
    const float velocity = 64.0f / 127.0f;
    struct Case
    {
        const char* plugin;
        bool instrument;
        float left, right;   // when it plays
    };
    const Case cases[] = {
        { testplugins::halfGain, false, 0.25f, -0.125f },
        { testplugins::doubleMono, false, 0.25f, 0.25f },
        { testplugins::quad, false, 0.5f, -0.25f },
        { testplugins::monoSidechain, false, 0.0625f, 0.0625f },
        { testplugins::dcSynth, true, velocity, velocity },
    };

    for (const auto& c : cases)
    {
        PluginSlot slot;
        slot.prepare (48000.0, block);
        testplugins::install (slot, host.make (c.plugin));
        ASSERT_FALSE (slot.isEmpty()) << c.plugin;
        for (auto state : { SlotState::active, SlotState::bypassed, SlotState::lockHeld, SlotState::longerThanPrepared })
        {
            SCOPED_TRACE (juce::String (c.plugin) + ", state " + juce::String ((int) state));
            const auto r = run (slot, state, c.instrument);
            const bool plays = state == SlotState::active || state == SlotState::longerThanPrepared;
            EXPECT_EQ (r.played, plays);
            EXPECT_NEAR (r.left, plays ? c.left : 0.5f, 1.0e-6f);
            EXPECT_NEAR (r.right, plays ? c.right : -0.25f, 1.0e-6f);
        }
    }
}

// An empty slot never plays; installing into a bypassed slot clears the bypass, and an empty
// pointer frees the slot again.
TEST (PluginSlot, EmptySlotAndInstallingClearsBypass)
{
    PluginSlot slot;
    std::vector<float> l (64, 0.5f), r (64, 0.5f);
    EXPECT_FALSE (slot.processEffect (l.data(), r.data(), 64));
    EXPECT_FALSE (slot.renderInstrument (l.data(), r.data(), 64, noteOn (100)));
    EXPECT_EQ (l[10], 0.5f);

    std::unique_ptr<juce::AudioPluginInstance> none;
    PluginHost::installPluginInstance (slot, none);   // into a free slot: nothing changes
    EXPECT_TRUE (slot.isEmpty());
    EXPECT_EQ (slot.scratch.getNumChannels(), 0);

    slot.bypassed = true;
    testplugins::install (slot, std::make_unique<TestPlugin> (2, 2, 0.5f));
    EXPECT_FALSE (slot.bypassed.load());
    EXPECT_EQ (slot.scratch.getNumSamples(), 4096);   // the block of a slot no engine has prepared

    PluginHost::installPluginInstance (slot, none);
    EXPECT_TRUE (slot.isEmpty());
    EXPECT_EQ (slot.scratch.getNumChannels(), 0);
}

// A block longer than the one the plugin was prepared for reaches it in pieces of that
// length, the last one shorter, each with the notes that fall into it, moved to its start.
TEST (PluginSlot, LongerBlocksArePlayedInPiecesOfThePreparedLength)
{
    PluginSlot slot;
    slot.prepare (48000.0, block);
    auto made = std::make_unique<TestPlugin> (0, 2, 0.5f);
    auto& plugin = *made;
    testplugins::install (slot, std::move (made));

    const int n = 2 * block + 88;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), block + 44);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), n - 1);
    std::vector<float> l ((size_t) n, 9.0f), r ((size_t) n, 9.0f);
    ASSERT_TRUE (slot.renderInstrument (l.data(), r.data(), n, midi));

    ASSERT_EQ (plugin.blocks, 3);
    EXPECT_EQ (plugin.blockSizes[0], block);
    EXPECT_EQ (plugin.blockSizes[1], block);
    EXPECT_EQ (plugin.blockSizes[2], 88);
    EXPECT_EQ (l[(size_t) block - 1], 0.0f) << "no note in the first piece";
    EXPECT_EQ (l[(size_t) block], 0.5f) << "the note's piece";
    EXPECT_EQ (r[(size_t) 2 * block - 1], 1.0f);
    EXPECT_EQ (l[(size_t) 2 * block], 0.0f) << "the last piece holds only the note-off";
    ASSERT_EQ (plugin.received, 2);
    EXPECT_EQ (plugin.messages[1].status, 0x80);

    // An effect, too: each piece processed in place.
    PluginSlot effect;
    effect.prepare (48000.0, block);
    auto gain = std::make_unique<TestPlugin> (2, 2, 0.5f);
    auto& halving = *gain;
    testplugins::install (effect, std::move (gain));
    std::fill (l.begin(), l.end(), 0.5f);
    std::fill (r.begin(), r.end(), -0.5f);
    ASSERT_TRUE (effect.processEffect (l.data(), r.data(), n));
    EXPECT_EQ (halving.blocks, 3);
    EXPECT_EQ (halving.blockSizes[2], 88);
    for (size_t i : { (size_t) 0, (size_t) block, (size_t) n - 1 })
    {
        EXPECT_EQ (l[i], 0.25f);
        EXPECT_EQ (r[i], -0.25f);
    }
}

// Before any engine is prepared, a new instance is made and prepared for 48000 Hz and 4096
// samples; a prepared slot gives later instances its own rate and block.
TEST (PluginSlot, InstancesAreMadeForTheSlotsRateAndBlock)
{
    testplugins::ScopedHost host;
    const auto stateOf = [] (juce::AudioPluginInstance& p) { return testplugins::ownState (p).upToFirstOccurrenceOf ("\n", false, false); };

    PluginSlot fresh;
    testplugins::install (fresh, host.make (testplugins::dcSynth));
    EXPECT_EQ (stateOf (*fresh.getInstance()), "rate 48000 block 4096");

    PluginSlot prepared;
    prepared.prepare (44100.0, 512);
    testplugins::install (prepared, host.make (testplugins::dcSynth));
    EXPECT_EQ (stateOf (*prepared.getInstance()), "rate 44100 block 512");
    prepared.prepare (96000.0, 1024);
    EXPECT_EQ (stateOf (*prepared.getInstance()), "rate 96000 block 1024");
    EXPECT_EQ (prepared.scratch.getNumSamples(), 1024);
}

// The plugin gets the slot's own copy of the MIDI: the framework's VST3 host empties the
// buffer it is given, so two instruments fed from one buffer would otherwise not both hear it.
TEST (PluginSlot, EachInstrumentHearsTheSameMidi)
{
    testplugins::ScopedHost host;
    PluginSlot first, second;
    for (auto* slot : { &first, &second })
    {
        slot->prepare (48000.0, block);
        testplugins::install (*slot, host.make (testplugins::dcSynth));
    }
    auto shared = noteOn (127);
    std::vector<float> l (block), r (block);
    ASSERT_TRUE (first.renderInstrument (l.data(), r.data(), block, shared));
    EXPECT_EQ (shared.getNumEvents(), 1);
    ASSERT_TRUE (second.renderInstrument (l.data(), r.data(), block, shared));
    EXPECT_FLOAT_EQ (l[5], 1.0f);
}

// The slot adds no allocation and takes no lock around the plugin it plays: the lock try,
// the scratch view, the MIDI copy (whole or in pieces) and the channel copies work in
// storage made beforehand, for blocks of the prepared length and longer ones, and for a
// mono plugin.
// (The framework's VST3 host itself allocates a little and takes its own uncontended locks
// inside processBlock, so this is measured with an in-process plugin.)
TEST (PluginSlot, PlayingAddsNoAllocationAndNoLock)
{
    PluginSlot effect, mono, instrument;
    for (auto* slot : { &effect, &mono, &instrument })
        slot->prepare (48000.0, block);
    testplugins::install (effect, std::make_unique<TestPlugin> (2, 2, 0.5f));
    testplugins::install (mono, std::make_unique<TestPlugin> (1, 1, 0.5f));
    testplugins::install (instrument, std::make_unique<TestPlugin> (0, 2, 0.5f));
    const int longer = 3 * block + 17;
    auto midi = noteOn (90);
    for (int i = 0; i < 100; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i), i * 7);
    std::vector<float> l ((size_t) longer, 0.5f), r ((size_t) longer, 0.5f);

    AllocationCounter allocations;
    LockCounter locks;
    for (int i = 0; i < 20; ++i)
        for (int n : { block, longer })
        {
            EXPECT_TRUE (effect.processEffect (l.data(), r.data(), n));
            EXPECT_TRUE (mono.processEffect (l.data(), r.data(), n));
            EXPECT_TRUE (instrument.renderInstrument (l.data(), r.data(), n, midi));
        }
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (locks.count(), 0u);
}

// Whether the slot is empty is learnt under its lock: a busy slot is not known to be.
TEST (PluginSlot, EmptinessIsLearntUnderTheSlotsLock)
{
    PluginSlot slot;
    slot.prepare (48000.0, 128);
    testplugins::install (slot, std::make_unique<TestPlugin> (0, 2, 0.1f));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    std::vector<float> l (128, 9.0f), r (128, 9.0f);
    bool empty = true;
    EXPECT_TRUE (slot.renderInstrument (l.data(), r.data(), 128, midi, &empty));
    EXPECT_FALSE (empty);
    {
        const juce::SpinLock::ScopedLockType busy (slot.lock);
        EXPECT_FALSE (slot.renderInstrument (l.data(), r.data(), 128, midi, &empty));
    }
    EXPECT_FALSE (empty);

    std::unique_ptr<juce::AudioPluginInstance> none;
    PluginHost::installPluginInstance (slot, none);
    EXPECT_TRUE (slot.isEmpty());
    EXPECT_FALSE (slot.renderInstrument (l.data(), r.data(), 128, midi, &empty));
    EXPECT_TRUE (empty);
    {
        const juce::SpinLock::ScopedLockType busy (slot.lock);
        EXPECT_FALSE (slot.renderInstrument (l.data(), r.data(), 128, midi, &empty));
    }
    EXPECT_FALSE (empty);
}
