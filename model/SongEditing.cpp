/*
 * Edits a song in place: inserts, removes and repeats whole bars, and turns notes into patterns
 * placed by blocks and back again. The bar operations work out one span from the bar number, run
 * the same template over the notes, blocks, clips and lane points of each track, then adjust tempo
 * points, the loop and the bar count. The pattern operations name patterns by id and blocks by
 * index, so a block index holds only until a block before it is erased. buildPlaybackSong is the
 * exception: it expands the blocks in a copy and leaves the song untouched.
 */
#include "model/SongEditing.h"
#include "model/Automation.h"
#include "model/TempoMap.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr int maxBars = 999;

    // These overloads give the templates below one name for an item's time, whichever member holds
    // it.
    double startOf (const Note& n)            { return n.start; }
    double startOf (const PatternBlock& b)    { return b.start; }
    double startOf (const AudioClip& c)       { return c.start; }
    double startOf (const AutomationPoint& p) { return p.time; }
    double startOf (const TempoPoint& p)      { return p.beat; }

    double& startRef (Note& n)            { return n.start; }
    double& startRef (PatternBlock& b)    { return b.start; }
    double& startRef (AudioClip& c)       { return c.start; }
    double& startRef (AutomationPoint& p) { return p.time; }
    double& startRef (TempoPoint& p)      { return p.beat; }

    // Where an item stands against bar N, whose span is [barStart, barEnd).
    struct BarSpan
    {
        double barStart, barEnd;

        // Both edges are lowered by the same 1e-9, so neighbouring bars meet without gap or
        // overlap: with 4 beats per bar, a note at 3.9999999999 belongs to bar 1, not to bar 0.
        bool startsIn (double x) const   { return x >= barStart - boundaryTolerance && x < barEnd - boundaryTolerance; }
        bool liesAfter (double x) const  { return x >= barEnd - boundaryTolerance; }
    };

    BarSpan spanOfBar (const Song& song, int bar)
    {
        const double b = song.beatsPerBar;
        return { bar * b, (bar + 1) * b };
    }

    template <typename Item>
    void deleteFrom (std::vector<Item>& items, const BarSpan& span, double shift)
    {
        // Erase first, shift second: once shifted, the items of the next bar would stand inside
        // the span and be erased too.
        items.erase (std::remove_if (items.begin(), items.end(),
                                     [&] (const Item& i) { return span.startsIn (startOf (i)); }),
                     items.end());
        for (auto& i : items)
            if (span.liesAfter (startOf (i)))
                startRef (i) -= shift;
    }

    template <typename Item>
    void shiftFrom (std::vector<Item>& items, double from, double shift)
    {
        for (auto& i : items)
            if (startOf (i) >= from - boundaryTolerance)
                startRef (i) += shift;
    }

    template <typename Item>
    void duplicateIn (std::vector<Item>& items, const BarSpan& span, double shift)
    {
        // Copies gather in their own list, because growing items inside the loop would invalidate
        // its iterators.
        std::vector<Item> copies;
        for (auto& i : items)
        {
            const double s = startOf (i);
            if (span.startsIn (s))
            {
                copies.push_back (i);
                startRef (copies.back()) = s + shift;
            }
            else if (span.liesAfter (s))
            {
                startRef (i) = s + shift;
            }
        }
        // The copies land at the end rather than in time order; duplicateBar sorts lane points
        // again for that reason.
        items.insert (items.end(), copies.begin(), copies.end());
    }

    bool validTrack (int track) { return track >= 0 && track < Song::numTracks; }
}

