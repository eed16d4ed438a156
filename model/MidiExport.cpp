#include "model/MidiExport.h"
#include "model/ProjectText.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr int ticksPerQuarter = 960;

int microsecondsPerQuarter (double bpm)
{
    // A tempo the song could not hold still gives a tempo event the 3 bytes can carry.
    const auto safeBpm = std::isfinite (bpm) && bpm > 0.0 ? juce::jlimit (4.0, 1000.0, bpm) : 120.0;
    return (int) std::lround (60000000.0 / safeBpm);
}

juce::uint8 velocityByte (float velocity)
{
    // Single-precision product, nearest whole number with halves to the even neighbour.
    const float product = velocity * 127.0f;
    if (! std::isfinite (product))
        return product > 0.0f ? 127 : 0;
    return (juce::uint8) juce::jlimit (0.0f, 127.0f, std::nearbyint (product));
}

double tickOf (double beat)
{
    return std::isfinite (beat) ? juce::jmax (0.0, beat * ticksPerQuarter) : 0.0;
}

// The whole tick a beat is written at (halves to even, as the file writer rounds).
double wholeTickOf (double beat)
{
    return std::nearbyint (tickOf (beat));
}

struct TrackNote
{
    int key = 0;
    double onTick = 0.0, offTick = 0.0;
    juce::uint8 velocity = 0;
};

// A track's notes as a MIDI channel can hold them, in the order of their note-ons. A
// channel sounds one copy of a key at a time, so a note struck again while it sounds
// ends where the new one begins (which keeps its own start and length); of notes of one
// key starting on the same tick only the longest is kept.
std::vector<TrackNote> channelNotes (const std::vector<Note>& notes)
{
    std::vector<TrackNote> out;
    out.reserve (notes.size());
    for (const auto& note : notes)
    {
        const auto onTick = wholeTickOf (note.start);
        out.push_back ({ note.pitch & 0x7f, onTick, juce::jmax (onTick, wholeTickOf (note.start + note.length)),
                         velocityByte (note.velocity) });
    }

    std::stable_sort (out.begin(), out.end(),
                      [] (const TrackNote& a, const TrackNote& b) { return a.onTick < b.onTick; });

    std::vector<TrackNote> kept;
    kept.reserve (out.size());
    int lastOfKey[128];
    std::fill (std::begin (lastOfKey), std::end (lastOfKey), -1);

    for (const auto& note : out)
    {
        const int previous = lastOfKey[note.key];
        if (previous >= 0)
        {
            auto& earlier = kept[(size_t) previous];
            if (earlier.onTick == note.onTick)
            {
                if (note.offTick > earlier.offTick)
                    earlier = note;
                continue;
            }
            earlier.offTick = juce::jmin (earlier.offTick, note.onTick);
        }
        lastOfKey[note.key] = (int) kept.size();
        kept.push_back (note);
    }
    return kept;
}
} // namespace

std::vector<int> midiExportChannels (const std::array<MidiExportLayer, 16>& layers,
                                     const std::vector<int>& order)
{
    std::vector<int> channels;
    int melodic = 0;

    for (auto slot : order)
    {
        if (slot < 0 || slot >= 16)
            continue;

        if (layers[(size_t) slot].drums)
        {
            channels.push_back (10);
        }
        else
        {
            channels.push_back (melodic < 9 ? melodic + 1 : juce::jmin (16, melodic + 2));
            ++melodic;
        }
    }

    return channels;
}

juce::MidiFile buildMidiExport (const Song& song, const std::array<MidiExportLayer, 16>& layers,
                                const std::vector<int>& order)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);

    const double songEndTick = tickOf ((double) song.bars * (double) song.beatsPerBar);

    juce::MidiMessageSequence tempoTrack;
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter (song.bpm)), 0.0);
    double tempoEnd = songEndTick;

    for (const auto& point : song.tempos)
    {
        const auto tick = tickOf (point.beat);
        tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter (point.bpm)), tick);
        tempoEnd = juce::jmax (tempoEnd, tick);
    }

    // Added after the tempo points, it still sorts before them by its tick of 0.
    tempoTrack.addEvent (juce::MidiMessage::timeSignatureMetaEvent (juce::jlimit (1, 255, song.beatsPerBar), 4), 0.0);
    tempoTrack.addEvent (juce::MidiMessage::endOfTrack(), tempoEnd);
    file.addTrack (tempoTrack);

    const auto channels = midiExportChannels (layers, order);
    size_t channelIndex = 0;

    for (auto slot : order)
    {
        if (slot < 0 || slot >= 16)
            continue;

        const auto& layer = layers[(size_t) slot];
        const int channel = channels[channelIndex++];

        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, layer.name), 0.0);

        if (! layer.drums)
            track.addEvent (juce::MidiMessage::programChange (channel, juce::jlimit (0, 127, layer.program)), 0.0);

        // The end of the track follows the last note-off, so that a note ringing past the
        // song's end is not cut off by an end-of-track event before its note-off.
        double lastTick = songEndTick;

        // In note-on order, each note-off straight after its note-on: a note-off cut short
        // to a later note-on of its key sorts before that note-on.
        for (const auto& note : channelNotes (song.notes[(size_t) slot]))
        {
            track.addEvent (juce::MidiMessage::noteOn (channel, note.key, note.velocity), note.onTick);
            track.addEvent (juce::MidiMessage::noteOff (channel, note.key, (juce::uint8) 0), note.offTick);
            lastTick = juce::jmax (lastTick, note.offTick);
        }

        track.addEvent (juce::MidiMessage::endOfTrack(), lastTick);
        track.updateMatchedPairs();
        file.addTrack (track);
    }

    return file;
}

bool exportMidiFile (const Song& song, const juce::File& file,
                     const std::array<MidiExportLayer, 16>& layers, const std::vector<int>& order)
{
    const auto midi = buildMidiExport (song, layers, order);

    // Built in memory first, so the target is replaced only by a complete file.
    juce::MemoryOutputStream bytes;
    if (! midi.writeTo (bytes, 1))
        return false;

    return replaceFileWithBytes (file, bytes.getData(), bytes.getDataSize());
}
