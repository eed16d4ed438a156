/*
 * Writes small MIDI files with the framework, imports them and checks the tracks, notes and tempos
 * that come back. Events are placed in ticks, 480 to a quarter note, while the import answers in
 * beats, and velocities of 0 to 127 become 0 to 1. The helpers stamp messages, join them into a
 * track and write the tracks to a temporary folder that each test owns. Refused files must give an
 * exact message and no tracks.
 */
#include "model/MidiImport.h"
#include "tests/support/ImportedMidi.h"
#include <gtest/gtest.h>

namespace
{
struct TempDir
{
    // Only a free name is picked here; the constructor then makes it a folder, and the destructor
    // deletes it with all the files a test wrote.
    juce::File dir = juce::File::createTempFile ("midiimport");
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
};

juce::MidiMessage at (juce::MidiMessage m, double tick) { m.setTimeStamp (tick); return m; }

// Writes the tracks as a MIDI file at 480 ticks per quarter note (events in ticks).
juce::File writeMidi (const juce::File& dir, const std::vector<std::vector<juce::MidiMessage>>& tracks, int format = 1)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    for (auto& events : tracks)
    {
        // addEvent sorts by time and puts an event after those already at its tick, so lists may
        // overlap, but their order decides which of two events on one tick comes first.
        juce::MidiMessageSequence seq;
        for (auto& e : events)
            seq.addEvent (e);
        midi.addTrack (seq);
    }
    // A new name for each call lets a test write several files into one folder without one
    // replacing another.
    auto file = dir.getNonexistentChildFile ("t", ".mid");
    // The stream closes when the function returns, so the file is complete before a caller reads
    // it.
    juce::FileOutputStream out (file);
    midi.writeTo (out, format);
    return file;
}

std::vector<juce::MidiMessage> note (int channel, int key, double fromTick, double toTick, int velocity = 100)
{
    return { at (juce::MidiMessage::noteOn (channel, key, (juce::uint8) velocity), fromTick),
             at (juce::MidiMessage::noteOff (channel, key), toTick) };
}

template <typename... Lists>
std::vector<juce::MidiMessage> join (Lists... lists)
{
    // The fold inserts the lists from left to right, which keeps their order for events on the
    // same tick.
    std::vector<juce::MidiMessage> all;
    (all.insert (all.end(), lists.begin(), lists.end()), ...);
    return all;
}
} // namespace

// A format 0 file whose one named track plays channels 1, 2 and 10 gives three tracks
// named after it with their channels; the third is drums; programs follow the last change.
TEST (MidiImport, ChannelsOfOneTrackBecomeTracks)
{
    TempDir temp;
    auto file = writeMidi (temp.dir, { join (
        std::vector<juce::MidiMessage> { at (juce::MidiMessage::textMetaEvent (3, "  Band "), 0),
                                         at (juce::MidiMessage::programChange (2, 5), 0),
                                         at (juce::MidiMessage::programChange (2, 40), 900) },
        note (10, 36, 0, 120), note (1, 60, 0, 480, 127), note (2, 64, 240, 960, 64),
        // Doubled on one key and tick: the first is let go where the second begins, so one
        // note stays, ended by the first note-off.
        note (1, 62, 480, 600), note (1, 62, 480, 960),
        // A note-on that is never let go is not imported.
        std::vector<juce::MidiMessage> { at (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 90), 100) }) }, 0);

    auto r = importMidiForTest (file);
    ASSERT_TRUE (r.ok) << r.error;
    ASSERT_EQ (r.tracks.size(), 3u);
    // The outer spaces of the name are dropped, and the tracks come in channel order although
    // channel 10 was joined first.
    EXPECT_EQ (r.tracks[0].name, "Band (ch 1)");
    EXPECT_EQ (r.tracks[1].name, "Band (ch 2)");
    EXPECT_EQ (r.tracks[2].name, "Band (ch 10)");
    EXPECT_FALSE (r.tracks[0].drums);
    EXPECT_TRUE (r.tracks[2].drums);
    EXPECT_EQ (r.tracks[1].program, 40);

    const auto& ch1 = r.tracks[0].notes;
    ASSERT_EQ (ch1.size(), 2u);
    EXPECT_EQ (ch1[0], (Note { 60, 0.0, 1.0, 1.0f, false }));
    EXPECT_EQ (ch1[1].pitch, 62);
    // Ticks 480 to 600 are 120 / 480 = 0.25 beat; pairing the second note-on with the later
    // note-off would give 1.0.
    EXPECT_DOUBLE_EQ (ch1[1].length, 0.25);
    // Ticks 240 to 960 start at 240 / 480 = 0.5 and last 720 / 480 = 1.5 beats.
    EXPECT_EQ (r.tracks[1].notes[0], (Note { 64, 0.5, 1.5, 64.0f / 127.0f, false }));

    // Without a tempo in the file the result is 0 rather than a made-up default, whereas a missing
    // time signature reads as 4 beats.
    EXPECT_EQ (r.bpm, 0.0);
    EXPECT_EQ (r.beatsPerBar, 4);
}

