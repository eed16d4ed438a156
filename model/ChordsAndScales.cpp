/*
 * Builds chords and tests pitches against scales, all from fixed interval lists counted in
 * semitones. Simple chord types add a list to the root, while the scale-based types pick alternate
 * notes from the scale laid out over many octaves. The name lists run parallel to the interval
 * lists, so an index must mean the same entry in both.
 */
#include "model/ChordsAndScales.h"
#include <algorithm>

namespace
{
    const std::vector<std::vector<int>>& chordIntervals()
    {
        static const std::vector<std::vector<int>> chords {
            { 0 }, { 0, 4, 7 }, { 0, 3, 7 }, { 0, 4, 7, 10 }, { 0, 4, 7, 11 }, { 0, 3, 7, 10 },
            { 0, 2, 7 }, { 0, 5, 7 }, { 0, 3, 6 }, { 0, 4, 8 }, { 0, 7, 12 }, { 0, 12 },
        };
        return chords;
    }

    // Equals the number of lists in chordIntervals; types from here on are built from the scale,
    // so adding a list means moving this too.
    constexpr int firstScaleChord = 12;
    constexpr int majorScale = 1;
}

const std::vector<std::vector<int>>& scaleIntervals()
{
    static const std::vector<std::vector<int>> scales {
        {},
        { 0, 2, 4, 5, 7, 9, 11 },
        { 0, 2, 3, 5, 7, 8, 10 },
        { 0, 2, 3, 5, 7, 8, 11 },
        { 0, 2, 3, 5, 7, 9, 11 },
        { 0, 2, 3, 5, 7, 9, 10 },
        { 0, 1, 3, 5, 7, 8, 10 },
        { 0, 2, 4, 6, 7, 9, 11 },
        { 0, 2, 4, 5, 7, 9, 10 },
        { 0, 2, 4, 7, 9 },
        { 0, 3, 5, 7, 10 },
        { 0, 3, 5, 6, 7, 10 },
    };
    return scales;
}

const juce::StringArray& scaleTypeNames()
{
    static const juce::StringArray names { "No scale", "Major", "Minor", "Harmonic minor", "Melodic minor", "Dorian",
                                           "Phrygian", "Lydian", "Mixolydian", "Major pentatonic", "Minor pentatonic",
                                           "Blues" };
    return names;
}

const juce::StringArray& chordTypeNames()
{
    static const juce::StringArray names { "Single notes", "Major", "Minor", "7th", "Major 7th", "Minor 7th", "Sus2",
                                           "Sus4", "Diminished", "Augmented", "Power (5th)", "Octave",
                                           "Triad in scale", "7th in scale" };
    return names;
}

bool isInScale (int scaleType, int scaleRoot, int pitch)
{
    const auto& scales = scaleIntervals();
    if (scaleType <= 0 || scaleType >= (int) scales.size())
        return true;
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again: pitch 1 with root 2 gives -1, then 11.
    const int degree = ((pitch - scaleRoot) % 12 + 12) % 12;
    for (int v : scales[(size_t) scaleType])
        if (v == degree)
            return true;
    return false;
}

std::vector<int> buildChord (int chordType, int rootPitch, int scaleType, int scaleRoot)
{
    std::vector<int> pitches;

    if (chordType >= 0 && chordType < firstScaleChord)
    {
        for (int v : chordIntervals()[(size_t) chordType])
            pitches.push_back (rootPitch + v);
    }
    else
    {
        const auto& scales = scaleIntervals();
        // The song's scale type may be 0 or out of range; Major then stands in, so the list built
        // below is never empty.
        const bool usable = scaleType > 0 && scaleType < (int) scales.size() && scales[(size_t) scaleType].size() >= 5;
        const auto& scale = scales[(size_t) (usable ? scaleType : majorScale)];

        std::vector<int> list;
        // The intervals ascend within one octave, so the whole list ascends, and the last entry
        // not above the root is the nearest scale note at or below it.
        for (int k = -2; k <= 12; ++k)
            for (int v : scale)
                list.push_back (scaleRoot + 12 * k + v);

        size_t j = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] <= rootPitch)
                j = i;
        const int offset = rootPitch - list[j]; // a root outside the scale shifts the whole chord

        const int count = chordType == firstScaleChord + 1 ? 4 : 3;
        // Takes every second scale note: in C major, root 62 gives 62, 65, 69. Root 61 starts from
        // 60, 64, 67 and is shifted by 1 to 61, 65, 68.
        for (int n = 0; n < count && j + 2 * (size_t) n < list.size(); ++n)
            pitches.push_back (list[j + 2 * (size_t) n] + offset);
    }

    pitches.erase (std::remove_if (pitches.begin(), pitches.end(), [] (int p) { return p < 0 || p > 127; }),
                   pitches.end());
    return pitches;
}

std::vector<Note> chordNotesFor (const Song& song, const Note& drawn, int chordType)
{
    std::vector<Note> extra;
    if (chordType <= 0)
        return extra;
    const auto pitches = buildChord (chordType, drawn.pitch, song.scaleType, song.scaleRoot);
    // Skips index 0, which is the drawn note itself as long as its pitch lies in 0 to 127;
    // otherwise buildChord would have dropped it.
    for (size_t i = 1; i < pitches.size(); ++i)
    {
        auto n = drawn;
        n.pitch = pitches[i];
        extra.push_back (n);
    }
    return extra;
}
