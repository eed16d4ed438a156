/*
 * Resamples one recording into the output by stepping a fractional read position, which is touched
 * only under the spin lock, while two atomics carry the playing state and shown position to
 * readers that take no lock.
 */
#include "engine/playback/RecordingPlayback.h"

void RecordingPlayback::togglePlaying()
{
    if (recording.buffer.getNumSamples() == 0)
        return;
    lock();
    if (playing.load())
    {
        playing = false;
        shownPosition = -1.0;
    }
    else
    {
        readPosition = 0.0;
        playing = true;
    }
    unlock();
}

void RecordingPlayback::replaceRecording (const std::function<void()>& change)
{
    lock();
    playing = false;
    change();
    readPosition = 0.0;
    unlock();
    shownPosition = -1.0;
}

void RecordingPlayback::mixInto (juce::AudioBuffer<float>& output, int start, int numSamples, double deviceRate) noexcept
{
    // audio thread
    if (! playing.load() || ! tryLock())
        return;

    const int length = recording.buffer.getNumSamples();
    const float* samples = length > 0 ? recording.buffer.getReadPointer (0) : nullptr;
    // Recording samples per output sample: 44100 Hz played at 48000 Hz advances 0.91875 each time.
    // The floor of 1.0 keeps a zero device rate from dividing by zero.
    const double step = recording.sampleRate / juce::jmax (1.0, deviceRate);
    for (int s = 0; s < numSamples; ++s)
    {
        const int i = (int) readPosition;
        // Interpolation reads i and i + 1, so a one-sample recording stops at once and adds
        // nothing.
        if (samples == nullptr || i + 1 >= length)
        {
            playing = false;
            shownPosition = -1.0;
            unlock();
            return;
        }
        const auto fraction = (float) (readPosition - (double) i);
        const float value = samples[i] + (samples[i + 1] - samples[i]) * fraction;
        for (int c = 0; c < output.getNumChannels(); ++c)
            output.addSample (c, start + s, value);
        readPosition += step;
    }
    shownPosition = readPosition;
    unlock();
}
