#pragma once
#include "model/WaveSet.h"

// The basic shapes of one cycle, and the wave editor's clean-ups of a frame.

// sin (2 pi i / 2048).
WaveFrame makeSineFrame();

// +1 for the first half of the cycle, -1 for the second.
WaveFrame makeSquareFrame();

// A rising ramp from -1 to just under +1.
WaveFrame makeSawFrame();

// 0 at the start, +1 at a quarter, -1 at three quarters.
WaveFrame makeTriangleFrame();

// Four passes of a 1/4, 1/2, 1/4 smoothing around the cycle.
WaveFrame smoothFrame (const WaveFrame& frame);

// The frame with its mean removed and its peak scaled to 1 (left unscaled when it is
// silent).
WaveFrame removeFrameOffset (const WaveFrame& frame);
