#pragma once
#include "engine/effects/StereoMath.h"
#include <cstring>
#include <emmintrin.h>

// Where the samples of a stretch read a circular line of `length` samples: each sample
// reads delays[j] samples behind its write position writes[j], between the whole index
// and the next with the fraction between them. Four samples at a time, each lane with
// the arithmetic of the scalar steps of the tail loop. The indices are stored times
// `spacing`, the distance between two samples of one channel in the line.
template <int spacing>
inline void lineReads (const int* writes, const float* delays, int count, int length, int* indices, int* nexts,
                       float* fractions) noexcept // audio thread
{
    const StereoFloat lengthAsFloat = { (float) length, (float) length, (float) length, (float) length };
    const StereoMask lengthAsInt = { length, length, length, length };
    const StereoMask zero = {};
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        StereoMask write;
        StereoFloat delay;
        std::memcpy (&write, writes + j, sizeof (write));
        std::memcpy (&delay, delays + j, sizeof (delay));
        StereoFloat read = __builtin_convertvector (write, StereoFloat) - delay;
        read = read < 0.0f ? read + lengthAsFloat : read;
        const StereoMask whole = __builtin_convertvector (read, StereoMask); // truncated, as (int)
        const StereoMask index = whole >= lengthAsInt ? whole - lengthAsInt : whole;
        const StereoMask after = index + 1;
        const StereoMask next = after < lengthAsInt ? after : zero;
        const StereoFloat fraction = read - __builtin_convertvector (whole, StereoFloat);
        const StereoMask spacedIndex = index * spacing, spacedNext = next * spacing;
        std::memcpy (indices + j, &spacedIndex, sizeof (index));
        std::memcpy (nexts + j, &spacedNext, sizeof (next));
        std::memcpy (fractions + j, &fraction, sizeof (fraction));
    }
    for (; j < count; ++j)
    {
        // The line is always longer than the delay, so one turn brings the read in.
        float read = (float) writes[j] - delays[j];
        read = read < 0.0f ? read + (float) length : read;
        const int whole = (int) read;
        const int index = whole >= length ? whole - length : whole;
        indices[j] = index * spacing;
        nexts[j] = (index + 1 < length ? index + 1 : 0) * spacing;
        fractions[j] = read - (float) whole;
    }
}

// The write positions of count samples from w on, around a line of `length` samples.
inline void lineWrites (int w, int count, int length, int* writes) noexcept // audio thread
{
    for (int j = 0; j < count; ++j)
    {
        const int wj = w + j;
        writes[j] = wj < length ? wj : wj - length;
    }
}

// The left and right samples of a line that keeps them side by side (lanes 0 and 1).
// (Moved as one 64-bit word, so that the pair goes straight into or out of a register.)
inline StereoFloat loadPair (const float* p) noexcept
{
    double pair;
    std::memcpy (&pair, p, sizeof (pair));
    return (StereoFloat) _mm_set_sd (pair);
}

inline void storePair (float* p, StereoFloat v) noexcept
{
    const double pair = _mm_cvtsd_f64 ((__m128d) v);
    std::memcpy (p, &pair, sizeof (pair));
}
