/*
 * Everything that may allocate (frames, sample, MIDI, output buffer) is built first; the render
 * loop then runs alone inside the counter's scope. Settings change between blocks through a
 * reference to the rig's own, so source and glide switch while notes sound. The results are
 * checked after the scope closes, which keeps the test framework's own allocations out of the
 * count.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "SynthTestRig.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SoundMeasure.h"

// The synthesiser renders thousands of blocks with notes starting, being stolen and
// ending, in every source and with every feature on, without one heap allocation.
TEST (SynthRealTime, RenderingNeverAllocates)
{
    SynthTestRig rig (48000.0);
    std::vector<WaveFrame> cycles { makeSineFrame(), makeSawFrame(), makeSquareFrame(), makeTriangleFrame() };
    rig.setFrames (cycles);
    auto s = std::make_shared<SampleData>();
    s->buffer.setSize (1, 20000);
    for (int i = 0; i < 20000; ++i)
        s->buffer.setSample (0, i, std::sin (i * 0.05f));
    s->loopStart = 5000;
    s->loopEnd = 15000;
    rig.sample.publish (s);

    auto& st = rig.settings;
    st.unison = 7;
    st.noiseMix = 0.2f;
    st.filter = 1;
    st.filterEnv = 3.0f;
    st.morphEnd = 1.0f;
    st.vibAmount = 20.0f;
    st.vibDelay = 0.1f;
    st.release = 0.05f;

    constexpr int blocks = 3000, blockSize = 128;
    // A fixed seed gives the same events on every run, so a failure can be repeated.
    juce::Random random (42);
    std::vector<juce::MidiBuffer> midi (blocks);
    for (auto& m : midi)
    {
        for (int e = 0; e < 4; ++e)
        {
            const int note = 30 + random.nextInt (60), pos = random.nextInt (blockSize);
            switch (random.nextInt (8))
            {
                // Velocity starts at 1 because a note-on with velocity 0 means note-off in MIDI.
                // Three of eight draws start notes here and two end them, so voices pile up.
                case 0: case 1: case 2: m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), pos); break;
                case 3: case 4: m.addEvent (juce::MidiMessage::noteOff (1, note), pos); break;
                case 5: m.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), pos); break;
                case 6: m.addEvent (juce::MidiMessage::noteOn (15, note, (juce::uint8) random.nextInt (128)), pos); break;
                default: m.addEvent (juce::MidiMessage::controllerEvent (1, random.nextBool() ? 1 : 123, random.nextInt (128)), pos); break;
            }
        }
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    size_t allocations = 0;
    int mostVoices = 0;
    {
        AllocationCounter counter;
        for (int b = 0; b < blocks; ++b)
        {
            // Change source, glide and the drone as a user would while playing.
            st.source = (b / 500) % 3;
            // Glide flips every 250 blocks and source every 500, so each source runs both without
            // and with glide.
            st.glide = (b / 250) % 2 == 0 ? 0.0f : 0.05f;
            if (b % 300 == 0)
                rig.synth->setSynthHold (100.0 + b, (b / 300) % 2 == 1);
            buffer.clear();
            rig.synth->renderSynthBlock (buffer, blockSize, midi[(size_t) b]);
            mostVoices = std::max (mostVoices, rig.synth->countActiveVoices());
        }
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    // Without this, zero allocations could come from a run too sparse to fill the voices.
    EXPECT_EQ (mostVoices, LayerSynth::numVoices); // voices were stolen
    EXPECT_TRUE (std::isfinite (sound::rms (buffer.getReadPointer (0), blockSize)));
}
