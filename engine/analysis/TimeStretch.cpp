/*
 * Stretches a sound by overlapping windowed frames, and runs that work as a cancellable job.
 * timeStretch builds a mono guide for its similarity search, then for each frame picks a source
 * position, adds the windowed samples to the output and the window to a running weight, and at the
 * end divides the one by the other. A frame's position depends on the one before it, so the frames
 * must be made in order. stretchClip wraps the result as AudioData and posts it to the message
 * thread; StretchClipJob calls it and passes on the pool's request to exit.
 */
#include "engine/analysis/TimeStretch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int framesPerStopCheck = 64;

// Dot product of two runs of floats, each product in single precision, summed in double.
double dotProduct (const float* a, const float* b, int count) noexcept
{
    // Four independent sums let the additions overlap, and joining them in a fixed order keeps the
    // result repeatable.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        s0 += (double) (a[i] * b[i]);
        s1 += (double) (a[i + 1] * b[i + 1]);
        s2 += (double) (a[i + 2] * b[i + 2]);
        s3 += (double) (a[i + 3] * b[i + 3]);
    }
    for (; i < count; ++i)
        s0 += (double) (a[i] * b[i]);
    return (s0 + s1) + (s2 + s3);
}
} // namespace

juce::AudioBuffer<float> timeStretch (const juce::AudioBuffer<float>& source, double sampleRate, double ratio,
                                      const std::function<bool()>& shouldStop)
{
    const int channels = source.getNumChannels();
    const int n = source.getNumSamples();

    // A ratio that is not a number, or a rate no sound has (from a damaged file header),
    // leaves the sound as it is.
    if (! std::isfinite (ratio) || ! (sampleRate > 0.0 && sampleRate <= 1.0e6))
        return juce::AudioBuffer<float> (source);
    ratio = juce::jlimit (0.25, 4.0, ratio);
    if (std::abs (ratio - 1.0) < 1e-6 || n < 16 || channels == 0)
        return juce::AudioBuffer<float> (source);

    // At 48000 Hz a frame is 1920 samples, the search reaches 480 either way, the output hop is
    // 480 and, at ratio 2, the input hop is 960.
    int frameLength = (int) std::lround (0.04 * sampleRate);
    frameLength += frameLength % 2;
    const int searchRadius = (int) std::lround (0.01 * sampleRate);
    const int outHop = frameLength / 4;
    const double inHop = outHop * ratio;
    const int outLength = (int) std::ceil ((double) n / ratio);
    const int products = (frameLength / 2 + 3) / 4; // m = 0, 4, 8, ... < L / 2
    // An output hop of 0 would keep the frame loop from ever ending.
    if (frameLength < 4 || outHop < 1)
        return juce::AudioBuffer<float> (source);

    // The last frame starts before outLength but may run past it, so one frame of spare room
    // follows.
    juce::AudioBuffer<float> output (channels, frameLength + outLength);
    output.clear();
    std::vector<float> weight ((size_t) (frameLength + outLength), 0.0f);

    std::vector<float> window ((size_t) frameLength);
    for (int j = 0; j < frameLength; ++j)
        window[(size_t) j] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) j / (float) frameLength);

    // The guide: the mean of all channels, zero beyond the source's end. It is kept as
    // four copies each holding every 4th sample (phase 0 to 3), so that a similarity over
    // every 4th sample reads one contiguous run.
    const int tail = 2 * frameLength + 2 * searchRadius + 16;
    const int paddedLength = n + tail;
    const int phaseLength = paddedLength / 4 + 1;
    std::array<std::vector<float>, 4> phases;
    for (auto& p : phases)
        p.assign ((size_t) phaseLength, 0.0f);
    {
        const float gain = 1.0f / (float) channels;
        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                sum += source.getSample (ch, i);
            // Sample 10 goes to phase 2, place 2, with samples 14 and 18 right after it.
            phases[(size_t) (i & 3)][(size_t) (i >> 2)] = sum * gain;
        }
    }
    // Every 4th guide sample from index i on (zeros past the end).
    auto guideRun = [&phases, phaseLength, products] (int i) -> const float*
    {
        const int at = i >> 2;
        return at + products <= phaseLength ? phases[(size_t) (i & 3)].data() + at : nullptr;
    };

    int previous = 0;
    for (int k = 0; (juce::int64) k * outHop < outLength; ++k)
    {
        if (k % framesPerStopCheck == 0 && shouldStop && shouldStop())
            return {};

        const int nominal = (int) std::llround (k * inHop);
        int position = nominal;
        if (k > 0)
        {
            // Choose the candidate that best matches where the previous frame would go on.
            const float* natural = guideRun (previous + outHop);
            // With a start at minus infinity and a strict comparison, equal scores keep the
            // earliest candidate; in silence that is the nominal place minus the radius, or 0.
            double best = -std::numeric_limits<double>::infinity();
            position = std::max (0, nominal - searchRadius);
            for (int c = position; c <= nominal + searchRadius; c += 2)
            {
                const float* candidate = guideRun (c);
                const double similarity = natural != nullptr && candidate != nullptr
                                              ? dotProduct (natural, candidate, products)
                                              : 0.0;
                if (similarity > best)
                {
                    best = similarity;
                    position = c;
                }
            }
        }
        previous = position;

        const int outStart = k * outHop;
        const int from = std::max (0, -position);
        const int to = std::min (frameLength, n - position);
        // One position serves all channels, which keeps their timing to each other. A frame wholly
        // past the source's end adds no samples.
        for (int ch = 0; ch < channels && from < to; ++ch)
        {
            const float* in = source.getReadPointer (ch) + position;
            float* out = output.getWritePointer (ch) + outStart;
            for (int j = from; j < to; ++j)
                out[j] += window[(size_t) j] * in[j];
        }
        // The full window counts even where the source has run out, so the ending fades instead of
        // being scaled up.
        float* w = weight.data() + outStart;
        for (int j = 0; j < frameLength; ++j)
            w[j] += window[(size_t) j];
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = output.getWritePointer (ch);
        // Away from the edges four windows overlap and sum to about 2. At 48000 Hz samples 0 to 19
        // weigh less than 0.001 and stay undivided, which avoids dividing by almost 0.
        for (int i = 0; i < outLength; ++i)
            if (weight[(size_t) i] > 0.001f)
                out[i] /= weight[(size_t) i];
    }
    output.setSize (channels, outLength, true, false, true);
    return output;
}

