// The mixer on the Sequencer page: its place in the page, its refresh and the group rename.
#include "app/MainComponent.h"

void MainComponent::wireMixer()
{
    bindMixerPanel (mixerPanel, mixerHost);
    sequencer.setMixer (&mixerPanel);
    // The strips are brought up to date each time the mixer comes into view.
    sequencer.mixerButton.onClick = [this]
    {
        sequencer.toggleMixer();
        refreshMixer();
    };
}

void MainComponent::refreshMixer()
{
    if (page == sequencerPage && sequencer.mixerShown && mixerPanel.isVisible())
        mixerPanel.rebuild();
}

void MainComponent::askGroupName (int group)
{
    if (group < 0 || group >= SoundEngine::numGroups)
        return;
    auto* dialog = new juce::AlertWindow ("Rename the group", "A name for this group bus (its tracks' Out shows it).",
                                          juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", engine.groupNames[group], "Name");
    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<MainComponent> safe (this);
    juce::Component::SafePointer<juce::AlertWindow> asked (dialog);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe, asked, group] (int result)
    {
        if (safe != nullptr && asked != nullptr && result == 1)
            safe->renameGroupBus (group, asked->getTextEditorContents ("name"));
    }), true);
}
