/*
 * Points each of the panel's callbacks at the host's matching method; the lambdas hold a reference
 * to the host, so it must outlive their last call.
 */
#include "panels/MixerHost.h"
#include "panels/MixerPanel.h"

void bindMixerPanel (MixerPanel& panel, MixerHost& host)
{
    panel.getCurrentTrack = [&host] { return host.currentTrack(); };
    panel.onSelectTrack = [&host] (int slot) { host.selectTrack (slot); };
    panel.onTrackChanged = [&host] (int slot) { host.trackChanged (slot); };
    panel.onShowBusEffects = [&host] (int bus) { host.showBusEffects (bus); };
    panel.onRenameGroup = [&host] (int group) { host.renameGroup (group); };
    panel.onRoutingChanged = [&host] { host.routingChanged(); };
}
