#pragma once
#include "panels/MixerHost.h"

class MainComponent;

// The mixer panel's way into the window: the current track is the edited layer, a track
// strip's name selects it, a moved fader or knob refreshes what shows the same setting,
// "Effects..." opens the bus on the Master effects page, a group's name asks for a new one.
class MainMixerHost final : public MixerHost
{
public:
    explicit MainMixerHost (MainComponent& m) : main (m) {}

    int currentTrack() override;
    void selectTrack (int slot) override;
    void trackChanged (int slot) override;
    void showBusEffects (int bus) override;
    void renameGroup (int group) override;
    void routingChanged() override;

private:
    MainComponent& main;
};
