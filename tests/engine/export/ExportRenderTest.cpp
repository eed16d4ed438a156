/*
 * Exports small songs built on an ExportRig into a scratch folder, reads the files back and
 * measures what they hold. Most tests go through startExport, which takes the target file and
 * whether to write one file per track; the mute and cancel tests also call buildExportJobs and
 * renderExportJobs, so that the job list and the progress calls can be looked at. Lengths are
 * compared with expectedBlocks and levels are taken with rmsOf, both counted in samples: at 120
 * bpm and 48 kHz a beat is 24000. Where command-line audio programs are installed, they give a
 * second reading that does not depend on JUCE.
 */
#include "engine/export/ExportRender.h"
#include "tests/support/ExportRig.h"
#include "tests/engine/export/ExternalAudioTools.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Gives the whole file as floats, or an empty buffer when no reader accepts it; rateOut then keeps
// its old value. An empty buffer also has a magnitude of 0, so a check for silence needs a check
// of the length beside it.
juce::AudioBuffer<float> readSound (const juce::File& file, double* rateOut = nullptr)
{
    juce::AudioFormatManager formats;
    // Adds the formats compiled into the JUCE build, so the Ogg, FLAC and MP3 tests need those
    // readers enabled there.
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    if (rateOut != nullptr)
        *rateOut = reader->sampleRate;
    // The buffer takes the file's own channel count, so a mono export would show up as one channel
    // instead of being widened to two.
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

// Whole blocks of 1024 from the start to the block in which the song ends, then the
// tail counted from that block.
int expectedBlocks (double songSeconds, double rate, double tailSeconds)
{
    const int songBlocks = (int) std::ceil (songSeconds * rate / 1024.0);
    const int tailBlocks = (int) std::ceil (std::floor (tailSeconds * rate) / 1024.0);
    // The block in which the song ends is counted in both terms, hence the minus one. 8 s at 48
    // kHz is 375 blocks and a 1 s tail is 47 (46.875 rounded up), so 421 blocks or 431104 samples;
    // at 44.1 kHz it is 345 + 44 - 1 = 388 blocks.
    return songBlocks + tailBlocks - 1;
}

// The caller keeps the window inside the buffer; the pad and fade tests assert a minimum length
// before they measure.
double rmsOf (const juce::AudioBuffer<float>& b, int channel, int start, int count)
{
    return sound::rms (b.getReadPointer (channel) + start, (size_t) count);
}
} // namespace

// The two rates cover both roundings: at 48 kHz the 8 s song ends exactly on a block edge (375
// blocks), at 44.1 kHz inside a block (344.5).
TEST (ExportRender, ASilentSongIsItsLengthAndOneSecondInWholeBlocksAtTheDeviceRate)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        testsound::ScratchFolder scratch;
        ExportRig rig (rate);
        rig.song.bars = 4;          // 16 beats at 120 bpm: 8 s
        rig.song.loop = true;       // the loop never shortens an export
        rig.song.loopStart = 0.0;
        rig.song.loopEnd = 4.0;
        // The song has no notes, so a metronome click that reached the file would break the
        // silence checked below.
        rig.player.metronome = true;
        // Beat 6 is 3 s into the song: an export that began there would come out that much too
        // short.
        rig.player.startBeat = 6.0;

        juce::String error;
        ASSERT_TRUE (startExport (rig, scratch.file ("Silent.wav"), false, error)) << error;

        double fileRate = 0;
        const auto b = readSound (scratch.file ("Silent.wav"), &fileRate);
        EXPECT_EQ (fileRate, rate);
        EXPECT_EQ (b.getNumChannels(), 2);
        EXPECT_EQ (b.getNumSamples(), expectedBlocks (8.0, rate, 1.0) * 1024);
        EXPECT_EQ (b.getMagnitude (0, b.getNumSamples()), 0.0f);

        // The player is as before, stopped; the edited song is published again.
        EXPECT_TRUE (rig.player.metronome.load());
        EXPECT_FALSE (rig.player.playing.load());
        EXPECT_DOUBLE_EQ (rig.player.startBeat.load(), 6.0);
        EXPECT_EQ (rig.published, 1);
        EXPECT_EQ (rig.refreshed, 1);
    }
}

