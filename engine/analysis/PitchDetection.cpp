#include "engine/analysis/PitchDetection.h"
#include "model/SoundFileReader.h"

#include <algorithm>
#include <cmath>
#include <vector>
#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
constexpr double yinThreshold = 0.15;
constexpr double medianMinHz = 40.0;
constexpr double medianMaxHz = 2500.0;
constexpr double medianKeepConfidence = 0.85;
// Mean square below which a stretch of sound counts as silence (-100 dBFS RMS). The
// normalised difference does not depend on level, so without it the rounding residue of
// two opposite channels, or a faded tail far below hearing, would read as a clear pitch.
constexpr double silentMeanSquare = 1e-10;
constexpr double maxAnalysisSeconds = 120.0;
constexpr int minAnalysisSamples = 64;

// The pitch at a point: a confident period whose own partial holds less of the sound's
// power than this may be a subharmonic of the note.
constexpr double missingPartialShare = 0.01;
// The note is then followed this far, one estimate every step, each looking only at periods
// at least this many times shorter; it has steadied when this many confident estimates in a
// row lie within the cents given of one whole multiple (at most the highest) of the
// subharmonic's frequency.
constexpr double steadySearchSeconds = 2.0;
constexpr double steadyStepSeconds = 0.05;
constexpr double shorterPeriodRatio = 1.5;
constexpr int steadyEstimates = 4;
constexpr double steadyCents = 10.0;
constexpr int highestSubharmonic = 8;
// A window this much louder (in power) than the quietest one since the point: a new note,
// where the search ends.
constexpr double nextNoteRise = 2.0;

// Sum over j < count of (x[j] - y[j])^2: the difference in single precision, squared and
// summed in double. This is where pitch analysis spends its time, so on SSE2 machines it
// works on four samples at a time with four running sums (same precision, other order).
double squaredDifference (const float* x, const float* y, int count) noexcept
{
    int j = 0;
    double total = 0.0;
#if defined(__SSE2__) || defined(_M_X64)
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(), s3 = _mm_setzero_pd();
    for (; j + 8 <= count; j += 8)
    {
        const __m128 d0 = _mm_sub_ps (_mm_loadu_ps (x + j), _mm_loadu_ps (y + j));
        const __m128 d1 = _mm_sub_ps (_mm_loadu_ps (x + j + 4), _mm_loadu_ps (y + j + 4));
        const __m128d a = _mm_cvtps_pd (d0), b = _mm_cvtps_pd (_mm_movehl_ps (d0, d0));
        const __m128d c = _mm_cvtps_pd (d1), d = _mm_cvtps_pd (_mm_movehl_ps (d1, d1));
        s0 = _mm_add_pd (s0, _mm_mul_pd (a, a));
        s1 = _mm_add_pd (s1, _mm_mul_pd (b, b));
        s2 = _mm_add_pd (s2, _mm_mul_pd (c, c));
        s3 = _mm_add_pd (s3, _mm_mul_pd (d, d));
    }
    double lanes[2];
    _mm_storeu_pd (lanes, _mm_add_pd (_mm_add_pd (s0, s1), _mm_add_pd (s2, s3)));
    total = lanes[0] + lanes[1];
#endif
    for (; j < count; ++j)
    {
        const double d = (double) (x[j] - y[j]);
        total += d * d;
    }
    return total;
}

double sumOfSquares (const float* x, int count) noexcept
{
    double sum = 0.0;
    for (int j = 0; j < count; ++j)
        sum += (double) x[j] * x[j];
    return sum;
}

// Note number of a frequency in 12-equal A440 tuning, as a real number.
double keyOf (double hz) { return 12.0 * std::log2 (hz / 440.0) + 69.0; }

// The stretch of a recording that a YIN estimate at a position reads: the window and the
// longest lag after it. Empty (length 0) when the recording is too short for it.
struct YinSpan
{
    int start = 0, window = 0, maxLag = 0, minLag = 0;
    int length() const noexcept { return window + maxLag + 1; }
};

YinSpan yinSpanAt (const MonoRecording& recording, int position, double minHz, double maxHz)
{
    const double sr = recording.sampleRate;
    const int n = recording.samples.getNumSamples();
    if (! (sr > 0.0 && sr < 1e7 && minHz > 0.0 && maxHz > 0.0) || recording.samples.getNumChannels() < 1)
        return {};

    YinSpan span;
    span.maxLag = (int) std::ceil (sr / minHz);
    span.minLag = std::max (2, (int) std::floor (sr / maxHz));
    span.window = std::max (1024, span.maxLag);
    if (span.minLag >= span.maxLag || n < span.maxLag + span.window + 1)
        return {};
    span.start = position < 0 ? 0 : std::min (position, std::max (0, n - span.window - span.maxLag - 1));
    return span;
}

