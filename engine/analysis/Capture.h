#pragma once
#include "engine/analysis/PitchDetection.h"
#include "model/WaveSet.h"
#include "model/SampleData.h"

#include <memory>
#include <optional>
#include <vector>

// Turning a recording into something a layer plays at any pitch: one averaged cycle
// (a wave frame), a morphing wavetable over the sustained part of a note, or a sample
// with its root frequency. Message thread; each returns nothing when there is no usable
// pitch or too little sound.

// A wavetable cut from a recording.
struct WavetableCapture
{
    // 2 to 32 frames in time order, scaled together so the loudest sample of all is 1.
    std::vector<WaveFrame> frames;
    // Length of the captured stretch in seconds (the layer's morph time).
    double seconds = 0.0;
    // The captured stretch in samples of the recording.
    int startSample = 0;
    int endSample = 0;
};

// One cycle averaged over `cycles` (1 to 64) consecutive periods, starting at the first
// rising zero crossing within a period after position (startUsed reports where), with
// its seam closed. With normalise the frame is centred and scaled to peak 1; without,
// only centred. Empty without a pitch or when the cycles run past the recording's end.
std::optional<WaveFrame> captureCycleFrame (const MonoRecording& recording, int position, const PitchEstimate& pitch,
                                            int cycles, int& startUsed, bool normalise);

// The recording from position to its end as a sample rooted at the pitch (measured over
// the next second when the given one is not trusted), scaled to peak 0.9 with a 4 ms
// fade-in. None without a pitch or with fewer than 64 samples left.
std::shared_ptr<SampleData> makeSampleFromRecording (const MonoRecording& recording, int position,
                                                     const PitchEstimate& pitch);

// frameCount (2 to 32) cycles spread evenly over the sustained part of the note from
// position: after the attack's quiet start and until it fades below -30 dB of its peak.
// Each frame follows the local pitch where that is clear and near the note's pitch.
std::optional<WavetableCapture> captureWavetableFrames (const MonoRecording& recording, int position,
                                                        const PitchEstimate& pitch, int frameCount);
