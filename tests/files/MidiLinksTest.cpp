// Links from MIDI controllers to settings: the table built from a song's links and the
// knobs' travel, learning, and applying controller messages to a real engine.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <thread>
#include "engine/SoundEngine.h"
#include "files/MidiLinks.h"
#include "model/EffectParamKeys.h"
#include "model/KeyFrequencyTable.h"
#include "model/LayerParamKeys.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

namespace
{
// The interval of 0 means that values are not snapped. Left to the defaults, a knob has linear
// travel and sits on page 0 without being a bus knob.
LinkKnob knob (const char* key, double low, double high, double skew = 1.0, int page = 0, bool bus = false)
{
    return { key, bus, page, juce::NormalisableRange<double> (low, high, 0.0, skew) };
}

// Messages come on changing channels and at rising sample positions, so the tests pass only if a
// link answers its controller whatever the channel.
juce::MidiBuffer controllers (std::initializer_list<std::pair<int, int>> ccAndValues)
{
    juce::MidiBuffer midi;
    int at = 0;
    for (auto [cc, value] : ccAndValues)
        midi.addEvent (juce::MidiMessage::controllerEvent (1 + at % 16, cc, value), at++);
    return midi;
}

// The knobs cover the three kinds of target: page 0 for a layer's voice settings, page 1 for its
// effects, and a bus knob on page 2.
struct LinkRig
{
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    MidiLinks links;
    std::vector<LinkKnob> knobs { knob ("cutoff", 20.0, 20000.0, 0.3), knob ("keylow", 0.0, 10.0),
                                  knob ("delay_mix", 0.0, 1.0, 1.0, 1), knob ("reverb_mix", 0.0, 1.0, 1.0, 2, true) };
    // Reading takes the events out of the queue, so a second call returns only what came since.
    std::vector<LinkEvent> read()
    {
        std::vector<LinkEvent> out;
        links.readEvents ([&out] (const LinkEvent& e) { out.push_back (e); });
        return out;
    }
};
} // namespace

TEST (MidiLinks, TheTableSpreadsEachControllerOverItsKnobsSkewedTravel)
{
    // A real slider with the same range and skew supplies the expected curve.
    juce::Slider slider;
    slider.setRange (20.0, 20000.0, 1.0);
    slider.setSkewFactor (0.3);
    // The same key is there twice with different ranges; a top value of 20000 instead of 1 shows
    // which one was used.
    std::vector<LinkKnob> knobs { knob ("cutoff", 0.0, 1.0), { "cutoff", false, 0, { slider.getMinimum(), slider.getMaximum(), 0.0, slider.getSkewFactor(), slider.isSymmetricSkew() } } };

    const auto table = buildLinkTable ({ { 7, 2, "cutoff", false } }, knobs);
    const auto& entry = table->entries[7];
    EXPECT_EQ (entry.track, 2);
    EXPECT_EQ (entry.param, "cutoff");
    EXPECT_FLOAT_EQ (entry.values[0], 20.0f) << "the last knob of the key decides";
    EXPECT_FLOAT_EQ (entry.values[127], 20000.0f);
    // Entry 64 lies at 64/127 of the knob's travel. With the skew of 0.3 that is about 2055, where
    // linear travel would give about 10089.
    EXPECT_FLOAT_EQ (entry.values[64], (float) slider.proportionOfLengthToValue (64.0 / 127.0));
    EXPECT_NE (entry.values[64], std::round (entry.values[64])) << "not snapped to the knob's interval";
    for (int cc = 0; cc < 128; ++cc)
        if (cc != 7)
            EXPECT_TRUE (table->entries[(size_t) cc].param.isEmpty());
}

TEST (MidiLinks, LinksWithoutAKnobOrWithABadControllerOrTargetFillNothing)
{
    LinkRig rig;
    struct Case { MidiLink link; bool filled; };
    // A target from 0 to 15 is a layer and a negative one a bus, down to -9. The flag chooses
    // between a layer's voice settings and its effects, and the key must have a knob of that same
    // kind.
    const Case cases[] = {
        { { 1, 0, "cutoff", false }, true },
        { { 1, 15, "cutoff", false }, true },
        { { 1, 16, "cutoff", false }, false },       // no slot 16
        { { 1, -10, "reverb_mix", true }, false },   // no bus 9
        { { 1, -9, "reverb_mix", true }, true },
        { { 128, 0, "cutoff", false }, false },
        { { -1, 0, "cutoff", false }, false },
        { { 1, 0, "cutoff", true }, false },         // no Layer effects knob of that key
        { { 1, 0, "delay_mix", true }, true },
        { { 1, 0, "delay_mix", false }, false },     // no Voice page knob of that key
        { { 1, -1, "cutoff", true }, false },        // a bus target needs a bus knob
        { { 1, 0, "nosuchkey", false }, false },
    };
    // Each link is built into a table by itself, so no other case can fill entry 1. Controllers
    // 128 and -1 have no entry among the 128 and must be dropped.
    for (const auto& c : cases)
        EXPECT_EQ (buildLinkTable ({ c.link }, rig.knobs)->entries[1].param.isNotEmpty(), c.filled)
            << c.link.track << " " << c.link.param << " cc " << c.link.cc;

    const auto table = buildLinkTable ({ { 3, 0, "cutoff", false }, { 3, 1, "keylow", false } }, rig.knobs);
    EXPECT_EQ (table->entries[3].param, "keylow") << "a later link of a controller overrides";
    EXPECT_EQ (table->entries[3].track, 1);
}

