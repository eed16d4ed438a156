/*
 * Mixes one shared sound into the output, with a single atomic position as both the play state and
 * the read place, where -1 means silent.
 */
#include "engine/playback/PreviewPlayer.h"

void PreviewPlayer::play (std::shared_ptr<const juce::AudioBuffer<float>> newSound)
{
    // Silenced before the swap, so that a block starting meanwhile does not read the new sound
    // from the old place.
    position.store (-1);
    const bool playable = newSound != nullptr && newSound->getNumChannels() > 0 && newSound->getNumSamples() > 0;
    sound.publish (playable ? std::move (newSound) : nullptr);
    if (playable)
        position.store (0);
}

void PreviewPlayer::addTo (juce::AudioBuffer<float>& output, int start, int numSamples) noexcept
{
    juce::int64 from = position.load();
    if (from < 0 || numSamples <= 0 || output.getNumChannels() == 0)
        return;

    const auto current = sound.load();
    if (current == nullptr)
        return;

    const juce::int64 length = current->getNumSamples();
    // With 1000 samples and a place of 900, a block of 512 adds 100 and ends the sound. A place
    // past the end gives 0.
    const int count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, length - from);
    if (count > 0)
        for (int c = 0; c < output.getNumChannels(); ++c)
            output.addFrom (c, start, *current, std::min (c, current->getNumChannels() - 1), (int) from, count);

    // A play or stop from the message thread since this block began wins over moving on.
    const juce::int64 next = from + count >= length ? -1 : from + count;
    position.compare_exchange_strong (from, next);
}
