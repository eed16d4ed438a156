// The whole effect chain, with every effect on and its settings and the Spool's Hold
// moving during the render, compared with renders saved in tests/engine/reference. The
// chain may be made cheaper, but what it plays must stay the same to the ear: the
// difference from the saved render has to stay far below anything audible.
//
// To save new renders (only after a change that is meant to alter the sound), run the
// tests with SORVELIN_SAVE_REFERENCE=1 set.
#include "tests/engine/effects/ChainTestRig.h"
#include "engine/playback/SongClock.h"
#include "tests/support/SoundMeasure.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int length = 48000;

juce::File referenceFolder()
{
    // This file's own path, as the compiler saw it: absolute, or relative to the build
    // folder, which is where the test program lives.
    const juce::String source (__FILE__);
    const auto here = juce::File::isAbsolutePath (source)
                          ? juce::File (source)
                          : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile (source);
    return here.getParentDirectory().getChildFile ("reference");
}

// A stereo test signal with pitch, transients and noise: plucked saw chords, a noise
// burst every quarter second, the right channel a little different from the left.
void makeInput (std::vector<float>& left, std::vector<float>& right)
{
    left.assign ((size_t) length, 0.0f);
    right.assign ((size_t) length, 0.0f);
    juce::Random random (11);
    const double notes[] = { 110.0, 164.8, 220.0, 277.2 };

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double sinceChord = std::fmod (t, 0.375);
        const double chordIndex = std::floor (t / 0.375);
        double chord = 0.0;
        for (int n = 0; n < 4; ++n)
        {
            const double hz = notes[n] * (1.0 + 0.25 * std::fmod (chordIndex, 3.0));
            const double phase = std::fmod (hz * t, 1.0);
            chord += (2.0 * phase - 1.0) * 0.09;
        }
        chord *= std::exp (-sinceChord * 6.0);

        const double sinceBurst = std::fmod (t, 0.25);
        const float noise = (random.nextFloat() * 2.0f - 1.0f) * (float) (0.3 * std::exp (-sinceBurst * 40.0));
        left[(size_t) i] = (float) chord + noise;
        right[(size_t) i] = (float) (chord * 0.8) - noise * 0.6f;
    }
}

struct Scenario
{
    const char* name;
    int blockSize;
    std::function<void (ChainRig&)> settings;
    std::function<void (ChainRig&, int sample)> automation; // run before every block
};

void everyEffectOn (ChainRig& rig)
{
    for (const char* key : { "eq_on", "wah_on", "dist_on", "crush_on", "amp_on", "comp_on",
                             "mod_on", "delay_on", "spool_on", "reverb_on", "limit_on" })
        rig.set (key, 1);
    rig.set ("eq_low", 4);
    rig.set ("eq_mid", -3);
    rig.set ("eq_high", 5);
    rig.set ("wah_mix", 0.6);
    rig.set ("dist_drive", 9);
    rig.set ("dist_mix", 0.5);
    rig.set ("crush_bits", 12);
    rig.set ("crush_rate", 22000);
    rig.set ("crush_mix", 0.5);
    rig.set ("amp_gain", 6);
    rig.set ("amp_bass", 3);
    rig.set ("amp_treble", -2);
    rig.set ("comp_threshold", -30);
    rig.set ("comp_ratio", 4);
    rig.set ("comp_makeup", 6);
    rig.set ("delay_time", 0.11);
    rig.set ("delay_feedback", 0.5);
    rig.set ("limit_gain", 6);
}

