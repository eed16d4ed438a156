/*
 * Checks the drum tables as plain data: key names, the standard kit, the presets chosen by index
 * and the edits laid over a preset. Each kit is an array indexed by MIDI key, and single pieces
 * are compared with fixed numbers; no sound is rendered. The standard kit is also the yardstick
 * for the fallback and the edits, so a change to one of its pieces can show up in several tests.
 */
#include <gtest/gtest.h>
#include "engine/synth/DrumKit.h"

TEST (DrumKit, KeyNames)
{
    // A key from 0 to 127 without a name of its own gives "Note" and its number; outside that
    // range the name is empty.
    struct Case { int key; const char* name; };
    for (const auto c : { Case { 36, "Kick" }, Case { 60, "High bongo" }, Case { 20, "Note 20" },
                          Case { 87, "Open surdo" }, Case { 88, "Note 88" }, Case { 128, "" }, Case { -1, "" } })
        EXPECT_EQ (drumKeyName (c.key), juce::String (c.name)) << c.key;

    EXPECT_EQ (drumKitNames().joinIntoString (","), "Standard,Electronic,Tight,Lo-fi,Big room");
    // This one is an assert because front() and back() of an empty list are undefined.
    ASSERT_EQ (drumKeyOrder().size(), 41u);
    EXPECT_EQ (drumKeyOrder().front(), 36);
    EXPECT_EQ (drumKeyOrder().back(), 82);
}

TEST (DrumKit, StandardTableShapes)
{
    const auto kit = defaultDrumSounds();
    // The toms climb by 1.22 from 72 Hz and strike 1.6 times higher.
    EXPECT_NEAR (kit[50].endFrequency, 194.59, 0.005);
    // Key 50 lies five steps up: 72 x 1.22^5 = 194.59, and 194.59 x 1.6 = 311.35.
    EXPECT_NEAR (kit[50].startFrequency, 311.35, 0.005);
    EXPECT_STREQ (kit[35].name, "Kick 2");
    EXPECT_EQ (kit[35].endFrequency, 44.0);
    EXPECT_FLOAT_EQ (kit[35].bodyDecay, 0.45f);
    EXPECT_FLOAT_EQ (kit[39].hold, 0.03f);
    EXPECT_FLOAT_EQ (kit[39].gateRate, 110.0f);
    EXPECT_STREQ (kit[0].name, "Tick");
    EXPECT_EQ (kit[127].startFrequency, 1500.0);
}

TEST (DrumKit, Presets)
{
    const auto electronic = makeDrumKit (1);
    EXPECT_STREQ (electronic[35].name, "Kick");
    EXPECT_EQ (electronic[35].endFrequency, 42.0);
    EXPECT_EQ (electronic[35].sweepTime, electronic[36].sweepTime);
    // Key names do not follow the preset: the piece on key 35 is now called "Kick", the key still
    // "Kick 2".
    EXPECT_EQ (drumKeyName (35), "Kick 2");
    EXPECT_FLOAT_EQ (electronic[39].gateRate, 140.0f);

    const auto tight = makeDrumKit (2);
    EXPECT_FLOAT_EQ (tight[36].bodyDecay, 0.38f * 0.55f);
    EXPECT_FLOAT_EQ (tight[39].hold, 0.03f * 0.55f);

    const auto lofi = makeDrumKit (3);
    EXPECT_DOUBLE_EQ (lofi[0].startFrequency, 1410.0);
    EXPECT_FLOAT_EQ (lofi[0].noiseHighPass, 1500.0f);
    EXPECT_FLOAT_EQ (lofi[0].noiseLowPass, 5000.0f);

    const auto big = makeDrumKit (4);
    EXPECT_EQ (big[36].endFrequency, 44.0);
    EXPECT_FLOAT_EQ (big[36].bodyDecay, 0.608f);
    EXPECT_EQ (big[38].endFrequency, 160.0);

    // An index past the five presets gives the standard kit, byte for byte.
    const auto other = makeDrumKit (7), standard = defaultDrumSounds();
    for (size_t k = 0; k < 128; ++k)
        EXPECT_EQ (std::memcmp (&other[k], &standard[k], sizeof (DrumSound)), 0) << k;
}

TEST (DrumKit, Edits)
{
    std::array<DrumEdit, 128> edits {};
    edits[36].pitch = 12.0f;
    edits[42].brightness = 3.0f;
    edits[38].decay = 2.0f;
    const auto kit = applyDrumEdits (0, edits);
    const auto plain = defaultDrumSounds();

    // Pitch counts in semitones, so 12 doubles both ends of the sweep: 158.4 to 316.8 Hz and 48 to
    // 96 Hz.
    EXPECT_NEAR (kit[36].startFrequency, 316.8, 1e-9);
    EXPECT_NEAR (kit[36].endFrequency, 96.0, 1e-9);
    // Brightness counts in octaves: 3 multiplies the noise band by 8, here 7000 and 16000 Hz,
    // before the clamp.
    EXPECT_FLOAT_EQ (kit[42].noiseHighPass, 18000.0f); // clamped from 56000
    EXPECT_FLOAT_EQ (kit[42].noiseLowPass, 20000.0f);  // clamped from 128000
    EXPECT_FLOAT_EQ (kit[38].bodyDecay, 2 * plain[38].bodyDecay);
    EXPECT_FLOAT_EQ (kit[38].partialDecay, 2 * plain[38].partialDecay);
    EXPECT_FLOAT_EQ (kit[38].noiseDecay, 2 * plain[38].noiseDecay);
    EXPECT_EQ (kit[38].sweepTime, plain[38].sweepTime);
    EXPECT_FLOAT_EQ (kit[38].bodyLevel, plain[38].bodyLevel);
    // A neutral edit leaves the piece as the preset has it, without the band clamps.
    EXPECT_FLOAT_EQ (kit[46].noiseLowPass, 16000.0f);
    EXPECT_EQ (std::memcmp (&kit[60], &plain[60], sizeof (DrumSound)), 0);
}
