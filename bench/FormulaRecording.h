#pragma once
#include "engine/analysis/PitchDetection.h"

// A recording at 48000 Hz whose every sample is the formula's value at its time in seconds.
template <typename Formula>
MonoRecording formulaRecording (double seconds, Formula valueAt)
{
    MonoRecording r;
    r.sampleRate = 48000.0;
    r.samples.setSize (1, (int) (seconds * r.sampleRate));
    for (int i = 0; i < r.samples.getNumSamples(); ++i)
        r.samples.setSample (0, i, (float) valueAt (i / r.sampleRate));
    return r;
}
