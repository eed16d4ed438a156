#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <cmath>
#include <functional>
#include "SynthTestRig.h"

// The synthesiser's voice loop is tuned for speed; whatever form its arithmetic takes,
// these phrases must sound as they did when the reference was recorded. Each phrase is
// rendered at 48 kHz in blocks of 256 with MIDI at odd sample positions (so pieces of
// every length occur) and compared, every 7th stereo sample, with
// tests/data/synth-reference.f32. Set SORVELIN_WRITE_SYNTH_REFERENCE=1 to record the
// reference anew from the current code.
namespace
{
constexpr int phraseLength = 12000; // 0.25 s
constexpr int stride = 7;

struct Phrase
{
    const char* name;
    std::function<void (SynthTestRig&)> setUp;
    std::vector<SynthTestRig::TimedMessage> messages;
};

using Rig = SynthTestRig;

std::vector<Phrase> phrases()
{
    std::vector<Phrase> list;

    // Unison 7 on a morphing four-frame table through a resonant low-pass with its
    // envelope, noise and vibrato; a chord, a bend, releases and a stolen voice.
    list.push_back ({ "wavetable unison", [] (Rig& r) {
        r.setFrames ({ makeSineFrame(), makeSawFrame(), makeSquareFrame(), makeTriangleFrame() });
        auto& s = r.settings;
        s.unison = 7;
        s.detune = 25.0f;
        s.spread = 0.8f;
        s.morph = 0.0f;
        s.morphEnd = 1.0f;
        s.morphTime = 0.2f;
        s.filter = 1;
        s.cutoff = 1500.0f;
        s.resonance = 0.6f;
        s.filterEnv = 2.0f;
        s.fAttack = 0.002f;
        s.fDecay = 0.05f;
        s.fSustain = 0.3f;
        s.attack = 0.01f;
        s.decay = 0.05f;
        s.sustain = 0.6f;
        s.release = 0.03f;
        s.vibAmount = 20.0f;
        s.vibRate = 7.0f;
        s.noiseMix = 0.1f;
      },
      { { 3, Rig::on (48, 100) }, { 3, Rig::on (55, 90) }, { 517, Rig::on (60, 110) }, { 1301, Rig::on (64, 70) },
        { 2999, juce::MidiMessage::pitchWheel (1, 12000) }, { 4001, Rig::off (55) }, { 5555, Rig::on (67, 127) },
        { 7003, Rig::off (48) }, { 7003, Rig::off (60) }, { 9100, Rig::on (72, 80) } } });

    // Mono glide with a band-pass and unison 1, without noise.
    list.push_back ({ "glide band-pass", [] (Rig& r) {
        r.setFrames ({ makeSawFrame(), makeSquareFrame() });
        auto& s = r.settings;
        s.glide = 0.04f;
        s.filter = 2;
        s.cutoff = 900.0f;
        s.resonance = 0.4f;
        s.filterEnv = -1.0f;
        s.fDecay = 0.08f;
        s.fSustain = 0.5f;
        s.morphEnd = 1.0f;
        s.morphTime = 0.25f;
        s.vibAmount = 30.0f;
        s.vibDelay = 0.05f;
        s.release = 0.02f;
      },
      { { 11, Rig::on (45) }, { 2411, Rig::on (57) }, { 4807, Rig::on (52) }, { 7777, Rig::off (57) },
        { 7777, Rig::off (52) }, { 7790, Rig::off (45) }, { 9001, Rig::on (40, 60) } } });

    // A looped sample at unison 3 through a high-pass.
    list.push_back ({ "sample high-pass", [] (Rig& r) {
        auto sample = std::make_shared<SampleData>();
        sample->buffer.setSize (1, 6000);
        for (int i = 0; i < 6000; ++i)
            sample->buffer.setSample (0, i, (float) (0.6 * std::sin (i * 0.031) + 0.3 * std::sin (i * 0.173)));
        sample->sampleRate = 44100.0;
        sample->rootHz = 261.63;
        sample->loopStart = 2000;
        sample->loopEnd = 5000;
        r.sample.publish (sample);
        auto& s = r.settings;
        s.source = 1;
        s.unison = 3;
        s.detune = 12.0f;
        s.spread = 1.0f;
        s.filter = 3;
        s.cutoff = 400.0f;
        s.resonance = 0.3f;
        s.release = 0.05f;
      },
      { { 5, Rig::on (60) }, { 1700, Rig::on (67, 90) }, { 6001, Rig::off (60) }, { 8000, Rig::on (72, 100) } } });

    // Drum pieces with wobble, gate, hold and partials through the layer's low-pass.
    list.push_back ({ "drums", [] (Rig& r) {
        auto& s = r.settings;
        s.source = 2;
        s.filter = 1;
        s.cutoff = 7000.0f;
        s.resonance = 0.2f;
      },
      { { 0, Rig::on (36) }, { 1, Rig::on (42, 90) }, { 1203, Rig::on (38, 110) }, { 2400, Rig::on (39) },
        { 3605, Rig::on (71) }, { 4811, Rig::on (56, 80) }, { 6000, Rig::on (36, 70) }, { 7207, Rig::on (84) },
        { 8401, Rig::on (46) }, { 9999, Rig::on (79) } } });

    // Without the filter: unison 3 on a morphing pair of frames with noise and vibrato,
    // with the layer's default envelopes.
    list.push_back ({ "unfiltered", [] (Rig& r) {
        r.setFrames ({ makeTriangleFrame(), makeSawFrame() });
        auto& s = r.settings;
        s.attack = 0.005f;
        s.decay = 0.1f;
        s.sustain = 0.8f;
        s.release = 0.2f;
        s.unison = 3;
        s.detune = 9.0f;
        s.spread = 0.5f;
        s.morphEnd = 1.0f;
        s.morphTime = 0.3f;
        s.noiseMix = 0.05f;
        s.vibAmount = 12.0f;
      },
      { { 7, Rig::on (50, 90) }, { 7, Rig::on (57, 80) }, { 3333, Rig::on (62, 100) }, { 6100, Rig::off (50) },
        { 8802, Rig::off (57) }, { 9500, Rig::on (45, 70) } } });

    return list;
}

// The phrase's left and right channels, every stride-th sample, one after the other.
std::vector<float> renderPhrase (const Phrase& phrase)
{
    Rig rig (48000.0);
    rig.synth->random.setSeed (20240601);
    phrase.setUp (rig);
    rig.render (phraseLength, phrase.messages);
    std::vector<float> picked;
    for (const auto* channel : { &rig.left, &rig.right })
        for (size_t i = 0; i < channel->size(); i += stride)
            picked.push_back ((*channel)[i]);
    return picked;
}

juce::File referenceFile()
{
    return juce::File (SORVELIN_TEST_DATA_DIR).getChildFile ("synth-reference.f32");
}
} // namespace

