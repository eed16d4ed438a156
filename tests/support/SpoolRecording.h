#pragma once
#include "engine/spool/Spool.h"
#include <cmath>
#include <vector>

// Gives a Spool its tape and records a pulsing 220 Hz tone onto it in tape-loop mode, so
// that its overview shows levels (and, with damage, dropouts) along the whole loop.
inline void recordPulsingTone (Spool& spool, double seconds, float damage)
{
    spool.prepare (48000.0);
    spool.ensureTape();
    SpoolParams p;
    p.mode = 1;
    p.damage = damage;
    std::vector<float> left (512), right (512);
    const int blocks = (int) (seconds * 48000.0 / 512.0);
    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float t = (float) (block * 512 + i) / 48000.0f;
            left[(size_t) i] = right[(size_t) i] = 0.5f * std::sin (2.0f * 3.14159265f * 220.0f * t) * (0.5f + 0.5f * std::sin (3.0f * t));
        }
        spool.process (left.data(), right.data(), 512, p, 0, 0);
    }
}
