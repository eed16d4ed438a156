#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class AutomationView;
class RecorderHost;
class SequencerPage;
class StepGrid;
class TimelineView;

// Where the scripted gestures aim in the sequencer's views, in the window's coordinates,
// and the mouse input they send there. The shown view is the arrangement while the page
// shows it, else the piano roll. Message thread only.

// The edited layer's track, which the views edit.
int scriptCurrentTrack (SequencerPage& page);
TimelineView& scriptShownTimeline (SequencerPage& page);

// A beat in the shown view's 20-pixel ruler.
juce::Point<float> rulerPointAt (RecorderHost& host, SequencerPage& page, double beat);
// The middle of the current track's lane at a beat.
juce::Point<float> arrangePointAt (RecorderHost& host, SequencerPage& page, double beat);
// The middle of a key's row in the piano roll, 2 pixels right of the beat; the roll first
// scrolls the key into the middle when it lies outside the rows shown. With the
// arrangement shown, the lane's point at the beat.
juce::Point<float> notePointAt (RecorderHost& host, SequencerPage& page, int key, double beat);

// The step grid and automation lanes bound to the page, if any.
StepGrid* scriptStepGrid (SequencerPage& page);
AutomationView* scriptAutomationView (SequencerPage& page);
// The centre of a step's cell in the key's row (the first row when no row shows the key).
juce::Point<float> stepCellPointAt (RecorderHost& host, StepGrid& grid, int key, int step);

// Mouse events as a user's would arrive, from the main mouse source, handed straight to a
// component's own handlers. Every event carries the last press's position and time.
class ScriptMouse
{
public:
    enum Phase { press = 0, drag = 1, release = 2 };

    // The point is in the target's coordinates.
    void send (juce::Component& target, Phase phase, juce::Point<float> point, juce::ModifierKeys mods);

    // To the shown timeline, the point in the window's coordinates; after a release the
    // transport controls follow the song.
    void sendToTimeline (RecorderHost& host, SequencerPage& page, Phase phase, juce::Point<float> windowPoint,
                         juce::ModifierKeys mods);

    // A plain click that toggles the key's cell of a step; false (nothing sent) when no
    // row shows the key.
    bool clickStepCell (StepGrid& grid, int key, int step);

private:
    juce::Point<float> downAt;
    juce::Time downTime;
};

// A block of the pattern open in the editors on the current track at the beat, selected
// alone, as one song undo step; false (nothing changed) when no pattern of the song is open.
bool placeOpenPatternAt (RecorderHost& host, SequencerPage& page, double beat);
