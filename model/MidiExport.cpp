#include "model/MidiExport.h"
#include "model/ProjectText.h"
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

        for (const auto& note : song.notes[(size_t) slot])
        {
            const auto key = note.pitch & 0x7f;
            const auto onTick = tickOf (note.start);
            const auto offTick = juce::jmax (onTick, tickOf (note.start + note.length));

            track.addEvent (juce::MidiMessage::noteOn (channel, key, velocityByte (note.velocity)), onTick);
            track.addEvent (juce::MidiMessage::noteOff (channel, key, (juce::uint8) 0), offTick);
            lastTick = juce::jmax (lastTick, offTick);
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
