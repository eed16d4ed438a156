#pragma once
#include <juce_core/juce_core.h>
#include "model/Song.h"
#include "model/TextDigest.h"

class SoundEngine;
struct Tuning;

// Tells cheaply whether the project text could have changed since the last look, so that
// the window tick's regular check for unsaved changes builds the whole text (tens of
// milliseconds for a large song) only after something changed. The song's notes are
// compared by identity: the record keeps a copy of the song, so a track whose notes were
// touched since has a list of its own. The rest of the song is compared by value, and the
// engine's and the tuning's part by its own, much shorter, text (kept as its digest).
class ProjectChangeCheck
{
public:
    // True when this is the first look or something differs from the last look; the
    // record then holds what it was given.
    bool changedSinceLastLook (const SoundEngine& engine, const Tuning& tuning, const Song& song);

private:
    bool looked = false;
    Song song;
    TextDigest restText;
};
