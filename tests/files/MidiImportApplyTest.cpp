/*
 * Checks what importing a MIDI file does to the engine's layers and to the song. The tests write
 * real files into a scratch folder, and Rig::import hands them to applyImportedMidi together with
 * the rig's engine, song and voice library. Layers, notes and error text stay in the rig from one
 * import to the next, which the check of a failing file relies on. The last test starts from the
 * other end, exporting one rig's song and importing it into a second.
 */
#include "engine/SoundEngine.h"
#include "engine/mix/LayerRender.h"
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"
#include "files/LayerJson.h"
#include "model/LayerParamKeys.h"
#include "files/MidiExportLayers.h"
#include "files/MidiImportApply.h"
#include "model/SongEditing.h"
#include "files/VoiceLibrary.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>

namespace
{
// Times are in ticks, not seconds, as MIDI files with ticks per quarter note count them.
juce::MidiMessage at (juce::MidiMessage m, double tick) { m.setTimeStamp (tick); return m; }

// One MIDI track per list of (channel, key, start beat, end beat), at 96 ticks per beat.
juce::File writeTracks (const juce::File& file, const std::vector<std::vector<std::array<double, 4>>>& tracks,
                        std::vector<juce::MidiMessage> meta = {})
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (96);
    // The meta events get a track of their own ahead of the notes, even when there are none. A
    // program change among them is therefore in a different track from the notes it might be meant
    // for.
    juce::MidiMessageSequence first;
    for (auto& m : meta)
        first.addEvent (m);
    midi.addTrack (first);
    for (auto& notes : tracks)
    {
        juce::MidiMessageSequence seq;
        // Doubles hold all four numbers so that beats can be fractions: beat 16.5 becomes tick
        // 16.5 * 96 = 1584.
        for (auto [channel, key, from, to] : notes)
        {
            seq.addEvent (at (juce::MidiMessage::noteOn ((int) channel, (int) key, (juce::uint8) 100), from * 96));
            seq.addEvent (at (juce::MidiMessage::noteOff ((int) channel, (int) key), to * 96));
        }
        midi.addTrack (seq);
    }
    // The stream is flushed and closed when the function returns, before the caller imports the
    // file. It would append to a file that already exists, so each call needs a new name.
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

// The key table comes before the engine that is built from it, and so outlives it.
struct Rig
{
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    Song song;
    std::vector<LibraryVoice> library;
    MidiImportResult result;
    juce::String error;

    // No test fills the rig's library, so sounds come from the importer's own choice for each
    // program.
    bool import (const juce::File& f) { return applyImportedMidi (f, engine, song, error, result, &library); }
};

// The cutoff of 777 marks a layer that took its settings from a library voice. The object has a
// name too, which lets a test see whether the layer's own name is kept.
LibraryVoice voiceFor (int gm, bool builtIn, const char* name)
{
    LibraryVoice v;
    v.name = name;
    v.gm = gm;
    v.builtIn = builtIn;
    auto* values = new juce::DynamicObject();
    values->setProperty ("cutoff", 777.0);
    auto* layer = new juce::DynamicObject();
    layer->setProperty ("name", name);
    layer->setProperty ("values", juce::var (values));
    v.layer = juce::var (layer);
    return v;
}
} // namespace

