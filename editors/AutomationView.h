#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <map>
#include "editors/EditorHost.h"
#include "editors/TimelineView.h"
#include "model/Automation.h"

// The strip under a timeline where one setting of the current track is drawn along the
// song: one automation lane at a time, chosen from the track's lanes or the song's tempo
// shown as a lane. Points are added, dragged and deleted with the mouse; the curve is drawn
// as the sequencer plays it (lines, or steps for on/off settings). It has no time axis of
// its own: it borrows the axis of the timeline above it, so its beats line up with notes.
class AutomationView : public juce::Component
{
public:
    static constexpr int tempoItemId = 1000;

    explicit AutomationView (EditorHost* host);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Rebuilds the chooser and the title for the current track.
    void refreshLanes();
    // Remembers the key as the current track's lane and shows it.
    void showLane (const juce::String& key);
    // Adds a point to the current track's lane of the key (made when missing; "@tempo" is
    // the song's tempo), its value kept in the setting's range. False for a key that no
    // lane may automate.
    bool addPoint (const juce::String& key, double time, float value);
    // Commits the lane shown to the song and publishes it.
    void storeLane();
    static juce::String valueText (const AutomatableParameter& row, double value);

    // The lane shown: the tempo lane, a lane of the current track, or nullptr.
    AutomationLane* currentLane();
    const AutomatableParameter* currentRow();
    juce::Rectangle<float> laneArea() const;
    double valueAtY (float y);
    float yForValue (double value);
    float xForBeat (double beat) const;
    double beatForX (float x) const;
    // The last point drawn within 7 px of the position, -1 when none.
    int pointAt (juce::Point<float> position);

    // "Add lane...": the menu of settings (item id = table row + 1), and what a choice does.
    juce::PopupMenu laneMenu();
    void addLaneFromMenu (int result);
    // "Remove lane": the tempo lane loses its changes, a track lane goes.
    void removeShownLane();

    // The timeline whose time axis the lanes follow.
    std::function<TimelineView*()> timeline;
    // Told after a lane was made, so the setting it moves can be made audible.
    std::function<void (int track, juce::String& key)> laneAdded;

    juce::ComboBox laneChooser;
    juce::TextButton addLaneButton { "Add lane..." };
    juce::TextButton removeLaneButton { "Remove lane" };
    juce::Label titleLabel;
    // Per track, the key last chosen; entry -1 holds "@tempo" while the tempo lane was chosen last.
    std::map<int, juce::String> shownLaneByTrack;
    AutomationLane tempoLane;
    int dragPoint = -1;

private:
    int currentTrack() const { return host->currentTrack ? host->currentTrack() : 0; }
    TimelineView* axis() const { return timeline ? timeline() : nullptr; }
    std::vector<AutomationLane>& trackLanes() { return host->song->lanes[(size_t) juce::jlimit (0, Song::numTracks - 1, currentTrack())]; }
    void laneChosen();
    double beatAtMouse (const juce::MouseEvent&) const;
    void edit();

    EditorHost* host;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutomationView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationView)
};
