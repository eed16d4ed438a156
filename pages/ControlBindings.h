#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>
#include <vector>
#include "pages/ControlBinding.h"

class SoundEngine;
struct Song;

// Every bound control of the three knob pages (Voice, Layer effects, Master effects): the
// builders the pages call, the way from a moved control to its setting, the way back from
// the settings to every control, and the knob's right-click menu.
class ControlBindings
{
public:
    static constexpr int numPages = 6;

    // What the bindings need of the window around them.
    struct Host
    {
        virtual ~Host() = default;
        virtual SoundEngine& soundEngine() = 0;
        virtual const Song& currentSong() const = 0;
        virtual int editedLayer() const = 0;
        virtual int selectedBus() const = 0;
        virtual bool masterEffectsShown() const = 0;
        virtual void pushSoundUndo (const juce::String& key) = 0;
        // Writes an automation point while automation recording runs; otherwise nothing.
        virtual void recordAutomationPoint (int layer, const juce::String& key, double value) = 0;
        // The sound source changed: show the tools of the new one.
        virtual void refreshSourceControls() = 0;
        // After the controls were filled from the model.
        virtual void boundControlsRefreshed (bool buses) {}
        // A knob menu's choice: 1 learn a controller, 2 unlink it, 3 automate the setting.
        virtual void knobMenuChosen (int item, int target, const ControlBinding& binding, bool effect, int controller) {}
    };

    // Controls become visible children of `parent`.
    ControlBindings (Host& host, juce::Component& parent);
    ~ControlBindings();

    KnobGroup& addGroupHeading (int page, int row, const juce::String& name);
    ControlBinding& addControlBinding (KnobGroup& group, const juce::String& key);
    // A rotary knob; a midpoint above 0 skews the knob so that it sits at the middle.
    ControlBinding& makeKnob (KnobGroup& group, const juce::String& key, const juce::String& labelText,
                              double minimum, double maximum, double step, double midpoint = 0.0);
    // A choice box whose value is its item's index.
    ControlBinding& addChoiceControl (KnobGroup& group, const juce::String& key, const juce::String& labelText,
                                      const juce::StringArray& items);
    // The group's on/off switch, shown in its heading's place.
    ControlBinding& addToggleControl (KnobGroup& group, const juce::String& key);

    // A control moved: an undo step, then the value into the layer or the selected bus.
    void setParameterFromControl (ControlBinding& binding, double value);
    // The current value of the binding's setting.
    double getBoundParameter (const ControlBinding& binding) const;
    // Fills every layer binding (buses false) or bus binding (true) from the settings
    // without a change of any setting or an undo step.
    void refreshBoundControls (bool buses);

    // Where a link of the binding's knob points: the bus the Master effects page shows (as
    // its bitwise-not, flag true), else the edited layer (flag true for a Layer effects knob).
    int linkTarget (const ControlBinding& binding, bool& effect) const;
    // The knob's right-click menu, built for a binding (empty for one without a knob).
    juce::PopupMenu knobMenu (const ControlBinding& binding, int& target, bool& effect, int& controller) const;

    // True while controls are filled from the model: every control callback returns at once.
    bool isUpdatingControls() const noexcept { return updatingControls; }
    void setUpdatingControls (bool on) noexcept { updatingControls = on; }
    bool& updatingControlsFlag() noexcept { return updatingControls; }

    // The binding of a setting key (and page kind), or none.
    ControlBinding* find (const juce::String& scriptName) const;

    const std::vector<std::unique_ptr<ControlBinding>>& bindings() const noexcept { return controlBindings; }
    const std::vector<std::unique_ptr<KnobGroup>>& groups() const noexcept { return knobGroups; }
    // Each page's three rows of groups.
    const std::array<std::vector<KnobGroup*>, 3>& rowsOfPage (int page) const { return pageGroupRows[(size_t) page]; }

private:
    class KnobClicks;

    Host& host;
    juce::Component& parent;
    std::vector<std::unique_ptr<ControlBinding>> controlBindings;
    std::vector<std::unique_ptr<KnobGroup>> knobGroups;
    std::array<std::array<std::vector<KnobGroup*>, 3>, numPages> pageGroupRows;
    std::vector<std::unique_ptr<KnobClicks>> knobClicks;
    bool updatingControls = false;

    void showKnobMenu (const ControlBinding& binding);

    JUCE_DECLARE_NON_COPYABLE (ControlBindings)
};
