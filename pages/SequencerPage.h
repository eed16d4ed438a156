#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>
#include <vector>
#include "editors/ArrangeView.h"
#include "editors/AutomationView.h"
#include "editors/EditorHost.h"
#include "editors/PianoRoll.h"
#include "editors/StepGrid.h"
#include "engine/playback/SongPlayer.h"
#include "model/LayerSettings.h"
#include "pages/MidiTake.h"
#include "pages/SequencerPickers.h"

// The Sequencer page, where songs are made: the transport row (play, record, sound in,
// loop, click, follow, tempo, tap), bars, grid and the position readout, the pattern row
// with the tool box and the height buttons, a view area (the piano roll, the arrangement,
// the step grid or the mixer, optionally with the automation lanes under it) and a row of
// song commands. The page owns the editor host the editors share and binds its callbacks;
// what it needs of the window (the song, the player, undo, publishing, the layers, file
// choosers) it asks of its Host. Message thread only.
class SequencerPage : public juce::Component
{
public:
    // What the page needs of the window that owns it.
    struct Host
    {
        virtual ~Host() = default;
        virtual Song& currentSong() = 0;
        virtual Tuning& currentTuning() = 0;
        virtual SongPlayer& player() = 0;
        // Copies the song before the first change of an edit.
        virtual void songEditBegins() = 0;
        virtual void stepSongHistory (bool redo) = 0;
        virtual bool songCanUndo() const = 0;
        virtual bool songCanRedo() const = 0;
        // The commit point after every change of the song.
        virtual void publishSong() = 0;
        virtual int editedLayer() const = 0;
        virtual void selectEditedLayer (int slot) = 0;
        virtual std::vector<int> trackOrder() const = 0;
        virtual juce::String trackName (int track) const = 0;
        // The layer that plays a track (its settings by key).
        virtual LayerSettings* trackLayer (int track) = 0;
        virtual bool trackFlag (int track, int which) const = 0;   // 0 mute, else solo
        virtual void toggleTrackFlag (int track, int which) = 0;
        virtual void refreshLayerList() = 0;
        // The edited layer's controls show its settings again.
        virtual void refreshLayerControls() = 0;
        // The effect chains that switched the Spool on get their tape.
        virtual void ensureSpoolTapes() = 0;
        // An audition note on channel 16 through the keyboard state (on or off).
        virtual void auditionNote (int pitch, bool on) = 0;
        // "Import MIDI...": the window's file chooser, the chosen file opened.
        virtual void importMidi() = 0;
        // "Export...": the export menu at the button.
        virtual void showExportMenu (juce::Component& button) = 0;
        // "Sound in": switches the sound input on or off (or says why it cannot).
        virtual void toggleSoundIn() = 0;
        virtual bool soundInOn() const = 0;
        virtual bool hearsInput() const = 0;
        virtual void setHearsInput (bool on) = 0;
        // Follow was switched: the window keeps it in its settings.
        virtual void followChanged (bool on) = 0;
        // Whether the keyboards play only the edited layer's track, else every layer.
        virtual bool keysPlayThisTrack() const = 0;
        virtual void setKeysPlayThisTrack (bool on) = 0;
        // Chops a clip of a track into slices on a new layer and track (mode 0 at its
        // hits, 1 into 8, 2 into 16).
        virtual void chopClip (int track, int clipIndex, int mode) = 0;
        // A key the shown view did not use, for the window's own shortcuts.
        virtual bool windowKeyPressed (const juce::KeyPress&) = 0;
        // "Record" starts a take: what controls recorded before is forgotten.
        virtual void recordingStarts() {}
        // The layers in use, and the keyboard strip's caption badge (empty for none).
        virtual int activeLayerCount() const = 0;
        virtual void setKeyboardCaption (const juce::String& text) = 0;
        // A take of the sound input is being recorded.
        virtual bool soundInTakeRecording() const = 0;
    };

