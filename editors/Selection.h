#pragma once
#include <set>
#include <utility>

// Notes, blocks or clips named by (track, index into the song's per-track vector),
// ordered by track, then index. Every edit that removes or moves items empties or
// rebuilds the selections it touches.
using Selection = std::set<std::pair<int, int>>;
