/*
 * Turns a mono recording into material an oscillator can play: one averaged cycle, a tuned sample,
 * or a row of cycles that follows the sound over time. All three captures read channel 0, leave
 * the recording unchanged and answer an empty optional or null pointer when the pitch, rate or
 * length is unusable. The sample and wavetable captures replace a doubtful pitch with a fresh
 * estimate, while the single cycle takes the pitch as given. The wavetable capture first finds the
 * sustained stretch by window levels, then calls the single-cycle capture at evenly spaced points
 * and scales the results together.
 */
#include "engine/analysis/Capture.h"
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxCyclesPerFrame = 64;
// The frame spacing divides by the frame count minus one, so this must not drop below 2.
constexpr int minWavetableFrames = 2;
constexpr int cyclesPerWavetableFrame = 2;
constexpr int attackWindow = 256;
constexpr int envelopeWindow = 1024;
// The three levels are amplitude ratios to the loudest window, not decibels: 10 to the power of
// -10/20 gives 0.316.
constexpr double attackLevel = 0.316;
constexpr double sustainLevel = 0.1;
constexpr double fadedLevel = 0.0316;
constexpr double trustedConfidence = 0.9;
constexpr double localConfidence = 0.7;
constexpr double localPitchRange = 0.25; // in octaves
constexpr float samplePeak = 0.9f;
constexpr double sampleFadeSeconds = 0.004;
constexpr int minSampleLength = 64;

// The count must be above zero, because the sum is divided by it.
double rmsOf (const float* x, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / count);
}

// The pitch to work with: the given one when trusted, else the median from the position.
PitchEstimate trustedPitch (const MonoRecording& recording, int position, const PitchEstimate& pitch)
{
    return pitch.confidence > trustedConfidence ? pitch : estimatePitchMedian (recording, position);
}
} // namespace

// At 44100 Hz and a pitch of 441 Hz a cycle is 100 samples long, so frame sample 1024 of 2048
// averages the recording 50 samples into each cycle. startUsed is written once pitch and rate have
// passed, even if too little sound follows, and is left untouched by the earlier returns.
std::optional<WaveFrame> captureCycleFrame (const MonoRecording& recording, int position, const PitchEstimate& pitch,
                                            int cycles, int& startUsed, bool normalise)
{
    const double hz = pitch.hz;
    // Written as a negation so that a pitch that is not a number is refused too.
    if (! (hz > 0.0) || recording.samples.getNumChannels() < 1)
        return std::nullopt;

    const int n = juce::jlimit (1, maxCyclesPerFrame, cycles);
    const double period = recording.sampleRate / hz;
    const int length = recording.samples.getNumSamples();
    if (! (period > 0.0)) // a recording without a usable rate
        return std::nullopt;
    const float* x = recording.samples.getReadPointer (0);

    // Start at the first rising zero crossing within one period, or at the position.
    const int from = position < 1 ? 1 : std::min (position, std::max (length - 2, 1));
    // The crossing test reads the sample before i, which is why the search begins at 1 or later.
    // With no crossing in range, the start stays where the search began.
    const double searchEnd = std::min ((double) from + std::ceil (period), (double) (length - 2));
    int start = from;
    for (int i = from; i < searchEnd; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            start = i;
            break;
        }
    startUsed = start;

    // Interpolation reads one sample past each position, so the last cycle must end short of the
    // recording's end.
    if (n * period + start + 2 >= length)
        return std::nullopt;

    // Each frame sample averages the same phase of n consecutive periods.
    WaveFrame frame;
    for (int j = 0; j < waveFrameSize; ++j)
    {
        const double t = (double) j / waveFrameSize;
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
        {
            const double at = (t + k) * period + start;
            const int i = (int) at;
            const double fraction = at - i;
            sum += x[i] + fraction * (x[i + 1] - x[i]);
        }
        frame[(size_t) j] = (float) (sum / n);
    }

    // Close the seam: lean the frame so that its straight-line continuation past the
    // last sample lands on the first.
    const float jump = frame[0] - (2.0f * frame[waveFrameSize - 1] - frame[waveFrameSize - 2]);
    // The first sample gains nothing, and the continuation gains jump / N * (2(N - 1) - (N - 2)),
    // which is exactly jump, so the two meet.
    for (int j = 0; j < waveFrameSize; ++j)
        frame[(size_t) j] += (float) j * jump / (float) waveFrameSize;

    // Without normalising, only the mean is removed and the level is kept, which lets the
    // wavetable capture preserve loudness differences between its frames.
    if (normalise)
        return removeFrameOffset (frame);

    double sum = 0.0;
    for (const float v : frame)
        sum += v;
    const auto mean = (float) (sum / waveFrameSize);
    for (auto& v : frame)
        v -= mean;
    return frame;
}