void deleteBar (Song& song, int bar)
{
    // Only an item's start decides: with 4 beats per bar, deleting bar 1 removes starts from 4 up
    // to 8 and moves a note at 9 to 5, while a note that starts at 3 and rings into the bar keeps
    // its full length.
    const auto span = spanOfBar (song, bar);
    const double shift = song.beatsPerBar;

    for (int t = 0; t < Song::numTracks; ++t)
    {
        deleteFrom (song.notes[(size_t) t].edit(), span, shift);
        deleteFrom (song.blocks[(size_t) t], span, shift);
        deleteFrom (song.audioClips[(size_t) t], span, shift);
        for (auto& lane : song.lanes[(size_t) t])
            deleteFrom (lane.points, span, shift);
    }

    // A tempo change inside the deleted bar moves to the bar's start rather than vanishing.
    for (auto& p : song.tempos)
    {
        if (span.liesAfter (p.beat))
            p.beat -= shift;
        else if (span.startsIn (p.beat))
            p.beat = span.barStart;
    }
    // Points can now share a beat: when bar 1 of 4 beats goes, changes at 5 and at 8 both end up
    // at 4.
    normaliseTempoList (song);

    // A loop that starts before the end of the deleted bar keeps both its beats, even when it
    // reaches further.
    if (song.loopStart >= span.barEnd)
    {
        song.loopStart -= shift;
        song.loopEnd -= shift;
    }

    song.bars = std::max (1, song.bars - 1);
}

void insertEmptyBar (Song& song, int bar)
{
    const auto span = spanOfBar (song, bar);
    const double shift = song.beatsPerBar;

    for (int t = 0; t < Song::numTracks; ++t)
    {
        shiftFrom (song.notes[(size_t) t].edit(), span.barStart, shift);
        shiftFrom (song.blocks[(size_t) t], span.barStart, shift);
        shiftFrom (song.audioClips[(size_t) t], span.barStart, shift);
        for (auto& lane : song.lanes[(size_t) t])
            shiftFrom (lane.points, span.barStart, shift);
    }
    // Unlike a deletion, this cannot bring two tempo points together; it only widens one gap.
    shiftFrom (song.tempos, span.barStart, shift);

    if (song.loopStart >= span.barStart)
    {
        song.loopStart += shift;
        song.loopEnd += shift;
    }

    song.bars = std::min (maxBars, song.bars + 1);
}

void duplicateBar (Song& song, int bar)
{
    const auto span = spanOfBar (song, bar);
    const double shift = song.beatsPerBar;

    for (int t = 0; t < Song::numTracks; ++t)
    {
        duplicateIn (song.notes[(size_t) t].edit(), span, shift);
        duplicateIn (song.blocks[(size_t) t], span, shift);
        duplicateIn (song.audioClips[(size_t) t], span, shift);
        for (auto& lane : song.lanes[(size_t) t])
        {
            duplicateIn (lane.points, span, shift);
            // The copied points were appended behind later ones, and a lane must stay sorted by
            // time.
            sortLanePoints (lane);
        }
    }

    // Tempo changes are not repeated in the new bar; later ones move with the material.
    for (auto& p : song.tempos)
        if (span.liesAfter (p.beat))
            p.beat += shift;

    if (song.loopStart >= span.barEnd)
    {
        song.loopStart += shift;
        song.loopEnd += shift;
    }

    song.bars = std::min (maxBars, song.bars + 1);
}

void applyBarCommand (Song& song, int bar, int command)
{
    switch (command)
    {
        case 0:  duplicateBar (song, bar); break;
        case 1:  insertEmptyBar (song, bar); break;
        case 2:  deleteBar (song, bar); break;
        default: setSongLoop (song, bar * (double) song.beatsPerBar, (bar + 1) * (double) song.beatsPerBar); break;
    }
}

void setSongLoop (Song& song, double a, double b)
{
    song.loop = true;
    song.loopStart = std::min (a, b);
    song.loopEnd = std::max (a, b);
}

void growBarsToCover (Song& song, double beat)
{
    // An infinite beat would otherwise grow the song to 999 bars.
    if (! std::isfinite (beat))
        return;
    // The tolerance keeps rounding noise from adding a bar: with 4 beats per bar, beat 8.000000001
    // needs 2 bars and beat 8.1 needs 3.
    const double needed = std::ceil (beat / song.beatsPerBar - boundaryTolerance);
    const double bars = std::max ((double) song.bars, needed);
    // Clamped while still a double, since converting a double outside the int range is undefined.
    song.bars = (int) juce::jlimit (1.0, (double) maxBars, bars);
}

