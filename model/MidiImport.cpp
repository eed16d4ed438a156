#include "model/MidiImport.h"
#include "model/TempoMap.h"
#include "platform/FileKinds.h"
#include <algorithm>
#include <cmath>

namespace
{
// A data byte of a MIDI message is 0..127. The framework hands over a damaged file's bytes as
// they stand, so a key, velocity or program beyond that is held at 127 rather than let
// through to index the song's 128 keys or play a note louder than full velocity.
int dataByte (int value) { return juce::jlimit (0, 127, value); }

// A meta event's text: UTF-8 when its bytes are, else one character per byte (as older files
// write names). The framework's own reading runs past the event's end when a damaged
// multi-byte character stands at it.
juce::String metaEventText (const juce::MidiMessage& message)
{
    const auto* bytes = reinterpret_cast<const char*> (message.getMetaEventData());
    const auto offset = (int) (message.getMetaEventData() - message.getRawData());
    const int length = juce::jlimit (0, juce::jmax (0, message.getRawDataSize() - offset), message.getMetaEventLength());

    if (juce::CharPointer_UTF8::isValidString (bytes, length))
        return juce::String::fromUTF8 (bytes, length);

    juce::String text;
    for (int i = 0; i < length && bytes[i] != 0; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) bytes[i]);
    return text;
}

struct ChannelNotes
{
    int program = 0;
    std::vector<Note> notes;
};

void finishTrack (std::vector<ImportedTrack>& tracks, const juce::String& trackName,
                  std::array<ChannelNotes, 16>& channels)
{
    const auto channelsWithNotes = std::count_if (channels.begin(), channels.end(),
                                                  [] (const ChannelNotes& c) { return ! c.notes.empty(); });

    for (int index = 0; index < 16; ++index)
    {
        auto& channel = channels[(size_t) index];
        if (channel.notes.empty())
            continue;

        const int number = index + 1;
        ImportedTrack track;
        track.drums = number == 10;
        track.program = channel.program;

        // Of notes doubled on one key and time, the longest stays (it sorts first).
        std::stable_sort (channel.notes.begin(), channel.notes.end(), noteOrder);
        for (const auto& note : channel.notes)
            if (track.notes.empty() || ! sameNote (track.notes.back(), note))
                track.notes.push_back (note);

        track.name = trackName;
        if (track.name.isEmpty())
            track.name = track.drums ? juce::String ("Drums")
                                     : juce::String (juce::MidiMessage::getGMInstrumentName (channel.program));
        if (channelsWithNotes > 1)
            track.name << " (ch " << number << ")";

        tracks.push_back (std::move (track));
    }
}
} // namespace

bool importMidiFile (const juce::File& file, std::vector<ImportedTrack>& tracks, double& bpm,
                     int& beatsPerBar, juce::String& error, std::vector<TempoPoint>& tempoPoints)
{
    tracks.clear();
    bpm = 0.0;
    beatsPerBar = 4;

    juce::MidiFile midi;
    {
        // Only a regular file of a MIDI file's size: a FIFO or a device is never read.
        juce::MemoryBlock bytes;
        const bool read = readRegularFile (file, largestMidiFile, bytes) == FileRead::done;
        juce::MemoryInputStream in (bytes, false);
        // Note-ons without a note-off are left unmatched here, so they are not imported.
        if (! read || ! midi.readFrom (in, false))
        {
            error = "not a MIDI file";
            return false;
        }
    }

    const int timeFormat = midi.getTimeFormat();
    if (timeFormat < 1)
    {
        error = "this MIDI file counts time in SMPTE frames, which is not read yet";
        return false;
    }

    const double ticksPerBeat = (double) timeFormat;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence sequence (*midi.getTrack (t));
        sequence.updateMatchedPairs();

        juce::String trackName;
        std::array<ChannelNotes, 16> channels;

        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto* holder = sequence.getEventPointer (i);
            const auto& message = holder->message;
            const double beat = message.getTimeStamp() / ticksPerBeat;

            // The framework reads a tempo's three bytes and a time signature's two whatever the
            // event's length, and shifts by the denominator byte as it stands: a damaged event
            // would read past its end, so the lengths are checked and the numerator read here.
            if (message.isTempoMetaEvent())
            {
                if (message.getMetaEventLength() < 3)
                    continue;
                const auto secondsPerQuarter = message.getTempoSecondsPerQuarterNote();
                if (! (secondsPerQuarter > 0.0))
                    continue;

                const double tempo = 60.0 / secondsPerQuarter;
                if (beat > 0.000001)
                    tempoPoints.push_back ({ beat, tempo });
                else if (bpm == 0.0)
                    bpm = tempo;
            }
            else if (message.isTimeSignatureMetaEvent())
            {
                if (message.getMetaEventLength() >= 1)
                    beatsPerBar = message.getMetaEventData()[0];
            }
            else if (message.isTrackNameEvent())
            {
                if (trackName.isEmpty())
                    trackName = metaEventText (message).trim();
            }
            else if (message.isProgramChange())
            {
                channels[(size_t) (message.getChannel() - 1)].program = dataByte (message.getProgramChangeNumber());
            }
            else if (message.isNoteOn() && holder->noteOffObject != nullptr)
            {
                Note note;
                note.pitch = dataByte (message.getNoteNumber());
                note.start = beat;
                note.length = juce::jmax (0.01, holder->noteOffObject->message.getTimeStamp() / ticksPerBeat - beat);
                note.velocity = (float) dataByte (message.getVelocity()) / 127.0f;
                note.slide = false;
                channels[(size_t) (message.getChannel() - 1)].notes.push_back (note);
            }
        }

        finishTrack (tracks, trackName, channels);
    }

    if (tracks.empty())
    {
        error = "no notes in the file";
        return false;
    }

    if (bpm > 0.0)
        bpm = juce::jlimit (20.0, 400.0, std::round (bpm * 1000.0) / 1000.0);
    beatsPerBar = juce::jlimit (1, 16, beatsPerBar);
    return true;
}