// The feedback keeps the echo going, so the length has to come from a limit and not from the sound
// dying away. For the 2 s song that is 94 + 938 - 1 = 1031 blocks, about 22 s.
TEST (ExportRender, AnEndlessEchoEndsTheFileAfterTwentySecondsOfTail)
{
    testsound::ScratchFolder scratch;
    ExportRig rig;
    rig.song.bars = 1; // 2 s
    const int slot = rig.addTone (0.0, 1.0, 0);
    // The sendb setting feeds sends[1], whose delay gets the high feedback. The tone lasts one
    // beat, so what is heard at the end is the echo.
    setLayerParam (rig.engine->layer (slot), "sendb", 1.0);
    setEffectParam (rig.engine->sends[1], "delay_feedback", 0.95);

    juce::String error;
    ASSERT_TRUE (startExport (rig, scratch.file ("Echo.wav"), false, error)) << error;
    const auto b = readSound (scratch.file ("Echo.wav"));
    EXPECT_EQ (b.getNumSamples(), expectedBlocks (2.0, 48000.0, 20.0) * 1024);
    EXPECT_GT (rmsOf (b, 0, b.getNumSamples() - 48000, 48000), 0.001) << "still sounding when cut";
}

// The lead's file comes first and leaves reverb and echo ringing in the effects. The pad's note
// starts at beat 4, sample 96000, so its file opens with two silent seconds in which anything left
// over would show.
TEST (ExportRender, EachTrackFileStartsFromSilenceWhateverTheFileBeforeLeftRinging)
{
    testsound::ScratchFolder scratch;
    ExportRig rig;
    rig.song.bars = 2; // 4 s
    rig.addTone (0.0, 2.0, 0);                 // Lead, into a long reverb and an echo
    const int second = rig.addTone (4.0, 2.0); // Pad, silent for its first 2 s
    auto& lead = rig.engine->layer (0);
    lead.name = "Lead";
    // Both sends and the layer's own delay are driven, so a leftover could come from the shared
    // effects as well as from the track's.
    setLayerParam (lead, "senda", 1.0);
    setLayerParam (lead, "sendb", 1.0);
    setEffectParam (rig.engine->sends[0], "reverb_size", 1.0);
    setEffectParam (lead.effects, "delay_on", 1.0);
    setEffectParam (lead.effects, "delay_feedback", 0.9);
    rig.engine->layer (second).name = "Pad";

    juce::String error;
    ASSERT_TRUE (startExport (rig, scratch.file ("Song.flac"), true, error)) << error;

    const auto first = readSound (scratch.file ("Song - Lead.flac"));
    const auto pad = readSound (scratch.file ("Song - Pad.flac"));
    ASSERT_GT (first.getNumSamples(), 0);
    ASSERT_GT (pad.getNumSamples(), 96000);
    EXPECT_GT (rmsOf (first, 0, 0, 48000), 0.01) << "the lead track sounds in its own file";
    // Exactly zero, not just quiet, up to one block before the pad's note; the spare block keeps
    // the onset out of the check.
    EXPECT_EQ (pad.getMagnitude (0, 96000 - 1024), 0.0f) << "nothing of the lead's reverb or echo";
    // Starts 0.1 s after the note, past its attack. Without this check a pad file that was silent
    // throughout would pass the one above.
    EXPECT_GT (rmsOf (pad, 0, 96000 + 4800, 48000), 0.01) << "the pad's own notes";
}

