#include "plugins/PluginSlot.h"
#include "tests/plugins/TestPlugin.h"
#include "tests/support/AllocationCounter.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Signal
{
    std::vector<float> left = std::vector<float> (256, 0.5f), right = std::vector<float> (256, -0.25f);
};
} // namespace

// An empty, bypassed, busy or unprepared slot passes the sound through untouched.
TEST (PluginSlot, SlotThatCannotPlayPassesSoundThrough)
{
    juce::MidiBuffer midi;
    {
        PluginSlot empty;
        Signal s;
        EXPECT_FALSE (empty.processEffect (s.left.data(), s.right.data(), 256));
        EXPECT_FALSE (empty.renderInstrument (s.left.data(), s.right.data(), 256, midi));
        EXPECT_EQ (s.left[10], 0.5f);
        EXPECT_EQ (s.right[10], -0.25f);
    }
    {
        PluginSlot slot;
        slot.install (std::make_unique<TestPlugin> (2, 2, 0.5f), 48000.0, 256);
        slot.bypass = true;
        Signal s;
        EXPECT_FALSE (slot.processEffect (s.left.data(), s.right.data(), 256));
        EXPECT_EQ (s.left[10], 0.5f);

        slot.bypass = false;
        {
            const juce::SpinLock::ScopedLockType busy (slot.lock);
            EXPECT_FALSE (slot.processEffect (s.left.data(), s.right.data(), 256));
        }
        EXPECT_EQ (s.left[10], 0.5f);

        // More samples than the scratch buffer holds: refused rather than overrun.
        std::vector<float> longL (512, 0.5f), longR (512, 0.5f);
        EXPECT_FALSE (slot.processEffect (longL.data(), longR.data(), 512));
        EXPECT_EQ (longL[500], 0.5f);
    }
}

TEST (PluginSlot, EffectProcessesInPlaceAndMonoPluginHearsTheAverage)
{
    PluginSlot stereo;
    stereo.install (std::make_unique<TestPlugin> (2, 2, 0.5f), 48000.0, 256);
    Signal s;
    {
        AllocationCounter counter;
        EXPECT_TRUE (stereo.processEffect (s.left.data(), s.right.data(), 256));
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_FLOAT_EQ (s.left[100], 0.25f);
    EXPECT_FLOAT_EQ (s.right[100], -0.125f);

    PluginSlot mono;
    mono.install (std::make_unique<TestPlugin> (1, 1, 2.0f), 48000.0, 256);
    Signal m;
    EXPECT_TRUE (mono.processEffect (m.left.data(), m.right.data(), 256));
    // average 0.125, times 2, on both sides
    EXPECT_FLOAT_EQ (m.left[7], 0.25f);
    EXPECT_FLOAT_EQ (m.right[7], 0.25f);
}

TEST (PluginSlot, InstrumentWritesItsOutputAndInstallClearsBypass)
{
    PluginSlot slot;
    slot.bypass = true;
    slot.install (std::make_unique<TestPlugin> (0, 2, 0.1f), 48000.0, 128);
    EXPECT_FALSE (slot.bypass.load());

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    std::vector<float> l (128, 9.0f), r (128, 9.0f);
    EXPECT_TRUE (slot.renderInstrument (l.data(), r.data(), 128, midi));
    EXPECT_FLOAT_EQ (l[5], 0.1f);
    EXPECT_FLOAT_EQ (r[5], 0.2f);   // channel 2 of the test instrument plays twice the level

    // Whether the slot is empty is learnt under its lock: a busy slot is not known to be.
    bool empty = true;
    {
        const juce::SpinLock::ScopedLockType busy (slot.lock);
        EXPECT_FALSE (slot.renderInstrument (l.data(), r.data(), 128, midi, &empty));
    }
    EXPECT_FALSE (empty);

    slot.install (nullptr, 48000.0, 128);
    EXPECT_TRUE (slot.isEmpty());
    EXPECT_FALSE (slot.renderInstrument (l.data(), r.data(), 128, midi, &empty));
    EXPECT_TRUE (empty);
    {
        const juce::SpinLock::ScopedLockType busy (slot.lock);
        EXPECT_FALSE (slot.renderInstrument (l.data(), r.data(), 128, midi, &empty));
    }
    EXPECT_FALSE (empty);
}
