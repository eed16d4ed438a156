/*
 * Runs timeStretch on synthetic sounds to check length, pitch, level and agreement between
 * channels, then follows the result through stretchClip and StretchClipJob to the owner that
 * receives it. Sines are measured by their FFT peak, the other sounds by estimatePitchMedian
 * before and after stretching. Delivery is posted to the message thread, so the tests run the
 * dispatch loop before they judge what arrived. Work can be stopped by a callback, by a shared
 * flag or by the thread pool, and a stopped job must deliver nothing.
 */
#include "engine/analysis/PitchDetection.h"
#include "engine/analysis/TimeStretch.h"
#include "tests/engine/analysis/RecordingFixtures.h"
#include "tests/support/SoundMeasure.h"

#include <gtest/gtest.h>

namespace
{
// The right channel is the left times rightGain, so after stretching one channel still predicts
// the other.
juce::AudioBuffer<float> stereoOf (const std::vector<float>& left, float rightGain)
{
    juce::AudioBuffer<float> b (2, (int) left.size());
    b.copyFrom (0, 0, left.data(), (int) left.size());
    b.copyFrom (1, 0, left.data(), (int) left.size(), rightGain);
    return b;
}

// Compares without tolerance. The shapes are checked first so that b is not read outside its size.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// Takes channel 0 alone, with no mixing.
MonoRecording monoOf (const juce::AudioBuffer<float>& b, double sampleRate)
{
    MonoRecording r;
    r.samples.setSize (1, b.getNumSamples());
    r.samples.copyFrom (0, 0, b, 0, 0, b.getNumSamples());
    r.sampleRate = sampleRate;
    return r;
}
} // namespace

TEST (TimeStretch, RatioOneAndTinySourcesAreExactCopies)
{
    const auto noise = stereoOf (fixtures::karplusStrongPluck (50, 48000, 0.2).samples, -0.7f);
    // Ratios less than a millionth away from 1 must also return the source sample for sample. The
    // empty last argument is the stop callback, which may be left out.
    for (const double ratio : { 1.0, 1.0 + 9e-7, 1.0 - 9e-7 })
        EXPECT_TRUE (sameSamples (timeStretch (noise, 48000, ratio, {}), noise)) << ratio;

    juce::AudioBuffer<float> tiny (2, 15);
    tiny.clear();   // a new buffer holds whatever the memory held, a NaN now and then, which equals nothing
    // The values alternate between the channels, so swapped channels would show as a difference.
    for (int i = 0; i < 15; ++i)
        tiny.setSample (i % 2, i, 0.1f * (float) i);
    EXPECT_TRUE (sameSamples (timeStretch (tiny, 48000, 2.0, {}), tiny));
}

TEST (TimeStretch, LengthFollowsTheClampedRatio)
{
    const auto source = stereoOf (sound::sine (330.0, 48000, 48000), 1.0f);
    // Length is the source length divided by the ratio, which is held between 0.25 and 4: 0.1
    // gives 48000 / 0.25 = 192000, and 10.0 gives 48000 / 4 = 12000.
    const std::vector<std::pair<double, int>> cases { { 2.0, 24000 }, { 0.5, 96000 }, { 0.8, 60000 }, { 1.25, 38400 },
                                                      { 3.0, 16000 }, { 0.1, 192000 }, { 10.0, 12000 } };
    for (const auto& [ratio, length] : cases)
    {
        const auto out = timeStretch (source, 48000, ratio, {});
        EXPECT_EQ (out.getNumChannels(), 2) << ratio;
        EXPECT_EQ (out.getNumSamples(), length) << ratio;
    }
    // 44100 Hz: a ratio that does not divide evenly rounds the length up.
    const auto odd = timeStretch (stereoOf (sound::sine (330.0, 44100, 44101), 1.0f), 44100, 3.0, {});
    // 44101 / 3 is 14700.33, so 14701 samples.
    EXPECT_EQ (odd.getNumSamples(), 14701);
}

TEST (TimeStretch, ToneKeepsItsFrequencyAndLevel)
{
    for (const double sr : { 44100.0, 48000.0 })
        for (const double hz : { 110.0, 440.0, 1500.0 })
            for (const double ratio : { 0.5, 0.8, 1.25, 2.0 })
            {
                const auto source = stereoOf (sound::sine (hz, sr, (size_t) sr), 0.5f);
                const auto out = timeStretch (source, sr, ratio, {});
                // Skip the first frame, whose start is only partly covered by windows.
                const int from = (int) (0.05 * sr);
                const float* left = out.getReadPointer (0) + from;
                // The same margin is dropped at both ends: at 48000 Hz and ratio 2.0, 24000 - 2 *
                // 2400 leaves 19200 samples to measure.
                const auto count = (size_t) (out.getNumSamples() - 2 * from);
                const double measured = sound::fftPeakFrequency (left, count, sr);
                EXPECT_NEAR (fixtures::centsBetween (measured, hz), 0.0, 5.0) << hz << " Hz, ratio " << ratio;
                // A sine with a peak of 0.5 has an RMS of about 0.354, or -9 dB. Frames overlapped
                // out of step would partly cancel and fall below that.
                EXPECT_NEAR (sound::gainToDb (sound::rms (left, count)), sound::gainToDb (0.5 / std::sqrt (2.0)), 0.5)
                    << hz << " Hz, ratio " << ratio;
                // Every channel takes its frames from the same places.
                for (size_t i = 0; i < count; i += 97)
                    ASSERT_NEAR (out.getSample (1, from + (int) i), 0.5f * left[i], 1e-6f);
            }
}