// Takes one set of four layers through changing flags: first the names, then the refusal when no
// track is left, then the lock during a render. Later steps rely on the mute and solo flags set by
// earlier ones, so their order matters.
TEST (ExportRender, PerTrackFilesFollowMuteSoloAndNamesAndHoldTheEngineLock)
{
    testsound::ScratchFolder scratch;
    ExportRig rig;
    rig.song.bars = 1;
    rig.engine->layer (0).name = "Bass";
    const int b2 = rig.addTone (0.0, 1.0);
    const int muted = rig.addTone (0.0, 1.0);
    const int unnamed = rig.addTone (0.0, 1.0);
    // Differs from "Bass" in case alone, which is the same file name on a file system that ignores
    // case; the second file is therefore expected to get a 2.
    rig.engine->layer (b2).name = "bass";
    rig.engine->layer (muted).name = "Muted";
    rig.engine->layer (muted).muted = true;
    // A layer without a name is called by its slot counted from one, so slot 3 becomes "Track 4".
    // The assertion on the slot keeps that expected name honest.
    rig.engine->layer (unnamed).name = "";
    ASSERT_EQ (unnamed, 3);

    // Writes the jobs as name@slot in list order, so one string compares file names, track numbers
    // and order at once. The list is built anew at each call and so follows the flags as they are
    // then.
    auto names = [&] {
        juce::StringArray result;
        for (const auto& job : buildExportJobs (rig, scratch.file ("Mix.ogg"), true))
            result.add (job.file.getFileName() + "@" + juce::String (job.track));
        return result.joinIntoString (",");
    };
    // Slot 2 is muted and has no job, yet the last job still says 3: job.track is a layer's slot,
    // not a position in the list.
    EXPECT_EQ (names(), "Mix - Bass.ogg@0,Mix - bass 2.ogg@1,Mix - Track 4.ogg@3");

    rig.engine->layer (muted).soloed = true;
    rig.engine->layer (unnamed).soloed = true;
    EXPECT_EQ (names(), "Mix - Track 4.ogg@3") << "muted tracks never get a file, soloed or not";

    // The one layer still soloed is muted, and the solo shuts out the unmuted ones, so no job
    // remains.
    rig.engine->layer (unnamed).soloed = false;
    juce::String error;
    EXPECT_FALSE (startExport (rig, scratch.file ("Mix.wav"), true, error));
    EXPECT_EQ (error, "every track is muted");
    EXPECT_EQ (rig.published, 1) << "the player's state is put back";

    // The engine is locked for the whole file: the audio callback's one try fails.
    int tries = 0, lockedTries = 0;
    // The progress call is used as a probe from inside the render. A try that succeeds is undone
    // at once, so the probe does not itself keep the lock, and returning true lets the render go
    // on.
    const auto progress = [&] (double) {
        ++tries;
        if (! rig.lock.tryEnter())
            ++lockedTries;
        else
            rig.lock.exit();
        return true;
    };
    // The job is written out by hand, because startExport has just refused the present mute and
    // solo flags.
    EXPECT_TRUE (renderExportJobs (rig, { { 0, scratch.file ("One.wav") } }, progress, error)) << error;
    // Without a progress call the comparison below would hold as 0 == 0.
    EXPECT_GT (tries, 0);
    EXPECT_EQ (lockedTries, tries);
    EXPECT_TRUE (rig.lock.tryEnter());
    rig.lock.exit();
}