juce::String freePatternName (const Song& song)
{
    // The loop ends after at most one more try than there are patterns, as each pattern can occupy
    // only one name.
    for (int n = 1;; ++n)
    {
        const auto name = "Pattern " + juce::String (n);
        if (std::none_of (song.patterns.begin(), song.patterns.end(), [&] (const Pattern& p) { return p.name == name; }))
            return name;
    }
}

int addPattern (Song& song, const juce::String& name, double length)
{
    // Counted in 64 bits, because the largest int id plus one would overflow an int.
    juce::int64 next = 1;
    for (auto& p : song.patterns)
        next = std::max (next, (juce::int64) p.id + 1);

    // A file may hold the largest possible id; then the lowest free one is used instead.
    int id = (int) next;
    // With ids 1, 2 and 2147483647 the search gives 3.
    if (next > std::numeric_limits<int>::max())
        for (id = 1; findPattern (song, id) != nullptr; ++id) {}

    Pattern p;
    p.id = id;
    p.name = name.isEmpty() ? freePatternName (song) : name;
    p.length = std::max (length, song.beatsPerBar * 0.25);
    // Growing the list can move every pattern, so a Pattern pointer or reference taken earlier
    // must not be used after this. Callers reach the new pattern through patterns.back().
    song.patterns.push_back (std::move (p));
    return id;
}

int makePatternFromNotes (Song& song, int track, const std::vector<int>& noteIndices)
{
    if (! validTrack (track))
        return 0;

    auto& notes = song.notes[(size_t) track];
    // Indices outside the list are dropped and repeated ones merged. The ascending order is what
    // lets the removal below run from the back.
    std::vector<int> chosen;
    for (int i : noteIndices)
        if (i >= 0 && i < (int) notes.size())
            chosen.push_back (i);
    std::sort (chosen.begin(), chosen.end());
    chosen.erase (std::unique (chosen.begin(), chosen.end()), chosen.end());
    if (chosen.empty())
        return 0;

    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    for (int i : chosen)
    {
        first = std::min (first, notes[(size_t) i].start);
        last = std::max (last, notes[(size_t) i].start + notes[(size_t) i].length);
    }

    const double b = song.beatsPerBar;
    // Notes reaching from beat 5 to 9.5 with 4 beats per bar give s = 4 and ceil (5.5 / 4) = 2
    // bars, a length of 8; the note at 5 gets pattern time 1.
    const double s = std::floor (first / b + boundaryTolerance) * b;
    const double length = b * std::max (1.0, std::ceil ((last - s) / b - boundaryTolerance));

    const int id = addPattern (song, {}, length);
    auto& pattern = song.patterns.back();
    for (int i : chosen)
    {
        auto n = notes[(size_t) i];
        n.start -= s;
        pattern.notes.push_back (n);
    }
    // From the highest index down, so that each erase leaves the indices still to come correct.
    for (auto i = chosen.rbegin(); i != chosen.rend(); ++i)
        notes.erase (notes.begin() + *i);

    // Offset 0 and length 0 make the block show the whole pattern.
    song.blocks[(size_t) track].push_back ({ id, s, 0.0, 0.0 });
    return id;
}

double patternBlockLength (const Song& song, const PatternBlock& block)
{
    const auto* p = findPattern (song, block.patternId);
    if (p == nullptr)
        return 0.0;
    // From offset 6 a pattern of 8 beats has 2 left to show: a block length of 5 gives 2, a length
    // of 1 gives 1. An offset past the end gives 0.
    const double visible = std::max (0.0, p->length - block.offset);
    return block.length > boundaryTolerance ? std::min (visible, block.length) : visible;
}

double patternBlockEnd (const Song& song, const PatternBlock& block)
{
    return block.start + patternBlockLength (song, block);
}

