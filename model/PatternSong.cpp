/*
 * Turns one pattern into a Song of its own, its notes cut at the pattern's end.
 */
#include "model/PatternSong.h"
#include "model/SongEditing.h"
#include <algorithm>
#include <cmath>

std::optional<Song> buildPatternSong (const Song& song, int patternId, int track)
{
    const auto* pattern = findPattern (song, patternId);
    if (pattern == nullptr || track < 0 || track >= Song::numTracks)
        return std::nullopt;

    const double length = pattern->length;
    Song played;
    played.bpm = song.bpm;
    played.beatsPerBar = song.beatsPerBar;
    // The tolerance keeps a tiny overshoot from adding a bar; 6 beats at 4 per bar give 2 bars.
    played.bars = std::max (1, (int) std::ceil (length / song.beatsPerBar - boundaryTolerance));
    played.playLength = length;

    played.loop = pattern->loop;
    const bool ownLoop = pattern->loopEnd > pattern->loopStart + sameTimeTolerance;
    // A loop start at or past the pattern's end falls back to 0.
    played.loopStart = ownLoop && pattern->loopStart < length ? pattern->loopStart : 0.0;
    played.loopEnd = ownLoop ? std::min (pattern->loopEnd, length) : length;

    auto& notes = played.notes[(size_t) track];
    for (const auto& n : pattern->notes)
    {
        // Negated so that a NaN start is skipped too.
        if (! (n.start < length))
            continue;
        const double swung = applySwing (*pattern, n.start);
        auto note = n;
        note.start = swung;
        // A swung start leaves the end in place, down to the 0.01 minimum: length 0.5 delayed by
        // 0.1 becomes 0.4.
        note.length = std::max (0.01, std::min (length - n.start, n.length) - (swung - n.start));
        notes.push_back (note);
    }
    return played;
}
