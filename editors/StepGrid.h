#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>
#include "editors/EditorHost.h"
#include "editors/FrameTick.h"

// A drum-machine style editor of the pattern open in the editors: one row per pitch, one
// column per grid step, a cell lit where a note of that pitch starts in that step. A click
// sets or clears a cell, a drag paints or erases across cells, Shift toggles an accent,
// and a small slider sets the pattern's swing. It edits patterns only, never a track's own
// notes, and reaches the song only through its host.
class StepGrid : public juce::Component
{
public:
    static constexpr int labelWidth = 120;
    static constexpr int headerHeight = 26;
    static constexpr int rowHeight = 26;
    static constexpr int maxSteps = 256;

    struct StepRow
    {
        int pitch = 60;
        juce::String name;
    };

    explicit StepGrid (EditorHost* host);
    ~StepGrid() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The open pattern's length in grid steps (1..256), 0 when no pattern is open.
    int stepCount() const;
    // The rows, top to bottom: the drum kit's rows on a drum track, else a span of keys.
    std::vector<StepRow> rows() const;
    // The row showing the pitch, -1 when none.
    int rowOfKey (int pitch) const;
    juce::Point<float> cellCentre (int row, int step) const;
    bool cellAt (juce::Point<float> point, int& row, int& step) const;
    // The first note of the open pattern in the cell, -1 when none.
    int findNote (int row, int step) const;
    void setCell (int row, int step, bool on, bool accent);
    float cellWidth() const;

    // The track plays a drum kit; bound by the page that shows the grid.
    std::function<bool (int track)> isDrumTrack;
    juce::Slider swing;

private:
    void tick();
    Pattern* openPattern() const;
    int findNoteOfKey (int pitch, int step) const;
    // The step a note starting at the beat falls in (a hair before a boundary counts as after it).
    int stepOf (double start) const;
    int currentTrack() const { return host->currentTrack ? host->currentTrack() : 0; }
    double step() const { return host->gridStep > 1e-9 ? host->gridStep : 0.25; }

    EditorHost* host;
    int dragMode = 0;          // 0 none, 1 a drag sets cells, 2 a drag clears them
    bool undoPushed = false;   // the current gesture has pushed its undo step
    bool wasPlaying = false;   // the transport ran at the last tick
    FrameTick ticks { *this, 33, [this] { tick(); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (StepGrid)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepGrid)
};