void flattenPatternBlock (Song& song, int track, int blockIndex)
{
    if (! validTrack (track))
        return;
    auto& blocks = song.blocks[(size_t) track];
    if (blockIndex < 0 || blockIndex >= (int) blocks.size())
        return;

    // A copy, because the erase below removes the block from the list.
    const auto block = blocks[(size_t) blockIndex];
    const double from = block.offset;
    const double to = from + patternBlockLength (song, block);
    // The block goes even when its pattern is missing; then no notes take its place.
    blocks.erase (blocks.begin() + blockIndex);

    const auto* p = findPattern (song, block.patternId);
    if (p == nullptr)
        return;

    auto& notes = song.notes[(size_t) track];
    // p stays valid through the loop, since only the track's note list grows and not the pattern
    // list.
    for (auto& n : p->notes)
    {
        if (n.start >= from - boundaryTolerance && n.start < to - boundaryTolerance)
        {
            auto copy = n;
            // Turns pattern time into song time: a block at beat 16 with offset 4 puts a pattern
            // note at 5 on beat 17.
            copy.start = block.start - from + n.start;
            // A note that rings past the window is cut at its end: with to = 8, a note at 7 of
            // length 3 keeps 1 beat.
            copy.length = std::min (n.length, to - n.start);
            notes.push_back (copy);
        }
    }
}

void removePattern (Song& song, int patternId)
{
    for (int t = 0; t < Song::numTracks; ++t)
    {
        auto& blocks = song.blocks[(size_t) t];
        // Backwards, because flattenPatternBlock erases entry j and moves the later ones down.
        for (int j = (int) blocks.size() - 1; j >= 0; --j)
            if (blocks[(size_t) j].patternId == patternId)
                flattenPatternBlock (song, t, j);
    }
    // The pattern goes last: flattenPatternBlock looks it up by id and would add no notes without
    // it.
    auto& ps = song.patterns;
    ps.erase (std::remove_if (ps.begin(), ps.end(), [&] (const Pattern& p) { return p.id == patternId; }), ps.end());
}

int copyPatternForBlock (Song& song, int track, int blockIndex)
{
    if (! validTrack (track) || blockIndex < 0 || blockIndex >= (int) song.blocks[(size_t) track].size())
        return 0;
    const auto* old = findPattern (song, song.blocks[(size_t) track][(size_t) blockIndex].patternId);
    if (old == nullptr)
        return 0;

    const auto source = *old; // the pattern list grows below
    const int id = addPattern (song, source.name + " copy", source.length);
    auto& copy = song.patterns.back();
    // addPattern fills in only id, name and length, so the notes and loop are carried over here.
    copy.notes = source.notes;
    copy.loop = source.loop;
    copy.loopStart = source.loopStart;
    copy.loopEnd = source.loopEnd;
    // Only this block switches to the copy; other blocks of the old pattern keep showing it.
    song.blocks[(size_t) track][(size_t) blockIndex].patternId = id;
    return id;
}

int copyPattern (Song& song, int patternId)
{
    const auto* old = findPattern (song, patternId);
    if (old == nullptr)
        return 0;
    const auto source = *old; // the pattern list grows below
    const int id = addPattern (song, source.name + " copy", source.length);
    song.patterns.back().notes = source.notes;
    return id;
}

void deletePatternAndBlocks (Song& song, int patternId)
{
    // The blocks vanish without leaving notes behind, unlike in removePattern.
    for (auto& blocks : song.blocks)
        blocks.erase (std::remove_if (blocks.begin(), blocks.end(),
                                      [&] (const PatternBlock& b) { return b.patternId == patternId; }),
                      blocks.end());
    auto& ps = song.patterns;
    ps.erase (std::remove_if (ps.begin(), ps.end(), [&] (const Pattern& p) { return p.id == patternId; }), ps.end());
}

int patternUseCount (const Song& song, int patternId)
{
    int n = 0;
    for (const auto& blocks : song.blocks)
        n += (int) std::count_if (blocks.begin(), blocks.end(), [&] (const PatternBlock& b) { return b.patternId == patternId; });
    return n;
}

