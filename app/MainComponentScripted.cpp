// What a script (the demo recorder) does by call that the user does with a controller, the
// knob menu, a tempo or automation lane, the keyboard strip or the Hold toggle.
#include "app/MainComponent.h"
#include "model/Song.h"
#include "model/SongEditing.h"

void MainComponent::rebuildLinkTable()
{
    std::atomic_store (&linkTable, buildMidiLinkTable (song.midiLinks, controls.bindings()));
}

void MainComponent::handleControllerMessage (int controller, int value)
{
    controller &= 127;
    value &= 127;
    if (midiLearnWaiting.load())
    {
        learnedController = controller;
        midiLearnWaiting = false;
        return;
    }
    if (const auto table = std::atomic_load (&linkTable))
        applyLinkedController (*table, controller, value, engine);
}

void MainComponent::completeMidiLearn()
{
    const int controller = learnedController.load();
    if (controller < 0)
        return;
    pushSongUndo();
    std::erase_if (song.midiLinks, [this, controller] (const MidiLink& link)
                   { return link.cc == controller || (link.track == learnTarget && link.param == learnKey && link.effect == learnEffect); });
    song.midiLinks.push_back ({ controller, learnTarget, learnKey, learnEffect });
    linkMessage = "Linked to controller " + juce::String (controller);
    rebuildLinkTable();
}

bool MainComponent::linkControl (const ControlBinding& binding, int controller)
{
    if (binding.slider == nullptr)
        return false;
    learnTarget = binding.busFlag ? ~juce::jlimit (0, SoundEngine::numBuses - 1, busSelector.getSelectedItemIndex()) : currentLayer;
    learnKey = binding.key;
    learnEffect = binding.busFlag || binding.page == 1 || binding.page == 2;
    learnedController = controller & 127;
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

void MainComponent::setTempoAt (double beat, double bpm)
{
    pushSongUndo();
    if (beat <= 1e-9)
    {
        song.bpm = juce::jlimit (20.0, 400.0, bpm);
    }
    else
    {
        // The normalising drops a point below 10 beats a minute (so a slow one removes the
        // point at its beat) and keeps the rest within the song's tempo range.
        std::erase_if (song.tempos, [beat] (const TempoPoint& p) { return std::abs (p.beat - beat) <= 1e-6; });
        song.tempos.push_back ({ beat, bpm });
        normaliseTempoList (song);
    }
    publishSong();
    refreshTransport();
}

bool MainComponent::addAutomationPoint (const juce::String& key, double beat, float value)
{
    return sequencer.automationView.addPoint (key, beat, value);
}

juce::Rectangle<float> MainComponent::keyboardKeyBounds (int key) const
{
    for (const auto& k : keyboard.getKeys())
        if (k.note == key)
            return { k.x + (float) keyboard.getX(), k.y + (float) keyboard.getY(), k.width, k.height };
    return {};
}

void MainComponent::playKeyboardNote (int key, float velocity)
{
    keyboardState.noteOn (1, key, velocity);
}

void MainComponent::stopKeyboardNote (int key)
{
    keyboardState.noteOff (1, key, 0.0f);
}

void MainComponent::setHold (bool on)
{
    holdToggle.setToggleState (on, juce::dontSendNotification);
    setHoldFrequency();
}
