#pragma once
#include <array>
#include <functional>
#include <vector>
#include "editors/NoteStartIndex.h"
#include "editors/TimelineView.h"

// The arrangement: one lane per shown track with its pattern blocks (a miniature of the
// pattern's notes and its name), its audio clips (an overview of the sound, fades, gain
// and tempo labels) and its own notes, under the timeline's ruler, and a header column
// with each track's name, mute and solo buttons and volume and pan bars. Blocks and
// clips are moved, copied, trimmed, faded, split and duplicated here; sounds dragged in
// from the sounds panel ("sound:" descriptions) become clips where they are dropped.
class ArrangeView : public TimelineView, public juce::DragAndDropTarget
{
public:
    enum DragMode
    {
        none = 0, moveNotes = 1, rubberBand = 2, mixSlider = 3, moveBlocks = 4, repeatBlock = 5,
        moveClips = 6, trimBlock = 7, trimClip = 8, clipFade = 9, clipGain = 10
    };
    enum ClipZone { noZone = 0, body = 1, leftEdge = 2, rightEdge = 3, fadeInHandle = 4, fadeOutHandle = 5, gainStrip = 6 };

    static constexpr float headerColumnWidth = 150.0f;
    static constexpr float minAutoLaneHeight = 42.0f;
    static constexpr float maxAutoLaneHeight = 120.0f;

    explicit ArrangeView (EditorHost* host);
    ~ArrangeView() override;

    // ---- Timeline and component overrides ----
    float headerWidth() const override;
    void scrollVertically (float wheelDelta) override;
    void zoomVertically (float wheelDelta) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // ---- Sound drops ----
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    // The track of the lane under the point (-1 over the header or off the lanes) and the
    // grid beat at or before it.
    std::pair<int, double> dropPositionAt (juce::Point<float>) const;

    // ---- Geometry and hit tests ----
    std::vector<int> shownTracks() const;
    float laneHeight() const;
    float laneTop (int lanePosition) const;
    int laneAt (float y) const;
    int trackOfLane (int lanePosition) const;
    juce::Rectangle<float> blockBounds (int lanePosition, const PatternBlock&) const;
    juce::Rectangle<float> clipBounds (int lanePosition, const AudioClip&) const;
    std::pair<int, int> pitchRangeOf (int track) const;
    juce::Rectangle<float> noteBounds (int lanePosition, const Note&, int low, int high) const;
    juce::Point<float> pointAt (int track, double beat) const;
    int blockAt (int lanePosition, juce::Point<float>) const;
    int clipAt (int lanePosition, juce::Point<float>) const;
    static int edgeAt (juce::Rectangle<float> bounds, juce::Point<float>);
    ClipZone clipZoneAt (int lanePosition, int clip, juce::Point<float>) const;

    // ---- Snapping ----
    void collectMagnets();
    // The nearest magnet within 8 px of the beat, or a negative number for none.
    double magnetBeat (double beat) const;
    double snapEdgeBeat (double beat, const juce::ModifierKeys&) const;
    double blockPlacementUnit (int patternId) const;

    // ---- Block and clip operations ----
    int splitAt (double beat);
    void duplicateSelected();
    void deleteSelected();
    void makePatternsOfSelectedNotes();
    Selection allShownNotes() const;
    void selectAllNotes();

    // The clip's context menu, and what its items do for the clip and the click beat.
    juce::PopupMenu clipMenu (int track, int clip) const;
    void showClipMenu (const juce::MouseEvent&, int track, int clip);
    void applyClipMenuItem (int id, int track, int clip, double clickBeat);
    // The note menu for a press on a note or empty lane space of a track (-1 for none).
    juce::PopupMenu noteMenu (int laneTrack) const;
    void showNoteMenu (const juce::MouseEvent&);
    void applyNoteMenuItem (int id, double beat, int laneTrack);
    // The own-tempo dialog; its answer is applied with the text typed into it.
    void askClipTempo (int track, int clip);
    void applyClipTempo (int result, int track, int clip, const juce::String& typed);
    juce::AlertWindow* getTempoDialog() const { return tempoDialog.getComponent(); }

    // The clip label's gain part: "+6.0 dB", "-60.0 dB" (empty at unity).
    static juce::String gainLabel (float gain);
    static juce::String fileNameOf (const juce::String& path);