TEST (MidiLinks, LearningReplacesTheControllersAndTheKnobsOldLinks)
{
    std::vector<MidiLink> links { { 5, 0, "cutoff", false }, { 9, 1, "cutoff", false }, { 9, 2, "pan", false },
                                  { 11, 1, "volume", false }, { 12, 2, "cutoff", false } };
    // Both links of controller 9 go, and so does controller 12's link to the same knob. {5, 0,
    // "cutoff"} stays because it moves another layer's cutoff. The new link is added at the end.
    addLearnedLink (links, { 9, 2, "cutoff", false });
    const std::vector<MidiLink> expected { { 5, 0, "cutoff", false }, { 11, 1, "volume", false }, { 9, 2, "cutoff", false } };
    EXPECT_EQ (links, expected);
}

TEST (MidiLinks, LearningTakesTheFirstControllerAndTheNextIsAppliedWithTheOldTable)
{
    LinkRig rig;
    rig.links.rebuild ({ { 20, 3, "keylow", false } }, rig.knobs);
    rig.links.armLearning();
    // Arming alone learns nothing; -1 means that no controller has come yet.
    EXPECT_EQ (rig.links.takeLearnedController(), -1);
    // 99 is outside the knob's 0 to 10, so it cannot be mistaken for a value set by the link.
    rig.engine.layer (3).keyLow = 99;
    // Both messages are in one block: the first ends the learning and is used up by it, and the
    // rest of the block still goes by the table built before.
    rig.links.apply (controllers ({ { 20, 0 }, { 20, 64 } }), rig.engine);
    EXPECT_FALSE (rig.links.learning());
    EXPECT_EQ (rig.links.takeLearnedController(), 20);
    EXPECT_EQ (rig.links.takeLearnedController(), -1) << "taken once";
    EXPECT_EQ (rig.engine.layer (3).keyLow.load(), 5) << "64/127 of 0..10, rounded: the second message only";
    const auto events = rig.read();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].track, 3);
    EXPECT_EQ (events[0].cc, 20);
    EXPECT_NEAR (events[0].value, 64.0 / 127.0 * 10.0, 1.0e-5);
}

TEST (MidiLinks, ControllersSetLayerEffectAndBusSettingsWithoutAllocatingOrLocking)
{
    LinkRig rig;
    // Bus numbers count down from the master at -1: here -3 is sends[1] and -7 is groups[1].
    rig.links.rebuild ({ { 1, 4, "cutoff", false }, { 2, 4, "delay_mix", true }, { 3, -3, "reverb_mix", true },
                         { 4, -1, "reverb_mix", true }, { 5, -7, "reverb_mix", true } },
                       rig.knobs);
    // Made before the counters start, since building the buffer allocates.
    const auto midi = controllers ({ { 1, 127 }, { 2, 0 }, { 3, 127 }, { 4, 0 }, { 5, 127 }, { 64, 127 } });
    {
        // The counters live only in this block, around apply alone; the checks after it are free
        // to allocate.
        AllocationCounter allocations;
        LockCounter locks;
        rig.links.apply (midi, rig.engine);
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (locks.count(), 0u);
    }
    EXPECT_FLOAT_EQ (rig.engine.layer (4).cutoff.load(), 20000.0f);
    EXPECT_FLOAT_EQ ((float) getEffectParam (rig.engine.layer (4).effects, "delay_mix"), 0.0f);
    EXPECT_FLOAT_EQ ((float) getEffectParam (rig.engine.sends[1], "reverb_mix"), 1.0f);
    EXPECT_FLOAT_EQ ((float) getEffectParam (rig.engine.masterEffects, "reverb_mix"), 0.0f);
    EXPECT_FLOAT_EQ ((float) getEffectParam (rig.engine.groups[1], "reverb_mix"), 1.0f);   // ~6: group 2
    // Six controllers were sent and 64 has no link, which leaves five events.
    EXPECT_EQ (rig.read().size(), 5u) << "an unlinked controller reports nothing";
}