    explicit SequencerPage (Host& host);
    ~SequencerPage() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    // The views the page shows besides the piano roll, bound once they exist. Until a view
    // is bound, its button stays disabled.
    void setArrangement (TimelineView* view);
    void setStepGrid (juce::Component* view);
    void setMixer (juce::Component* view);
    void setAutomationLanes (juce::Component* view);

    // The view that fills the view area by the page's state, and the timeline the keys
    // and the zoom buttons go to (the arrangement while shown, else the piano roll).
    juce::Component* shownView();
    TimelineView& shownTimeline();
    // The pattern open in the piano roll while the piano roll side is shown, else none.
    Pattern* openPattern();
    // Every component of the page shown on page 5 (the automation lanes aside).
    std::vector<juce::Component*> pageComponents();
    // The pattern list, the pattern row's controls and the shown view follow the song and
    // the page's state: an open pattern or pattern to place that has gone becomes none, the
    // view the state names is shown (the automation lanes when they are on) and gets the
    // keyboard focus, and the views are repainted. Runs after every change of either.
    void refreshTrackNotesList();
    // The pattern-length slider shows the open pattern's length in bars.
    void refreshPatternBars();
    // Shows the view the page's state names, the automation lanes when they are on, and
    // gives the shown view the keyboard focus (a part of refreshTrackNotesList).
    void refreshShownView();
    // A new or opened song: no pattern open or to place, nothing selected, both views at
    // its start and zoomed to its length.
    void songReplaced();

    // Patterns. An id that names no pattern opens the track's own notes.
    void openPattern (int patternId);
    void newPattern();
    void makePatternClicked();
    void placeToggled();
    void patternBarsChanged();
    // The "..." menu of the open pattern, and its choice for a pattern.
    void showPatternMenu();
    void applyPatternAction (int patternId, int item);
    // The menu of a block (a right-click on it), and its choice; a negative track is the
    // edited layer's.
    void showPatternBlockMenu (int track, int blockIndex, juce::Point<int> screenPosition);
    void applyPatternBlockAction (int track, int blockIndex, int action);
    // The rename dialog, and its answer.
    void askPatternName (int patternId);
    void renamePattern (int patternId, const juce::String& text);

    // Sets the transport controls from the model.
    void refreshTransport();
    // The edited layer gets the keys (when they play one track), the sound input and the
    // MIDI takes; the key-play button says which.
    void refreshKeyPlayButton();
    // "Track: " and the edited layer's name with its note count, in its track's colour.
    void refreshTrackLabel();
    // "Sound in" shows the switch, and reads "Sound in: REC" while a take records.
    void refreshSoundInButton();
    // The window tick's share: the MIDI take, the playhead followed and shown, the position.
    void updateStatus();

    // Play and stop (the Play button and Space), and the Record button's take.
    void togglePlay();
    void toggleMidiRecording();
    // Up to 256 recorded events become notes of the record track or the open pattern;
    // true when any came.
    bool drainRecordedMidi();
    // A key for the shown view, else for the window; true when one of them used it.
    bool forwardKeyToSequencerView (const juce::KeyPress&);

    // The page's actions, as their controls run them.
    void toggleLoop();
    void tapTempoClicked();
    void barsChanged (int bars);
    void gridChanged (int id);
    void clearTrack();
    void zoomHeight (int direction);
    void toggleView();
    void toggleMixer();
    void toggleAutomation();
    // "Steps": the step grid takes the piano roll's place while a pattern is open.
    void toggleSteps();
    // Whether the step grid is the view shown: "Steps" on, the piano roll side shown and a
    // pattern open.
    bool stepsInView();
    // A new automation lane of a setting on a track: switch on what it needs.
    void laneAdded (int track, const juce::String& key);

    // The play position while the song plays, else where it starts.
    double playheadBeat();
    void setPlayhead (double beat);

    static constexpr double gridStepTable[8] = { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };

