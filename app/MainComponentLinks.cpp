// MIDI controller links in the window: the table the audio thread reads, learning a
// controller for a knob, the knob menu's actions, what the links set shown on the pages
// and recorded as automation, and the views that follow playback.
#include "app/MainComponent.h"
#include "model/Automation.h"

void MainComponent::wireLinks()
{
    linkStatusLabel.setJustificationType (juce::Justification::centredRight);
    linkStatusLabel.setFont (juce::Font (12.0f));
    linkStatusLabel.setMinimumHorizontalScale (0.6f);
    addAndMakeVisible (linkStatusLabel);
}

void MainComponent::rebuildLinkTable()
{
    if (links.table() != nullptr && song.midiLinks == linksInTable)
        return;
    linksInTable = song.midiLinks;
    std::vector<LinkKnob> knobs;
    knobs.reserve (controls.bindings().size());
    for (const auto& binding : controls.bindings())
        if (const auto* knob = binding->slider.get())
            knobs.push_back ({ binding->key, binding->busFlag, binding->page,
                               { knob->getMinimum(), knob->getMaximum(), 0.0, knob->getSkewFactor(), knob->isSymmetricSkew() } });
    links.rebuild (song.midiLinks, knobs);
}

void MainComponent::handleControllerMessage (int controller, int value)
{
    juce::MidiBuffer message;
    message.addEvent (juce::MidiMessage::controllerEvent (1, controller & 127, value & 127), 0);
    links.apply (message, engine);
}

void MainComponent::completeMidiLearn()
{
    const int controller = links.takeLearnedController();
    if (controller >= 0)
    {
        pushSongUndo();
        addLearnedLink (song.midiLinks, { controller, learnTarget, learnParam, learnFlag });
        rebuildLinkTable();
        linkStatusLabel.setText ("Linked to controller " + juce::String (controller), juce::dontSendNotification);
    }

    // What the links set since the last tick: the knobs showing it, and while recording
    // the lanes of the layers it moved (one publish for them all).
    bool currentMoved = false, layerMoved = false, busMoved = false, recorded = false;
    links.readEvents ([&] (const LinkEvent& event)
    {
        currentMoved = currentMoved || event.track == currentLayer;
        layerMoved = layerMoved || event.track >= 0;
        busMoved = busMoved || event.track < 0;
        if (event.track >= 0)
            if (const auto table = links.table())
                recorded = writeAutomationPoint (event.track, table->entries[(size_t) (event.cc & 127)].param, event.value)
                           || recorded;
    });
    if (currentMoved)
        refreshBoundControls (false);
    if (busMoved)
        refreshBoundControls (true);
    if (layerMoved)
        refreshMixer();
    if (recorded)
        automationWritten();
}

bool MainComponent::linkControl (const ControlBinding& binding, int controller)
{
    if (binding.slider == nullptr)
        return false;
    learnTarget = controls.linkTarget (binding, learnFlag);
    learnParam = binding.key;
    links.setLearnedController (controller & 127);
    completeMidiLearn();
    return true;
}

bool MainComponent::linkControlByName (const juce::String& name, int controller)
{
    const auto wanted = name.toLowerCase();
    for (const auto& binding : controls.bindings())
        if (binding->scriptName == wanted && binding->slider != nullptr)
            return linkControl (*binding, controller);
    return false;
}

void MainComponent::knobMenuChosen (int item, int target, const ControlBinding& binding, bool effect, int controller)
{
    if (item == 1)
    {
        // Choosing it on another knob while a controller is awaited only moves the target.
        learnTarget = target;
        learnParam = binding.key;
        learnFlag = effect;
        links.armLearning();
        linkStatusLabel.setText ("Move a controller...", juce::dontSendNotification);
    }
    else if (item == 2 && controller >= 0)
    {
        pushSongUndo();
        std::erase_if (song.midiLinks, [target, controller] (const MidiLink& link) { return link.cc == controller && link.track == target; });
        rebuildLinkTable();
    }
    else if (item == 3)
    {
        automateKnob (binding);
    }
}

void MainComponent::automateKnob (const ControlBinding& binding)
{
    if (binding.busFlag || findAutomatableParameter (binding.key) == nullptr)
        return;
    showPage (sequencerPage);
    if (! sequencer.automationShown && sequencer.automationButton.isEnabled())
        sequencer.automationButton.triggerClick();
    const double value = controls.getBoundParameter (binding);
    addAutomationPoint (binding.key, sequencer.playheadBeat(), (float) value);
}

bool MainComponent::writeAutomationPoint (int track, const juce::String& key, double value)
{
    // A pattern in the piano roll plays on its own: its moves are no part of the song's lanes.
    if (sequencer.openPattern() != nullptr)
        return false;
    return automationRecorder.record (playbackState, song, track, key, value);
}

void MainComponent::automationWritten()
{
    publishSong();
    if (sequencer.automationLanes != nullptr && sequencer.automationLanes->isVisible())
        sequencer.automationLanes->repaint();
}

void MainComponent::recordAutomationPoint (int track, const juce::String& key, double value)
{
    if (writeAutomationPoint (track, key, value))
        automationWritten();
}

void MainComponent::followLinksAndMixer()
{
    completeMidiLearn();
    mixerPanel.updateMeters();

    // Every third tick while the song plays, what automation moves is shown moving.
    if (timerTicks % 3 != 0 || ! playbackState.playing.load())
        return;
    bool automated = false;
    for (int slot : engine.layerOrder())
        automated = automated || ! song.lanes[(size_t) slot].empty();
    if (! automated)
        return;
    if (! song.lanes[(size_t) juce::jlimit (0, Song::numTracks - 1, currentLayer)].empty())
        refreshBoundControls (false);
    refreshMixer();
}