TEST (MidiLinks, EachControllerIsSetOnceABlockWithItsLastValue)
{
    LinkRig rig;
    rig.links.rebuild ({ { 1, 0, "keylow", false }, { 2, 1, "keylow", false } }, rig.knobs);
    // The messages of the two controllers are mixed: 2, 1, 2, 1, 1. Both end on 127, so both
    // layers end at 10 and the values in between are not reported.
    rig.links.apply (controllers ({ { 2, 0 }, { 1, 0 }, { 2, 127 }, { 1, 64 }, { 1, 127 } }), rig.engine);
    EXPECT_EQ (rig.engine.layer (0).keyLow.load(), 10);
    EXPECT_EQ (rig.engine.layer (1).keyLow.load(), 10);
    const auto events = rig.read();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].cc, 2) << "in the order the controllers first came";
    EXPECT_EQ (events[1].cc, 1);
    EXPECT_DOUBLE_EQ (events[1].value, 10.0);
}

TEST (MidiLinks, AFullQueueDropsEventsButTheSettingsStillMove)
{
    LinkRig rig;
    rig.links.rebuild ({ { 1, 0, "keylow", false } }, rig.knobs);
    for (int block = 0; block < 600; ++block)
        rig.links.apply (controllers ({ { 1, block % 128 } }), rig.engine);
    // 600 blocks offer one event each, more than the queue holds. The rest are lost, so a reader
    // of events cannot count on seeing each change.
    EXPECT_EQ (rig.read().size(), (size_t) MidiLinks::eventCapacity);
    // The last block sends 599 % 128 = 87, and 87 / 127 * 10 is about 6.85, rounded to 7.
    EXPECT_EQ (rig.engine.layer (0).keyLow.load(), juce::roundToInt (599 % 128 / 127.0 * 10.0));
    rig.links.apply (controllers ({ { 1, 127 } }), rig.engine);
    EXPECT_EQ (rig.read().size(), 1u) << "reading makes room again";
}

TEST (MidiLinks, ReplacedTablesAreFreedOnTheMessageThreadOnceUnheld)
{
    LinkRig rig;
    rig.links.rebuild ({ { 1, 0, "cutoff", false } }, rig.knobs);
    // The weak pointer watches the first table without keeping it alive.
    std::weak_ptr<const LinkTable> first = rig.links.table();
    auto held = rig.links.table();   // as the audio thread holds it through a block
    rig.links.rebuild ({}, rig.knobs);
    rig.links.rebuild ({}, rig.knobs);
    EXPECT_FALSE (first.expired());
    held.reset();
    // Whoever lets go of the last reference frees the table on its own thread. The test therefore
    // gives up its hold first and expects the table to be gone only after another rebuild.
    rig.links.rebuild ({}, rig.knobs);
    EXPECT_TRUE (first.expired());
}

TEST (MidiLinks, ApplyingWhileTheTableIsRebuiltSeesOneWholeTableAtATime)
{
    LinkRig rig;
    // Two tables that set controller 1 to opposite ends of "keylow" for the same value.
    const std::vector<LinkKnob> rising { knob ("keylow", 0.0, 10.0) }, falling { knob ("keylow", 10.0, 0.0) };
    rig.links.rebuild ({ { 1, 0, "keylow", false } }, rising);
    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 }, applied { 0 };
    // Until the join below, use EXPECT and not ASSERT: leaving the test with the thread still
    // running would end the whole program.
    std::thread audio ([&] {
        const auto midi = controllers ({ { 1, 127 } });
        while (! stop.load())
        {
            rig.links.apply (midi, rig.engine);
            const int v = rig.engine.layer (0).keyLow.load();
            // For value 127 the rising table gives 10 and the falling one 0, so any other number
            // would have come from neither table.
            wrong += (v == 0 || v == 10) ? 0 : 1;
            ++applied;
        }
    });
    // Goes on until both counts are reached; 2000 rebuilds alone might be over before the other
    // thread had done much.
    for (int i = 0; i < 2000 || applied.load() < 1000; ++i)
    {
        rig.links.rebuild ({ { 1, 0, "keylow", false } }, i % 2 == 0 ? falling : rising);
        // Empties the queue from this thread while the other one fills it, so reading overlaps
        // with applying too.
        rig.read();
    }
    stop = true;
    // The thread uses the rig and the counters by reference, so it must have ended before they are
    // checked or destroyed.
    audio.join();
    EXPECT_EQ (wrong.load(), 0);
    rig.links.rebuild ({}, rising);
    rig.links.rebuild ({}, rising);
}
