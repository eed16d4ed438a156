#pragma once
#include "model/Song.h"
#include <optional>

// The song the player gets while the piano roll shows a pattern, so that the user hears the
// pattern being edited: one bar-rounded song at the song's base tempo and metre that ends at
// the pattern's end, loops as the pattern's own loop says, and holds the pattern's notes
// (swing applied) on the given track. Nothing when no pattern has that id.
std::optional<Song> buildPatternSong (const Song& song, int patternId, int track);
