/*
 * Plays one sound at a time, added to what the output already holds. Each play takes the next
 * number, which travels with the sound to renderAdding; a number not heard before makes it start
 * from the beginning, even for the same sound again. Both stop and running out set finished to the
 * number that ended.
 */
#include "panels/SoundPreview.h"
#include "model/AudioFileLoading.h"

bool SoundPreview::play (const juce::File& file, juce::String& error)
{
    // A file that fails to load leaves the sound now playing as it is.
    auto data = loadAudioData (file, error);
    if (data == nullptr)
        return false;
    play (std::shared_ptr<const AudioData> (std::move (data)));
    return true;
}

void SoundPreview::play (std::shared_ptr<const AudioData> data)
{
    if (data == nullptr || data->buffer.getNumSamples() == 0)
    {
        stop();
        return;
    }
    const int number = ++plays;
    current.publish (std::make_shared<const Playing> (Playing { std::move (data), number }));
    started.store (number);
}

void SoundPreview::stop()
{
    current.publish (nullptr);
    finished.store (started.load());
}

void SoundPreview::renderAdding (juce::AudioBuffer<float>& output, int start, int numSamples, double deviceRate) noexcept
{
    // The reference is let go at the end of the block; the publisher frees replaced
    // sounds on its own thread only once no block holds them, never here.
    const auto playing = current.load();
    if (playing == nullptr || deviceRate <= 0.0 || output.getNumChannels() < 2)
        return;
    if (playing->number != heardNumber)
    {
        heardNumber = playing->number;
        position = 0.0;
    }
    else if (finished.load() == heardNumber)
        return;

    const auto& buffer = playing->data->buffer;
    const int length = buffer.getNumSamples();
    const float* srcL = buffer.getReadPointer (0);
    const float* srcR = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
    float* outL = output.getWritePointer (0, start);
    float* outR = output.getWritePointer (1, start);
    // The position moves in source samples: a 22050 Hz sound on a 44100 Hz device steps by 0.5, so
    // every second output sample lies halfway between two source samples.
    const double step = playing->data->sampleRate / deviceRate;
    for (int i = 0; i < numSamples; ++i)
    {
        const int index = (int) position;
        if (index >= length)
        {
            finished.store (heardNumber);
            break;
        }
        const float frac = (float) (position - index);
        // The last sample has no successor and is blended with itself.
        const int next = juce::jmin (index + 1, length - 1);
        outL[i] += gain * (srcL[index] + frac * (srcL[next] - srcL[index]));
        outR[i] += gain * (srcR[index] + frac * (srcR[next] - srcR[index]));
        position += step;
    }
}