std::vector<Scenario> scenarios()
{
    return {
        { "chop", 256,
          [] (ChainRig& rig)
          {
              everyEffectOn (rig);
              rig.set ("mod_type", 0);
              rig.set ("dist_type", 0);
              rig.set ("spool_mode", 0);
              rig.set ("spool_division", 0);
              rig.set ("spool_chance", 0.8);
              rig.set ("spool_repeats", 0.8);
              rig.set ("spool_shuffle", 0.5);
              rig.set ("spool_reverse", 0.4);
              rig.set ("spool_octave", 0.4);
              rig.set ("spool_warp", 0.6);
              rig.set ("spool_length", 0.5);
              rig.set ("spool_wow", 1.0);
              rig.set ("spool_flutter", 0.3);
              rig.set ("spool_tension", 0.7);
              rig.set ("spool_damage", 0.6);
              rig.set ("spool_hiss", 0.3);
              rig.set ("spool_width", 0.5);
              rig.set ("spool_wear", 0.4);
              rig.set ("spool_drive", 0.5);
              rig.set ("spool_mix", 0.7);
          },
          [] (ChainRig& rig, int sample)
          {
              songClock.store (120.0, sample / rate * 2.0, true);
              if (sample >= 14400)
                  rig.set ("spool_warp", 0.2);
              if (sample >= 19200)
                  rig.set ("spool_mix", 0.9);
              rig.params.spoolHold.store (sample >= 26400 && sample < 38400 ? 1 : 0);
          } },
        { "tapeloop", 100,
          [] (ChainRig& rig)
          {
              everyEffectOn (rig);
              rig.set ("mod_type", 1);
              rig.set ("dist_type", 1);
              rig.set ("spool_mode", 1);
              rig.set ("spool_length", 0.25);
              rig.set ("spool_speed", 0.7);
              rig.set ("spool_feedback", 0.9);
              rig.set ("spool_wow", 1.5);
              rig.set ("spool_flutter", 0.4);
              rig.set ("spool_tension", 0.8);
              rig.set ("spool_damage", 0.6);
              rig.set ("spool_splice", 0.8);
              rig.set ("spool_gap", 0.6);
              rig.set ("spool_width", 0.7);
              rig.set ("spool_mix", 0.6);
          },
          [] (ChainRig& rig, int sample)
          {
              songClock.store (120.0, 0.0, false);
              if (sample >= 24000)
                  rig.set ("spool_speed", 1.6);
              rig.params.spoolHold.store (sample >= 33600 && sample < 40800 ? 1 : 0);
          } },
        { "nospool", 480,
          [] (ChainRig& rig)
          {
              everyEffectOn (rig);
              rig.set ("spool_on", 0);
              rig.set ("mod_type", 2);
              rig.set ("mod_feedback", 0.6);
              rig.set ("dist_type", 2);
              rig.set ("wah_reso", 9);
          },
          [] (ChainRig& rig, int sample)
          {
              if (sample >= 24000)
                  rig.set ("wah_depth", 0.3);
          } },
    };
}

void render (const Scenario& s, std::vector<float>& left, std::vector<float>& right)
{
    makeInput (left, right);
    songClock.store (120.0, 0.0, false);
    ChainRig rig;
    s.settings (rig);
    rig.chain.ensureSpoolTape();

    for (int start = 0; start < length; start += s.blockSize)
    {
        const int n = std::min (s.blockSize, length - start);
        s.automation (rig, start);
        renderEffectChain (rig.chain, left.data() + start, right.data() + start, n, nullptr, nullptr);
    }
    songClock.store (120.0, 0.0, false);
}

// The saved form: a float scale, then left and right as 16-bit values of sample / scale.
bool save (const juce::File& file, const std::vector<float>& left, const std::vector<float>& right)
{
    float scale = std::max (sound::peak (left), sound::peak (right));
    scale = scale > 0.0f ? scale : 1.0f;
    juce::MemoryOutputStream data;
    data.writeFloat (scale);
    for (const auto* channel : { &left, &right })
        for (float x : *channel)
            data.writeShort ((short) std::lround (std::clamp (x / scale, -1.0f, 1.0f) * 32767.0f));
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (data.getData(), data.getDataSize());
}

bool load (const juce::File& file, std::vector<float>& left, std::vector<float>& right)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block) || block.getSize() != 4 + 2 * 2 * (size_t) length)
        return false;
    juce::MemoryInputStream in (block, false);
    const float scale = in.readFloat();
    for (auto* channel : { &left, &right })
    {
        channel->resize ((size_t) length);
        for (auto& x : *channel)
            x = (float) in.readShort() / 32767.0f * scale;
    }
    return true;
}
} // namespace

TEST (EffectChainReference, PlaysAsTheSavedRenders)
{
    const bool saving = juce::SystemStats::getEnvironmentVariable ("SORVELIN_SAVE_REFERENCE", {}).isNotEmpty();

    for (const auto& s : scenarios())
    {
        SCOPED_TRACE (s.name);
        std::vector<float> left, right;
        render (s, left, right);
        const auto file = referenceFolder().getChildFile (juce::String (s.name) + ".s16");

        if (saving)
        {
            ASSERT_TRUE (save (file, left, right)) << file.getFullPathName();
            continue;
        }

        std::vector<float> savedLeft, savedRight;
        ASSERT_TRUE (load (file, savedLeft, savedRight)) << "no saved render at " << file.getFullPathName();

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& now = ch == 0 ? left : right;
            const auto& saved = ch == 0 ? savedLeft : savedRight;
            std::vector<float> difference (now.size());
            for (size_t i = 0; i < now.size(); ++i)
                difference[i] = now[i] - saved[i];

            // The saved render must carry real sound, or the comparison proves nothing.
            const double level = sound::rms (saved);
            ASSERT_GT (level, 0.01);
            // The difference stays 70 dB below the sound (the saved values themselves
            // are rounded to 16 bits, about 85 dB below it), and no single sample moves
            // by more than a small step.
            EXPECT_LT (sound::gainToDb (sound::rms (difference) / level), -70.0) << "channel " << ch;
            EXPECT_LT (sound::peak (difference), 0.01f) << "channel " << ch;
        }
    }
}
