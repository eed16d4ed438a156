#include "files/VoicePreview.h"
#include "engine/SoundEngine.h"
#include "files/VoiceLibrary.h"
#include "model/EffectParamKeys.h"
#include "plugins/PluginHost.h"
#include <algorithm>

namespace
{
constexpr int previewBlock = 512;
constexpr double tailSeconds = 2.0;

double phraseEnd (const std::vector<PreviewNote>& phrase)
{
    double end = 0.0;
    for (const auto& note : phrase)
        end = std::max (end, note.start + note.length);
    return end;
}

// The engine's prepare tells the process-wide plugin host the rate and block of "the
// engine", which the live engine's plugins are made for afterwards. A private engine must
// not leave its own there: the live engine skips a plugin whose scratch buffer is shorter
// than its blocks.
class KeepHostFormat
{
public:
    KeepHostFormat() = default;
    ~KeepHostFormat() { restore(); }
    void restore() const noexcept { PluginHost::setEngineFormat (rate, block); }

private:
    const double rate = PluginHost::getSampleRate();
    const int block = PluginHost::getBlockSize();
};

// Cuts the tail quieter than -80 dB in steps of 256 samples, never into the phrase by
// more than one step.
int trimmedLength (const juce::AudioBuffer<float>& sound, int total, int phraseEndSample)
{
    while (total > phraseEndSample)
    {
        const int h = total - 256;
        const int from = std::max (h, 0);
        const int length = total - from;
        if (! sound.hasBeenCleared()
            && std::max (sound.getMagnitude (0, from, length), sound.getMagnitude (1, from, length)) >= 0.0001f)
            break;
        total = h;
    }
    return total;
}
} // namespace

std::vector<PreviewNote> previewPhrase (int kind)
{
    if (kind == 2)
    {
        std::vector<PreviewNote> drums;
        for (int step = 0; step < 8; ++step)
            drums.push_back ({ step * 0.25, 0.1, 42, step % 2 == 0 ? 0.8f : 0.55f });
        for (double start : { 0.0, 1.0, 1.25 })
            drums.push_back ({ start, 0.1, 36, 0.95f });
        for (double start : { 0.5, 1.5 })
            drums.push_back ({ start, 0.1, 38, 0.9f });
        drums.push_back ({ 2.0, 0.1, 36, 1.0f });
        drums.push_back ({ 2.0, 0.1, 49, 0.85f });
        return drums;
    }

    return { { 0.0, 0.22, 60, 0.8f }, { 0.25, 0.22, 64, 0.8f }, { 0.5, 0.22, 67, 0.8f }, { 0.75, 0.22, 72, 0.85f },
             { 1.05, 1.1, 60, 0.75f }, { 1.05, 1.1, 64, 0.75f }, { 1.05, 1.1, 67, 0.75f } };
}

int previewRenderLength (int kind, double sampleRate)
{
    return (int) ((phraseEnd (previewPhrase (kind)) + tailSeconds) * sampleRate);
}

juce::AudioBuffer<float> renderVoicePreview (const LibraryVoice& voice, double sampleRate)
{
    const KeepHostFormat hostFormat;
    const KeyFrequencyTable equalTemperament;
    auto engine = std::make_unique<SoundEngine> (equalTemperament);
    engine->prepareEngine (sampleRate, previewBlock);
    const double rate = engine->getSampleRate();
    hostFormat.restore();

    auto& layer = engine->layer (engine->layerOrder().front());
    voice.applyToLayer (layer);

    // A send the voice does not feed has nothing to add, yet its effect (a reverb, a
    // delay, a chorus, a Spool tape) would still run on silence for every block: more than
    // half the cost of an audition.
    const EffectParams noEffects;
    const std::atomic<float>* sendLevels[] = { &layer.sendA, &layer.sendB, &layer.sendC, &layer.sendD };
    for (int k = 0; k < SoundEngine::numSends; ++k)
        if (sendLevels[k]->load() == 0.0f)
            copyEffectParams (noEffects, engine->sends[k]);
    engine->ensureSpoolTapes();

    const auto phrase = previewPhrase (voice.kind);
    const double end = phraseEnd (phrase);
    int total = previewRenderLength (voice.kind, rate);

    juce::AudioBuffer<float> sound (2, total);
    sound.clear();
    juce::AudioBuffer<float> scratch (2, previewBlock);
    juce::MidiBuffer midi;

    for (int s = 0; s < total; s += previewBlock)
    {
        const int n = std::min (previewBlock, total - s);
        midi.clear();
        for (const auto& note : phrase)
        {
            const auto on = (juce::int64) (note.start * rate);
            const auto off = (juce::int64) ((note.start + note.length) * rate);
            if (on >= s && on < s + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, note.key, note.velocity), (int) (on - s));
            if (off >= s && off < s + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note.key, (juce::uint8) 0), (int) (off - s));
        }

        scratch.clear();
        engine->renderMix (scratch, 0, n, midi, -1, nullptr, nullptr);
        for (int c = 0; c < 2; ++c)
            sound.copyFrom (c, s, scratch, c, 0, n);
    }

    total = trimmedLength (sound, total, (int) (end * rate));
    const int length = std::max (total, 1);
    const int fade = std::min ((int) (0.3 * rate), length);
    sound.applyGainRamp (length - fade, fade, 1.0f, 0.0f);
    sound.setSize (2, length, true);
    engine.reset();
    return sound;
}
