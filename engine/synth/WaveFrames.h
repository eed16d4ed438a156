#pragma once
#include "engine/SharedSnapshot.h"
#include "model/WaveSet.h"
#include <memory>
#include <vector>

// The most frames one wavetable holds.
constexpr int maxWaveFrames = 32;

// A layer's wavetable: 1 to 32 frames in morph order, each with its wave set
// (`sets[i]` is always `bandLimitFrame (frames[i])`). Once published it is never
// changed; a copy copies the frames and shares the sets, so an edit rebuilds only the
// sets of the frames it touches.
struct WaveFrames
{
    std::vector<WaveFrame> frames;
    std::vector<std::shared_ptr<const WaveSet>> sets;
};

// A layer's frame holder.
using WaveFrameHolder = SharedSnapshot<WaveFrames>;

// The operations below run on the message thread. Each edit loads the current
// WaveFrames, changes a copy and publishes the copy; a published record is never
// written into.

// The number of frames in the current wavetable (0 when nothing is published).
int waveFrameCount (const WaveFrameHolder& holder);

// A copy of every frame.
std::vector<WaveFrame> copyWaveFrames (const WaveFrameHolder& holder);

// A copy of frame min (index, count - 1); a negative index gives frame 0, and a holder
// with nothing published gives the sine frame a new layer starts with.
WaveFrame copyWaveFrame (const WaveFrameHolder& holder, int index);

// Removes frame clamp (index, 0, count - 1); with one frame nothing changes.
void removeWaveFrame (WaveFrameHolder& holder, int index);

// Inserts a frame before clamp (index, 0, count) (count appends); at 32 frames nothing
// changes.
void insertWaveFrame (WaveFrameHolder& holder, int index, const WaveFrame& frame);

// Overwrites frame min (index, count - 1) (a negative index gives 0) and rebuilds its set.
void replaceWaveFrame (WaveFrameHolder& holder, int index, const WaveFrame& frame);

// Cuts the samples into whole frames of 2048 (at most 32; the rest is ignored) and
// publishes them as the wavetable; with fewer than 2048 samples nothing changes.
void makeWaveFrames (WaveFrameHolder& holder, const std::vector<float>& samples);

// Publishes a wavetable of one sine frame.
void makeDefaultWaveFrames (WaveFrameHolder& holder);
