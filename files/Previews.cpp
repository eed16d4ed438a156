/*
 * Plays auditions through one player. Sound files are decoded, resampled and kept by soundKey,
 * while library voices come from their own cache; both paths end in start, which stops the player,
 * notes the file and plays the buffer. isPlaying relies on that note, so a new kind of audition
 * must go through start too.
 */
#include "files/Previews.h"
#include "engine/playback/PreviewPlayer.h"
#include "files/VoiceLibrary.h"
#include <cmath>

Previews::Previews (PreviewPlayer& p, DecodedSound decoded)
    : player (p), decodedSound (std::move (decoded))
{
}

juce::String Previews::soundKey (const juce::File& file, double deviceRate)
{
    return "sound@" + file.getFullPathName() + "@" + juce::String (file.getLastModificationTime().toMilliseconds()) + "@"
         + juce::String ((juce::int64) std::llround (deviceRate));
}

juce::AudioBuffer<float> Previews::resampledForPreview (const AudioData& sound, double deviceRate)
{
    const int n = sound.buffer.getNumSamples();
    const int channels = sound.buffer.getNumChannels();
    // Source samples per output sample: a 44100 Hz sound on a 48000 Hz device gives 0.91875, so
    // 44100 samples become 48000.
    const double step = sound.sampleRate / juce::jmax (1.0, deviceRate);
    const double longest = deviceRate * 60.0;
    const int length = juce::jmax (1, (int) juce::jmin ((double) n / step, longest));

    juce::AudioBuffer<float> out (2, length);
    out.clear();
    if (n == 0 || channels == 0)
        return out;
    for (int c = 0; c < 2; ++c)
    {
        const float* x = sound.buffer.getReadPointer (juce::jmin (c, channels - 1));
        float* y = out.getWritePointer (c);
        for (int i = 0; i < length; ++i)
        {
            const double at = (double) i * step;
            const int k = (int) at;
            if (k >= n)
                break;
            // With a step of 0.91875, i = 2 reads at 1.8375: x[1] plus 0.8375 of the way to x[2].
            // The last sample has no right neighbour and is used as it is.
            y[i] = k + 1 < n ? x[k] + (x[k + 1] - x[k]) * (float) (at - (double) k) : x[k];
        }
    }
    return out;
}

void Previews::start (std::shared_ptr<const juce::AudioBuffer<float>> buffer, const juce::File& file)
{
    // The audio thread lets go of the old sound before the new one is handed over.
    player.stop();
    lastFile = file.getFullPathName();
    player.play (std::move (buffer));
}

bool Previews::previewSound (const juce::File& file, double deviceRate)
{
    const auto key = soundKey (file, deviceRate);
    auto found = sounds.find (key);
    if (found == sounds.end())
    {
        juce::String error;
        const auto sound = decodedSound (file.getFullPathName(), error);
        // Leaves before start, so a sound already playing goes on; nothing is kept, so the next
        // call tries again.
        if (sound == nullptr)
            return false;
        found = sounds.emplace (key, std::make_shared<const juce::AudioBuffer<float>> (resampledForPreview (*sound, deviceRate))).first;
    }
    start (found->second, file);
    return true;
}

void Previews::previewVoice (const LibraryVoice& voice, double deviceRate)
{
    start (voices.audition (voice, deviceRate), voice.file);
}

void Previews::stop()
{
    player.stop();
}

bool Previews::isPlaying (const juce::File& file) const
{
    // lastFile stays set after the sound ends, so the path alone would not tell.
    return player.isPlaying() && file.getFullPathName() == lastFile;
}
