#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>
#include "editors/EditorHost.h"
#include "editors/Selection.h"

// The base of the editors that show time from left to right. It owns the time axis
// (pixels per beat and the beat at the left edge), the horizontal scroll bar, the 20 px
// ruler with bar numbers, the loop range, the bar menu and the playhead, the grid, auto-
// scrolling during drags, and the note operations both editors share on a selection.
// It reaches the song only through its host. Layout, top to bottom: ruler (y 0..20),
// content, scroll bar (bottom 12 px); left to right: header column, time area.
class TimelineView : public juce::Component, public juce::ScrollBar::Listener
{
public:
    static constexpr float rulerHeight = 20.0f;
    static constexpr float scrollBarHeight = 12.0f;
    static constexpr double minPixelsPerBeat = 1.5;
    static constexpr double maxPixelsPerBeat = 400.0;
    // The zoom a new view starts at.
    static constexpr double startPixelsPerBeat = 36.0;

    explicit TimelineView (EditorHost* host);
    ~TimelineView() override;

    // The loop the ruler shows: on, with its start and end beats.
    virtual bool getLoop (double& start, double& end);
    // Switches the loop on between the two beats, in either order.
    virtual void setLoop (double a, double b);
    virtual float headerWidth() const = 0;
    virtual void scrollVertically (float wheelDelta);
    virtual void zoomVertically (float wheelDelta);
    // The notes a pair's index points into for a track, to change. A track's notes are
    // shared with the song undo steps and the player's copy until they change, so take
    // them after beforeEdit and again after afterEdit, never across either.
    virtual std::vector<Note>& notesFor (int track);
    // Makes the song (or what the view edits) long enough to hold the beat.
    virtual void growToCover (double beat);

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    double xAtBeat (double beat) const;
    double beatAtX (double x) const;
    juce::Rectangle<float> contentArea() const;
    double snapBeat (double beat, bool snap) const;
    double visibleBeats() const;

    void updateScrollRange();
    void refreshView();
    void scrollToStart();
    // A new or opened song: beat 0 at the left edge, zoomed so that the song's bars fill
    // the time area, but never closer than a new view.
    void showSongFromStart();
    // Zooms time by the factor, keeping the beat under x where it is.
    void zoomTimeAt (double factor, float x);
    // Scrolls so that a beat near either edge comes back into the view (the caller repaints).
    void keepBeatVisible (double beat);
    // Scrolls while a drag holds the mouse near the left or right edge.
    void autoScroll (const juce::MouseEvent&);

    void paintGrid (juce::Graphics&, juce::Rectangle<float> area);
    void paintRuler (juce::Graphics&);
    void paintPlayhead (juce::Graphics&);

    // Ruler handling, called first by a subclass's mouse handlers; true when consumed.
    bool showBarMenu (const juce::MouseEvent&);
    bool dragRulerLoop (const juce::MouseEvent&);
    bool finishRulerClick (const juce::MouseEvent&);
    // 0 duplicate the bar, 1 insert an empty bar, 2 delete it, 3 loop it.
    void applyBarCommand (int bar, int command);
    // The ruler's right-click menu for a bar (0-based); item ids are the commands + 1.
    static juce::PopupMenu barMenu (int bar);

    // The keys both editors share; true when handled.
    bool handleCommonKeys (const juce::KeyPress&, Selection& selection, const std::function<Selection()>& selectAll,
                           int pasteTrack, double pasteBeat);
    void moveSelectedNotes (const Selection&, double beats, int semitones);
    void copySelection (const Selection&);
    void deleteSelection (Selection&);
    Selection pasteAt (double beat, int track);
    Selection duplicateSelection (const Selection&);
    // Snaps starts and lengths to the grid; an empty selection first becomes every note.
    void quantiseSelection (Selection&, const std::function<Selection()>& selectAll);

    int appendAudioClip (int track, AudioClip clip);
    int addPatternBlock (int track, int patternId, double start);

    double pixelsPerBeat = startPixelsPerBeat;
    double viewStart = 0.0;

protected:
    Song& song() const { return *host->song; }
    int beatsPerBar() const { return juce::jmax (1, host->song->beatsPerBar); }
    // The grid step, never zero, so that snapping and line spacing always move on.
    double grid() const { return host->gridStep > 1e-9 ? host->gridStep : 0.25; }
    // The note a pair names, or nullptr when the index is out of range.
    Note* noteOf (const std::pair<int, int>& pair);

    EditorHost* host;
    juce::ScrollBar scrollBar { false };
    bool rulerPressPending = false;
    bool loopDragStarted = false;
    double rulerPressBeat = 0.0;
    float rulerPressX = 0.0f;

private:
    void scrollBy (double beats);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineView)
};
