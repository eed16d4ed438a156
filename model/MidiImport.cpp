#include "model/MidiImport.h"
#include <algorithm>
#include <cmath>

namespace
{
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
        juce::FileInputStream in (file);
        // Note-ons without a note-off are left unmatched here, so they are not imported.
        if (! in.openedOk() || ! midi.readFrom (in, false))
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

            if (message.isTempoMetaEvent())
            {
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
                int numerator = 4, denominator = 4;
                message.getTimeSignatureInfo (numerator, denominator);
                beatsPerBar = numerator;
            }
            else if (message.isTrackNameEvent())
            {
                if (trackName.isEmpty())
                    trackName = message.getTextFromTextMetaEvent().trim();
            }
            else if (message.isProgramChange())
            {
                channels[(size_t) (message.getChannel() - 1)].program = message.getProgramChangeNumber();
            }
            else if (message.isNoteOn() && holder->noteOffObject != nullptr)
            {
                Note note;
                note.pitch = message.getNoteNumber();
                note.start = beat;
                note.length = juce::jmax (0.01, holder->noteOffObject->message.getTimeStamp() / ticksPerBeat - beat);
                note.velocity = (float) message.getVelocity() / 127.0f;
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