    Host& host;
    EditorHost editorHost;
    PianoRoll pianoRoll { &editorHost };
    ArrangeView arrangeView { &editorHost };
    // The open pattern as rows of steps, and the automation lanes under the view.
    StepGrid stepGridView { &editorHost };
    AutomationView automationView { &editorHost };
    // The song scale, the chord a drawn note makes and the tool.
    SequencerPickers pickers { editorHost };
    TimelineView* arrangement = nullptr;
    juce::Component* stepGrid = nullptr;
    juce::Component* mixer = nullptr;
    juce::Component* automationLanes = nullptr;

    bool arrangementShown = false, stepsShown = false, mixerShown = false, automationShown = false;
    bool followPlayhead = false;
    // The playhead and the transport as the last status update found them.
    double statusBeat = -1.0;
    bool statusPlaying = false;
    // What the position label last said: bar, beat and notes (the text is built only when one moves).
    std::array<int, 3> positionShown { -1, -1, -1 };
    bool playShown = false;   // what the Play button last showed, read back without its Value
    juce::Array<double> tapTimes;
    // The time of a tap in seconds (the high-resolution clock unless replaced).
    std::function<double()> tapClock;
    MidiTake take;

    // The rectangles the last layout gave the views and the automation lanes.
    juce::Rectangle<int> viewArea, lanesArea;

    juce::TextButton playButton { "Play" }, recordButton { "Record" }, soundInButton { "Sound in" },
        hearItButton { "Hear it" }, loopButton { "Loop" }, clickButton { "Click" }, followButton { "Follow" };
    juce::Label tempoLabel { {}, "Tempo" };
    juce::Slider tempoSlider;
    juce::TextButton tapButton { "Tap" };
    juce::Label barsLabel { {}, "Bars" };
    juce::Slider barsSlider;
    juce::Label gridLabel { {}, "Grid" };
    juce::ComboBox gridBox;
    juce::TextButton helpButton { "?" };
    juce::Label positionLabel;

    juce::Label patternLabel { {}, "Pattern" };
    juce::ComboBox patternBox;
    juce::TextButton newPatternButton { "New" }, makePatternButton { "Make pattern" }, patternMenuButton { "..." },
        placeButton { "Place" }, stepsButton { "Steps" };
    juce::Label patternBarsLabel { {}, "Bars" };
    juce::Slider patternBarsSlider;
    // The tool list is the pickers' (with the scale button in the piano roll's corner).
    juce::ComboBox& toolBox = pickers.toolBox;
    juce::Label heightLabel { {}, "Height" };
    juce::TextButton tallerButton { "+" }, shorterButton { "-" };

    juce::TextButton viewButton { "Arrangement" }, mixerButton { "Mixer" }, automationButton { "Automation" },
        songUndoButton { "Undo" }, songRedoButton { "Redo" }, quantiseButton { "Quantise" },
        clearTrackButton { "Clear track" };
    juce::Label trackLabel;
    juce::TextButton keysButton, importMidiButton { "Import MIDI..." }, exportButton { "Export..." };

private:
    void buildControls();
    // A view joins the page, and the button that shows it works from now on.
    void bindView (juce::Component* view, juce::Button& button);
    void bindEditorHost();
    void bindPatternRow();
    // The list and views refreshed, the song published and the transport shown.
    void refreshPatternViews();
    // The step grid and the automation lanes join the page, bound to its editor host.
    void bindStepGridAndLanes();
    // The scale button joins the piano roll's corner; the pickers edit through the window.
    void bindPickers();
    void layoutViews (juce::Rectangle<int> area);
    void setSliderSilently (juce::Slider& slider, double value);
    void relayoutTimelines();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerPage)
};

// What a new automation lane of the key needs switched on in a layer: the filter for
// "cutoff" and "resonance", an effect's own switch for a smooth effect setting ("delay_mix"
// switches "delay_on"). Nothing for a stepped setting, the tempo lane or an unknown key.
void switchOnForNewLane (LayerSettings& layer, const juce::String& key);
