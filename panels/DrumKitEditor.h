#pragma once
#include "engine/synth/DrumSound.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// The editor of a drum-kit layer's sound: the kit preset it starts from and, for each of
// the 41 pieces of the usual drum keys, a button to hear it, five sliders (tune, length,
// tone, noise, brightness) that change it relative to the kit, and "Reset". It keeps no
// copy of the layer: every change goes out through its callbacks.
class DrumKitEditor : public juce::Component
{
public:
    DrumKitEditor();
    ~DrumKitEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Loads the kit index (0 to 4; any other selects no kit) and the layer's 128 edits,
    // reporting nothing.
    void setKitAndEdits (int kitIndex, std::span<const DrumEdit, 128> edits);

    std::function<void (int)> onKitChosen;
    std::function<void (int, const DrumEdit&)> onEdit;
    std::function<void (int)> onHear;
    std::function<void()> onBeforeChange;

    class Row : public juce::Component
    {
    public:
        Row (DrumKitEditor& owner, int key);

        void setEdit (const DrumEdit& edit);
        DrumEdit currentEdit() const;
        bool isChanged() const { return ! currentEdit().isNeutral(); }

        void paint (juce::Graphics&) override;
        void resized() override;

        DrumKitEditor* owner;
        int key;
        juce::TextButton hearButton, resetButton { "Reset" };
        juce::Slider sliders[5];

    private:
        void followSliders();
    };

    juce::ComboBox kitChooser;
    juce::Label title, startFromLabel;
    juce::Viewport viewport;
    juce::Component content;
    std::vector<std::unique_ptr<Row>> rows;
    bool updating = false;

    // The column headings over the sliders.
    static const char* const headings[5];

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumKitEditor)
};