// Everything that runs on by itself (the vibrato oscillator, the modulation's sweep, the
// noise of the synthesisers, the Spool's random tape and the unison start phases) starts
// each file from the same place: a song exports to the same bytes every time, and a
// track's file is the same whether it is exported alone or after the others.
TEST (ExportRender, ASongExportsToTheSameFileEveryTime)
{
    testsound::ScratchFolder scratch;
    ExportRig rig;
    rig.song.bars = 1; // 2 s
    auto& lead = rig.engine->layer (rig.addTone (0.0, 3.0, 0));
    lead.name = "Lead";
    // The first entry, spelled std::pair, fixes the type for the whole list, and the plain braces
    // convert to it. Its value must stay a double: with 40 instead of 40.0 the list would hold
    // ints and 0.3 would become 0.
    for (auto [key, value] : { std::pair { "vibamount", 40.0 }, { "noisemix", 0.3 }, { "unison", 3.0 } })
        setLayerParam (lead, key, value);
    for (auto [key, value] : { std::pair { "spool_on", 1.0 }, { "spool_chance", 0.8 }, { "spool_warp", 0.6 },
                               { "spool_hiss", 0.5 }, { "mod_on", 1.0 } })
        setEffectParam (lead.effects, key, value);

    const int drums = rig.addTone (0.0, 0.5);
    auto& kit = rig.engine->layer (drums);
    kit.name = "Kit";
    setLayerParam (kit, "source", 2);
    // Together with addTone's note at beat 0 this puts a note on each of the bar's four beats.
    for (double beat : { 1.0, 2.0, 3.0 })
        rig.song.notes[(size_t) drums].push_back ({ 38, beat, 0.5, 0.9f, false });
    for (auto [key, value] : { std::pair { "spool_on", 1.0 }, { "spool_mode", 1.0 }, { "spool_damage", 0.8 },
                               { "spool_tension", 1.0 }, { "spool_hiss", 0.5 } })
        setEffectParam (kit.effects, key, value);

    juce::String error;
    ASSERT_TRUE (startExport (rig, scratch.file ("First.wav"), false, error)) << error;
    ASSERT_TRUE (startExport (rig, scratch.file ("Second.wav"), false, error)) << error;
    // Rules out two files that are equal because both are nearly empty: 2 s of 24-bit stereo at 48
    // kHz already take 576000 bytes.
    EXPECT_GT (scratch.file ("First.wav").getSize(), 100000);
    EXPECT_TRUE (scratch.file ("First.wav").hasIdenticalContentTo (scratch.file ("Second.wav")));

    ASSERT_TRUE (startExport (rig, scratch.file ("Tracks.wav"), true, error)) << error;
    // With the kit soloed its file is the first one rendered, while in the "Tracks" export it
    // follows the lead's. Equal bytes then show that nothing carried over from the lead.
    kit.soloed = true;
    ASSERT_TRUE (startExport (rig, scratch.file ("Alone.wav"), true, error)) << error;
    ASSERT_TRUE (scratch.file ("Alone - Kit.wav").existsAsFile());
    EXPECT_FALSE (scratch.file ("Alone - Lead.wav").existsAsFile());
    EXPECT_TRUE (scratch.file ("Tracks - Kit.wav").hasIdenticalContentTo (scratch.file ("Alone - Kit.wav")));
}

// Stops inside the middle file, when one file is finished, one is partly written and one is not
// begun.
TEST (ExportRender, CancellingTheSecondOfThreeFilesKeepsTheFirst)
{
    testsound::ScratchFolder scratch;
    ExportRig rig;
    rig.song.bars = 1;
    rig.addTone (0.0, 1.0, 0);
    rig.addTone (0.0, 1.0);
    rig.addTone (0.0, 1.0);

    juce::String error;
    // renderExportJobs is called here without startExport, so the song is first published to the
    // player by hand.
    publishPlaybackSong (rig.player, rig.song);
    const auto jobs = buildExportJobs (rig, scratch.file ("Take.mp3"), true);
    ASSERT_EQ (jobs.size(), 3u);
    double lastFraction = 0.0;
    const bool done = renderExportJobs (rig, jobs, [&] (double f) {
        // The fraction runs over the whole job list, so it must not drop back when the next file
        // starts; the small allowance is for rounding.
        EXPECT_GE (f, lastFraction - 1e-12) << "progress only grows";
        lastFraction = f;
        // With a third of the progress for each file, 0.45 falls about 35 % into the second one
        // (0.45 * 3 = 1.35).
        return f < 0.45;
    }, error);

    EXPECT_FALSE (done);
    EXPECT_EQ (error, "cancelled");
    EXPECT_TRUE (jobs[0].file.existsAsFile());
    EXPECT_FALSE (jobs[1].file.exists());
    EXPECT_FALSE (jobs[2].file.exists());
    // Counts whatever files lie in the folder, so a temporary file under another name would be
    // found too.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles), 1) << "no partial file is left";
    EXPECT_FALSE (rig.player.playing.load());
}

