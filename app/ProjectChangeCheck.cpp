/*
 * Compares the project with a record of the last look, in two parts: the song field by field, and
 * the rest through a digest of the project text made with an empty song. The record is replaced
 * only when something differs, and the first look counts as a difference. A true result means a
 * possible change: notes edited and then put back still count, because their lists are compared by
 * identity.
 */
#include "app/ProjectChangeCheck.h"
#include "files/ProjectFile.h"

namespace
{
// Order matters: the same clips in another order count as a change.
bool sameClips (const std::vector<AudioClip>& a, const std::vector<AudioClip>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto& x = a[i];
        const auto& y = b[i];
        if (x.path != y.path || x.start != y.start || x.offset != y.offset || x.length != y.length || x.gain != y.gain
            || x.fadeIn != y.fadeIn || x.fadeOut != y.fadeOut || x.stretch != y.stretch || x.sourceBpm != y.sourceBpm)
            return false;
    }
    return true;
}

bool sameSong (const Song& a, const Song& b)
{
    for (size_t t = 0; t < (size_t) Song::numTracks; ++t)
    {
        // Two empty lists are equal whether or not they share storage, so identity is only asked
        // of tracks that have notes.
        const bool bothEmpty = a.notes[t].empty() && b.notes[t].empty();
        if (! bothEmpty && ! a.notes[t].sharesWith (b.notes[t]))
            return false;
        if (a.blocks[t] != b.blocks[t] || a.lanes[t] != b.lanes[t] || ! sameClips (a.audioClips[t], b.audioClips[t]))
            return false;
    }
    return a.patterns == b.patterns && a.bpm == b.bpm && a.tempos == b.tempos && a.beatsPerBar == b.beatsPerBar
           && a.bars == b.bars && a.loop == b.loop && a.loopStart == b.loopStart && a.loopEnd == b.loopEnd
           && a.scaleType == b.scaleType && a.scaleRoot == b.scaleRoot && a.midiLinks == b.midiLinks
           && a.audioFolder == b.audioFolder;
}
} // namespace

bool ProjectChangeCheck::changedSinceLastLook (const SoundEngine& engine, const Tuning& tuning, const Song& current)
{
    // Everything but the song: the layers' sounds and settings, the buses and the tuning.
    const auto rest = songFileDigest (engine, tuning, Song());
    // Until the first look the record holds only default values, so looked is tested before they
    // are compared.
    if (looked && rest == restText && sameSong (current, song))
        return false;
    looked = true;
    song = current;
    restText = rest;
    return true;
}