    // Shows a clip's file in the desktop's file manager (its folder, opened without a shell).
    std::function<bool (const juce::File&)> revealFile;

    float fixedLaneHeight = 0.0f;
    int dropLane = -1;
    double dropBeat = 0.0;
    Selection selectedBlocks, selectedClips, selectedNotes;
    float scrollY = 0.0f;
    double mouseBeat = 0.0;
    std::vector<double> magnets;

    DragMode getDragMode() const noexcept { return dragMode; }
    juce::Rectangle<float> getRubberBand() const noexcept { return rubberBandArea; }

private:
    // A note's bounds in a lane of that top and height (what noteBounds gives, without
    // asking the host for the lanes again).
    juce::Rectangle<float> noteBoundsIn (float top, float height, const Note&, int low, int high) const;
    void headerMouseDown (const juce::MouseEvent&, int lane);
    void dragMixSlider (float x);
    void pressOnLane (const juce::MouseEvent&, int lane);
    bool pressOnNote (const juce::MouseEvent&, int track);
    bool pressOnBlock (const juce::MouseEvent&, int lane, int track);
    void pressOnClip (const juce::MouseEvent&, int lane, int track);
    void pushUndoOnce();
    void dragBlocks (const juce::MouseEvent&, double d0);
    // Before a step of a block or clip drag that moves the items `shift` beats (and the one
    // selected item to `toTrack`): pushes undo once and, for a copy-drag, leaves the copies
    // at the first step that moves something. False while a copy-drag has moved nothing.
    template <typename Item>
    bool beforeMoveStep (double shift, int toTrack, std::array<std::vector<Item>, Song::numTracks>& lists,
                         const Selection& selection, const std::vector<std::pair<int, Item>>& origins);
    void dragClips (const juce::MouseEvent&, double d0);
    void dragRepeat (double beat);
    void dragTrimBlock (const juce::MouseEvent&, double beat);
    void dragTrimClip (const juce::MouseEvent&, double beat);
    void dragFade (double beat);
    void dragGain (const juce::MouseEvent&);
    void dragRubberBand (const juce::MouseEvent&);
    double pasteBeat() const;
    AudioClip* clipOf (int track, int clip);

    void paintLanes (juce::Graphics&, juce::Rectangle<float> area);
    void paintPatternBlock (juce::Graphics&, int lanePosition, int track, int block);
    void paintAudioClip (juce::Graphics&, int lanePosition, int track, int clip);
    void paintTrackNotes (juce::Graphics&, int lanePosition, int track, juce::Rectangle<float> area);
    void paintHeaders (juce::Graphics&);

    // What a kept miniature or overview image was drawn for; drawn again when it differs.
    struct ImageKey
    {
        const void* source = nullptr;
        juce::uint64 contentHash = 0;
        double a = 0, b = 0, c = 0, d = 0;
        int width = 0, height = 0;
        juce::uint32 colour = 0;
        bool operator== (const ImageKey&) const = default;
    };
    struct KeptImage
    {
        ImageKey key;
        juce::Image image;
        bool drawn = false;
    };

    DragMode dragMode = none;
    std::vector<std::pair<int, PatternBlock>> blockOrigins;
    std::vector<std::pair<int, AudioClip>> clipOrigins;
    std::vector<std::pair<int, Note>> noteOrigins;
    int trimTrack = -1, trimIndex = -1, trimSide = 0;
    PatternBlock trimBlockOrigin;
    AudioClip trimClipOrigin;
    int repeatTrack = -1, repeatPatternId = 0;
    double repeatStart = 0.0;
    juce::Point<float> pressPoint;
    juce::Rectangle<float> rubberBandArea;
    double pressBeat = 0.0;
    bool undoPushed = false;
    bool copyOnDrag = false;   // a Ctrl press on blocks or clips: copy them once they move
    int sliderTrack = -1, sliderWhich = 0;
    bool mouseOver = false;

    juce::Component::SafePointer<juce::AlertWindow> tempoDialog;

    std::array<NoteStartIndex, Song::numTracks> trackIndices;
    std::array<std::vector<KeptImage>, Song::numTracks> blockImages, clipImages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangeView)
};