TEST (TimeStretch, RecordedLikeSoundsKeepTheirPitch)
{
    const double sr = 48000.0;
    const auto pluck = fixtures::karplusStrongPluck (217, sr, 2.0);
    const auto tone = fixtures::inharmonicTone (220.0, 0.0004, sr, 2.0);
    const auto voice = fixtures::vibratoVoice (196.0, sr, 2.0);
    // Holds pointers to the sample vectors above, which must outlive the loop.
    const std::vector<std::tuple<const char*, const std::vector<float>*, double>> sounds {
        { "pluck", &pluck.samples, pluck.hz }, { "piano-like tone", &tone.samples, tone.hz }, { "voice", &voice.samples, voice.centreHz }
    };
    for (const auto& [name, samples, truth] : sounds)
    {
        const auto before = estimatePitchMedian (monoOf (stereoOf (*samples, 1.0f), sr), 4800);
        for (const double ratio : { 0.5, 2.0 })
        {
            const auto out = timeStretch (stereoOf (*samples, 1.0f), sr, ratio, {});
            // Sample 4800 of the source lies at 4800 / ratio in the output: 9600 at ratio 0.5 and
            // 2400 at 2.0. Both medians therefore start at the same moment of the sound.
            const auto after = estimatePitchMedian (monoOf (out, sr), (int) (4800 / ratio));
            EXPECT_NEAR (fixtures::centsBetween (after.hz, before.hz), 0.0, 5.0) << name << ", ratio " << ratio;
            EXPECT_NEAR (fixtures::centsBetween (after.hz, truth), 0.0, 5.0) << name << ", ratio " << ratio;
        }
    }
}

TEST (TimeStretch, StopsAtTheNextCheckEvery64Frames)
{
    // Ten seconds at ratio 0.5: 20 s of output in frames of 10 ms, 2000 frames.
    const auto source = stereoOf (sound::sine (220.0, 48000, 480000), 1.0f);
    int checks = 0;
    const auto full = timeStretch (source, 48000, 0.5, [&] { ++checks; return false; });
    EXPECT_EQ (full.getNumSamples(), 960000);
    // Division rounded up: checks at frames 0, 64, 128 and so on up to 1984 make 32.
    EXPECT_EQ (checks, (2000 + 63) / 64);

    checks = 0;
    const auto stopped = timeStretch (source, 48000, 0.5, [&] { return ++checks == 3; });
    // The third check, at frame 128, answers true. No further check follows, and the result is an
    // empty buffer, not the part finished so far.
    EXPECT_EQ (checks, 3);
    EXPECT_EQ (stopped.getNumChannels(), 0);
    EXPECT_EQ (stopped.getNumSamples(), 0);
}

namespace
{
// Keeps what reaches it; counts into a tally that outlives it.
struct CopyCollector : StretchClipOwner
{
    explicit CopyCollector (int& tally) : delivered (tally) {}
    // Called while deliverPostedCalls runs the message loop, on the test's own thread, so the
    // tally needs no lock.
    void stretchedClipReady (const juce::String& key, std::shared_ptr<AudioData> copy) override
    {
        ++delivered;
        lastKey = key;
        last = std::move (copy);
    }
    int& delivered;
    juce::String lastKey;
    std::shared_ptr<AudioData> last;
};

// Handed out as a pointer to const, so jobs sharing the clip cannot change it through that
// pointer.
std::shared_ptr<const AudioData> clipOf (double seconds)
{
    auto data = std::make_shared<AudioData>();
    data->buffer = stereoOf (sound::sine (250.0, 48000, (size_t) (seconds * 48000)), 0.5f);
    data->sampleRate = 48000;
    data->name = "Bass take.wav";
    return data;
}

// Runs the message loop for 50 ms on the calling thread, which must be the message thread. Tests
// that expect no delivery need it too: without it the tally would stay 0 whatever a job had
// posted.
void deliverPostedCalls() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }
} // namespace

