/*
 * Converts between beats and seconds for a tempo that changes in steps. A walk over the tempo
 * points carries the seconds summed so far, the tempo in force and the beat where it began, then
 * adds the open stretch after the last point passed. The TempoTable versions find those sums
 * ready-made and reach the right one by binary search. Song tempos must go through
 * normaliseTempoList first, because the walks rely on sorted beats and divide by each tempo.
 */
#include "model/TempoMap.h"
#include <algorithm>

void normaliseTempoList (Song& song)
{
    auto& t = song.tempos;
    // Written as negated comparisons so that a NaN beat or tempo is dropped too; a NaN beat would
    // leave the sort below without a valid order.
    t.erase (std::remove_if (t.begin(), t.end(),
                             [] (const TempoPoint& p) { return ! (p.beat > boundaryTolerance) || ! (p.bpm >= 10.0); }),
             t.end());
    std::stable_sort (t.begin(), t.end(), [] (const TempoPoint& a, const TempoPoint& b) { return a.beat < b.beat; });
    // A point at 15 bpm passes the filter and is raised to 20 here, while one at 9 bpm is already
    // gone.
    for (auto& p : t)
        p.bpm = juce::jlimit (20.0, 400.0, p.bpm);
}

// audio thread
double secondsAtBeat (const Song& song, double beat) noexcept
{
    double s = 0.0, tempo = song.bpm, b0 = 0.0;
    for (auto& p : song.tempos)
    {
        // With 120 bpm and a point to 60 at beat 4, beat 6 gives 4 * 60 / 120 = 2 s, then 2 * 60 /
        // 60 = 2 s more, so 4 s.
        if (p.beat >= beat)
            break;
        s += (p.beat - b0) * 60.0 / tempo;
        tempo = p.bpm;
        b0 = p.beat;
    }
    return s + (beat - b0) * 60.0 / tempo;
}

// audio thread
double beatAtSeconds (const Song& song, double seconds) noexcept
{
    double s0 = 0.0, tempo = song.bpm, b0 = 0.0;
    for (auto& p : song.tempos)
    {
        const double s1 = (p.beat - b0) * 60.0 / tempo + s0;
        // A time exactly on a point passes it, so that the new tempo governs from there.
        if (s1 > seconds)
            break;
        s0 = s1;
        tempo = p.bpm;
        b0 = p.beat;
    }
    return (seconds - s0) * tempo / 60.0 + b0;
}

namespace
{
// The first tempo point more than 1e-9 after the beat (the list is sorted by beat).
std::vector<TempoPoint>::const_iterator firstPointAfter (const Song& song, double beat) noexcept
{
    return std::upper_bound (song.tempos.begin(), song.tempos.end(), beat + boundaryTolerance,
                             [] (double b, const TempoPoint& p) { return b < p.beat; });
}
} // namespace

// audio thread
double bpmAtBeat (const Song& song, double beat) noexcept
{
    const auto after = firstPointAfter (song, beat);
    // Stepping back from the first later point lands on the last of several points sharing a beat.
    return after == song.tempos.begin() ? song.bpm : (after - 1)->bpm;
}

// audio thread
double nextTempoChange (const Song& song, double beat) noexcept
{
    const auto after = firstPointAfter (song, beat);
    return after == song.tempos.end() ? 1e12 : after->beat;
}

TempoTable makeTempoTable (const Song& song)
{
    TempoTable table;
    table.bpm = song.bpm;
    table.points = song.tempos;
    table.seconds.reserve (song.tempos.size());
    double s = 0.0, tempo = song.bpm, b0 = 0.0;
    for (const auto& p : song.tempos)
    {
        s += (p.beat - b0) * 60.0 / tempo;   // summed as secondsAtBeat sums it
        table.seconds.push_back (s);
        tempo = p.bpm;
        b0 = p.beat;
    }
    return table;
}

// audio thread
double secondsAtBeat (const TempoTable& table, double beat) noexcept
{
    // The points before the beat count, as in the walk above.
    const auto& points = table.points;
    // k counts the points strictly before the beat, so the last one passed is at k - 1 in both
    // arrays.
    const auto k = (size_t) (std::lower_bound (points.begin(), points.end(), beat,
                                               [] (const TempoPoint& p, double b) { return p.beat < b; })
                             - points.begin());
    if (k == 0)
        return 0.0 + (beat - 0.0) * 60.0 / table.bpm;
    return table.seconds[k - 1] + (beat - points[k - 1].beat) * 60.0 / points[k - 1].bpm;
}

// audio thread
double beatAtSeconds (const TempoTable& table, double seconds) noexcept
{
    // The points whose song time is not after the time count.
    const auto& times = table.seconds;
    const auto k = (size_t) (std::upper_bound (times.begin(), times.end(), seconds) - times.begin());
    if (k == 0)
        return (seconds - 0.0) * table.bpm / 60.0 + 0.0;
    return (seconds - times[k - 1]) * table.points[k - 1].bpm / 60.0 + table.points[k - 1].beat;
}
