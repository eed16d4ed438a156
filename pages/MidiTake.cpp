/*
 * Pairs recorded note-on and note-off events into notes and appends them to the open pattern or
 * the record track. drain does the pairing through heldNotes, which persists between calls, so a
 * note may span many of them. finish and drop both empty the queue through readAll first and
 * differ in what becomes of the notes still held.
 */
#include "pages/MidiTake.h"

void MidiTake::begin() { heldNotes.clear(); }

double MidiTake::lengthOf (const Song& song, const Pattern* openPattern, double start, double end)
{
    // In a loop from beat 0 to 16, a note from 15.5 to 0.5 gives -15, and adding 16 makes it 1.
    double length = end - start;
    if (length <= 0.0)
    {
        if (openPattern != nullptr)
            length += openPattern->length;
        else if (song.loop)
            length += song.loopEnd - song.loopStart;
        else
            length += song.bars * song.beatsPerBar;
    }
    return juce::jmax (length, shortestNote);
}

void MidiTake::write (Song& song, Pattern* openPattern, int track, int pitch, const Held& held, double end)
{
    Note note;
    note.pitch = juce::jlimit (0, 127, pitch);
    note.start = held.start;
    note.length = lengthOf (song, openPattern, held.start, end);
    note.velocity = held.velocity;
    note.slide = false;
    if (openPattern != nullptr)
        openPattern->notes.push_back (note);
    else if (track >= 0 && track < Song::numTracks)
        song.notes[(size_t) track].push_back (note);
}

int MidiTake::drain (SongPlayer& player, Song& song, Pattern* openPattern, int maxEvents)
{
    // The cap keeps the read inside the events buffer.
    const int n = readRecordedEvents (player, events.data(), juce::jlimit (0, eventsPerTick, maxEvents));
    int written = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto& e = events[(size_t) i];
        const auto key = std::make_pair (e.track, e.note);
        if (e.noteOn)
        {
            // A second note-on for a key already held replaces its start, so the earlier one
            // yields no note.
            heldNotes[key] = { e.beat, e.velocity };
            continue;
        }
        const auto found = heldNotes.find (key);
        // A note-off without a note-on, such as a key pressed before the take, has no start to
        // measure from.
        if (found == heldNotes.end())
            continue;
        write (song, openPattern, e.track, e.note, found->second, e.beat);
        heldNotes.erase (found);
        ++written;
    }
    return written;
}

int MidiTake::readAll (SongPlayer& player, Song& song, Pattern* openPattern)
{
    int written = 0;
    // The queue holds at most recordQueueSize events; the bound keeps a writer that goes
    // on pushing from holding this loop.
    for (int read = 0; read < SongPlayer::recordQueueSize; read += eventsPerTick)
    {
        if (player.recordQueue.getNumReady() == 0)
            break;
        written += drain (player, song, openPattern);
    }
    return written;
}

int MidiTake::finish (SongPlayer& player, Song& song, Pattern* openPattern, double beat)
{
    int written = readAll (player, song, openPattern);
    for (const auto& [key, held] : heldNotes)
    {
        write (song, openPattern, key.first, key.second, held, beat);
        ++written;
    }
    heldNotes.clear();
    return written;
}

int MidiTake::drop (SongPlayer& player, Song& song, Pattern* openPattern)
{
    const int written = readAll (player, song, openPattern);
    heldNotes.clear();
    return written;
}