TEST (SynthReferenceRender, PhrasesSoundAsRecorded)
{
    const auto list = phrases();
    std::vector<std::vector<float>> renders;
    for (const auto& p : list)
        renders.push_back (renderPhrase (p));

    if (juce::SystemStats::getEnvironmentVariable ("SORVELIN_WRITE_SYNTH_REFERENCE", {}).isNotEmpty())
    {
        juce::MemoryBlock data;
        for (const auto& r : renders)
            data.append (r.data(), r.size() * sizeof (float));
        ASSERT_TRUE (referenceFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (referenceFile().replaceWithData (data.getData(), data.getSize()));
        GTEST_SKIP() << "reference written";
    }

    juce::MemoryBlock data;
    ASSERT_TRUE (referenceFile().loadFileAsData (data));
    const auto* stored = static_cast<const float*> (data.getData());
    size_t offset = 0;
    for (size_t k = 0; k < list.size(); ++k)
    {
        const auto& render = renders[k];
        ASSERT_LE ((offset + render.size()) * sizeof (float), data.getSize()) << list[k].name;

        // The difference must lie 80 dB below the phrase and no sample may be off by
        // more than 1e-4: far below anything a listener could hear.
        double signal = 0.0, error = 0.0, worst = 0.0;
        for (size_t i = 0; i < render.size(); ++i)
        {
            const double reference = stored[offset + i], difference = render[i] - reference;
            signal += reference * reference;
            error += difference * difference;
            worst = std::max (worst, std::abs (difference));
        }
        offset += render.size();
        EXPECT_GT (signal, 1.0) << list[k].name; // the phrase really sounds
        EXPECT_LT (std::sqrt (error / signal), 1e-4) << list[k].name;
        EXPECT_LT (worst, 1e-4) << list[k].name;
    }
    EXPECT_EQ (offset * sizeof (float), data.getSize());
}