int applyPatternBlockEdit (Song& song, int track, int blockIndex, int action)
{
    if (! validTrack (track) || blockIndex < 0 || blockIndex >= (int) song.blocks[(size_t) track].size())
        return 0;
    const int patternId = song.blocks[(size_t) track][(size_t) blockIndex].patternId;
    // A block whose pattern is missing is left as it is by every action, removal included.
    if (findPattern (song, patternId) == nullptr)
        return 0;

    switch (action)
    {
        case 3:  return copyPatternForBlock (song, track, blockIndex);
        case 4:  flattenPatternBlock (song, track, blockIndex); return 0;
        case 5:  removePattern (song, patternId); return 0;
        case 6:  song.blocks[(size_t) track].erase (song.blocks[(size_t) track].begin() + blockIndex); return 0;
        case 7:  deletePatternAndBlocks (song, patternId); return 0;
        default: return 0;
    }
}

double applySwing (const Pattern& pattern, double t) noexcept
{
    // The negated test also sends a NaN swing down the unchanged path.
    if (! (pattern.swing > 0.0))
        return t;
    const double f = t - std::floor (t + boundaryTolerance);
    constexpr double window = 1.0 / 64.0;
    // The off-beat sixteenths lie at 0.25 and 0.75 of a beat, and a note within 1/64 beat of them
    // counts. With swing 0.5 a note at 2.75 sounds at 2.8125, while one at 2.5 stays.
    if (std::abs (f - 0.25) < window || std::abs (f - 0.75) < window)
        return t + pattern.swing * 0.125;
    return t;
}

Song buildPlaybackSong (const Song& song)
{
    Song copy (song);
    // Pattern lookups below use the original song, which still has its patterns.
    copy.patterns.clear();

    for (int t = 0; t < Song::numTracks; ++t)
    {
        auto& out = copy.notes[(size_t) t];
        for (auto& block : song.blocks[(size_t) t])
        {
            const auto* p = findPattern (song, block.patternId);
            if (p == nullptr)
                continue;
            const double from = block.offset;
            const double to = from + patternBlockLength (song, block);

            for (auto& n : p->notes)
            {
                const double start = n.start;
                // The window is tested against the written start, before swing, so a note just
                // inside the end is kept even if its delay carries it beyond.
                if (! (start >= from - boundaryTolerance && start < to - boundaryTolerance))
                    continue;
                const double sw = applySwing (*p, start);
                auto note = n;
                note.start = block.start + sw - from;
                // The delay is taken off the length, so the note ends where it would without
                // swing: at 0.75 with length 0.25 and swing 1 it starts at 0.875 and lasts 0.125.
                // The floor of 0.01 covers a delay longer than the note.
                note.length = std::max (0.01, std::min (to - start, n.length) - (sw - start));
                out.push_back (note);
            }
        }
        copy.blocks[(size_t) t].clear();
    }
    return copy;
}

double suggestTempoForLength (double lengthSeconds, double songBpm)
{
    const double length = std::max (lengthSeconds, 0.01);
    double best = 0.0;
    bool found = false;
    for (int n : { 1, 2, 4, 8, 16, 32, 64, 128 })
    {
        const double t = n * 60.0 / length;
        if (t < 60.0 || t > 200.0)
            continue;
        // The logarithm measures distance by ratio, so half and double the tempo are equally far;
        // songBpm must be above 0. A clip of 3.7 seconds at song tempo 120 could be 4 beats at
        // 64.86 or 8 at 129.73, and the latter wins.
        if (! found || std::abs (std::log (t / songBpm)) < std::abs (std::log (best / songBpm)))
            best = t;
        found = true;
    }
    // Clips shorter than 0.3 or longer than 128 seconds fit no beat count and give the song tempo.
    return found ? std::round (best * 100.0) / 100.0 : songBpm;
}

juce::File songAudioFolder (const juce::File& projectFile)
{
    return projectFile.getParentDirectory().getChildFile (projectFile.getFileNameWithoutExtension() + " audio");
}
