#include "model/MidiExport.h"
#include "tests/support/ImportedMidi.h"
#include <tuple>
#include <gtest/gtest.h>

namespace
{
std::vector<juce::uint8> fileBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    auto* p = static_cast<const juce::uint8*> (block.getData());
    return { p, p + block.getSize() };
}

juce::MidiFile readBack (const juce::File& f)
{
    juce::MidiFile midi;
    juce::FileInputStream in (f);
    EXPECT_TRUE (midi.readFrom (in, false));
    return midi;
}

std::array<MidiExportLayer, 16> layersOf (std::initializer_list<MidiExportLayer> first)
{
    std::array<MidiExportLayer, 16> layers;
    size_t i = 0;
    for (auto& l : first)
        layers[i++] = l;
    return layers;
}

struct TempDir
{
    juce::File dir = juce::File::createTempFile ("midiexport");
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
};
} // namespace

// The whole file, byte for byte: header, tempo track, a melodic track with a program change
// clamped to 127, and a drum track on channel 10 without one.
TEST (MidiExport, WritesTheExpectedBytes)
{
    Song song;
    song.bpm = 120.0;
    song.beatsPerBar = 3;
    song.bars = 2;
    song.notes[2].push_back ({ 60, 1.0, 0.25, 0.5f, false });
    song.notes[5].push_back ({ 36, 0.0, 0.5, 1.0f, false });

    auto layers = layersOf ({});
    layers[2] = { "Lead", 200, false };
    layers[5] = { "Kit", 3, true };

    TempDir temp;
    auto file = temp.dir.getChildFile ("song.mid");
    ASSERT_TRUE (exportMidiFile (song, file, layers, { 2, 5 }));

    const std::vector<juce::uint8> expected {
        'M','T','h','d', 0,0,0,6, 0,1, 0,3, 0x03,0xC0,
        'M','T','r','k', 0,0,0,20,
            0x00, 0xFF,0x51,0x03, 0x07,0xA1,0x20,
            0x00, 0xFF,0x58,0x04, 0x03,0x02,0x01,0x60,
            0xAD,0x00, 0xFF,0x2F,0x00,
        'M','T','r','k', 0,0,0,26,
            0x00, 0xFF,0x03,0x04, 'L','e','a','d',
            0x00, 0xC0,0x7F,
            0x87,0x40, 0x90,0x3C,0x40,
            0x81,0x70, 0x80,0x3C,0x00,
            0xA3,0x50, 0xFF,0x2F,0x00,
        'M','T','r','k', 0,0,0,21,
            0x00, 0xFF,0x03,0x03, 'K','i','t',
            0x00, 0x99,0x24,0x7F,
            0x83,0x60, 0x89,0x24,0x00,
            0xA9,0x20, 0xFF,0x2F,0x00,
    };
    EXPECT_EQ (fileBytes (file), expected);
}

TEST (MidiExport, ChannelsFollowPlayOrderWithDrumsOnTen)
{
    const MidiExportLayer melodic { "m", 0, false }, drums { "d", 0, true };

    auto mixed = layersOf ({ melodic, drums, melodic, melodic });
    EXPECT_EQ (midiExportChannels (mixed, { 0, 1, 2, 3 }), (std::vector<int> { 1, 10, 2, 3 }));
    EXPECT_EQ (midiExportChannels (mixed, { 3, 1, 1 }), (std::vector<int> { 1, 10, 10 }));

    std::array<MidiExportLayer, 16> all;
    all.fill (melodic);
    std::vector<int> order;
    for (int i = 15; i >= 0; --i)
        order.push_back (i);
    EXPECT_EQ (midiExportChannels (all, order),
               (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 16 }));
}

TEST (MidiExport, TempoMapAndVelocities)
{
    Song song;
    song.bpm = 333.0;
    song.tempos = { { 4.0, 90.0 } };
    const std::pair<float, int> velocities[] { { 0.5f, 64 }, { 1.0f, 127 }, { 0.003f, 0 }, { 0.1f, 13 }, { 2.0f, 127 } };
    double t = 0.0;
    for (auto [v, byte] : velocities)
        song.notes[0].push_back ({ 40, t++, 0.5, v, false });
    auto layers = layersOf ({ { "a", 0, false } });
    TempDir temp;
    auto file = temp.dir.getChildFile ("t.mid");
    ASSERT_TRUE (exportMidiFile (song, file, layers, { 0 }));
    auto midi = readBack (file);
    ASSERT_EQ (midi.getNumTracks(), 2);

    std::vector<std::pair<double, int>> tempos;
    for (auto* e : *midi.getTrack (0))
        if (e->message.isTempoMetaEvent())
            tempos.push_back ({ e->message.getTimeStamp(), juce::roundToInt (e->message.getTempoSecondsPerQuarterNote() * 1e6) });
    EXPECT_EQ (tempos, (std::vector<std::pair<double, int>> { { 0.0, 180180 }, { 3840.0, 666667 } }));

    std::vector<int> bytes;
    for (auto* e : *midi.getTrack (1))
        if (e->message.isNoteOnOrOff() && e->message.getRawData()[0] == 0x90)
            bytes.push_back (e->message.getRawData()[2]);
    std::vector<int> expectedBytes;
    for (auto [v, byte] : velocities)
        expectedBytes.push_back (byte);
    EXPECT_EQ (bytes, expectedBytes);
}

