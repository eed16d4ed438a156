#pragma once

class MixerPanel;

// What the mixer panel needs of the main window: the current track, and what follows
// from the panel's clicks and changes.
class MixerHost
{
public:
    virtual ~MixerHost() = default;
    virtual int currentTrack() = 0;
    virtual void selectTrack (int slot) = 0;
    // A track's fader, pan or send moved (its slot), or the master fader (-1).
    virtual void trackChanged (int slot) = 0;
    // 1 to 4 sends A to D, 5 to 8 groups 1 to 4.
    virtual void showBusEffects (int bus) = 0;
    virtual void renameGroup (int group) = 0;
    // Mute, solo or a track's output changed.
    virtual void routingChanged() = 0;
};

// Fills the panel's six callbacks from the host.
void bindMixerPanel (MixerPanel& panel, MixerHost& host);
