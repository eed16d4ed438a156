#pragma once
#include "model/EffectParamKeys.h"
#include "model/Song.h"

// Small builders that tests and benchmarks share.

// A note of the song at `start` beats for `length` beats.
inline Note makeNote (int pitch, double start, double length, float velocity = 0.8f)
{
    Note n;
    n.pitch = pitch;
    n.start = start;
    n.length = length;
    n.velocity = velocity;
    return n;
}

// Every effect of the record switched on.
inline void switchEveryEffectOn (EffectParams& p)
{
    for (const char* key : { "eq_on", "wah_on", "dist_on", "crush_on", "amp_on", "comp_on", "mod_on", "delay_on",
                             "spool_on", "reverb_on", "limit_on" })
        setEffectParam (p, key, 1);
}
