/*
 * Turns beats, keys and steps into window points for the scripted cursor, and sends mouse events
 * to the views. Each view works out a point in its own coordinates, inWindow converts it, and
 * sendToTimeline converts it back before the event goes out. ScriptMouse keeps the last press
 * between calls, so a gesture has to begin with a press and use the same object to its end.
 */
#include "recorder/ScriptViewPoints.h"
#include "editors/AutomationView.h"
#include "editors/StepGrid.h"
#include "pages/SequencerPage.h"
#include "recorder/RecorderHost.h"

int scriptCurrentTrack (SequencerPage& page)
{
    // The callback may be unset, which means track 0; the limit keeps the result a valid index
    // into the song's tracks.
    const int track = page.editorHost.currentTrack ? page.editorHost.currentTrack() : 0;
    return juce::jlimit (0, Song::numTracks - 1, track);
}

TimelineView& scriptShownTimeline (SequencerPage& page)
{
    return page.shownTimeline();
}

namespace
{
juce::Point<float> inWindow (RecorderHost& host, juce::Component& view, juce::Point<float> point)
{
    return host.window().getLocalPoint (&view, point);
}
} // namespace

juce::Point<float> rulerPointAt (RecorderHost& host, SequencerPage& page, double beat)
{
    auto& view = scriptShownTimeline (page);
    // 10 is half the ruler's height of 20 pixels.
    return inWindow (host, view, { (float) view.xAtBeat (beat), 10.0f });
}

juce::Point<float> arrangePointAt (RecorderHost& host, SequencerPage& page, double beat)
{
    return inWindow (host, page.arrangeView, page.arrangeView.pointAt (scriptCurrentTrack (page), beat));
}

juce::Point<float> notePointAt (RecorderHost& host, SequencerPage& page, int key, double beat)
{
    if (page.arrangementShown)
        return arrangePointAt (host, page, beat);
    auto& roll = page.pianoRoll;
    // Before pointAt, since scrolling moves the key's row.
    roll.revealPitch (key);
    return inWindow (host, roll, roll.pointAt (key, beat));
}

StepGrid* scriptStepGrid (SequencerPage& page)
{
    return dynamic_cast<StepGrid*> (page.stepGrid);
}

AutomationView* scriptAutomationView (SequencerPage& page)
{
    // A null pointer passes through the cast as null, so a page without lanes ends at the null
    // return. Below, only direct children are searched.
    if (auto* view = dynamic_cast<AutomationView*> (page.automationLanes))
        return view;
    // The lanes may sit inside a holder of the page's.
    if (page.automationLanes != nullptr)
        for (auto* child : page.automationLanes->getChildren())
            if (auto* view = dynamic_cast<AutomationView*> (child))
                return view;
    return nullptr;
}

juce::Point<float> stepCellPointAt (RecorderHost& host, StepGrid& grid, int key, int step)
{
    // A key without a row has a negative index, raised here to row 0. clickStepCell refuses such a
    // key instead.
    return inWindow (host, grid, grid.cellCentre (juce::jmax (0, grid.rowOfKey (key)), step));
}

void ScriptMouse::send (juce::Component& target, Phase phase, juce::Point<float> point, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    if (phase == press)
    {
        // Stored before the event is built, so that a press reports itself as its own starting
        // point.
        downAt = point;
        downTime = now;
    }
    // The last argument says whether the mouse was dragged: it is false whenever the point equals
    // the press position, even after a drag that has come back to it.
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), point, mods, 1.0f,
                                  juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target,
                                  &target, now, downAt, downTime, 1, point != downAt);
    if (phase == press)
        target.mouseDown (event);
    else if (phase == drag)
        target.mouseDrag (event);
    else
        target.mouseUp (event);
}

void ScriptMouse::sendToTimeline (RecorderHost& host, SequencerPage& page, Phase phase, juce::Point<float> windowPoint,
                                  juce::ModifierKeys mods)
{
    auto& view = scriptShownTimeline (page);
    send (view, phase, view.getLocalPoint (&host.window(), windowPoint), mods);
    if (phase == release)
        host.refreshTransport();
}

bool ScriptMouse::clickStepCell (StepGrid& grid, int key, int step)
{
    const int row = grid.rowOfKey (key);
    if (row < 0)
        return false;
    const auto centre = grid.cellCentre (row, step);
    // Press and release share one point, so the release counts as a click and not as the end of a
    // drag.
    send (grid, press, centre, {});
    send (grid, release, centre, {});
    return true;
}

bool placeOpenPatternAt (RecorderHost& host, SequencerPage& page, double beat)
{
    auto& song = *page.editorHost.song;
    // Checked before the undo step is pushed, so that a refusal leaves no empty step behind.
    if (findPattern (song, page.editorHost.openPatternId) == nullptr)
        return false;
    host.pushSongUndo();
    const int track = scriptCurrentTrack (page);
    const int block = page.arrangeView.addPatternBlock (track, page.editorHost.openPatternId, beat);
    // Replaces the whole selection, using the index the new block was just given.
    page.arrangeView.selectedBlocks = { { track, block } };
    host.publishSong();
    page.arrangeView.repaint();
    return true;
}