TEST (MidiImportApply, TracksBecomeLayersWithTheirSounds)
{
    testsound::ScratchFolder folder;
    Rig r;
    r.engine.layer (0).name = "Old";
    // Three channels in one track become three layers ordered by channel: 1, 2, 10. The drums
    // start before channel 2 does and still come last.
    ASSERT_TRUE (r.import (writeTracks (folder.file ("a.mid"), { { { 1, 40, 0, 1 }, { 10, 36, 0, 0.5 }, { 2, 64, 2, 16.5 } } },
                                        { at (juce::MidiMessage::programChange (2, 41), 0) })));
    EXPECT_EQ (r.error, "");
    ASSERT_EQ (r.engine.layerOrder(), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (r.engine.layer (0).name, "Acoustic Grand Piano (ch 1)");
    EXPECT_EQ (r.engine.layer (2).name, "Drums (ch 10)");
    EXPECT_EQ (getLayerParam (r.engine.layer (2), "source"), 2.0);
    EXPECT_EQ (getLayerParam (r.engine.layer (2), "mididrums"), 1.0);
    // The f matters: the setting is held as a float, and 0.7f widened to double is not equal to
    // 0.7.
    EXPECT_EQ (getLayerParam (r.engine.layer (2), "volume"), 0.7f);
    EXPECT_EQ (r.song.notes[1].size(), 1u);
    // 16.5 beats are 4.125 bars of four beats, rounded up to 5, and the loop ends with the last
    // bar at beat 20.
    EXPECT_EQ (r.song.bars, 5);           // the last note ends at beat 16.5
    EXPECT_EQ (r.song.loopEnd, 20.0);
    // Without a tempo in the file the song gets 120, and fileSetTempo tells this apart from a file
    // that asks for 120.
    EXPECT_EQ (r.song.bpm, 120.0);
    EXPECT_FALSE (r.result.fileSetTempo);
    EXPECT_EQ (r.result.firstSlot, 0);
    EXPECT_EQ (r.result.firstPitch, 40);

    // The program change was in another MIDI track, so channel 2 here plays program 0 (piano,
    // a smoothed saw with its envelope).
    const auto& piano = r.engine.layer (1);
    EXPECT_EQ (getLayerParam (piano, "attack"), 0.002f);
    EXPECT_EQ (getLayerParam (piano, "cutoff"), 3500.0);
    EXPECT_EQ (getLayerParam (piano, "filter"), 1.0);
    const auto saw = smoothFrame (makeSawFrame());
    EXPECT_EQ (copyWaveFrame (piano.frames, 0), saw);
}

TEST (MidiImportApply, TheGeneralMidiVoiceChoice)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto& layer = engine.layer (0);
    // Three voices share program 33, and a voice that is not built in stands first, so neither the
    // program nor the position alone settles the choice.
    const std::vector<LibraryVoice> library { voiceFor (33, false, "Mine"), voiceFor (33, true, "Finger bass"),
                                              voiceFor (33, true, "Second") };

    layer.name = "Bass track";
    voiceForMidiProgram (layer, 33, false, library);
    EXPECT_EQ (layer.name, "Bass track");
    EXPECT_EQ (getLayerParam (layer, "cutoff"), 777.0);     // from the first built-in voice of 33
    EXPECT_EQ (getLayerParam (layer, "midiprogram"), 33.0);

    struct Case { int program; const char* key; double value; };
    // The library has no voice for these programs, so the sound comes from the program's General
    // MIDI family, eight programs each counted from 0: 44 is in family 5, 60 in family 7. Apart
    // from the second 44, each case is from another family.
    const Case cases[] { { 44, "unison", 3 }, { 44, "spread", 0.8f }, { 60, "fsustain", 0.4f }, { 70, "vibamount", 15 },
                         { 90, "release", 1 }, { 120, "cutoff", 6000 }, { 8, "sustain", 0 }, { 20, "filter", 1 } };
    for (const auto& c : cases)
    {
        // Clears what the case before set; otherwise a setting left over could satisfy this one.
        resetLayer (engine, 0);
        voiceForMidiProgram (layer, c.program, false, library);
        EXPECT_EQ (getLayerParam (layer, c.key), c.value) << c.program << " " << c.key;
    }
}

