#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"
#include "model/JsonText.h"
#include "files/LayerJson.h"
#include "model/LayerParamKeys.h"
#include "files/VoiceLibrary.h"
#include "tests/support/TestSoundFiles.h"
#include "tests/fuzz/FuzzMutation.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>

// Damaged voice files: the library reader skips them or takes them, quickly, and a voice it
// took can be given to a layer that then plays.

namespace
{
// A sampled voice as the program writes its layer: settings, a wave frame, drum edits and a
// sample taken from a sound file beside the voice.
std::string goodVoiceText()
{
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    auto& layer = engine.layer (0);
    const auto saw = makeSawFrame();
    makeWaveFrames (layer.frames, std::vector<float> (saw.begin(), saw.end()));
    setLayerParam (layer, "source", 1);
    setLayerParam (layer, "cutoff", 2000.0);
    layer.drumEdits[38].decay = 0.5f;

    auto layerObject = writeLayerSound (layer);
    auto* sample = new juce::DynamicObject();
    sample->setProperty ("file", "tone.wav");
    sample->setProperty ("rootHz", 440.0);
    sample->setProperty ("loopStart", 100);
    sample->setProperty ("loopEnd", 900);
    layerObject.getDynamicObject()->setProperty ("sample", juce::var (sample));

    auto* root = new juce::DynamicObject();
    root->setProperty ("format", "sorvelin-voice");
    root->setProperty ("name", "Bright Keys");
    root->setProperty ("category", "Keys");
    root->setProperty ("description", "A test voice");
    root->setProperty ("credit", "Sorvelin");
    root->setProperty ("gm", 4);
    root->setProperty ("layer", layerObject);
    return projectJsonUtf8 (juce::var (root));
}
} // namespace

TEST (VoiceLibraryFuzz, DamagedVoiceFilesAreSkippedOrApplyAndPlay)
{
    testsound::ScratchFolder folder;
    ASSERT_TRUE (testsound::writeSound (folder.file ("tone.wav"), testsound::sines ({ 440.0 }, 48000.0, 4800), 48000.0, 16));
    const auto good = goodVoiceText();
    const auto file = folder.file ("fuzz.voice");

    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    engine.prepareEngine (48000.0, 256);
    int taken = 0;

    const int done = fuzz::runCases ("VoiceLibraryFuzz", 3000, 2.0, [&] (int n)
    {
        fuzz::Mutator mutator (40000 + n);
        fuzz::writeBytes (file, mutator.mutate (good, true));
        const auto start = std::chrono::steady_clock::now();

        std::vector<LibraryVoice> list;
        readVoiceFile (folder.get(), n % 2 == 0, list);
        ASSERT_LE (list.size(), 1u) << "case " << n;

        if (! list.empty())
        {
            ++taken;
            const auto& voice = list.front();
            EXPECT_TRUE (voice.peaks.empty() || voice.peaks.size() == 64) << "case " << n;
            voice.applyToLayer (engine.layer (0));

            juce::MidiBuffer live;
            live.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
            juce::AudioBuffer<float> out (2, 256);
            out.clear();
            engine.renderMix (out, 0, 256, live, 0, nullptr, nullptr);
        }

        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        EXPECT_LT (spent.count(), 1.0) << "case " << n;
    });

    EXPECT_GT (done, 50);
    EXPECT_GT (taken, 0);
}

// Case 506 of the run above in its smallest form: a sample whose root frequency is missing
// (or 0, negative, tiny) or whose rate is not a rate made the sampler step past the sample's
// ends on the first note. Now such a root plays as middle C and such a rate as 48000 Hz.
TEST (VoiceLibraryFuzz, ASampleWithoutAUsableRootOrRatePlays)
{
    KeyFrequencyTable keys;
    SoundEngine engine { keys };
    engine.prepareEngine (48000.0, 256);
    auto& layer = engine.layer (0);

    juce::MemoryBlock floats;
    for (int i = 0; i < 4800; ++i)
    {
        const float v = std::sin ((float) i * 0.1f) * 0.5f;
        floats.append (&v, sizeof (v));
    }
    const auto data = juce::String ((int) floats.getSize()) + "." + floats.toBase64Encoding().fromFirstOccurrenceOf (".", false, false);

    const juce::String roots[] = { "", ", \"rootHz\": 0", ", \"rootHz\": -440", ", \"rootHz\": 1e-300" };
    const juce::String rates[] = { "", ", \"sampleRate\": -48000", ", \"sampleRate\": 1e300" };
    for (const auto& root : roots)
        for (const auto& rate : rates)
        {
            const auto text = "{\"values\": {\"source\": 1}, \"sample\": {\"data\": \"" + data + "\"" + root + rate + "}}";
            readLayerSound (juce::JSON::parse (text), layer, {});
            ASSERT_NE (layer.sample.load(), nullptr) << text;

            juce::MidiBuffer live;
            live.addEvent (juce::MidiMessage::noteOn (1, 72, 0.9f), 0);
            juce::AudioBuffer<float> out (2, 256);
            float peak = 0.0f;
            for (int block = 0; block < 4; ++block)
            {
                out.clear();
                engine.renderMix (out, 0, 256, block == 0 ? live : juce::MidiBuffer(), 0, nullptr, nullptr);
                peak = juce::jmax (peak, out.getMagnitude (0, 256));
            }
            EXPECT_TRUE (std::isfinite (peak) && peak > 0.001f) << root << rate << ": the sample sounds";
        }
}
