#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>
#include "panels/LevelMeter.h"

class SoundEngine;

// The whole mix as a row of channel strips: every active track in play order, then the
// four send returns, the four groups and the master. The strips write straight into the
// engine's atomic settings (no undo steps, no automation) and reach the window only
// through the callbacks below, each skipped while empty.
class MixerPanel : public juce::Component
{
public:
    explicit MixerPanel (SoundEngine& engineToEdit);
    ~MixerPanel() override;

    std::function<int()> getCurrentTrack;
    std::function<void (int)> onSelectTrack;
    std::function<void (int)> onTrackChanged;     // a track's slot, or -1 for the master fader
    std::function<void (int)> onShowBusEffects;   // 1 to 4 sends A to D, 5 to 8 groups 1 to 4
    std::function<void (int)> onRenameGroup;      // the group 0 to 3
    std::function<void()> onRoutingChanged;       // mute, solo or a track's output

    // Builds the strips again when the play order changed, then shows every value.
    void rebuild();

    // The owner's 33 ms tick: the meters follow the engine's levels while showing.
    void updateMeters();

    // The control a demo script names ("mix_vol1", "mix_returna", "mix_namegroup2", ...),
    // or null.
    juce::Component* findControl (const juce::String& name);

    void paint (juce::Graphics&) override;
    void resized() override;

    struct Strip : juce::Component
    {
        enum Kind { track = 0, sendReturn = 1, group = 2, master = 3 };
        Strip (int kind, int index);

        int kind;
        int index;
        juce::TextButton nameButton, muteButton { "M" }, soloButton { "S" }, effectsButton { "Effects..." };
        juce::Slider fader, panKnob, sendKnobs[4];
        juce::Label sendLabels[4], panLabel;
        juce::ComboBox outBox;
        LevelMeter meter;
        bool selected = false;

        void paint (juce::Graphics&) override;
        void resized() override;
    };

    const std::vector<std::unique_ptr<Strip>>& getStrips() const noexcept { return strips; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getStripHolder() noexcept { return stripHolder; }

    static constexpr int stripWidth = 84;
    static constexpr int minimumStripHeight = 330;

private:
    void addStrip (int kind, int index);
    void wireStrip (Strip& strip);
    void refreshValues();

    SoundEngine& engine;
    juce::Viewport viewport;
    juce::Component stripHolder;
    std::vector<std::unique_ptr<Strip>> strips;
    std::vector<int> shownOrder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerPanel)
};
