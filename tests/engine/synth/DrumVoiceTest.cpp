/*
 * Renders drum notes through a whole synthesiser and measures the sound: pitch from zero
 * crossings, level from peak and RMS, and the number of voices still active. The rig switches the
 * layer to drums and seeds the noise, so a test gives the same samples on every run. Repeated
 * renders append to the same buffer, so times passed to the measurements count from the first
 * render. Settings and kits are changed between construction and a render, or between two renders.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "SynthTestRig.h"
#include "tests/support/SoundMeasure.h"

namespace
{
using Rig = SynthTestRig;

struct DrumRig : Rig
{
    DrumRig()
    {
        settings.source = 2;
        synth->random.setSeed (1);
    }

    // Frequency from the spacing of the two rising zero crossings around a time.
    double periodPitchAt (double seconds) const
    {
        // Scans from the start, so the last crossing up to the centre overwrites earlier ones,
        // while only the first one after it is kept.
        const int centre = at (seconds);
        int before = -1, after = -1;
        double fb = 0, fa = 0;
        for (int i = 1; i < (int) left.size(); ++i)
        {
            if (left[(size_t) i - 1] < 0.0f && left[(size_t) i] >= 0.0f)
            {
                // Straight-line interpolation places the crossing between two samples: -0.25 then
                // 0.75 puts it a quarter of the way. The divisor cannot be zero, as the first
                // value is below zero and the second is not.
                const double x = i - 1 + left[(size_t) i - 1] / (left[(size_t) i - 1] - left[(size_t) i]);
                if (i <= centre) { before = i; fb = x; }
                else if (after < 0) { after = i; fa = x; }
            }
        }
        // 0 means that one side of the time has no crossing.
        return before >= 0 && after >= 0 ? sampleRate / (fa - fb) : 0.0;
    }
};
} // namespace

TEST (DrumVoice, KickFallsFromItsStrikeTowardsItsEndPitch)
{
    DrumRig rig;
    rig.render (rig.at (0.5), { { 0, Rig::on (36) } });
    // 48 + 110.4 / e Hz at 40 ms.
    EXPECT_NEAR (rig.periodPitchAt (0.04), 48.0 + 110.4 * std::exp (-1.0), 4.0);
    // That is 129.8 Hz at 12 ms. The pitch falls faster here than at 40 ms and is averaged over
    // one period, hence the wider tolerance.
    EXPECT_NEAR (rig.periodPitchAt (0.012), 48.0 + 110.4 * std::exp (-0.3), 8.0);
    // Velocity 1 and body 0.95: about 0.3 at the start.
    EXPECT_NEAR (sound::peak (rig.left.data(), 2000), 0.3f, 0.04f);
}

TEST (DrumVoice, OpenCuicaRisesInPitch)
{
    DrumRig rig;
    rig.render (rig.at (0.5), { { 0, Rig::on (79) } });
    EXPECT_LT (rig.periodPitchAt (0.01), 300.0);
    EXPECT_GT (rig.periodPitchAt (0.3), 400.0);
}

TEST (DrumVoice, ANoteOffDoesNotShortenTheCrash)
{
    DrumRig held, cut;
    // Equal seeds give both rigs the same noise, which the sample-exact comparison below needs.
    held.synth->random.setSeed (7);
    cut.synth->random.setSeed (7);
    held.render (held.at (1.5), { { 0, Rig::on (49) } });
    cut.render (cut.at (1.5), { { 0, Rig::on (49) }, { 441, Rig::off (49) },
                                { 882, juce::MidiMessage::allNotesOff (1) } });
    EXPECT_EQ (held.left, cut.left);
    // Shows that the crash still rings after a second, so the buffers did not match merely by
    // being silent.
    EXPECT_GT (sound::rms (cut.left.data() + cut.at (1.0), 4410), 1e-3);
}

TEST (DrumVoice, ClapIsGatedAndHeld)
{
    DrumRig rig;
    rig.render (rig.at (0.1), { { 0, Rig::on (39) } });
    // During the hold the noise does not decay; the 110 Hz gate chops it.
    const double early = sound::rms (rig.left.data(), (size_t) rig.at (0.01));
    // Both 10 ms windows lie inside the 30 ms hold and span a little more than one 9.1 ms gate
    // cycle, so the chopping largely averages out.
    const double late = sound::rms (rig.left.data() + rig.at (0.02), (size_t) rig.at (0.01));
    EXPECT_NEAR (sound::gainToDb (late / early), 0.0, 1.5);

    // Short windows in the closed part of the gate are much quieter than in the open part.
    double quietest = 1, loudest = 0;
    // 40 samples are about 0.9 ms, short enough to fall wholly within a closed stretch of the
    // gate.
    for (int start = 0; start + 40 < rig.at (0.03); start += 20)
    {
        const double r = sound::rms (rig.left.data() + start, 40);
        quietest = std::min (quietest, r);
        loudest = std::max (loudest, r);
    }
    EXPECT_LT (quietest, loudest * 0.3);
}

TEST (DrumVoice, TheLayerFilterColoursThePieces)
{
    DrumRig open, closed;
    closed.settings.filter = 1;
    closed.settings.cutoff = 200.0f;
    open.render (open.at (0.1), { { 0, Rig::on (42) } });
    closed.render (closed.at (0.1), { { 0, Rig::on (42) } });
    EXPECT_LT (sound::gainToDb (sound::rms (closed.left) / sound::rms (open.left)), -30.0);
}

TEST (DrumVoice, PiecesDieAwayAndFreeTheirVoice)
{
    DrumRig rig;
    rig.render (rig.at (0.1), { { 0, Rig::on (42) } });
    // No note-off is ever sent; the voice has to free itself once the piece has died away.
    EXPECT_EQ (rig.synth->countActiveVoices(), 1);
    rig.render (rig.at (1.5));
    EXPECT_EQ (rig.synth->countActiveVoices(), 0);
}

TEST (DrumVoice, APublishedKitReplacesTheStandardKit)
{
    DrumRig standard, edited;
    std::array<DrumEdit, 128> edits {};
    edits[36].pitch = 12.0f;
    buildDrumKit (*edited.synth, 0, edits);
    standard.render (standard.at (0.3), { { 0, Rig::on (36) } });
    edited.render (edited.at (0.3), { { 0, Rig::on (36) } });
    // The edit scales start and end of the sweep alike, so the ratio is 2 at any moment of it.
    EXPECT_NEAR (edited.periodPitchAt (0.2) / standard.periodPitchAt (0.2), 2.0, 0.05);
}

TEST (DrumVoice, LeavingDrumModeLeavesNoHangingNotes)
{
    DrumRig rig;
    rig.render (rig.at (0.05), { { 0, Rig::on (49) } }); // the Crash rings for seconds
    rig.settings.source = 0;
    rig.render (rig.at (0.5));
    EXPECT_EQ (rig.synth->countActiveVoices(), 0);
    EXPECT_EQ (sound::peak (rig.left.data() + rig.at (0.3), 1000), 0.0f);
}
