/*
 * Plays MIDI messages through a whole LayerSynth and checks the rendered samples and the state of
 * its voices: pitch, glides, morphing, vibrato, voice allocation, filter, meters and fades. The
 * rig collects the output of successive renders in one buffer, and message times count from the
 * start of that buffer, not of the current render. Settings and the hold drone are set before the
 * render that should hear them. Many expectations rest on a single oscillator at full level
 * peaking at 0.2, and on the default rate of 44100 Hz.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
#include <functional>
#include "SynthTestRig.h"
#include "tests/support/SoundMeasure.h"

namespace
{
using Rig = SynthTestRig;

// Pitch of the left channel in a window centred on a time.
double pitchAt (const Rig& rig, double seconds, double windowSeconds = 0.02)
{
    // Half the window lies on each side, so the time must be at least half a window away from both
    // ends of the rendered sound. A moving pitch comes out as its average over the window.
    const int half = rig.at (windowSeconds / 2);
    const int centre = rig.at (seconds);
    return sound::zeroCrossingFrequency (rig.left.data() + centre - half, (size_t) (2 * half), rig.sampleRate);
}

// Lists the note of every voice in slot order, whether the voice is sounding or not.
std::vector<int> voiceNotes (const LayerSynth& synth)
{
    std::vector<int> notes;
    for (const auto& v : synth.voices)
        notes.push_back (v.note);
    return notes;
}
} // namespace

TEST (LayerSynth, OneOscillatorAt440PlaysTheLevel5FrameAtOneFifth)
{
    Rig rig;
    rig.setFrames ({ makeSawFrame() });
    rig.render (4096, { { 0, Rig::on (69) } });

    // Expected: 0.2 x the saw's 32-harmonic copy, read at 440/44100 cycles per sample.
    const auto& level5 = rig.frames.load()->sets[0]->levels[5];
    // The reference oscillator steps 440 / 44100 x 2048 = 20.43 table entries per sample. 32
    // harmonics of 440 Hz reach 14080 Hz, while 64 would pass half the sample rate.
    double phase = 0.0, worst = 0.0;
    for (int i = 0; i < 4096; ++i)
    {
        const double pos = phase * 2048.0;
        // Linear interpolation between neighbouring entries; the mask makes entry 2047 blend into
        // entry 0.
        const int o = (int) pos;
        const float f = (float) (pos - o);
        const float expected = 0.2f * (level5[(size_t) o] + (level5[(size_t) ((o + 1) & 2047)] - level5[(size_t) o]) * f);
        // The reference has a constant level, so the first 2 ms of the note are left out, though
        // its phase runs on through them.
        if (i > rig.at (0.002))
            worst = std::max (worst, (double) std::abs (rig.left[(size_t) i] - expected));
        phase += 440.0 / 44100.0;
        phase -= std::floor (phase);
    }
    EXPECT_LT (worst, 1e-4);
    EXPECT_EQ (rig.left, rig.right); // a single oscillator sits in the middle
}

TEST (LayerSynth, MonoGlideFrom220To880PassesA440AtTheMidpoint)
{
    Rig rig;
    rig.settings.glide = 1.0f;
    rig.render (rig.at (1.2), { { 0, Rig::on (57) }, { rig.at (0.1), Rig::on (81) } });

    // The glide starts at 0.1 s and lasts 1 s, so 0.6 s is its midpoint. It is even in pitch, not
    // in hertz: halfway between 220 and 880 Hz is 440, where a straight line in hertz would give
    // 550.
    EXPECT_NEAR (pitchAt (rig, 0.05), 220.0, 2.0);
    EXPECT_NEAR (pitchAt (rig, 0.6), 440.0, 6.0);
    EXPECT_NEAR (pitchAt (rig, 1.15), 880.0, 5.0);
    EXPECT_EQ (rig.synth->countActiveVoices(), 1);
}

TEST (LayerSynth, SlidesOnChannel15GlideEverySoundingVoiceByTheirThirdByte)
{
    struct Case { int velocity; double pitchAfterOneSecond; };
    // Velocity 127 is a 2 s glide from 220 to 880 Hz (440 at 1 s); 0 does nothing.
    for (const auto c : { Case { 127, 440.0 }, Case { 0, 220.0 } })
    {
        Rig rig;
        // The slide begins at 0.1 s and is measured one second later, halfway through its two
        // octaves. The note-off on channel 15 names the sounding key and still must not release
        // it.
        rig.render (rig.at (1.2), { { 0, Rig::on (57) },
                                    { rig.at (0.1), Rig::on (81, c.velocity, 15) },
                                    { rig.at (0.2), Rig::off (57, 15) } });
        EXPECT_NEAR (pitchAt (rig, 1.1), c.pitchAfterOneSecond, c.pitchAfterOneSecond * 0.015) << c.velocity;
        EXPECT_EQ (rig.synth->countActiveVoices(), 1);
    }
}

TEST (LayerSynth, MorphMovesThroughTheFramesOverTheMorphTime)
{
    Rig rig;
    // Five constant frames: the output level shows which frames are read and how mixed.
    std::vector<WaveFrame> cycles (5);
    for (int k = 0; k < 5; ++k)
        cycles[(size_t) k].fill (0.1f * (k + 1));
    rig.setFrames (cycles);
    rig.settings.morph = 0.0f;
    rig.settings.morphEnd = 1.0f;
    rig.settings.morphTime = 2.0f;
    rig.render (rig.at (2.5), { { 0, Rig::on (69) } }, 16);

    // Morph runs from 0 to 1 over four frame steps in 2 s, so the position is 2 x t: 2.0 at 1 s,
    // and 2.5 at 1.25 s, which mixes 0.3 and 0.4 to 0.35.
    EXPECT_NEAR (rig.left[(size_t) rig.at (1.0)], 0.2 * 0.3, 1e-3);          // frame 3 alone
    EXPECT_NEAR (rig.left[(size_t) rig.at (1.25)], 0.2 * 0.35, 1e-3);        // frames 3 and 4, half and half
    EXPECT_NEAR (rig.left[(size_t) rig.at (2.2)], 0.2 * 0.5, 1e-6);          // frame 5 from 2 s on
}

TEST (LayerSynth, VibratoSwingsByItsDepthAfterItsDelay)
{
    // The first case leaves the wheel at 0, so its depth of 50 must add nothing; the second has
    // only the wheel, fully up.
    struct Case { const char* name; float amount, wheelDepth; int modulation; };
    // +-100 cents either on every note or from the modulation wheel (controller 1).
    for (const auto c : { Case { "amount", 100.0f, 50.0f, 0 }, Case { "wheel", 0.0f, 100.0f, 127 } })
    {
        Rig rig;
        rig.settings.vibAmount = c.amount;
        rig.settings.vibDepth = c.wheelDepth;
        rig.settings.vibRate = 2.0f;
        rig.settings.vibDelay = 0.5f;
        rig.render (rig.at (2.5), { { 0, juce::MidiMessage::controllerEvent (1, 1, c.modulation) }, { 0, Rig::on (69) } });

        // Returns the lowest and highest pitch found in steps of 10 ms. The limits used below keep
        // each 20 ms window inside the rendered sound, and the early ones also end before the 0.5
        // s delay is over.
        auto range = [&] (double from, double to)
        {
            double lo = 1e9, hi = 0;
            for (double t = from; t < to; t += 0.01)
            {
                const double f = pitchAt (rig, t, 0.02);
                lo = std::min (lo, f);
                hi = std::max (hi, f);
            }
            return std::pair { lo, hi };
        };
        const auto [earlyLo, earlyHi] = range (0.02, 0.49);
        EXPECT_NEAR (earlyLo, 440.0, 4.0) << c.name;
        EXPECT_NEAR (earlyHi, 440.0, 4.0) << c.name;

        // 1.4 s hold almost three swings at 2 Hz, so both extremes are met: about 466.2 and 415.3
        // Hz.
        const auto [lo, hi] = range (1.0, 2.4);
        EXPECT_NEAR (hi, 440.0 * std::pow (2.0, 100.0 / 1200.0), 6.0) << c.name;
        EXPECT_NEAR (lo, 440.0 * std::pow (2.0, -100.0 / 1200.0), 6.0) << c.name;
    }
}

TEST (LayerSynth, TheHoldDroneFollowsItsSwitchAndFrequency)
{
    Rig rig;
    rig.settings.release = 0.01f;
    rig.settings.source = 2; // the drone stays a synthesiser voice in a drum layer
    rig.synth->setSynthHold (110.0, true);
    rig.render (rig.at (0.3));
    EXPECT_NEAR (sound::fftPeakFrequency (rig.left.data() + 2000, 8192, rig.sampleRate), 110.0, 0.5);

    rig.synth->setSynthHold (30000.0, true); // clamped to 20000 Hz
    EXPECT_EQ (rig.synth->holdFrequency.load(), 20000.0);
    // Replaces the clamped frequency before anything is rendered, so the 20000 Hz tone is never
    // heard.
    rig.synth->setSynthHold (220.0, true);
    rig.render (rig.at (0.3));
    EXPECT_NEAR (sound::fftPeakFrequency (rig.left.data() + rig.at (0.3) + 500, 8192, rig.sampleRate), 220.0, 0.5);
    // The new frequency moved the sounding drone instead of starting a second voice.
    EXPECT_EQ (rig.synth->countActiveVoices(), 1);

    rig.synth->setSynthHold (220.0, false);
    rig.render (rig.at (0.1));
    EXPECT_EQ (rig.synth->countActiveVoices(), 0);
}

TEST (LayerSynth, ARetunedKeySoundsAtItsNewFrequency)
{
    Rig rig;
    // Key 69 is 440 Hz in standard tuning, so 452 can only come from the key table.
    rig.keys.setFrequency (69, 452.0);
    rig.render (rig.at (0.3), { { 0, Rig::on (69) } });
    EXPECT_NEAR (sound::fftPeakFrequency (rig.left.data() + 1000, 8192, rig.sampleRate), 452.0, 0.5);
}

TEST (LayerSynth, TheSeventeenthNoteTakesTheOldestVoiceEvenTheDrone)
{
    Rig rig;
    rig.synth->setSynthHold (55.0, true);
    rig.render (64); // the drone starts first, so it is the oldest voice
    std::vector<Rig::TimedMessage> notes;
    // Starting the keys one sample apart gives the voices a clear order of age. Keys 40 to 55 with
    // the drone make 17 sounds for 16 voices.
    for (int k = 0; k < 16; ++k)
        notes.push_back ({ (int) rig.left.size() + k, Rig::on (40 + k) });
    rig.render (64, notes);

    auto notesNow = voiceNotes (*rig.synth);
    EXPECT_EQ (std::count (notesNow.begin(), notesNow.end(), SynthVoice::holdNote), 0);
    // This 55 is the last key pressed, not the drone's 55 Hz; the drone's voice carries holdNote.
    EXPECT_EQ (std::count (notesNow.begin(), notesNow.end(), 55), 1); // all 16 keys sound

    // The next block starts the drone again in the oldest voice, the first key's.
    rig.render (64);
    notesNow = voiceNotes (*rig.synth);
    EXPECT_EQ (std::count (notesNow.begin(), notesNow.end(), SynthVoice::holdNote), 1);
    EXPECT_EQ (std::count (notesNow.begin(), notesNow.end(), 40), 0);
}

TEST (LayerSynth, VoiceAllocationCases)
{
    struct Case
    {
        const char* name;
        float glide;
        std::vector<int> events; // positive: note-on of the key; negative: note-off
        int voicesAfter;
    };
    const Case cases[] = {
        { "chord without glide", 0.0f, { 60, 64, 67 }, 3 },
        { "chord with glide moves one voice", 0.2f, { 60, 64, 67 }, 1 },
        { "re-pressing a released key reuses its voice", 0.0f, { 60, -60, 60 }, 1 },
        { "a drum key struck twice uses one voice", 0.0f, { 36, 36 }, 1 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.settings.glide = c.glide;
        // The long release keeps a released voice active to the end of the render, so a re-press
        // that took a new voice would be counted as two.
        rig.settings.release = 1.0f;
        // The case's name picks the source: one containing "drum" plays as a drum kit, so take
        // care when renaming cases.
        if (std::string (c.name).find ("drum") != std::string::npos)
            rig.settings.source = 2;
        std::vector<Rig::TimedMessage> messages;
        int t = 0;
        // Events come 2000 samples apart, the first at 2000, and the render runs 1000 samples past
        // the last.
        for (int e : c.events)
            messages.push_back ({ t += 2000, e > 0 ? Rig::on (e) : Rig::off (-e) });
        rig.render (t + 1000, messages);
        EXPECT_EQ (rig.synth->countActiveVoices(), c.voicesAfter) << c.name;
    }
}

TEST (LayerSynth, GlideReleasesTheMovedVoiceWithTheLastKey)
{
    Rig rig;
    rig.settings.glide = 0.2f;
    rig.settings.release = 0.01f;
    // Keys 60 and 64 are still held when 67 is let go. The voice is released all the same and does
    // not glide back to them.
    rig.render (rig.at (0.5), { { 0, Rig::on (60) }, { 1000, Rig::on (64) }, { 2000, Rig::on (67) }, { 4000, Rig::off (67) } });
    EXPECT_EQ (rig.synth->countActiveVoices(), 0);
}

TEST (LayerSynth, ReplayingAKeyInReleaseKeepsItsPhaseAndLevel)
{
    Rig rig;
    rig.settings.release = 2.0f;
    rig.render (rig.at (0.3), { { 0, Rig::on (69) }, { rig.at (0.1), Rig::off (69) }, { rig.at (0.2), Rig::on (69) } });

    // No jump at the re-press: the largest step between samples stays that of the sine.
    float largestStep = 0.0f;
    for (size_t i = (size_t) rig.at (0.15); i < (size_t) rig.at (0.25); ++i)
        largestStep = std::max (largestStep, std::abs (rig.left[i + 1] - rig.left[i]));
    // A sine of amplitude 0.2 at 440 Hz moves at most 0.2 x 2 pi x 440 / 44100 = 0.0125 per
    // sample; 5% is allowed on top. A restarted phase or level would show up as a larger step.
    EXPECT_LT (largestStep, 0.2f * 2.0f * (float) M_PI * 440.0f / 44100.0f * 1.05f);
    EXPECT_EQ (rig.synth->countActiveVoices(), 1);
}

TEST (LayerSynth, AllNotesOffSparesTheDrone)
{
    // Controller 123 is All Notes Off and 120 is All Sound Off in the MIDI standard.
    for (int controller : { 123, 120 })
    {
        Rig rig;
        rig.settings.release = 0.01f;
        rig.synth->setSynthHold (110.0, true);
        rig.render (rig.at (0.2), { { 100, Rig::on (60) }, { 200, Rig::on (64) },
                                    { 1000, juce::MidiMessage::controllerEvent (1, controller, 0) } });
        // The drone starts before the first key at sample 100, so it holds the first voice.
        EXPECT_EQ (voiceNotes (*rig.synth)[0], SynthVoice::holdNote);
        EXPECT_EQ (rig.synth->countActiveVoices(), 1) << controller;

        rig.synth->setSynthHold (110.0, false);
        rig.render (rig.at (0.1));
        EXPECT_EQ (rig.synth->countActiveVoices(), 0);
    }
}

TEST (LayerSynth, APitchBendTakesEffectAtItsOwnSample)
{
    Rig rig;
    rig.settings.bendRange = 12.0f;
    // Sample 11102, which is 350 samples into its block of 512.
    const int bendAt = rig.at (0.25) + 77; // in the middle of a block
    rig.render (rig.at (0.5), { { 0, Rig::on (57) }, { bendAt, juce::MidiMessage::pitchWheel (1, 16383) } }, 512);

    // This window ends right at the bend. A bend applied from the start of the block would raise
    // its last 350 samples and pull the measured pitch well above 220 Hz.
    EXPECT_NEAR (sound::zeroCrossingFrequency (rig.left.data() + bendAt - 2000, 2000, 44100), 220.0, 1.0);
    // The top wheel value 16383 is 8191 steps above the centre of 8192, so the bend falls just
    // short of a full octave: 439.96 Hz.
    EXPECT_NEAR (sound::zeroCrossingFrequency (rig.left.data() + bendAt + 40, 2000, 44100), 220.0 * std::pow (2.0, 8191.0 / 8192.0), 2.0);
}

TEST (LayerSynth, UnisonCountIsClampedAndItsLevelStaysEven)
{
    // Unison 10 plays 7 oscillators, unison 0 plays 1; noise alone never exceeds 0.2.
    for (int unison : { 0, 1, 7, 10 })
    {
        Rig rig;
        rig.settings.unison = unison;
        rig.settings.noiseMix = 1.0f;
        rig.render (rig.at (0.5), { { 0, Rig::on (69) } });
        EXPECT_EQ (rig.synth->unisonCount, juce::jlimit (1, 7, unison));
        // The two limits hold the peak between 0.19 and 0.2 for every count, so the level may
        // neither grow nor shrink with the number of oscillators.
        const float p = sound::peak (rig.left);
        EXPECT_LE (p, 0.2f + 1e-5f) << unison;
        EXPECT_GT (p, 0.19f) << unison;
    }
}

TEST (LayerSynth, FilterTypesShapeTheTone)
{
    struct Case { int type; float cutoffHz; double minDb, maxDb; };
    const Case cases[] = {
        { 3, 20.0f, -0.5, 0.5 },     // high-pass at 20 Hz passes 440 Hz
        { 3, 5.0f, -0.5, 0.5 },      // 5 Hz is treated as 20 Hz
        { 1, 100.0f, -100.0, -20.0 }, // low-pass at 100 Hz removes most of it
        { 1, 30000.0f, -0.5, 0.5 },  // above 0.45 x the rate: treated as 0.45 x the rate
    };
    const int length = 22050;
    // The unfiltered note is the reference, so only the filter's own gain is measured. It must
    // share the 48000 Hz rate of the cases, where 0.45 x the rate is 21600 Hz.
    Rig dry (48000.0);
    dry.render (length, { { 0, Rig::on (69) } });
    // The first 4000 samples, about 83 ms, are skipped so that the start of the note and the
    // filter's settling do not count.
    const double dryRms = sound::rms (dry.left.data() + 4000, (size_t) length - 4000);
    for (const auto& c : cases)
    {
        Rig rig (48000.0);
        rig.settings.filter = c.type;
        rig.settings.cutoff = c.cutoffHz;
        rig.settings.resonance = 0.0f;
        rig.render (length, { { 0, Rig::on (69) } });
        const double db = sound::gainToDb (sound::rms (rig.left.data() + 4000, (size_t) length - 4000) / dryRms);
        EXPECT_GE (db, c.minDb) << c.type << " " << c.cutoffHz;
        EXPECT_LE (db, c.maxDb) << c.type << " " << c.cutoffHz;
    }
}

TEST (LayerSynth, MetersAndScopeFollowTheBlock)
{
    Rig rig;
    // Rendered as one block of 4096, so the meters cover the whole note: a sine peaking at 0.2 has
    // an RMS of 0.141.
    rig.render (4096, { { 0, Rig::on (69) } }, 4096);
    EXPECT_NEAR (rig.synth->peak.load(), 0.2f, 0.002f);
    EXPECT_NEAR (rig.synth->level.load(), 0.2f / std::sqrt (2.0f), 0.005f);

    std::vector<float> scope (20000);
    // Asking for more than there is returns the number of samples that were waiting.
    EXPECT_EQ (rig.synth->scopeFeed.read (scope.data(), 20000), 4096);
    EXPECT_EQ (scope[1000], rig.left[1000]);

    juce::AudioBuffer<float> buffer (2, 16);
    // The note is still held, so the zeros below come from the empty block: the meters do not keep
    // their last reading.
    rig.synth->renderSynthBlock (buffer, 0, {});
    EXPECT_EQ (rig.synth->peak.load(), 0.0f);
    EXPECT_EQ (rig.synth->level.load(), 0.0f);
}

TEST (LayerSynth, NoiseFollowsTheSynthesisersRandomSequence)
{
    Rig rig;
    juce::Random reference (1234);
    rig.synth->random.setSeed (1234);
    std::vector<float> drawn (100);
    rig.synth->nextRandomFloats (drawn.data(), 100);
    for (float r : drawn)
        EXPECT_EQ (r, reference.nextFloat());
    // Equal seeds afterwards mean that exactly 100 values were drawn, so whatever draws next stays
    // in step as well.
    EXPECT_EQ (rig.synth->random.getSeed(), reference.getSeed());
}

// A sounding voice that is silenced (a layer being reset) or cut because the layer turns
// into a drum kit fades out over 2 ms: no sample steps further than the note's own
// steepest step, and the layer is silent once the 2 ms are over.
TEST (LayerSynth, SilencedAndCutVoicesFadeOutInTwoMilliseconds)
{
    // The cut runs between two renders, so its effect begins with the first sample of the next
    // one.
    struct Case { const char* name; std::function<void (SynthTestRig&)> cut; };
    const Case cases[] = {
        { "silenced", [] (SynthTestRig& r) { r.synth->fadeOutSynthVoices(); } },
        { "drum kit", [] (SynthTestRig& r) { r.settings.source = 2; } },
    };
    for (const auto& c : cases)
    {
        SynthTestRig rig;
        rig.render (4608, { { 0, SynthTestRig::on (69) } });   // 440 Hz, settled
        float ownStep = 0.0f;
        for (size_t i = 2000; i + 1 < rig.left.size(); ++i)
            ownStep = std::max (ownStep, std::abs (rig.left[i + 1] - rig.left[i]));
        // Without this a silent render would give a step limit of zero and prove nothing about the
        // fade.
        ASSERT_GT (ownStep, 0.01f);

        c.cut (rig);
        const size_t cutAt = rig.left.size();
        rig.render (2048);
        float step = 0.0f;
        // Starts one sample before the cut to include the step across the seam. 200 samples reach
        // well past the 88 samples of the fade.
        for (size_t i = cutAt - 1; i < cutAt + 200; ++i)
            step = std::max (step, std::abs (rig.left[i + 1] - rig.left[i]));
        EXPECT_LE (step, ownStep * 1.05f) << c.name;
        EXPECT_GT (std::abs (rig.left[cutAt]), 0.0f) << c.name << ": still sounding as the fade begins";
        // The fade may end up to one control interval late.
        const size_t silentFrom = cutAt + (size_t) rig.at (0.002) + LayerSynth::controlInterval;
        // Compares by magnitude, so a negative leftover counts as well; the result must be exactly
        // zero.
        EXPECT_EQ (*std::max_element (rig.left.begin() + (long) silentFrom, rig.left.end(),
                                      [] (float a, float b) { return std::abs (a) < std::abs (b); }), 0.0f) << c.name;
        EXPECT_EQ (rig.synth->countActiveVoices(), 0) << c.name;
    }
}
