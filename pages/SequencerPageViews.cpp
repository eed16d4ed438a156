// The Sequencer page's step grid and automation lanes: bound to the page's editor host, so
// they edit the window's song with its undo and follow its transport.
#include "pages/SequencerPage.h"

void SequencerPage::bindStepGridAndLanes()
{
    stepGridView.isDrumTrack = [this] (int track) { return editorHost.isDrumTrack && editorHost.isDrumTrack (track); };

    // The lanes take their time axis from the timeline shown above them.
    automationView.timeline = [this] { return &shownTimeline(); };
    automationView.laneAdded = [this] (int track, juce::String& key) { laneAdded (track, key); };

    stepsButton.onClick = [this] { toggleSteps(); };

    setStepGrid (&stepGridView);
    setAutomationLanes (&automationView);
}

bool SequencerPage::stepsInView()
{
    return stepsShown && stepGrid != nullptr && ! arrangementShown
           && findPattern (host.currentSong(), editorHost.openPatternId) != nullptr;
}

void SequencerPage::toggleSteps()
{
    stepsShown = stepsButton.getToggleState();
    if (arrangementShown)
    {
        // The steps belong to the piano roll side.
        arrangementShown = false;
        refreshPatternViews();
        return;
    }
    refreshTrackNotesList();
}
