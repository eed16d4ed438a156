#pragma once
#include "model/EffectParams.h"
#include "panels/TapeView.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

class Spool;

// The editor of one chain's Spool: the switches and presets along the top, the tape
// picture on the left and up to 25 knobs in titled groups that follow the mode (Chop or
// Tape loop). It reads, writes and commands only through its six callbacks, so one panel
// serves every chain; values written in by refreshFromParams are never sent back.
class SpoolPanel : public juce::Component
{
public:
    SpoolPanel();
    ~SpoolPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // The tape picture animates only while the panel is shown.
    void visibilityChanged() override { tape.visibilityChanged(); }

    // Pulls every value from getParam into the controls without sending any, and lays the
    // panel out again when the mode or "In time" changed.
    void refreshFromParams();

    // The knob of a setting key (one leading "master_" ignored); null for none.
    juce::Slider* findSlider (const juce::String& id);

    // A control by its script name (one leading "master_" ignored); knobs by their key.
    juce::Component* findControl (const juce::String& id);

    std::function<double (const juce::String&)> getParam;
    std::function<void (const juce::String&, double)> setParam;
    std::function<void (const juce::NamedValueSet&)> applyPreset;
    std::function<EffectParams&()> getEffectParams;
    std::function<Spool*()> getSpool;
    std::function<void()> onClose;

    struct Knob
    {
        juce::String key;
        double defaultValue = 0.0;
        juce::Slider slider;
        juce::Label label;
    };

    std::vector<std::unique_ptr<Knob>> knobs;
    juce::Label groupTitles[6];
    std::vector<juce::Rectangle<int>> groupAreas;
    bool chopMode = true, inTime = true;

    juce::ToggleButton onSwitch { "SPOOL" };
    juce::ToggleButton inTimeSwitch { "In time" };
    juce::ComboBox modeBox, presetBox;
    juce::TextButton holdButton { "Hold" }, clearButton { "Clear" }, reseedButton { "Reseed" }, closeButton { "Close" };
    TapeView tape;
    bool refreshing = false;

private:
    struct Group
    {
        juce::String title;
        std::vector<Knob*> knobs;
    };

    void addSlider (const char* key, const char* label, double min, double max, double step, double defaultValue,
                    double skewMid, const char* tooltip);
    Knob* knobOf (const juce::String& key) const;
    std::vector<std::vector<Group>> groupRows() const;
    void presetChosen();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpoolPanel)
};