TEST (ExportRender, EveryFormatHoldsTheSameSoundThatOtherProgramsRead)
{
    testsound::ScratchFolder scratch;
    ExportRig rig;
    rig.song.bars = 2; // 4 s
    rig.addTone (0.0, 6.0, 0);

    struct Format
    {
        const char* name;
        const char* codec;
        // Zero marks a lossless format, compared sample by sample; a higher value is the
        // difference in level allowed for a lossy one, in dB.
        double toleranceDb;
    };
    // The WAV has to stay first, since the first file read becomes the reference for the others.
    const Format formats[] = { { "Song.wav", "pcm_s24le", 0.0 }, { "Song.flac", "flac", 0.0 },
                               { "Song.ogg", "vorbis", 0.3 }, { "Song.mp3", "mp3", 0.3 } };

    juce::AudioBuffer<float> reference;
    for (const auto& f : formats)
    {
        SCOPED_TRACE (f.name);
        juce::String error;
        ASSERT_TRUE (startExport (rig, scratch.file (f.name), false, error)) << error;
        const auto file = scratch.file (f.name);
        const auto b = readSound (file);
        ASSERT_EQ (b.getNumChannels(), 2);

        if (reference.getNumSamples() == 0)
        {
            reference.makeCopyOf (b);
            // The tone plays for 3 s of the 4 s song, then its release and the tail.
            EXPECT_GT (rmsOf (b, 0, 48000, 48000), 0.02);
            // The 65536 samples end at 113536, before the tone stops at 144000. A bin is 48000 /
            // 65536 = 0.73 Hz wide, so the 3 Hz allowance is about four bins.
            EXPECT_NEAR (sound::fftPeakFrequency (b.getReadPointer (0) + 48000, 65536, 48000.0), 220.0, 3.0);
            EXPECT_LT (rmsOf (b, 0, b.getNumSamples() - 48000, 48000), 0.001);
        }
        else if (f.toleranceDb == 0.0)
        {
            // Lossless: sample for sample the same as the WAV, as 24-bit files.
            ASSERT_EQ (b.getNumSamples(), reference.getNumSamples());
            // As 7 shares no factor with 1024, the samples picked fall on different places in
            // successive blocks. The allowance is about eight steps of a 24-bit sample.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < b.getNumSamples(); i += 7)
                    ASSERT_NEAR (b.getSample (c, i), reference.getSample (c, i), 1.0e-6f);
        }
        else
        {
            // Lossy: the same level over the tone, the length within the encoder's padding.
            EXPECT_NEAR (std::abs (b.getNumSamples() - reference.getNumSamples()), 0, 2500);
            EXPECT_NEAR (sound::gainToDb (rmsOf (b, 0, 48000, 48000)), sound::gainToDb (rmsOf (reference, 0, 48000, 48000)),
                         f.toleranceDb);
        }

        // Without ffprobe the comparisons above still count; just this second reading is left out.
        if (externaltools::found ("ffprobe"))
        {
            const auto probe = externaltools::probe (file);
            ASSERT_TRUE (probe.ok);
            EXPECT_EQ (probe.codec, f.codec);
            EXPECT_EQ (probe.sampleRate, 48000);
            EXPECT_EQ (probe.channels, 2);
            EXPECT_NEAR (probe.seconds, reference.getNumSamples() / 48000.0, 0.06);
        }
        if (juce::String (f.codec) == "flac" && externaltools::found ("flac"))
            EXPECT_TRUE (externaltools::flacTestPasses (file));
    }
}

