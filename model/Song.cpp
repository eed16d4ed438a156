/*
 * Finds patterns by id, counts notes and defines how notes are ordered and when two count as the
 * same.
 */
#include "model/Song.h"

const Pattern* findPattern (const Song& song, int id)
{
    for (auto& p : song.patterns)
        if (p.id == id)
            return &p;
    return nullptr;
}

Pattern* findPattern (Song& song, int id)
{
    return const_cast<Pattern*> (findPattern (static_cast<const Song&> (song), id));
}

int noteCount (const Song& song)
{
    size_t n = 0;
    for (auto& track : song.notes)
        n += track.size();
    return (int) n;
}

bool noteOrder (const Note& a, const Note& b)
{
    if (a.start != b.start)
        return a.start < b.start;
    if (a.pitch != b.pitch)
        return a.pitch < b.pitch;
    // The longer note sorts first; notes equal in all three fields compare false both ways, which
    // std::sort requires.
    return a.length > b.length;
}

bool sameNote (const Note& a, const Note& b)
{
    return a.pitch == b.pitch && std::abs (a.start - b.start) < sameTimeTolerance;
}
