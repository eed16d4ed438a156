#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

// A small in-process plugin for tests: as an effect it multiplies every channel by
// a gain; as an instrument (with no input) it writes a constant level (times the
// channel number + 1) in blocks whose MIDI holds a note-on, or in every block when
// `alwaysOn`. It logs the sizes of its first blocks and the MIDI it was given.
class TestPlugin : public juce::AudioPluginInstance
{
public:
    TestPlugin (int inputs, int outputs, float gainOrLevel)
        : juce::AudioPluginInstance (makeBuses (inputs, outputs)), value (gainOrLevel) {}

    const juce::String getName() const override { return "Test plugin"; }
    void prepareToPlay (double, int) override { ++prepareCount; }
    void releaseResources() override {}
    void reset() override { ++resets; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (blocks < maxLogged)
            blockSizes[blocks] = buffer.getNumSamples();
        ++blocks;
        if (getTotalNumInputChannels() == 0)
        {
            bool noteOn = alwaysOn;
            for (const auto m : midi)
            {
                if (received < maxLogged)
                    messages[received++] = { m.data[0], m.numBytes > 1 ? m.data[1] : 0, m.numBytes > 2 ? m.data[2] : 0 };
                noteOn = noteOn || m.getMessage().isNoteOn();
            }
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), noteOn ? value * (float) (c + 1) : 0.0f,
                                                   buffer.getNumSamples());
            return;
        }
        buffer.applyGain (value);
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }

    float value;
    bool alwaysOn = false;   // as an instrument: sound in every block, notes or not
    int blocks = 0;
    int prepareCount = 0;
    int resets = 0;

    // The first block sizes and MIDI messages seen (status, second and third byte).
    static constexpr int maxLogged = 64;
    int blockSizes[maxLogged] {};
    struct Message { int status, data1, data2; };
    Message messages[maxLogged] {};
    int received = 0;

private:
    static BusesProperties makeBuses (int inputs, int outputs)
    {
        BusesProperties buses;
        if (inputs > 0)
            buses = buses.withInput ("In", juce::AudioChannelSet::canonicalChannelSet (inputs), true);
        if (outputs > 0)
            buses = buses.withOutput ("Out", juce::AudioChannelSet::canonicalChannelSet (outputs), true);
        return buses;
    }
};
