#pragma once
#include "model/EffectParams.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>

// The order of one effect chain's eleven effects, first to last from the top, with a pair
// of buttons per place to move its effect one place earlier or later and a button for the
// usual order. It edits the order fields of the chain that `getParams` returns; every
// change is one undo step through `onBeforeChange`, and the audio thread plays the new
// order from its next block.
class FxOrderPanel : public juce::Component
{
public:
    FxOrderPanel();
    ~FxOrderPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Rebuilds the rows from the chain's order and switch fields.
    void refresh();

    // Moves the effect at place `row` (0 to 10) one place earlier (-1) or later (+1).
    void moveEffect (int row, int step);

    // Puts the usual order back (always an undo step, even when nothing changes).
    void resetOrder();

    // "fxorder_reset", "fxorder_close", "fxorder_up<n>" and "fxorder_down<n>" (n 1 to 11),
    // in any letter case; null for any other name.
    juce::Component* findControl (const juce::String& name);

    std::function<EffectParams&()> getParams;
    std::function<void()> onBeforeChange;
    std::function<void()> onClose;

    struct Row
    {
        juce::Label label;
        juce::TextButton earlierButton, laterButton;
    };

    std::array<Row, EffectParams::numOrderSlots> rows;
    juce::TextButton resetButton { "Usual order" };
    juce::TextButton closeButton { "Close" };
    juce::Label title;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxOrderPanel)
};
