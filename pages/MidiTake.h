#pragma once
#include <array>
#include <map>
#include <utility>
#include "engine/playback/SongPlayer.h"
#include "model/Song.h"

// The message thread's side of a MIDI take: the note-on and note-off events the player
// captured become notes of the record track, or of the pattern open in the piano roll
// when one is given. Notes are only ever appended (overdub) and keep the beats they were
// played at. A take ends by writing the notes still held up to the playhead, or, when the
// song stops, by dropping them; either way the queue is emptied first, so that no event
// of this take is left to be read into the next one.
class MidiTake
{
public:
    static constexpr int eventsPerTick = 256;
    static constexpr double shortestNote = 0.05;

    struct Held
    {
        double start = 0.0;
        float velocity = 0.0f;
    };

    // A take begins: nothing is held from an earlier one.
    void begin();

    // Reads up to `maxEvents` events from the player's queue, in order, and writes the
    // notes they complete. Returns how many notes were written.
    int drain (SongPlayer& player, Song& song, Pattern* openPattern, int maxEvents = eventsPerTick);

    // The take ends with the playhead at `beat`: every event still queued is read, then
    // every note still held is written up to the beat. Returns how many notes were written.
    int finish (SongPlayer& player, Song& song, Pattern* openPattern, double beat);

    // The song stopped during the take: events still queued are read, and the notes still
    // held are dropped. Returns how many notes the queued events completed.
    int drop (SongPlayer& player, Song& song, Pattern* openPattern);

    // Note length from start to end, adding one turn of the loop (the pattern's length,
    // the song's loop, else the song's length) when the playhead wrapped between them.
    static double lengthOf (const Song& song, const Pattern* openPattern, double start, double end);

    // Keyed by (track, note number).
    std::map<std::pair<int, int>, Held> heldNotes;

private:
    int readAll (SongPlayer& player, Song& song, Pattern* openPattern);
    void write (Song& song, Pattern* openPattern, int track, int pitch, const Held& held, double end);

    std::array<RecordedMidiEvent, eventsPerTick> events {};
};