TEST (StretchClip, FilesTheCopyWithTheOwner)
{
    int delivered = 0;
    CopyCollector owner (delivered);
    const auto source = clipOf (1.0);
    // The stretching is done when this returns and only the delivery is still queued. The key
    // comes back unchanged with the copy.
    stretchClip ({ &owner, source, 1.25, "/clips/Bass take.wav|1.250000", std::make_shared<std::atomic<bool>> (false) });
    EXPECT_EQ (delivered, 0); // it arrives through the message thread
    deliverPostedCalls();
    ASSERT_EQ (delivered, 1);
    EXPECT_EQ (owner.lastKey, "/clips/Bass take.wav|1.250000");
    ASSERT_NE (owner.last, nullptr);
    EXPECT_EQ (owner.last->buffer.getNumChannels(), 2);
    // 48000 / 1.25 = 38400.
    EXPECT_EQ (owner.last->buffer.getNumSamples(), 38400);
    EXPECT_EQ (owner.last->sampleRate, 48000.0);
    EXPECT_EQ (owner.last->name, "Bass take.wav");
    EXPECT_TRUE (owner.last->peaks.empty());
}

TEST (StretchClip, CancelledOrOrphanedJobsFileNothing)
{
    int delivered = 0;
    const auto source = clipOf (1.0);

    // Cancelled before it ran.
    {
        CopyCollector owner (delivered);
        stretchClip ({ &owner, source, 0.8, "a|0.800000", std::make_shared<std::atomic<bool>> (true) });
        deliverPostedCalls();
    }
    // Finished after its owner was gone.
    {
        auto owner = std::make_unique<CopyCollector> (delivered);
        // A null flag is accepted and means that nobody can cancel this job, so it runs to its end
        // and posts its copy.
        stretchClip ({ owner.get(), source, 0.8, "a|0.800000", nullptr });
        // The owner must go after the call is posted and before it is dispatched. The queued call
        // then has to notice that its target no longer exists. The tally lives outside the owner
        // and can still be read.
        owner.reset();
        deliverPostedCalls();
    }
    EXPECT_EQ (delivered, 0);
}

TEST (StretchClip, StopsWithin64FramesOfTheFlag)
{
    int delivered = 0;
    CopyCollector owner (delivered);
    auto cancel = std::make_shared<std::atomic<bool>> (false);

    // The owner sets the flag just after the check at frame 64; the job must not run
    // past the check at frame 128.
    int checks = 0;
    // The callback answers false each time, so only the flag can end the job. Ten seconds at ratio
    // 0.5 are 2000 frames, which would give 32 checks if the flag were ignored.
    stretchClip ({ &owner, clipOf (10.0), 0.5, "k|0.500000", cancel },
                 [&]
                 {
                     if (++checks == 2)
                         cancel->store (true);
                     return false;
                 });
    // A count of 3 would mean that the callback was asked again before the flag was obeyed.
    EXPECT_EQ (checks, 2);
    deliverPostedCalls();
    EXPECT_EQ (delivered, 0);
}

TEST (StretchClip, PoolJobsStopForTheFlagAndForThePool)
{
    int delivered = 0;
    CopyCollector owner (delivered);
    // At ratio 0.25 one minute becomes 240 s of output, or 24000 frames of 10 ms. The job has to
    // last long enough for the polling loops below to see it running and for the stop to reach it
    // midway.
    const auto source = clipOf (60.0);
    juce::ThreadPool pool (1);

    // A job whose flag is set while it runs (how soon is proven above) posts nothing.
    auto cancel = std::make_shared<std::atomic<bool>> (false);
    auto* flagged = new StretchClipJob ({ &owner, source, 0.25, "a|0.250000", cancel });
    // Passing true gives the job to the pool, which deletes it when it is done. After that the
    // pointer may only be compared, not followed.
    pool.addJob (flagged, true);
    // Setting the flag before the job runs would only repeat the case of a job cancelled before
    // its start.
    while (! pool.isJobRunning (flagged))
        juce::Thread::sleep (1);
    cancel->store (true);
    // Gives false if the job is still there after 20 s, so a job that ignores its flag fails the
    // test instead of hanging it.
    EXPECT_TRUE (pool.waitForJobToFinish (flagged, 20000));

    // A job the pool is told to drop stops at its next check too.
    auto* dropped = new StretchClipJob ({ &owner, source, 0.25, "b|0.250000", nullptr });
    pool.addJob (dropped, true);
    while (! pool.isJobRunning (dropped))
        juce::Thread::sleep (1);
    // Passing true asks running jobs to exit, then waits up to 20 s for them to leave the pool.
    EXPECT_TRUE (pool.removeAllJobs (true, 20000));

    // Anything either job had posted would be delivered here and raise the tally.
    deliverPostedCalls();
    EXPECT_EQ (delivered, 0);
}