// A channel sounds one copy of a key: a note struck again while it sounds ends with a
// note-off just before the new note-on, and the new note keeps its start, length and
// velocity, so the file reads back as the song's later notes with no note-off left over.
TEST (MidiExport, AKeyStruckAgainWhileItSoundsEndsWhereTheNewNoteBegins)
{
    Song song;
    song.bars = 4;
    song.notes[0] = {
        { 70, 1.0, 2.0, 0.5f, false },     // listed after the note it cuts short
        { 70, 0.0, 2.0, 0.8f, false },     // ends at beat 1
        { 72, 4.0, 4.0, 0.8f, false },     // ends at beat 5, inside the next note
        { 72, 5.0, 0.5, 0.6f, false },     // shorter than the note it cuts: sounds alone
        { 60, 8.0, 0.5, 0.8f, false },     // two on one key and tick: the longer stays
        { 60, 8.0, 1.5, 0.7f, false },
        { 64, 0.5, 0.01, 0.8f, false },    // the import's shortest note, on another key
        { 64, 0.5 + 0.01 / 2, 1.0, 0.9f, false },
        { 50, 10.0, 1.0, 0.8f, false },    // back to back: nothing to cut
        { 50, 11.0, 1.0, 0.8f, false },
    };

    TempDir temp;
    const auto file = temp.dir.getChildFile ("overlap.mid");
    ASSERT_TRUE (exportMidiFile (song, file, layersOf ({ { "a", 0, false } }), { 0 }));

    const auto midi = readBack (file);
    int ons = 0, offs = 0;
    std::vector<std::tuple<int, int, double>> events;
    for (auto* e : *midi.getTrack (1))
    {
        const auto& m = e->message;
        ons += m.isNoteOn() ? 1 : 0;
        offs += m.isNoteOff() ? 1 : 0;
        if (m.isNoteOnOrOff() && m.getNoteNumber() == 70)
            events.push_back ({ m.isNoteOn() ? 1 : 0, m.getNoteNumber(), m.getTimeStamp() });
    }
    EXPECT_EQ (ons, 9);
    EXPECT_EQ (offs, ons);
    EXPECT_EQ (events, (std::vector<std::tuple<int, int, double>> { { 1, 70, 0 }, { 0, 70, 960 }, { 1, 70, 960 },
                                                                    { 0, 70, 2880 } }));

    const auto imported = importMidiForTest (file);
    ASSERT_TRUE (imported.ok) << imported.error;
    ASSERT_EQ (imported.tracks.size(), 1u);

    struct Expected
    {
        int pitch;
        double start, length;
        float velocity;
    };
    const Expected expected[] = { { 70, 0.0, 1.0, 0.8f }, { 64, 0.5, 0.005, 0.8f }, { 64, 0.505, 1.0, 0.9f },
                                  { 70, 1.0, 2.0, 0.5f }, { 72, 4.0, 1.0, 0.8f },   { 72, 5.0, 0.5, 0.6f },
                                  { 60, 8.0, 1.5, 0.7f }, { 50, 10.0, 1.0, 0.8f },  { 50, 11.0, 1.0, 0.8f } };
    const auto& back = imported.tracks[0].notes;
    ASSERT_EQ (back.size(), std::size (expected));
    for (size_t i = 0; i < back.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (back[i].pitch, expected[i].pitch);
        EXPECT_NEAR (back[i].start, expected[i].start, 0.5 / 960);
        EXPECT_NEAR (back[i].length, juce::jmax (0.01, expected[i].length), 0.5 / 960);
        EXPECT_NEAR (back[i].velocity, std::nearbyint (expected[i].velocity * 127.0f) / 127.0f, 1e-6);
    }
}

// A note that rings past the song's end keeps its note-off inside its track: the end of
// track follows it. Without a layer in use the file holds only the tempo track.
TEST (MidiExport, TrackEndsAfterANoteThatRingsPastTheSongEnd)
{
    Song song;
    song.bars = 1;
    song.notes[0].push_back ({ 60, 3.0, 3.0, 0.8f, false });

    TempDir temp;
    auto file = temp.dir.getChildFile ("late.mid");
    ASSERT_TRUE (exportMidiFile (song, file, layersOf ({ { "x", 0, false } }), { 0 }));
    auto midi = readBack (file);
    ASSERT_EQ (midi.getNumTracks(), 2);

    const auto& track = *midi.getTrack (1);
    const auto& last = track.getEventPointer (track.getNumEvents() - 1)->message;
    EXPECT_TRUE (last.isEndOfTrackMetaEvent());
    EXPECT_EQ (last.getTimeStamp(), 5760.0);
    EXPECT_TRUE (track.getEventPointer (track.getNumEvents() - 2)->message.isNoteOff());

    ASSERT_TRUE (exportMidiFile (song, file, layersOf ({}), {}));
    EXPECT_EQ (readBack (file).getNumTracks(), 1);
}

// Writing over a longer file leaves nothing of it behind; a file that cannot be written
// leaves the target as it was.
TEST (MidiExport, ReplacesTheTargetWholeOrNotAtAll)
{
    TempDir temp;
    auto file = temp.dir.getChildFile ("x.mid");
    juce::MemoryBlock junk (100000, true);
    file.replaceWithData (junk.getData(), junk.getSize());

    Song song;
    ASSERT_TRUE (exportMidiFile (song, file, layersOf ({}), {}));
    EXPECT_LT (file.getSize(), 100);
    EXPECT_EQ (readBack (file).getNumTracks(), 1);

    const auto before = fileBytes (file);
    EXPECT_FALSE (exportMidiFile (song, temp.dir.getChildFile ("no such folder").getChildFile ("y.mid"), layersOf ({}), {}));
    EXPECT_EQ (fileBytes (file), before);
}