// How much of the power of x[0, count) lies in its partial at hz (0 to 1): the Fourier
// coefficient taken over the whole periods of hz that fit, where every other harmonic of hz
// adds nothing to it. A sound periodic at hz whose partial at hz is missing is periodic only
// because its partials repeat together there.
double partialShare (const float* x, int count, double sampleRate, double hz)
{
    const double period = sampleRate / hz;
    const int length = (int) std::lround (std::floor (count / period) * period);
    if (length < 2)
        return 1.0;

    const double step = juce::MathConstants<double>::twoPi * hz / sampleRate;
    const double turnCos = std::cos (step), turnSin = std::sin (step);
    double re = 0.0, im = 0.0, c = 1.0, s = 0.0, sum = 0.0, squares = 0.0;
    for (int j = 0; j < length; ++j)
    {
        const double v = x[j];
        re += v * c;
        im += v * s;
        sum += v;
        squares += v * v;
        const double nextC = c * turnCos - s * turnSin;
        s = s * turnCos + c * turnSin;
        c = nextC;
    }
    const double mean = sum / length;
    const double power = squares / length - mean * mean;
    const double partial = 2.0 * (re * re + im * im) / ((double) length * length);
    return power > 0.0 ? std::min (1.0, partial / power) : 1.0;
}
} // namespace

std::optional<MonoRecording> loadMonoForPitch (const juce::File& file, juce::String& error)
{
    const juce::String name = file.getFileName();
    SoundFileFailure failure;
    auto sound = readSoundFile (file, { SoundChannels::mixedToOne, maxAnalysisSeconds }, failure);
    if (! sound)
    {
        error = failure.kind == SoundFileFailure::decoder ? name + ": " + failure.message : "could not read " + name;
        return std::nullopt;
    }
    if (sound->buffer.getNumSamples() < minAnalysisSamples)
    {
        error = name + " is too short";
        return std::nullopt;
    }

    MonoRecording result;
    result.name = name;
    result.sampleRate = sound->sampleRate;
    result.samples = std::move (sound->buffer);
    return result;
}

PitchEstimate estimatePitchYin (const MonoRecording& recording, int position, double minHz, double maxHz)
{
    const auto span = yinSpanAt (recording, position, minHz, maxHz);
    if (span.window == 0)
        return {};
    const double sr = recording.sampleRate;
    const int maxLag = span.maxLag, minLag = span.minLag, window = span.window;
    const float* x = recording.samples.getReadPointer (0) + span.start;

    // Silence gives what an all-zero stretch gives: the shortest lag with no confidence.
    if (sumOfSquares (x, span.length()) < silentMeanSquare * span.length())
        return { sr / minLag, 0.0 };

    // Difference d(tau) and its cumulative mean normalised form d'(tau), tau = 0 .. maxLag.
    std::vector<double> diff ((size_t) maxLag + 1, 0.0);
    std::vector<double> norm ((size_t) maxLag + 1, 1.0);
    double runningSum = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        const double d = squaredDifference (x, x + tau, window);
        diff[(size_t) tau] = d;
        runningSum += d;
        norm[(size_t) tau] = runningSum > 0.0 ? d * tau / runningSum : 1.0;
    }

    // The first dip below the threshold, followed to its bottom; else the lowest value.
    int tau = -1;
    for (int t = minLag; t < maxLag; ++t)
    {
        if (norm[(size_t) t] < yinThreshold)
        {
            while (t + 1 < maxLag && norm[(size_t) t] > norm[(size_t) t + 1])
                ++t;
            tau = t;
            break;
        }
    }
    if (tau < 0)
    {
        tau = minLag;
        for (int t = minLag + 1; t < maxLag; ++t)
            if (norm[(size_t) t] < norm[(size_t) tau])
                tau = t;
    }

    // Parabola through the three values around the dip for a fractional period. It is
    // fitted to the plain difference: the normalised one is lopsided around the dip (its
    // divisor grows with the lag) and reads high notes up to 2 cents sharp.
    double period = tau;
    if (tau > 1 && tau < maxLag)
    {
        const double a = diff[(size_t) tau - 1], b = diff[(size_t) tau], c = diff[(size_t) tau + 1];
        const double den = a - 2.0 * b + c;
        // Only a parabola that opens upwards has a bottom; the limit is relative, as the
        // plain difference scales with the level of the sound.
        if (den > 1e-12 * (std::abs (a) + std::abs (c)) && den > 0.0)
            period = tau + juce::jlimit (-1.0, 1.0, 0.5 * (a - c) / den);
    }

    return { sr / period, juce::jlimit (0.0, 1.0, 1.0 - norm[(size_t) tau]) };
}