TEST (MidiImportApply, MoreThanSixteenAndFailures)
{
    testsound::ScratchFolder folder;
    Rig r;
    std::vector<std::vector<std::array<double, 4>>> twenty;
    // All twenty tracks use channel 1 and must still stay separate layers. The keys rise from 40,
    // so slot 15 holds key 55.
    for (int i = 0; i < 20; ++i)
        twenty.push_back ({ { 1, 40.0 + i, 0, 1 } });
    // 60,000,000 / 333,333 is about 180.0002, and the song must hold exactly 180.
    ASSERT_TRUE (r.import (writeTracks (folder.file ("20.mid"), twenty, { at (juce::MidiMessage::tempoMetaEvent (333333), 0) })));
    EXPECT_EQ (r.engine.layerOrder().size(), 16u);
    // The import returned true all the same: here the error text is a notice, so a caller has to
    // look at it after a success too.
    EXPECT_EQ (r.error, "4 more instruments than the 16 layers were left out");
    EXPECT_EQ (r.song.notes[15][0].pitch, 55);
    EXPECT_EQ (r.song.bpm, 180.0);
    EXPECT_TRUE (r.result.fileSetTempo);

    // A file that fails changes neither the song nor the layers.
    const auto before = r.song.notes;
    // The file is readable and even has a tempo, but no notes, so the failure only shows once it
    // has been parsed.
    auto noNotes = writeTracks (folder.file ("empty.mid"), {}, { at (juce::MidiMessage::tempoMetaEvent (500000), 0) });
    EXPECT_FALSE (r.import (noNotes));
    EXPECT_EQ (r.error, "no notes in the file");
    EXPECT_EQ (r.engine.layerOrder().size(), 16u);
    EXPECT_EQ (r.song.notes, before);
}

// A song written as a MIDI file reads back with the same notes, names and channels.
TEST (MidiImportApply, ExportedSongsReadBack)
{
    testsound::ScratchFolder folder;
    Rig a;
    a.engine.addLayer();
    a.engine.layer (0).name = "Keys";
    setLayerParam (a.engine.layer (1), "mididrums", 1);
    a.engine.layer (1).name = "Beat";
    a.song.patterns.push_back ({ 1, "P", 2.0, { { 62, 0.5, 0.5, 0.5f, false } } });
    // Puts pattern 1 at beat 4, so its note at 0.5 sounds at beat 4.5.
    a.song.blocks[0] = { { 1, 4.0 } };
    a.song.notes[0] = { { 60, 0.0, 1.0, 1.0f, false } };
    a.song.notes[1] = { { 36, 0.0, 0.25, 1.0f, false }, { 38, 1.0, 0.25, 1.0f, false } };
    a.song.tempos = { { 4.0, 90.0 } };

    const auto file = folder.file ("back.mid");
    // The export takes the song as played, with blocks turned into plain notes, so the imported
    // layer 0 holds the pattern's note beside its own.
    ASSERT_TRUE (exportMidiFile (buildPlaybackSong (a.song), file, midiExportLayersOf (a.engine), a.engine.layerOrder()));

    Rig b;
    ASSERT_TRUE (b.import (file));
    EXPECT_EQ (b.engine.layer (0).name, "Keys");
    EXPECT_EQ (b.engine.layer (1).name, "Beat");
    EXPECT_EQ (getLayerParam (b.engine.layer (1), "mididrums"), 1.0);
    // A MIDI velocity is a whole number: 0.5 * 127 = 63.5 is written as 64 and comes back as 64 /
    // 127.
    EXPECT_EQ (b.song.notes[0], (std::vector<Note> { { 60, 0.0, 1.0, 1.0f, false }, { 62, 4.5, 0.5, 64.0f / 127.0f, false } }));
    EXPECT_EQ (b.song.notes[1], a.song.notes[1]);
    ASSERT_EQ (b.song.tempos.size(), 1u);
    EXPECT_EQ (b.song.tempos[0].beat, 4.0);
    // 60,000,000 / 90 is 666,666.67, stored as 666,667, which reads back as about 89.99996.
    EXPECT_NEAR (b.song.tempos[0].bpm, 90.0, 1.0e-4);   // whole microseconds per quarter note
}
