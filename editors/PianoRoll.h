#pragma once
#include <array>
#include "editors/NoteStartIndex.h"
#include "editors/TimelineView.h"

// The note editor: the notes of the current track, or of the pattern open in the host, as
// bars on rows of pitches, with a key column on the left that names every row and plays
// it when clicked. The left button acts by the host's tool (draw, select, velocity,
// erase); the right button opens the note menu or, dragged, erases. Every gesture is one
// undo step: beforeEdit once, afterEdit after each step.
class PianoRoll : public TimelineView
{
public:
    enum DragMode { none = 0, move = 1, resize = 2, boxSelect = 3, erase = 4, pressOnEmpty = 5, velocity = 6, rightPress = 7 };
    enum HitZone { noZone = 0, body = 1, rightEdge = 2, velocityStrip = 3, eraseZone = 4 };

    static constexpr float minRowHeight = 7.0f;
    static constexpr float maxRowHeight = 40.0f;
    // From this many other tracks' notes near the view on, they are kept in a layer.
    static constexpr size_t layeredGhostCount = 4000;

    explicit PianoRoll (EditorHost* host);
    ~PianoRoll() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    bool getLoop (double& start, double& end) override;
    void setLoop (double a, double b) override;
    float headerWidth() const override;
    void scrollVertically (float wheelDelta) override;
    void zoomVertically (float wheelDelta) override;
    std::vector<Note>& notesFor (int track) override;
    void growToCover (double beat) override;

    // The notes being edited: the open pattern's, else the current track's.
    std::vector<Note>& editedNotes();
    int currentTrack() const;

    int pitchAtY (float y) const;
    juce::Rectangle<float> noteBounds (const Note&) const;
    // The topmost edited note whose bounds hold the point, or -1.
    int noteAt (juce::Point<float>);
    HitZone hitZoneAt (int index, juce::Point<float>);

    int addNote (int pitch, double start, double length, float velocity);
    void addChordNotes (int index);
    // Sets a note's length without an undo step (for callers that draw a note in steps).
    void setNoteLength (int index, double length);
    Selection allEditedNotes();

    void zoomRows (float factor);
    void centreOnPitch (int pitch);
    void revealPitch (int pitch);
    juce::Point<float> pointAt (int pitch, double beat) const;

    juce::String rowLabel (int pitch) const;
    bool showsScale() const;

    // The note menu: on a note (index) or on empty space (-1); item ids as handled by
    // applyNoteMenuResult.
    juce::PopupMenu noteMenu (int note);
    void showNoteMenu (const juce::MouseEvent&, int note);
    void applyNoteMenuResult (int result, double pasteBeat);

    void transposeSelection (int semitones);
    void setSelectionVelocity (float velocity);
    void toggleSlides();
    void strumChords (double step, bool up);
    // 0 up, 1 down, 2 up and down, 3 random (the same every time for the same notes).
    void arpeggiateChords (int mode);
    // Moves the selected notes into a new pattern; false when a pattern is open or nothing is selected.
    bool makePatternOfSelection();

    float rowHeight = 13.0f;
    int topPitch = 84;
    Selection selection;

    DragMode getDragMode() const noexcept { return dragMode; }
    int getHoverNote() const noexcept { return hoverNote; }
    HitZone getHoverZone() const noexcept { return hoverZone; }

private:
    Pattern* openPattern() const;
    int visibleRows() const;
    int minTopPitch() const;
    bool isDrumTrackNow() const;
    void audition (int pitch, bool on);
    void stopAudition();
    void eraseNote (int index);
    void eraseAlong (juce::Point<float> from, juce::Point<float> to);
    void captureOrigins();
    void updateHover (const juce::MouseEvent&);
    void dragNotes (const juce::MouseEvent&);
    std::vector<std::vector<int>> selectedChords();
    bool selectionAllSlides();

    void paintRows (juce::Graphics&, juce::Rectangle<float> content);
    void paintGhosts (juce::Graphics&, juce::Rectangle<float> content);
    void paintOtherTracks (juce::Graphics&, juce::Rectangle<float> content);
    void paintNotes (juce::Graphics&, juce::Rectangle<float> content);

    // What the kept layer of other tracks' notes was drawn for.
    struct GhostLayerKey
    {
        double viewStart = -1.0;
        double pixelsPerBeat = 0.0;
        int topPitch = 0;
        float rowHeight = 0.0f;
        juce::Rectangle<int> area;
        int track = -1;
        juce::uint64 notesHash = 0;
        bool operator== (const GhostLayerKey&) const = default;
    };

    double mouseBeat = 0.0;
    DragMode dragMode = none;
    juce::Point<float> pressPoint;
    int menuNote = -1;
    int hoverNote = -1;
    HitZone hoverZone = noZone;
    int pressNote = -1;
    double pressBeat = 0.0;
    int pressPitch = 0;
    std::vector<std::pair<int, Note>> noteOrigins;
    juce::Rectangle<float> rubberBand;
    bool undoPushed = false;
    int auditionPitch = -1;
    bool mouseOver = false;
    juce::Point<float> lastErasePoint;

    // Start orders of what the view paints, kept between paints.
    NoteStartIndex editedIndex;
    std::array<NoteStartIndex, Song::numTracks> trackIndices;
    std::vector<int> visibleNotes;
    juce::Image ghostLayer;
    GhostLayerKey ghostKey;
    bool ghostLayerDrawn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRoll)
};