PitchEstimate estimatePitchMedian (const MonoRecording& recording, int position)
{
    const double sr = recording.sampleRate;
    if (! (sr > 0.0 && sr < 1e7))
        return {};
    const int n = recording.samples.getNumSamples();
    const int end = (int) std::min ((juce::int64) position + (juce::int64) sr, (juce::int64) n);
    const int step = std::max (1, (int) (sr * 0.05));

    std::vector<PitchEstimate> kept;
    for (juce::int64 p = position; p < end; p += step)
    {
        const auto e = estimatePitchYin (recording, (int) p, medianMinHz, medianMaxHz);
        if (e.confidence > medianKeepConfidence)
            kept.push_back (e);
    }
    if (kept.empty())
        return estimatePitchYin (recording, position, medianMinHz, medianMaxHz);

    std::stable_sort (kept.begin(), kept.end(), [] (const auto& a, const auto& b) { return a.hz < b.hz; });
    return kept[kept.size() / 2];
}

PitchEstimate estimatePitchAt (const MonoRecording& recording, int position)
{
    const auto here = estimatePitchYin (recording, position, medianMinHz, medianMaxHz);
    if (! (here.hz > 0.0) || here.confidence <= medianKeepConfidence || here.hz * 2.0 > medianMaxHz)
        return here;
    const auto span = yinSpanAt (recording, position, medianMinHz, medianMaxHz);
    const float* x = recording.samples.getReadPointer (0);
    if (partialShare (x + span.start, span.length(), recording.sampleRate, here.hz) >= missingPartialShare)
        return here;

    // The period found may hold several of the note's: follow the note on and see whether
    // it steadies on a whole fraction of that period.
    const int n = recording.samples.getNumSamples();
    const int step = std::max (1, (int) (recording.sampleRate * steadyStepSeconds));
    const juce::int64 end = std::min ((juce::int64) n - span.length(),
                                      (juce::int64) span.start + (juce::int64) (recording.sampleRate * steadySearchSeconds));
    double quietest = sumOfSquares (x + span.start, span.window);
    int multiple = 0, run = 0;
    for (juce::int64 p = span.start + step; p <= end; p += step)
    {
        const double level = sumOfSquares (x + p, span.window);
        if (level > quietest * nextNoteRise)
            break;
        quietest = std::min (quietest, level);

        // Only periods shorter than the subharmonic's are of interest, which spares most lags.
        const auto later = estimatePitchYin (recording, (int) p, here.hz * shorterPeriodRatio, medianMaxHz);
        const double ratio = later.hz / here.hz;
        const int k = (int) std::lround (ratio);
        if (later.confidence <= medianKeepConfidence || k < 2 || k > highestSubharmonic
            || std::abs (1200.0 * std::log2 (ratio / k)) > steadyCents)
        {
            run = 0;
            continue;
        }
        run = k == multiple ? run + 1 : 1;
        multiple = k;
        if (run >= steadyEstimates)
            return { here.hz * k, here.confidence };
    }
    return here;
}

juce::String noteName (double hz)
{
    if (! (hz > 0.0))
        return "-";
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int key = (int) std::round (keyOf (hz));
    const int pitchClass = ((key % 12) + 12) % 12;
    return juce::String (names[pitchClass]) + juce::String (key / 12 - 1);
}

juce::String describePitch (const PitchEstimate& estimate)
{
    if (! (estimate.hz > 0.0))
        return "no pitch found";
    const double x = keyOf (estimate.hz);
    const int cents = (int) std::round ((x - std::round (x)) * 100.0);
    return noteName (estimate.hz) + (cents >= 0 ? " +" : " ") + juce::String (cents) + " cents, "
           + juce::String (estimate.hz, 1) + " Hz";
}