// The encoder's delay and padding are trimmed by the decoder: an MP3 export plays in
// time with the WAV export of the same song and is as long, within one MP3 frame.
TEST (ExportRender, AnMp3ExportDecodedByFfmpegLinesUpWithTheWavExport)
{
    if (! externaltools::found ("ffmpeg"))
        GTEST_SKIP() << "the ffmpeg program is needed to decode the file";

    testsound::ScratchFolder scratch;
    ExportRig rig;
    rig.song.bars = 2; // 4 s
    // Short notes of changing pitch: no shift of the sound resembles the sound itself.
    const int slot = rig.engine->addLayer();
    const int pitches[] = { 57, 64, 60, 69, 62, 55, 67, 72, 59, 65, 58, 70, 63, 68, 61, 66 };
    // Steps of 7 visit all 16 pitches before one repeats, since 7 and 16 share no factor: 57, 72,
    // 61, 55 and so on. Notes start 0.25 beats apart and last 0.15 to 0.19, so each ends before
    // the next begins, and the 28 of them fill 3.5 s.
    for (int i = 0; i < 28; ++i)
        rig.song.notes[(size_t) slot].push_back ({ pitches[(i * 7) % 16], i * 0.25, 0.15 + 0.01 * (i % 5), 0.8f, false });

    juce::String error;
    ASSERT_TRUE (startExport (rig, scratch.file ("Song.wav"), false, error)) << error;
    ASSERT_TRUE (startExport (rig, scratch.file ("Song.mp3"), false, error)) << error;
    const auto wav = readSound (scratch.file ("Song.wav"));
    const auto mp3 = externaltools::decodeWithFfmpeg (scratch.file ("Song.mp3"));
    ASSERT_GT (mp3.getNumSamples(), 0);

    EXPECT_LE (std::abs (mp3.getNumSamples() - wav.getNumSamples()), 1152);

    // The lag of the best match within 50 ms either way, over the notes.
    const float* a = wav.getReadPointer (0);
    const float* b = mp3.getReadPointer (0);
    const int from = 4800, count = 2 * 48000;
    // The lags below read the MP3 from index 4800 - 2400 = 2400 up to 103199, so its length is
    // asserted before the loop.
    ASSERT_GT (mp3.getNumSamples(), from + count + 2400);
    int bestLag = 99999;
    double best = -1.0, atZero = 0.0;
    // 4801 lags over 96000 samples make some 460 million steps, so a wider search or a longer
    // stretch slows the test in proportion.
    for (int lag = -2400; lag <= 2400; ++lag)
    {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (int i = from; i < from + count; ++i)
        {
            ab += (double) a[i] * b[i + lag];
            aa += (double) a[i] * a[i];
            bb += (double) b[i + lag] * b[i + lag];
        }
        // Dividing by both energies keeps r between -1 and 1, so a lag cannot win by reaching
        // louder notes; the tiny term avoids 0 / 0 on silence.
        const double r = ab / std::sqrt (aa * bb + 1e-30);
        if (lag == 0)
            atZero = r;
        if (r > best)
        {
            best = r;
            bestLag = lag;
        }
    }
    EXPECT_EQ (bestLag, 0);
    // A poor match could also happen to peak at zero, so the match itself has to be close as well.
    EXPECT_GT (atZero, 0.99);
}

TEST (ExportRender, AutomationMovesSettingsAsTheSongPlaysFromItsFirstBlock)
{
    testsound::ScratchFolder scratch;
    ExportRig rig;
    rig.song.bars = 2;
    rig.addTone (0.0, 8.0, 0);
    AutomationLane lane;
    lane.param = "volume";
    // The lane rises over 4 beats, 96000 samples, under a tone held for 8, so the change in level
    // comes from the lane and not from the note ending.
    lane.points = { { 0.0, 0.0f }, { 4.0, 1.0f } };
    rig.song.lanes[0].push_back (lane);
    // A first export leaves the player at the song's end and the setting at its end
    // value; the next file must still start faded out.
    juce::String error;
    ASSERT_TRUE (startExport (rig, scratch.file ("First.wav"), false, error)) << error;
    ASSERT_TRUE (startExport (rig, scratch.file ("Fade.wav"), false, error)) << error;
    const auto b = readSound (scratch.file ("Fade.wav"));
    ASSERT_GT (b.getNumSamples(), 96000);
    // Within 1024 samples the lane climbs to about 0.01, so a first block played at the end value
    // of the export before would stand out.
    EXPECT_LT (rmsOf (b, 0, 0, 1024), 0.002) << "the first block plays at the lane's start value";
    // On a straight line between the points the two windows lie near 0.9 and 0.075, a ratio of
    // about 12; asking for 5 leaves room.
    EXPECT_GT (rmsOf (b, 0, 84000, 4800), 5.0 * rmsOf (b, 0, 4800, 4800));
}