std::shared_ptr<SampleData> makeSampleFromRecording (const MonoRecording& recording, int position,
                                                     const PitchEstimate& pitch)
{
    const int length = recording.samples.getNumSamples();
    if (! (recording.sampleRate > 0.0))
        return nullptr;
    position = std::max (0, position);
    const auto used = trustedPitch (recording, position, pitch);
    if (! (used.hz > 0.0) || length - position < minSampleLength || recording.samples.getNumChannels() < 1)
        return nullptr;

    auto sample = std::make_shared<SampleData>();
    const int count = length - position;
    sample->buffer.setSize (1, count);
    sample->buffer.copyFrom (0, 0, recording.samples, 0, position, count);

    const float peak = sample->buffer.getMagnitude (0, 0, count);
    // Near silence is left as it is instead of being blown up by a huge gain.
    if (peak > 1e-6f)
        sample->buffer.applyGain (samplePeak / peak);

    // The cut may fall in mid-wave, so a short ramp (192 samples at 48000 Hz) prevents a click.
    const int fade = std::min (count, (int) (recording.sampleRate * sampleFadeSeconds));
    if (fade > 0)
        sample->buffer.applyGainRamp (0, 0, fade, 0.0f, 1.0f);

    sample->sampleRate = recording.sampleRate;
    // Sample playback divides by this root, so it must be above zero; a 440 Hz note on a 220 Hz
    // root reads at double speed.
    sample->rootHz = used.hz;
    sample->name = recording.name;
    return sample;
}

std::optional<WavetableCapture> captureWavetableFrames (const MonoRecording& recording, int position,
                                                        const PitchEstimate& pitch, int frameCount)
{
    const int length = recording.samples.getNumSamples();
    if (recording.samples.getNumChannels() < 1)
        return std::nullopt;
    position = juce::jlimit (0, length, position);
    const auto main = trustedPitch (recording, position, pitch);
    if (! (main.hz > 0.0))
        return std::nullopt;

    const int count = juce::jlimit (minWavetableFrames, maxWaveFrames, frameCount);
    const double sr = recording.sampleRate;
    const double period = sr / main.hz;
    if (! (period > 0.0 && period < length))
        return std::nullopt;
    const float* x = recording.samples.getReadPointer (0);

    // Skip the quiet start of the attack: the first 256-sample window within a second
    // that reaches -10 dB of the loudest of them.
    int start = position;
    const int limit = (int) std::min ((juce::int64) position + (juce::int64) sr, (juce::int64) length);
    // Guarantees at least one window, since the maximum of an empty list must not be read.
    if (position + attackWindow < limit)
    {
        std::vector<double> levels;
        for (int w = position; w + attackWindow < limit; w += attackWindow)
            levels.push_back (rmsOf (x + w, attackWindow));
        const double loudest = *std::max_element (levels.begin(), levels.end());
        const auto first = std::find_if (levels.begin(), levels.end(), [&] (double l) { return l >= attackLevel * loudest; });
        start = position + attackWindow * (int) (first - levels.begin());
    }

    // The sustain: from the first 1024-sample window at -20 dB of the peak to the end of
    // the last one above -30 dB.
    if (start + envelopeWindow >= length)
        return std::nullopt;
    std::vector<double> envelope;
    for (int w = start; w + envelopeWindow < length; w += envelopeWindow)
        envelope.push_back (rmsOf (x + w, envelopeWindow));
    const double peak = *std::max_element (envelope.begin(), envelope.end());
    const auto firstIndex = (int) (std::find_if (envelope.begin(), envelope.end(),
                                                 [&] (double l) { return l >= sustainLevel * peak; })
                                   - envelope.begin());
    start += envelopeWindow * firstIndex;
    int end = start; // stays so when nothing is above the fade level (silence)
    for (int i = (int) envelope.size() - 1; i >= firstIndex; --i)
        if (envelope[(size_t) i] > fadedLevel * peak)
        {
            // The start has already moved to firstIndex: with firstIndex 2 and i 5, the end lies
            // four windows, 4096 samples, after it.
            end = start + envelopeWindow * (i - firstIndex) + envelopeWindow;
            break;
        }

    // Leave room for the last frame's cycles.
    end = std::min (end, length - (int) (period * 6.0) - 2);
    if (end <= start + 4 * (int) period)
        return std::nullopt;

    WavetableCapture result;
    const int span = end - start;
    float loudest = 0.0f;
    for (int j = 0; j < count; ++j)
    {
        // The last frame starts exactly at the end: 5 frames over 4000 samples sit 1000 apart,
        // from 0 to 4000. The 64-bit product keeps long recordings from overflowing.
        const int at = start + (int) (((juce::int64) j * span) / (count - 1));

        // Follow slow drift, but not octave errors or noisy spots.
        auto used = main;
        // A quarter octave around 440 Hz accepts about 370 to 523 Hz, so an estimate an octave off
        // falls back to the main pitch.
        const auto local = estimatePitchYin (recording, at, 40.0, 2500.0);
        if (local.hz > 0.0 && local.confidence >= localConfidence
            && std::abs (std::log2 (local.hz / main.hz)) <= localPitchRange)
            used = local;

        int startUsed = 0;
        auto frame = captureCycleFrame (recording, at, used, cyclesPerWavetableFrame, startUsed, false);
        // A failed capture repeats the previous frame, or gives silence if it is the first, so the
        // table keeps its full count.
        if (! frame)
            frame = result.frames.empty() ? WaveFrame {} : result.frames.back();
        for (const float v : *frame)
            loudest = std::max (loudest, std::abs (v));
        result.frames.push_back (*frame);
    }

    if (loudest < 1e-6f)
        return std::nullopt;
    // One common divisor brings the overall peak to 1 and keeps the frames' relative levels.
    for (auto& frame : result.frames)
        for (auto& v : frame)
            v /= loudest;

    result.seconds = span / sr;
    result.startSample = start;
    result.endSample = end;
    return result;
}
