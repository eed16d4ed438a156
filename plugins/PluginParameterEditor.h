#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

// The editor of a plugin that has none of its own: one row per setting, its name and a
// slider over its whole range, in a scrolling list. Plugins made with the framework
// report some two thousand extra settings that stand for MIDI controllers; those are
// left out, so the list shows what the plugin itself declares.
class PluginParameterEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit PluginParameterEditor (juce::AudioProcessor& processor);
    ~PluginParameterEditor() override;

    // The number of settings listed.
    int getNumRows() const noexcept { return (int) rows.size(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Row;
    std::vector<std::unique_ptr<Row>> rows;
    juce::Component list;
    juce::Viewport viewport;

    void timerCallback() override;
};

// True for the settings that the framework's VST3 plugins add for MIDI controllers
// ("MIDI CC <channel>|<number>", not automatable).
bool isEmulatedMidiController (const juce::AudioProcessorParameter& parameter);
