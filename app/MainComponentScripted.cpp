// What a script (the demo recorder) does by call that the user does with a tempo or automation
// lane, the keyboard strip or the Hold toggle.
#include "app/MainComponent.h"
#include "model/Song.h"
#include "model/SongEditing.h"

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