TEST (MidiImport, UnnamedTracksTakeDrumsOrTheGeneralMidiName)
{
    TempDir temp;
    // Program numbers count from 0, so 33 is the General MIDI finger bass, and the last track,
    // with no program change, is named as program 0.
    auto file = writeMidi (temp.dir, {
        note (10, 38, 0, 10),
        join (std::vector<juce::MidiMessage> { at (juce::MidiMessage::programChange (1, 33), 0) }, note (1, 40, 0, 10)),
        note (3, 40, 0, 1) });

    auto r = importMidiForTest (file);
    ASSERT_TRUE (r.ok);
    ASSERT_EQ (r.tracks.size(), 3u);
    EXPECT_EQ (r.tracks[0].name, "Drums");
    EXPECT_EQ (r.tracks[1].name, "Electric Bass (finger)");
    EXPECT_EQ (r.tracks[2].name, "Acoustic Grand Piano");
    // One tick is 1 / 480, about 0.002 beat, so the length is raised to the shortest one, 0.01.
    EXPECT_DOUBLE_EQ (r.tracks[2].notes[0].length, 0.01);
}

TEST (MidiImport, TemposAndTimeSignatures)
{
    struct Case { std::vector<juce::MidiMessage> meta; double bpm; int beatsPerBar; std::vector<TempoPoint> points; };
    // Of two tempos on tick 0 the first counts: 60000000 / 333333 is rounded to 180. A first tempo
    // at tick 960 becomes a point at beat 2 and leaves the start at 0. 10000 microseconds would be
    // 6000 bpm and is held at 400. Only the upper number of a time signature is used, and 32 is
    // held at 16.
    const Case cases[] {
        { { at (juce::MidiMessage::tempoMetaEvent (500000), 0) }, 120.0, 4, {} },
        { { at (juce::MidiMessage::tempoMetaEvent (333333), 0), at (juce::MidiMessage::tempoMetaEvent (400000), 0) }, 180.0, 4, {} },
        { { at (juce::MidiMessage::tempoMetaEvent (500000), 960) }, 0.0, 4, { { 2.0, 120.0 } } },
        { { at (juce::MidiMessage::tempoMetaEvent (10000), 0), at (juce::MidiMessage::timeSignatureMetaEvent (7, 8), 0) }, 400.0, 7, {} },
        { { at (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0), at (juce::MidiMessage::timeSignatureMetaEvent (32, 4), 1) }, 0.0, 16, {} },
    };

    TempDir temp;
    for (const auto& c : cases)
    {
        // The tempo and time signature stand in a track of their own without notes, so they must
        // be taken from the whole file and not just from the track that plays.
        auto r = importMidiForTest (writeMidi (temp.dir, { c.meta, note (1, 60, 0, 480) }));
        ASSERT_TRUE (r.ok);
        EXPECT_EQ (r.bpm, c.bpm);
        EXPECT_EQ (r.beatsPerBar, c.beatsPerBar);
        EXPECT_EQ (r.tempos, c.points);
    }
}

TEST (MidiImport, RefusesWhatItCannotRead)
{
    TempDir temp;
    auto noNotes = writeMidi (temp.dir, { { at (juce::MidiMessage::tempoMetaEvent (500000), 0) } });

    juce::MidiFile smpte;
    // Apart from its time format this file is sound and holds a note, so nothing else can be the
    // reason for refusing it.
    smpte.setSmpteTimeFormat (25, 40);
    juce::MidiMessageSequence seq;
    for (auto& m : note (1, 60, 0, 100))
        seq.addEvent (m);
    smpte.addTrack (seq);
    auto smpteFile = temp.dir.getChildFile ("smpte.mid");
    {
        // The block closes the stream, so that the file is fully written before it is imported.
        juce::FileOutputStream out (smpteFile);
        smpte.writeTo (out);
    }

    auto text = temp.dir.getChildFile ("text.mid");
    // The text begins with a MIDI file's four marker letters, so checking those alone would not be
    // enough to refuse it.
    text.replaceWithText ("MThd is not enough");
    auto truncated = temp.dir.getChildFile ("cut.mid");
    {
        juce::MemoryBlock whole;
        writeMidi (temp.dir, { note (1, 60, 0, 480) }).loadFileAsData (whole);
        // Cutting five bytes leaves the track shorter than the length its header gives.
        truncated.replaceWithData (whole.getData(), whole.getSize() - 5);
    }

    const std::pair<juce::File, const char*> cases[] {
        { noNotes, "no notes in the file" },
        { smpteFile, "this MIDI file counts time in SMPTE frames, which is not read yet" },
        { text, "not a MIDI file" },
        { truncated, "not a MIDI file" },
        { temp.dir.getChildFile ("missing.mid"), "not a MIDI file" },
    };
    for (auto& [file, phrase] : cases)
    {
        auto r = importMidiForTest (file);
        EXPECT_FALSE (r.ok);
        EXPECT_EQ (r.error, phrase);
        EXPECT_TRUE (r.tracks.empty());
    }
}
