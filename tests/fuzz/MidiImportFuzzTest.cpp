#include "engine/SoundEngine.h"
#include "files/MidiExportLayers.h"
#include "files/MidiImportApply.h"
#include "files/VoiceLibrary.h"
#include "tests/support/TestSoundFiles.h"
#include "tests/fuzz/FuzzMutation.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>

// Damaged MIDI files: the import reads them or refuses them with its phrase, quickly, gives
// only notes a layer can play, and a refused import leaves the engine and the song as they were.

namespace
{
// A format 1 file as the program's own export writes it: tempo changes, a time signature,
// three layers on melodic and drum channels with programs, names and overlapping notes.
std::string goodMidiBytes()
{
    Song song;
    song.bpm = 97.0;
    song.beatsPerBar = 3;
    song.tempos = { { 6.0, 140.0 }, { 12.0, 60.0 } };
    song.notes[0] = { { 60, 0.0, 1.0, 0.8f, false }, { 64, 0.5, 2.0, 0.5f, false }, { 67, 3.0, 0.25, 1.0f, true } };
    song.notes[1] = { { 36, 0.0, 0.5, 0.9f, false }, { 38, 1.0, 0.5, 0.7f, false }, { 42, 1.5, 0.1, 0.3f, false } };
    song.notes[2] = { { 48, 2.0, 8.0, 0.6f, false } };

    std::array<MidiExportLayer, 16> layers;
    layers[0] = { "Lead", 81, false };
    layers[1] = { "Kit", 0, true };
    layers[2] = { "Pad with a long name", 89, false };

    juce::MemoryOutputStream out;
    buildMidiExport (song, layers, { 0, 1, 2 }).writeTo (out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

bool isImportPhrase (const juce::String& error)
{
    return error == "not a MIDI file" || error == "no notes in the file"
        || error == "this MIDI file counts time in SMPTE frames, which is not read yet";
}
} // namespace

TEST (MidiImportFuzz, DamagedFilesImportPlayableNotesOrAreRefusedWithoutChangingAnything)
{
    const auto good = goodMidiBytes();
    testsound::ScratchFolder folder;
    const auto file = folder.file ("fuzz.mid");
    const std::vector<LibraryVoice> noLibrary;

    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    Song song;
    song.bpm = 123.0;
    song.notes[5] = { { 1, 2.0, 3.0, 0.5f, false } };
    int imported = 0, refused = 0;

    const int done = fuzz::runCases ("MidiImportFuzz", 3000, 2.0, [&] (int n)
    {
        fuzz::Mutator mutator (7000 + n);
        fuzz::writeBytes (file, mutator.mutate (good, false));
        const auto start = std::chrono::steady_clock::now();

        // The reader alone: every note it gives is one a track can hold.
        std::vector<ImportedTrack> tracks;
        double bpm = -1.0;
        int beatsPerBar = -1;
        juce::String error;
        std::vector<TempoPoint> tempos;
        if (importMidiFile (file, tracks, bpm, beatsPerBar, error, tempos))
        {
            EXPECT_TRUE (bpm == 0.0 || (bpm >= 20.0 && bpm <= 400.0)) << "case " << n << ": " << bpm;
            EXPECT_TRUE (beatsPerBar >= 1 && beatsPerBar <= 16) << "case " << n;
            for (const auto& track : tracks)
                for (const auto& note : track.notes)
                    ASSERT_TRUE (note.pitch >= 0 && note.pitch <= 127 && std::isfinite (note.start)
                                 && std::isfinite (note.length) && note.length > 0.0
                                 && note.velocity >= 0.0f && note.velocity <= 1.0f)
                        << "case " << n << ": " << note.pitch << " " << note.start << " " << note.length << " " << note.velocity;
            for (const auto& tempo : tempos)
                EXPECT_TRUE (std::isfinite (tempo.beat) && std::isfinite (tempo.bpm) && tempo.bpm > 0.0) << "case " << n;
        }
        else
        {
            EXPECT_TRUE (isImportPhrase (error)) << "case " << n << ": " << error;
        }

        // The whole import, into the engine and the song.
        const auto orderBefore = engine.layerOrder();
        const auto notesBefore = song.notes;
        const double bpmBefore = song.bpm;
        MidiImportResult result;
        error = {};
        if (applyImportedMidi (file, engine, song, error, result, &noLibrary))
        {
            ++imported;
            EXPECT_TRUE (result.firstSlot >= 0 && result.firstSlot < SoundEngine::numSlots) << "case " << n;
            EXPECT_TRUE (song.bars >= 1 && song.bars <= 999) << "case " << n;
        }
        else
        {
            ++refused;
            EXPECT_TRUE (isImportPhrase (error)) << "case " << n << ": " << error;
            EXPECT_EQ (engine.layerOrder(), orderBefore) << "case " << n;
            EXPECT_TRUE (song.notes == notesBefore && song.bpm == bpmBefore) << "case " << n;
        }

        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        EXPECT_LT (spent.count(), 1.0) << "case " << n;
    });

    EXPECT_GT (done, 100);
    EXPECT_GT (imported, 0);
    EXPECT_GT (refused, 0);
}

// Case 297 of the run above in its smallest form: a note-on whose key and velocity bytes
// have their top bit set (0xC8, 0xFF) gives the highest key at full velocity, not key 200 at
// twice full velocity.
TEST (MidiImportFuzz, DataBytesBeyond127AreHeldAt127)
{
    const unsigned char bytes[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                    'M', 'T', 'r', 'k', 0, 0, 0, 15,
                                    0, 0xc0, 0xd0,               // program change to 0xD0
                                    0, 0x90, 0xc8, 0xff,         // note-on, key 0xC8, velocity 0xFF
                                    0x60, 0x80, 0xc8, 0,         // its note-off a beat later
                                    0, 0xff, 0x2f, 0 };
    testsound::ScratchFolder folder;
    const auto file = fuzz::writeBytes (folder.file ("high.mid"), std::string ((const char*) bytes, sizeof (bytes)));

    std::vector<ImportedTrack> tracks;
    double bpm = 0.0;
    int beatsPerBar = 4;
    juce::String error;
    std::vector<TempoPoint> tempos;
    ASSERT_TRUE (importMidiFile (file, tracks, bpm, beatsPerBar, error, tempos)) << error;
    ASSERT_EQ (tracks.size(), 1u);
    ASSERT_EQ (tracks[0].notes.size(), 1u);
    EXPECT_EQ (tracks[0].notes[0].pitch, 127);
    EXPECT_EQ (tracks[0].notes[0].velocity, 1.0f);
    EXPECT_EQ (tracks[0].program, 127);
}

// Damaged meta events from the run above: a time signature whose denominator byte is 66 (the
// framework would shift by it) and a tempo of two bytes instead of three (the framework would
// read past it). The numerator counts; the short tempo is passed over.
TEST (MidiImportFuzz, ShortOrOddMetaEventsAreReadWithinTheirLength)
{
    const unsigned char bytes[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                    'M', 'T', 'r', 'k', 0, 0, 0, 26,
                                    0, 0xff, 0x58, 4, 7, 0x42, 0x18, 0x08,   // 7 over 2 to the 66th
                                    0, 0xff, 0x51, 2, 0x07, 0xa1,            // a tempo cut short
                                    0, 0x90, 60, 100,
                                    0x60, 0x80, 60, 0,
                                    0, 0xff, 0x2f, 0 };
    testsound::ScratchFolder folder;
    const auto file = fuzz::writeBytes (folder.file ("meta.mid"), std::string ((const char*) bytes, sizeof (bytes)));

    std::vector<ImportedTrack> tracks;
    double bpm = -1.0;
    int beatsPerBar = 0;
    juce::String error;
    std::vector<TempoPoint> tempos;
    ASSERT_TRUE (importMidiFile (file, tracks, bpm, beatsPerBar, error, tempos)) << error;
    EXPECT_EQ (beatsPerBar, 7);
    EXPECT_EQ (bpm, 0.0);
    EXPECT_TRUE (tempos.empty());
}

// A track name that ends in the first byte of a two-byte character, followed by bytes that
// look like its continuation: the framework's text reading ran past the name. Such a name is
// read a byte per character.
TEST (MidiImportFuzz, ATrackNameThatIsNotUtf8IsReadByteByByte)
{
    const unsigned char bytes[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                    'M', 'T', 'r', 'k', 0, 0, 0, 18,
                                    0, 0xff, 0x03, 2, 'B', 0xc3,   // "B" and half a character
                                    0, 0x90, 0xa9, 100,            // whose data bytes go on
                                    0x60, 0x80, 60, 0,
                                    0, 0xff, 0x2f, 0 };
    testsound::ScratchFolder folder;
    const auto file = fuzz::writeBytes (folder.file ("name.mid"), std::string ((const char*) bytes, sizeof (bytes)));

    std::vector<ImportedTrack> tracks;
    double bpm = 0.0;
    int beatsPerBar = 4;
    juce::String error;
    std::vector<TempoPoint> tempos;
    importMidiFile (file, tracks, bpm, beatsPerBar, error, tempos);
    for (const auto& track : tracks)
        EXPECT_TRUE (track.name.startsWith (juce::String::fromUTF8 ("B\xc3\x83"))) << track.name;
}
