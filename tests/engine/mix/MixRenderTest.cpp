#include "engine/mix/MixRender.h"
#include "engine/SoundEngine.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/SoundMeasure.h"
#include <gtest/gtest.h>
#include <cstring>
#include <limits>

TEST (BlockRendering, SoftClipBendsPeaksAndNeverExceedsOne)
{
    struct Case { float in, out, tolerance; };
    const Case cases[] = { { 0.8f, 0.8f, 0.0f },          { 0.5f, 0.5f, 0.0f },      { 0.9f, 0.8924f, 1e-4f },
                           { 1.0f, 0.9523f, 1e-4f },      { -2.0f, -0.999998f, 1e-6f }, { -0.3f, -0.3f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (softClipSample (c.in), c.out, c.tolerance) << c.in;

    for (const float x : { 3.0f, 10.0f, 1.0e6f, 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_LE (softClipSample (x), 1.0f) << x;
        EXPECT_GE (softClipSample (-x), -1.0f) << x;
    }
    EXPECT_EQ (softClipSample (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // The curve leaves the straight line with its slope.
    EXPECT_NEAR ((softClipSample (0.8001f) - 0.8f) / 0.0001f, 1.0f, 1e-2f);
}

// An engine that no device prepared renders a 10000-sample block in chunks of 4096,
// 4096 and 1808; the soft clip and the post-master meter cover the whole block.
TEST (BlockRendering, LongDeviceBlockRendersInChunksOfThePreparedSize)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto plugin = std::make_unique<TestPlugin> (0, 2, 2.0f);
    plugin->alwaysOn = true;
    auto& instrument = *plugin;
    testplugins::install (engine.layer (0).instrument, std::move (plugin));
    setLayerParam (engine.layer (0), "volume", 1.0);
    for (auto& s : engine.sends)
        copyEffectParams (EffectParams(), s);

    juce::AudioBuffer<float> out (2, 10000);
    out.clear();
    engine.renderMix (out, 0, 10000, {}, -1, nullptr, nullptr);

    ASSERT_EQ (instrument.blocks, 3);
    EXPECT_EQ (instrument.blockSizes[0], 4096);
    EXPECT_EQ (instrument.blockSizes[1], 4096);
    EXPECT_EQ (instrument.blockSizes[2], 1808);
    const float left = softClipSample (2.0f), right = softClipSample (4.0f);
    for (const int i : { 0, 4095, 4096, 9999 })
    {
        EXPECT_FLOAT_EQ (out.getSample (0, i), left);
        EXPECT_FLOAT_EQ (out.getSample (1, i), right);
    }
    EXPECT_FLOAT_EQ (engine.postMasterPeak.load(), right);
    EXPECT_LE (right, 1.0f);

    engine.renderMix (out, 0, 0, {}, -1, nullptr, nullptr);
    EXPECT_EQ (engine.postMasterPeak.load(), 0.0f);
    EXPECT_EQ (engine.postMasterRms.load(), 0.0f);
}

// A mono output gets no master chain and no master plugins, and its meters read
// channel 0 for both sides.
TEST (BlockRendering, MonoOutputSkipsTheMasterChain)
{
    EngineFixture f;
    f.giveInstrument (0, 0.25f);
    testplugins::install (f.engine->busPlugins[0][0], std::make_unique<TestPlugin> (2, 2, 0.5f));
    setEffectParam (f.engine->masterEffects, "amp_on", 1);

    const auto stereo = f.render (256);
    const auto mono = f.render (256, {}, -1, nullptr, 1);
    EXPECT_FLOAT_EQ (mono.getSample (0, 100), 0.25f * 0.8f);
    EXPECT_FLOAT_EQ (f.engine->preMasterPeak.load(), 0.2f);
    EXPECT_FLOAT_EQ (f.engine->postMasterPeak.load(), 0.2f);
    EXPECT_GT (std::abs (stereo.getSample (0, 100) - 0.2f), 0.01f);   // the master chain and plugin ran
}

// The pan law (equal power, +3 dB at the edges), the fader, the output routing and the
// sends, taken after fader and pan whatever the destination.
TEST (BlockRendering, PanSendAndRoutingLaws)
{
    struct Case
    {
        float pan, volume, sendA;
        int output;
        float groupOneLevel;
        float expectLeft, expectRight;   // output of a layer playing 0.5 left, 1.0 right
    };
    const Case cases[] = {
        { 0.0f, 0.8f, 0.0f, 0, 1.0f, 0.4f, 0.8f },                         // centre: both gains the fader
        { -1.0f, 0.8f, 0.0f, 0, 1.0f, 0.5f * 1.1313708f, 0.0f },           // hard left: sqrt 2 x 0.8
        { 1.0f, 0.5f, 0.0f, 7, 1.0f, 0.0f, 0.70710678f },                  // output 7 plays into the master
        { 0.0f, 0.8f, 0.5f, 1, 0.0f, 0.5f * 0.4f, 1.0f * 0.4f },           // group silenced: only the send
        { 0.0f, 0.8f, 0.0f, 1, 0.5f, 0.2f, 0.4f },                         // through group 1 at half level
    };
    for (const auto& c : cases)
    {
        EngineFixture f;
        f.giveInstrument (0, 0.5f);
        auto& l = f.engine->layer (0);
        setLayerParam (l, "pan", c.pan);
        setLayerParam (l, "volume", c.volume);
        setLayerParam (l, "senda", c.sendA);
        setLayerParam (l, "output", c.output);
        f.engine->groupLevels[0] = c.groupOneLevel;
        // Channel 1 of the test instrument is twice channel 0, past the soft clip knee
        // for some cases, so compare before the clip by keeping the levels below 0.8.
        const auto out = f.render (256);
        SCOPED_TRACE (testing::Message() << "pan " << c.pan << " output " << c.output << " send " << c.sendA);
        EXPECT_NEAR (out.getSample (0, 50), softClipSample (c.expectLeft), 1e-5);
        EXPECT_NEAR (out.getSample (1, 50), softClipSample (c.expectRight), 1e-5);
    }
}

// A layer routed to output 2 feeds group 2; a group at level 0 adds nothing and its
// meter stays 0.
TEST (BlockRendering, GroupMetersFollowTheirLevel)
{
    EngineFixture f;
    f.giveInstrument (0, 0.3f);
    setLayerParam (f.engine->layer (0), "output", 2);
    f.render (256);
    EXPECT_NEAR (f.engine->groupMeters[1].load(), 0.6f * 0.8f, 1e-6);
    EXPECT_EQ (f.engine->groupMeters[0].load(), 0.0f);

    // A level turned to 0 fades out over one block, then the group adds nothing.
    f.engine->groupLevels[1] = 0.0f;
    f.engine->groupMeters[1] = 0.0f;
    const auto fading = f.render (256);
    EXPECT_NEAR (fading.getSample (0, 0), 0.3f * 0.8f, 1e-6f);
    EXPECT_NEAR (fading.getSample (0, 255), 0.3f * 0.8f / 256.0f, 1e-5f);
    EXPECT_EQ (f.engine->groupMeters[1].load(), 0.0f);
    const auto out = f.render (256);
    EXPECT_EQ (sound::peak (out.getReadPointer (0), 256), 0.0f);
    EXPECT_EQ (f.engine->groupMeters[1].load(), 0.0f);
}

// A group's reverb tail keeps its chain running after the input falls silent, until
// its meter drops below 1e-5; from then on the silent group is skipped.
TEST (BlockRendering, GroupReverbTailRunsUntilItsMeterFalls)
{
    EngineFixture f;
    f.giveInstrument (0, 0.3f, false);
    setLayerParam (f.engine->layer (0), "output", 1);
    setEffectParam (f.engine->groups[0], "reverb_on", 1);
    setEffectParam (f.engine->groups[0], "reverb_mix", 1);

    juce::MidiBuffer hit;
    hit.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    f.render (256, hit);

    int blocks = 0;
    float tailPeak = 0.0f;
    while (f.engine->groupMeters[0].load() >= 1.0e-5f && blocks < 20000)
    {
        const auto out = f.render (256);
        if (blocks == 20)
            tailPeak = sound::peak (out.getReadPointer (0), 256);
        ++blocks;
    }
    EXPECT_GT (tailPeak, 1.0e-4f);   // the tail sounds with no input
    ASSERT_LT (blocks, 20000);
    EXPECT_GT (blocks, 40);

    const float meter = f.engine->groupMeters[0].load();
    for (int b = 0; b < 50; ++b)
    {
        const auto out = f.render (256);
        ASSERT_EQ (sound::peak (out.getReadPointer (0), 256), 0.0f);
    }
    EXPECT_EQ (f.engine->groupMeters[0].load(), meter);   // skipped: meter untouched
}

// A group playing a plugin does not rest when its input and meter fall silent: the plugin
// (a delay, say) may sound seconds later and does not reliably tell when. Bypassed, the
// plugin lets the silent group rest as one without plugins does.
TEST (BlockRendering, AGroupPlayingAPluginNeverRests)
{
    EngineFixture f;
    f.giveInstrument (0, 0.3f, false);
    setLayerParam (f.engine->layer (0), "output", 1);
    auto made = std::make_unique<TestPlugin> (2, 2, 1.0f);
    auto& plugin = *made;
    testplugins::install (f.engine->busPlugins[5][0], std::move (made));

    juce::MidiBuffer hit;
    hit.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    f.render (256, hit);
    int blocks = 0;
    while (f.engine->groupMeters[0].load() >= 1.0e-5f && blocks < 20000)
    {
        f.render (256);
        ++blocks;
    }
    ASSERT_LT (blocks, 20000);

    const int before = plugin.blocks;
    for (int b = 0; b < 50; ++b)
        f.render (256);
    EXPECT_EQ (plugin.blocks, before + 50) << "the plugin heard every silent block";

    f.engine->busPlugins[5][0].bypassed = true;
    EXPECT_TRUE (groupCanRest (*f.engine, 0, f.engine->groupBus.getReadPointer (0), f.engine->groupBus.getReadPointer (1), 256));
    f.engine->busPlugins[5][0].bypassed = false;
    EXPECT_FALSE (groupCanRest (*f.engine, 0, f.engine->groupBus.getReadPointer (0), f.engine->groupBus.getReadPointer (1), 256));
}

// A muted layer reaches neither its destination nor its sends, but its processed
// sound still drives another layer's compressor.
TEST (BlockRendering, MutedLayerStillFeedsASidechain)
{
    auto quietLevel = [] (float triggerLevel)
    {
        EngineFixture f;
        f.giveInstrument (0, triggerLevel);
        setLayerParam (f.engine->layer (0), "senda", 1.0);
        f.engine->layer (0).muted = true;
        const int quiet = f.addLayerWithInstrument (0.05f);
        auto& l = f.engine->layer (quiet);
        setLayerParam (l, "comp_on", 1);
        setLayerParam (l, "comp_sidechain", 1);
        setLayerParam (l, "comp_ratio", 20);
        setLayerParam (l, "comp_attack", 0.1);
        float level = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            const auto out = f.render (256);
            level = sound::peak (out.getReadPointer (0) + 200, 56);
        }
        EXPECT_GE (f.engine->layer (0).peak.load(), triggerLevel * 0.99f);   // still metered
        return level;
    };
    const float alone = quietLevel (0.0f);
    const float ducked = quietLevel (0.45f);
    EXPECT_NEAR (alone, 0.05f * 0.8f, 1e-4);
    EXPECT_LT (ducked, alone * 0.5f);
}

// A send that no layer feeds any more still runs its chain: the echo of what it was fed
// comes back with no input, and the send's meter rises again to meet it.
TEST (BlockRendering, SendEchoPlaysOnAfterItsLayersStopFeedingIt)
{
    EngineFixture f;
    f.giveInstrument (0, 0.3f);
    setEffectParam (f.engine->sends[1], "delay_on", 1);
    setEffectParam (f.engine->sends[1], "delay_mix", 1);
    setEffectParam (f.engine->sends[1], "delay_time", 0.1);
    setLayerParam (f.engine->layer (0), "sendb", 1.0);
    f.render (256);
    setLayerParam (f.engine->layer (0), "sendb", 0.0);
    f.render (256); // the send's gain ramps down over this block
    float meter = f.engine->sendMeters[1].load();
    int rises = 0;
    for (int b = 0; b < 200; ++b)
    {
        f.render (256);
        const float now = f.engine->sendMeters[1].load();
        rises += now > meter ? 1 : 0;
        meter = now;
    }
    EXPECT_GT (rises, 0);
    EXPECT_GT (meter, 0.0f);
}

// With one layer soloed every other layer falls silent, sends included; the buses
// still run.
TEST (BlockRendering, SoloSilencesTheOtherLayersAndTheirSends)
{
    EngineFixture f;
    f.giveInstrument (0, 0.1f);
    setLayerParam (f.engine->layer (0), "senda", 1.0);
    const int other = f.addLayerWithInstrument (0.2f);
    f.engine->layer (other).soloed = true;
    const auto out = f.render (256);
    EXPECT_NEAR (out.getSample (0, 10), 0.2f * 0.8f, 1e-6);
    EXPECT_EQ (f.engine->sendMeters[0].load(), 0.0f);
}

// The meters: peak of both channels, RMS of their mono mix, and every mono sample fed
// to the scope in order.
TEST (BlockRendering, MeasureBlockLevelsGivesPeakRmsAndTheScopeFeed)
{
    const auto left = sound::sine (440.0, 48000.0, 1000, 0.5f);
    std::vector<float> right (1000, 0.0f);
    right[777] = -0.75f;
    SampleFifo feed;
    std::atomic<float> peak { 9.0f }, rms { 9.0f };
    measureBlockLevels (left.data(), right.data(), 1000, feed, peak, rms);
    EXPECT_FLOAT_EQ (peak.load(), 0.75f);
    double sum = 0.0;
    for (int i = 0; i < 1000; ++i)
        sum += std::pow ((left[(size_t) i] + right[(size_t) i]) * 0.5, 2.0);
    EXPECT_NEAR (rms.load(), std::sqrt (sum / 1000.0), 1e-6);
    ASSERT_EQ (feed.getNumReady(), 1000);
    std::vector<float> fed (1000);
    feed.read (fed.data(), 1000);
    EXPECT_FLOAT_EQ (fed[777], (left[777] - 0.75f) * 0.5f);
    EXPECT_FLOAT_EQ (fed[999], left[999] * 0.5f);

    measureBlockLevels (left.data(), left.data(), 0, feed, peak, rms);
    EXPECT_EQ (peak.load(), 0.0f);
    EXPECT_EQ (rms.load(), 0.0f);
}

// A group's meter takes the largest magnitude of both channels (a NaN never wins), and a
// group rests only on samples that are all 0 or -0: for runs of any length, with the
// sample that decides in the vector part or the tail.
TEST (BlockRendering, AGroupMeterTakesTheLargestMagnitudeAndRestsOnlyOnZeros)
{
    EngineFixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { int length; int at; float value; float peak; bool rests; };
    const Case cases[] = {
        { 256, 17, -0.75f, 0.75f, false }, { 256, 255, 0.5f, 0.5f, false }, { 37, 36, -0.9f, 0.9f, false },
        { 37, 2, nan, 0.25f, false },      { 3, 1, nan, 0.25f, false },      { 7, 5, -0.0f, 0.25f, false },
        { 64, 63, 1.0e-30f, 0.25f, false }, { 255, 254, -2.0f, 2.0f, false },
    };
    for (const auto& c : cases)
    {
        std::vector<float> left ((size_t) c.length, 0.0f), right ((size_t) c.length, -0.0f);
        left[(size_t) (c.length / 2)] = 0.25f;
        right[(size_t) c.at] = c.value;
        const auto heard = right;
        f.engine->groupMeters[0] = 0.0f;
        renderBusChain (*f.engine, 0, left.data(), right.data(), c.length, 2.0f);
        ASSERT_EQ (std::memcmp (right.data(), heard.data(), heard.size() * sizeof (float)), 0) << "the group's chain is off";
        EXPECT_EQ (f.engine->groupMeters[0].load(), c.peak * 2.0f) << c.length << " " << c.at;
        EXPECT_EQ (groupCanRest (*f.engine, 1, left.data(), right.data(), c.length), false) << c.length << " " << c.at;
    }

    // Zeros of either sign rest; the smallest number that is not zero does not.
    for (const int length : { 3, 37, 256 })
    {
        std::vector<float> left ((size_t) length, -0.0f), right ((size_t) length, 0.0f);
        EXPECT_TRUE (groupCanRest (*f.engine, 1, left.data(), right.data(), length)) << length;
        right[(size_t) length - 1] = std::numeric_limits<float>::denorm_min();
        EXPECT_FALSE (groupCanRest (*f.engine, 1, left.data(), right.data(), length)) << length;
    }
}
