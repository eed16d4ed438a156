/*
 * Passes the mixer panel's calls on to the main window and keeps no state of its own.
 */
#include "app/MainMixerHost.h"
#include "app/MainComponent.h"

int MainMixerHost::currentTrack() { return main.currentLayer; }

void MainMixerHost::selectTrack (int slot) { main.selectEditedLayer (slot); }

void MainMixerHost::trackChanged (int slot)
{
    if (slot == main.currentLayer)
        main.refreshBoundControls (false);
    // A negative slot stands for the master: its slider takes the engine's volume without
    // notifying, so the change is not sent round again.
    if (slot < 0)
        main.masterSlider.setValue (main.engine.masterVolume.load(), juce::dontSendNotification);
    main.sequencer.arrangeView.repaint();
}

void MainMixerHost::showBusEffects (int bus)
{
    main.showPage (MainComponent::masterEffectsPage);
    main.selectEffectBus (bus);
}

void MainMixerHost::renameGroup (int group) { main.askGroupName (group); }

void MainMixerHost::routingChanged()
{
    main.refreshLayerList();
    main.sequencer.arrangeView.repaint();
}
