/*
 * Fills one-cycle frames from formulas of the sample index, and filters a given frame into a new
 * one without touching the input. Sample waveFrameSize would be sample 0 again, so the shapes stop
 * one step short of the end and the smoothing wraps around it.
 */
#include "model/WaveShapes.h"
#include <algorithm>
#include <cmath>

WaveFrame makeSineFrame()
{
    WaveFrame frame;
    for (int i = 0; i < waveFrameSize; ++i)
        frame[(size_t) i] = (float) std::sin (2.0 * 3.14159265358979323846 * i / waveFrameSize);
    return frame;
}

WaveFrame makeSquareFrame()
{
    WaveFrame frame;
    for (int i = 0; i < waveFrameSize; ++i)
        frame[(size_t) i] = i < waveFrameSize / 2 ? 1.0f : -1.0f;
    return frame;
}

WaveFrame makeSawFrame()
{
    WaveFrame frame;
    for (int i = 0; i < waveFrameSize; ++i)
        frame[(size_t) i] = (float) (2.0 * i / waveFrameSize - 1.0);
    return frame;
}

WaveFrame makeTriangleFrame()
{
    WaveFrame frame;
    for (int i = 0; i < waveFrameSize; ++i)
    {
        const double t = (double) i / waveFrameSize;
        // Three lines joined at the peaks: t = 0.25 gives 2 - 1 = 1 and t = 0.75 gives 3 - 4 = -1.
        frame[(size_t) i] = (float) (t < 0.25 ? 4.0 * t : t < 0.75 ? 2.0 - 4.0 * t : 4.0 * t - 4.0);
    }
    return frame;
}

WaveFrame smoothFrame (const WaveFrame& frame)
{
    WaveFrame current = frame, next;

    for (int pass = 0; pass < 4; ++pass)
    {
        for (int i = 0; i < waveFrameSize; ++i)
        {
            const float before = current[(size_t) ((i + waveFrameSize - 1) % waveFrameSize)];
            const float after = current[(size_t) ((i + 1) % waveFrameSize)];
            // Written to a second frame so that sample i + 1 still sees this pass's input, not a
            // smoothed neighbour.
            next[(size_t) i] = 0.25f * before + 0.5f * current[(size_t) i] + 0.25f * after;
        }
        current = next;
    }

    return current;
}

WaveFrame removeFrameOffset (const WaveFrame& frame)
{
    double sum = 0.0;
    for (float s : frame)
        sum += s;
    const double mean = sum / waveFrameSize;

    WaveFrame result;
    float peak = 0.0f;
    for (int i = 0; i < waveFrameSize; ++i)
    {
        result[(size_t) i] = (float) (frame[(size_t) i] - mean);
        peak = std::max (peak, std::abs (result[(size_t) i]));
    }

    // A constant frame leaves only rounding error here, which the division would raise to full
    // scale.
    if (peak > 1.0e-6f)
        for (auto& s : result)
            s /= peak;

    return result;
}