void stretchClip (const StretchClipRequest& request, const std::function<bool()>& stopAlso)
{
    if (request.source == nullptr)
        return;
    const auto cancel = request.cancel;
    auto stretched = timeStretch (request.source->buffer, request.source->sampleRate, request.ratio,
                                  [&cancel, &stopAlso]
                                  {
                                      return (cancel != nullptr && cancel->load (std::memory_order_relaxed))
                                             || (stopAlso && stopAlso());
                                  });
    if (stretched.getNumSamples() == 0)
        return;
    // A cancel that came after the last check still keeps the copy from being filed.
    if (cancel != nullptr && cancel->load())
        return;

    auto copy = std::make_shared<AudioData>();
    copy->buffer = std::move (stretched);
    copy->sampleRate = request.source->sampleRate;
    copy->name = request.source->name;

    // The weak reference is looked up inside the callback, on the message thread, because the
    // owner may go away while the message waits.
    juce::MessageManager::callAsync ([owner = request.owner, key = request.key, copy = std::move (copy)]() mutable
                                     {
                                         if (auto* o = owner.get())
                                             o->stretchedClipReady (key, std::move (copy));
                                     });
}

// The base class is built first, so r.key is read before r is moved from.
StretchClipJob::StretchClipJob (StretchClipRequest r)
    : juce::ThreadPoolJob ("Stretch " + r.key), request (std::move (r))
{
}

juce::ThreadPoolJob::JobStatus StretchClipJob::runJob()
{
    stretchClip (request, [this] { return shouldExit(); });
    // A stopped job reports that it has finished too, so the pool does not run it again.
    return jobHasFinished;
}
