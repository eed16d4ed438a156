#pragma once
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "app/AudioDeviceStart.h"
#include "app/ChoiceTooltipWindow.h"
#include "editors/FrameTick.h"
#include "pages/ButtonRow.h"
#include "app/ExportMenu.h"
#include "panels/LevelMeter.h"
#include "app/LiveMidiInput.h"
#include "app/MainCaptureHost.h"
#include "app/MainSoundInHost.h"
#include "app/ProjectChangeCheck.h"
#include "model/TextDigest.h"
#include "app/StallWatch.h"
#include "app/MainLayout.h"
#include "app/Scope.h"
#include "app/SorvelinLook.h"
#include "editors/KeyboardView.h"
#include "engine/playback/PreviewPlayer.h"
#include "engine/playback/ClipStretchCache.h"
#include "engine/playback/SongPlayer.h"
#include "files/Previews.h"
#include "panels/LibraryPanel.h"
#include "panels/SoundsPanel.h"
#include "engine/SoundEngine.h"
#include "engine/export/SoundInRecording.h"
#include "model/KeyFrequencyTable.h"
#include "model/Song.h"
#include "model/SongHistory.h"
#include "model/Tuning.h"
#include "files/AutomationRecorder.h"
#include "files/MidiLinks.h"
#include "app/MainMixerHost.h"
#include "panels/MixerPanel.h"
#include "pages/TuningPage.h"
#include "editors/WaveEditor.h"
#include "pages/ControlBindings.h"
#include "pages/SoundUndo.h"
#include "panels/DrumKitEditor.h"
#include "panels/DrumKitHost.h"
#include "panels/EffectPanelsHost.h"
#include "panels/FxOrderPanel.h"
#include "panels/SpoolPanel.h"
#include "plugins/PluginMenu.h"
#include "pages/SequencerPage.h"
#include "recorder/CursorOverlay.h"
#include "updater/Updater.h"

// The content of the main window and the hub of the program: it owns the sound engine,
// the song, the tuning and its key frequencies, the song player and the keyboard, keeps
// the settings file, and is the audio source of the device. The copy that the demo
// recorder drives (interactive false) opens no device, no settings file and no MIDI
// input, and runs no tick: its sound comes from renderBlockOffline. Sounds are dragged
// from the sounds panel to the arrangement through it (the drag-and-drop container).
class MainComponent : public juce::AudioAppComponent,
                      public juce::FocusChangeListener,
                      public juce::FileDragAndDropTarget,
                      public juce::DragAndDropContainer,
                      public ExportMenuHost,
                      public ControlBindings::Host,
                      public SoundUndo::Host,
                      public EffectPanelsHost,
                      public SequencerPage::Host
{
public:
    explicit MainComponent (bool interactive);
    ~MainComponent() override;

    // The background, and the rounded panels behind the layer list, the master column
    // and each knob group of the page shown.
    void paint (juce::Graphics&) override;
    // The computer keys play the keyboard strip wherever the focus is inside the
    // window, except while the user types into a text box or edits notes.
    bool keyStateChanged (bool isKeyDown) override;
    // The window's shortcuts: Space plays and stops on the Sequencer page, where Ctrl with
    // C, X, V, D, A or P goes to the view shown; Ctrl + S saves (with Shift: Save as); Ctrl + Z undoes and
    // Ctrl + Shift + Z or Ctrl + Y redoes: the song's steps on the Sequencer page, the
    // sound's on every other page.
    bool keyPressed (const juce::KeyPress& key) override;
    // Song, instrument, MIDI, scale and sound files; the first one accepted is opened,
    // except that sound files dropped on a lane of the arrangement become its clips.
    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    // Start again: one new layer, the master and buses as new, an empty song and the
    // default tuning, no undo steps. The song's file and saved state are left alone.
    void newSong();
    // After the sound, the song or the tuning were replaced as a whole (the start, an
    // opened project, New, a MIDI import): every page, panel and list shows what the
    // engine, the song and the tuning now hold, with that layer edited.
    void showReplacedState (int editedSlot);

    // The header's "Size": sets the global scale factor (clamped to 0.5..3), stores it
    // under "uiScale" and fits the window to its display. Only in the interactive window.
    void applyUiScale (double factor);
    // Greys out the sizes at which the window would not fit the main display.
    void refreshScaleChoices();
    // The effects pages (MainComponentEffects.cpp). busName: "Master", "Send A".."Send D"
    // or the group's name for bus 0..8.
    juce::String busName (int bus) const;
    // The bus box: the master, the four sends and the four groups, the selected one shown.
    void refreshEffectBusChoices();
    // A group's new name, trimmed and cut to 32 characters; a blank name changes nothing.
    void renameGroupBus (int group, const juce::String& name);
    // The effects pages' header line, its buttons and bus box, after a page, layer, bus or
    // group name change; panels close off the effects pages.
    void refreshEffectsHeader();
    void refreshSpoolButton() override;
    void toggleSpoolPanel();
    void showFxOrderPanel (bool show) override;
    void hideSpoolPanel() override;
    bool masterEffectsPageShown() override;
    EffectParams& editedEffects() override;
    Spool* editedSpool() override;
    void forgetUndoMergeName() override;
    void updatePluginsButton();
    void showPluginMenu();
    // Slot 0 the edited layer's instrument, 1..4 the effect slots of the chain shown; the
    // parameter is set (clamped to 0..1) when the slot holds a plugin that has it.
    bool setPluginParameter (int slot, int parameterIndex, float value);
    // Every knob of the Voice or an effects page back to a new layer's (or a new bus's)
    // value in one undo step; the effects pages also reset the Spool, but keep the order.
    void resetPage();

    // The "Audio and MIDI" dialog over the device manager.
    void showAudioMidiDialog();
    // After the window is up: the kept-files notice, then (unless started with
    // "--update") the automatic update check.
    void runStartupChecks();
    // Places every control of the window: the header row, the layer column on the left,
    // the master column on the right, the keyboard strip at the bottom, the page tabs and
    // the page area between them (see MainLayout for the rectangles the pages get).
    void resized() override;

    // The six pages, in the order of their tabs.
    enum Page { voicePage = 0, layerEffectsPage, masterEffectsPage, tuningPage, capturePage, sequencerPage, numPages };

    // Shows page n (0..5): its components become visible and the other pages' hidden;
    // the window is laid out again when the page's knob area has another height.
    void showPage (int n);

    // 3 when the page has a third row of knob groups, else 2 (also for a page outside 0..5).
    int pageKind (int n) const noexcept;

    // The layer list's rows follow the engine's layers in play order (names, mute, solo,
    // the edited one lit); rows beyond the number of layers are hidden.
    void refreshLayerList();

    // Brings the scopes, the meters and the keyboard strip up to date with the audio
    // thread; each repaints only when what it shows has changed. Called every tick.
    void refreshLiveViews();

    // The components that only the Tuning, the Capture and the Sequencer page show.
    std::vector<juce::Component*> tuningPageComponents();
    std::vector<juce::Component*> capturePageComponents();
    std::vector<juce::Component*> sequencerPageComponents();

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    // audio thread: one device block from the input, MIDI, keyboards, song and layers.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) noexcept override;

    // Message thread, with no device (the demo recorder): the same chain for one block,
    // without the engine lock, the capture, MIDI input or load measurement.
    void renderBlockOffline (juce::AudioBuffer<float>& buffer, int start, int numSamples);

    // Writes every automation lane's value at a beat into its track's layer (the record
    // track excepted while MIDI is recorded). audio thread (or the one offline renderer)
    void applyAutomation (double beat) noexcept;

    // The window's steady work, about 30 times a second (`ticks`): status and live views,
    // the unsaved-changes check and autosave, the load readout.
    void tick();
    void globalFocusChanged (juce::Component* focusedComponent) override;

    // The commit point after every change of the song: brings the clips' stretched copies
    // up to date, then hands the audio thread the playback copy of the song (pattern blocks
    // expanded), or, while the piano roll shows a pattern, a looped song of that pattern.
    void publishSong() override;

    // The window's one file chooser (save or open), started in the user folder for
    // project files and in Documents otherwise. A chosen file to save gets the first
    // pattern's extension (asking before it replaces a file the dialog did not name) and
    // is written; a file to open goes to openSongOrMedia.
    void launchFileChooser (bool save, const juce::String& title, const juce::String& patterns) override;

    // What the file chooser does with the file chosen (none when cancelled): a file to
    // save takes the extension (from its first dot) and is written, after asking when that
    // name already names a file; a file to open goes to openSongOrMedia. Failures say so.
    void fileChosen (bool save, const juce::String& extension, const juce::File& chosen);

    // Writes by the file's extension: the project (a project or instrument file, which
    // becomes the song's file), a MIDI file of the song, or any other name the wave frame
    // being drawn as a WAV file. False on failure, and the previous file is kept.
    bool writeSongFile (const juce::File& file);

    // Save (to the song's own project file when it has one) or Save as (the dialog). A
    // continuation waiting in afterSave runs after a good save and is dropped otherwise.
    void saveSong (bool saveAs);

    // Runs the continuation once unsaved changes are dealt with: at once when there are
    // none; otherwise after the "Not saved" question's "Don't save", or after "Save" and a
    // good save; never after "Cancel" or a failed save.
    void askSaveChanges (std::function<void()> continuation);

    // The song counts as saved in that file (none for a new song): the saved and autosaved
    // texts are the project text now, the title loses its mark.
    void markSongSaved (const juce::File& file, std::optional<TextDigest> savedNow = std::nullopt);
    // The song has no file and counts as not saved (an imported or recovered song).
    void forgetSongFile();
    // Stores the file under "lastFile" and writes the settings at once.
    void rememberLastFile (const juce::File& file);

    // Song undo: pushSongUndo copies the song before the first change of every song edit;
    // undoRedoSong takes one step back (redo false) or forward, and republishes.
    void pushSongUndo();
    void undoRedoSong (bool redo);
    // Forgets every song undo and redo step.
    void clearSongUndo();

    // The tick's status work, and the demo recorder's before each frame: what the window
    // shows of the audio thread, the sound input's take, the playhead and position, the
    // links and the mixer.
    void updateStatusDisplay();
    // The project text built now differs from the one last saved or opened.
    bool isSongDirty() const;
    // "Sorvelin  -  " and the file's name (or "Untitled"), marked while not saved.
    void updateWindowTitle();
    // Writes the project text into the autosave file unless it equals the saved or the
    // last autosaved text: `digest` is the text's digest, and `text` the text itself when
    // it was just built (empty: built here). A failure is silent (the next minute tries
    // again).
    void autosave (const TextDigest& digest, const std::string& text);

    // The start panel, in a modal dialog centred on the window.
    void showStartPanel();

    // What the export needs of the window.
    Song& editedSong() override { return song; }
    SongPlayer& songPlayer() override { return playbackState; }
    SoundEngine& soundEngine() override { return engine; }
    juce::SpinLock& engineLock() override { return engineLockValue; }
    double deviceSampleRate() const override { return sampleRate; }
    juce::MidiBuffer* trackMidi() override { return trackMidiBuffers; }
    bool isInteractive() const override { return interactive; }
    void refreshTransport() override;
    juce::Component& exportButton() override { return sequencer.exportButton; }
    std::unique_ptr<juce::FileChooser>& fileChooser() override { return fileChooserValue; }
    std::unique_ptr<juce::ThreadWithProgressWindow>& exportJob() override { return exportJobValue; }
    juce::File songFile() const override { return songFileValue; }

    // Opens a file by its extension: a project or instrument file into the engine, the
    // tuning and the song; a MIDI file as a new song with a layer per track; a Scala
    // scale as the tuning. True when it was taken; a failure is shown in an alert.
    bool openSongOrMedia (const juce::File& file);
    // The "Tempo" dialog for an imported MIDI file that names no tempo.
    void askTempoOf (const juce::File& file);

    // The decoded sound of a file, from the cache or decoded now and kept there; null
    // with the reader's message when the file cannot be read. Message thread.
    std::shared_ptr<AudioData> getCachedAudio (const juce::String& path, juce::String& error);

    // Gives every audio clip of the song opened from the project file its decoded sound from
    // the cache; a clip whose file cannot be read, or lies outside the project's folder
    // (clipFileMayBeRead; the autosave's clips may lie anywhere), stays without sound.
    // Message thread.
    void loadClipSounds (const juce::File& projectFile);

    // Audio clips (MainComponentClips.cpp). addAudioClip puts the decoded file on a track
    // from that beat (one song undo step; the new clip selected); false when the file cannot
    // be read or the track is not 0..15.
    bool addAudioClip (const juce::String& path, int track, double startBeat);
    // The sounds panel's "Put on the track": on the edited track at the start position
    // rounded down to the grid, the Sequencer page's arrangement shown; a failure says so.
    void addSoundFileToTrack (const juce::File& file);
    // Sound files dropped on a lane of the arrangement lie end to end from the grid beat
    // under the point; the unreadable ones are named in one alert. False when the point is
    // not over a lane of the arrangement shown.
    bool dropSoundsOnArrangement (const juce::StringArray& paths, int x, int y);
    // The first clip of the edited track under the beat: its own tempo (stretching follows
    // the song tempo) above 0, else stretching off; or chopped into slices (mode 0 at its
    // hits, 1 into 8, else 16). False when no clip lies there.
    bool setClipTempoAt (double beat, double tempo);
    bool chopClipAt (double beat, int mode);
    // Copies the clips' sound files into the audio folder beside the project about to be
    // written (see collectClipFiles in files/ClipFiles.h) and republishes when any moved.
    void collectClipFiles (const juce::File& projectFile);

    // Parses the scale text into a copy of the tuning; a good parse replaces the tuning
    // and refills the key frequencies, a bad one only keeps its message in the tuning.
    void applyScaleText (const juce::String& text);

    //==============================================================================
    SorvelinLook look;
    ChoiceTooltipWindow tooltipWindow;
    KeyFrequencyTable keyFrequencies;
    Tuning tuning;
    SoundEngine engine { keyFrequencies };
    int currentLayer = 0;
    int page = 0;
    juce::MidiKeyboardState keyboardState;
    // The MIDI input devices' and the keyboards' notes on their way to the audio thread.
    LiveMidiInput liveMidi { keyboardState };
    KeyboardView keyboard { keyboardState, tuning };
    const bool interactive;

    // The Capture page's input recording: 60 s of mono samples at the device rate.
    std::vector<float> captureBuffer;
    std::atomic<bool> captureArmed { false };
    std::atomic<int> captureWritePosition { 0 };
    int inputChannelCount = 0;

    SongPlayer playbackState;

    // The sound input: the "Sound in" and "Hear it" switches, the layer that hears it,
    // the copy of the input handed to the engine, and the take written to disk.
    // (The "Sound in" switch itself is soundIn.soundInOn.)
    std::atomic<bool> hearInput { false };
    std::atomic<int> soundInTrack { 0 };
    juce::AudioBuffer<float> inputCopy { 2, 8192 };
    SoundInTake soundIn { playbackState.playing };
    // What a take asks of the window; the tick opens and closes takes through it.
    MainSoundInHost soundInHost { *this };

    // The demo script's stand-in for the sound input (offline render only).
    std::shared_ptr<const juce::AudioBuffer<float>> scriptInput;
    int scriptInputPosition = 0;

    double sampleRate = 48000.0;
    Song song;
    // Every sound file the song's clips use, decoded once by path and shared by the clips.
    std::map<juce::String, std::shared_ptr<AudioData>> audioCache;
    juce::MidiBuffer trackMidiBuffers[SongPlayer::numTracks];
    juce::MidiBuffer blockMidi;   // the block's merged MIDI, storage reserved on prepare

    bool keysThisTrack = false;
    std::atomic<int> keysTarget { -1 };   // layer the keyboards play, -1 every layer
    // Guards the engine between the audio callback and an export, which holds it for a
    // whole file. The callback only ever tries it once (one compare-exchange) and plays
    // silence when it is held.
    juce::SpinLock engineLockValue;
    std::atomic<float> loadPeak { 0.0f }; // decaying peak of the block's processor time over the block length

    bool followPlayhead = false;
    std::unique_ptr<juce::PropertiesFile> settings;   // only in the interactive window
    std::unique_ptr<Updater> updater;                  // only in the interactive window
    juce::File songFileValue;
    std::unique_ptr<juce::FileChooser> fileChooserValue;
    std::unique_ptr<juce::ThreadWithProgressWindow> exportJobValue;

    // The tempo-following copies of the clips' sounds.
    ClipStretchCache stretchCache;
    SongHistory songHistory;

    // The window's steady tick (`tick`), started in the interactive window only.
    FrameTick ticks { *this, 33, [this] { tick(); } };

    // The song as a document.
    int timerTicks = 0;
    bool lastDirty = false;          // the title shows the unsaved mark
    bool savedStateKnown = false;    // the song was marked saved or unsaved since the start
    TextDigest savedText;            // the project text as last saved or opened
    TextDigest autosavedText;        // the project text last written to the autosave file
    std::function<void()> afterSave; // runs once a save asked for by askSaveChanges succeeded
    // Whether the autosave file holds an earlier run's work that the user has not dealt
    // with: it is kept until the user recovers it, until this run writes its own work over
    // it, or, once the start panel has offered it, until the user answers "Don't save".
    enum class EarlierAutosave { none, unoffered, offered };
    EarlierAutosave earlierAutosave = EarlierAutosave::none;
    // Deletes the autosave file, unless it holds an earlier run's work still to be offered
    // or recovered. Only in the interactive window.
    void deleteAutosaveUnlessKept();
    // The tick's last check: the project text it built and whether that was unsaved;
    // checkedTextCurrent is cleared when the saved text changes. Texts are kept as their
    // digests: a large project's text runs to gigabytes.
    ProjectChangeCheck projectChanges;
    TextDigest checkedText;
    bool checkedDirty = false, checkedTextCurrent = false;

    std::unique_ptr<StallWatch> stallWatch;   // only in the interactive window
    std::unique_ptr<AudioDeviceMemory> deviceMemory;   // keeps the device chosen in the dialog
    juce::Component::SafePointer<juce::DialogWindow> audioMidiWindow;
    bool noAudioDevice = false;   // no device could be opened at start
    int shownLoadPercent = std::numeric_limits<int>::min();   // what the load readout shows (-1: no device)
    SpoolPanel spoolPanel;
    FxOrderPanel fxOrderPanel;
    juce::Component::SafePointer<juce::DialogWindow> startPanelWindow;
    // One row of the layer list.
    struct LayerRow
    {
        juce::TextButton name;
        juce::TextButton mute { "M" };
        juce::TextButton solo { "S" };
        LevelMeter meter;
    };

    // The header row.
    juce::TextButton newButton { "New" }, audioMidiButton { "Audio / MIDI..." }, saveButton { "Save" },
        openButton { "Open..." }, libraryButton { "Library" }, soundsButton { "Sounds" }, soundUndoButton,
        soundRedoButton, resetPageButton { "Reset page" };
    juce::ComboBox uiScaleBox;
    juce::Label uiScaleLabel { {}, "Size" }, loadLabel;
    juce::TextButton holdToggle { "Hold frequency" };
    juce::Slider holdSlider;
    juce::Label holdLabel { {}, "Hold a frequency (Hz)" };

    // The layer column.
    juce::Label layersLabel { {}, "LAYERS" };
    juce::TextButton layerUpButton, layerDownButton;
    std::array<LayerRow, SoundEngine::numSlots> layerRowControls;
    juce::TextButton addLayerButton { "Add layer" }, duplicateButton { "Duplicate" }, removeButton { "Remove" };

    // The master column.
    juce::Label masterLabel { {}, "Master" };
    juce::Slider masterSlider;
    LevelMeter masterMeter;
    Scope preMasterScope, masterScope;

    // The tab row.
    juce::Label layerNameLabel;
    std::array<juce::TextButton, numPages> pageTabs;

    // The page area's fixed parts: the wave tools and frame controls, the edited layer's
    // scopes and meter, the effects pages' header.
    std::array<juce::TextButton, 9> waveTools;
    juce::TextButton previousFrameButton, nextFrameButton, addFrameButton, removeFrameButton;
    juce::Label frameLabel;
    Scope layerScopeBefore, layerScopeAfter;
    LevelMeter layerMeter;
    juce::Label effectsHeader;
    juce::ComboBox busSelector;
    juce::TextButton spoolButton { "Spool" }, orderButton { "Order..." }, pluginsButton { "Plugins..." };

    // The keyboard strip's wheels.
    juce::Label bendLabel { {}, "Bend" }, modLabel { {}, "Mod" };
    juce::Slider bendSlider, modSlider;

    //==============================================================================
    // The edited layer, the layer list, the knob pages' bindings, sound undo and the
    // Voice page's tools (MainComponentLayers.cpp and MainComponentSound.cpp).

    // The layer the editors and keys work on: picks it alone when it was not picked,
    // then refreshes the layer's controls. The first layer in play order at start.
    void selectLayer (int slot) override;
    // A click on a shown row's name: Ctrl adds or takes away, Shift picks a range.
    void clickLayerRow (int row, juce::ModifierKeys mods);
    // -1 moves the picked layers up past the layer above them, +1 down.
    void movePickedLayers (int direction);
    void addLayerFromList();
    void duplicatePickedLayers();
    void removePickedLayers();
    // The first row whose bottom (plus 2 px) is below y, in this component's coordinates.
    int layerRowAt (int y) const;
    // Both Hold controls: every layer slot holds the slider's frequency while the toggle is on.
    void setHoldFrequency();

    // After the edited layer changed: its bound controls, frame 0, its name, its tools.
    void refreshLayerControls();
    void refreshSourceControls() override;
    // Shows frame n (clamped) of the edited layer in the wave editor, with its label.
    void showWaveFrame (int n) override;
    void pushSoundUndo (const juce::String& key) override;
    void undoRedoSound (bool redo);
    void refreshBoundControls (bool buses) override { controls.refreshBoundControls (buses); }
    // After the bound controls of that kind were filled: the open Spool and order panels
    // of the page's chain read it again, and the Spool button follows.
    void boundControlsRefreshed (bool buses) override;

    // The wave tools, by their index in waveTools; shift repeats "Smooth" ten times.
    void applyWaveTool (int tool, bool shift);
    void addWaveFrame();
    void removeWaveFrame();
    // Stores samples as the frame showing: an undo step, the editor and the layer.
    void storeWaveFrame (const WaveFrame& samples);
    // A waveform file read as the frame showing; false when it could not be read.
    bool loadWaveFrameFile (const juce::File& file);
    bool saveWaveFrameFile (const juce::File& file) const;

    // The drum kit editor, shown in the wave editor's place while the edited layer plays a
    // drum kit and loaded from the layer whenever the source controls refresh; it edits the
    // edited layer through this link.
    struct DrumKitLink final : DrumKitHost
    {
        explicit DrumKitLink (MainComponent& m) : main (m) {}
        Layer& editedLayer() override { return main.engine.layer (main.currentLayer); }
        void pushSoundUndo (const juce::String& key) override { main.pushSoundUndo (key); }
        juce::MidiKeyboardState& keyboardState() override { return main.keyboardState; }
        MainComponent& main;
    };
    DrumKitEditor drumKitEditor;
    DrumKitLink drumKitLink { *this };

    // The host sides of the bindings and of sound undo.
    const Song& currentSong() const override { return song; }
    int selectedBus() const override { return selectedBusIndex; }
    bool masterEffectsShown() const override { return page == masterEffectsPage; }
    bool fillingControls() const override { return controls.isUpdatingControls(); }
    int frameShown() const override { return currentFrame; }
    // A moved control or linked controller while the song is recorded: a point of its lane
    // (at most one an eighth of a beat), then the song published.
    void recordAutomationPoint (int track, const juce::String& key, double value) override;
    // The knob menu's choice (MainComponentLinks.cpp): 1 learn a controller, 2 unlink, 3 automate.
    void knobMenuChosen (int item, int target, const ControlBinding& binding, bool effect, int controller) override;
    void selectEffectBus (int busIndex) override;
    void soundUndoChanged (bool canUndo, bool canRedo) override;

    // Presses on the layer rows' names: the modifiers of the press, the drag that moves
    // a row, the double-click that renames.
    std::unique_ptr<juce::MouseListener> rowDrag;
    juce::ModifierKeys rowPressMods;
    std::set<int> pickedLayers;
    std::vector<int> layerRows;   // the slot of each shown row, in play order
    int currentFrame = 0;
    int selectedBusIndex = 0;
    WaveEditor waveEditor;
    // The knob pages' controls, their groups and the groups' rows on each page.
    ControlBindings controls { *this, *this };
    SoundUndo soundUndo { engine, *this };
    //==============================================================================

    // The mixer, shown on the Sequencer page in the song editors' place while its "Mixer"
    // button is on (MainComponentMixer.cpp).
    MixerPanel mixerPanel { engine };
    MainMixerHost mixerHost { *this };
    void wireMixer();
    // Brings the mixer's strips up to date while it shows.
    void refreshMixer();
    // "Rename the group": the group's new name through renameGroupBus.
    void askGroupName (int group);

    // The Sequencer page, and what it asks of the window (MainComponentSequencer.cpp).
    SequencerPage sequencer { *this };
    Song& currentSong() override { return song; }
    Tuning& currentTuning() override { return tuning; }
    SongPlayer& player() override { return playbackState; }
    void songEditBegins() override;
    void stepSongHistory (bool redo) override;
    bool songCanUndo() const override;
    bool songCanRedo() const override;
    int editedLayer() const override { return currentLayer; }
    void selectEditedLayer (int slot) override;
    std::vector<int> trackOrder() const override { return engine.layerOrder(); }
    juce::String trackName (int track) const override;
    LayerSettings* trackLayer (int track) override;
    bool trackFlag (int track, int which) const override;
    void toggleTrackFlag (int track, int which) override;
    void ensureSpoolTapes() override { engine.ensureSpoolTapes(); }
    void auditionNote (int pitch, bool on) override;
    void importMidi() override;
    void showExportMenu (juce::Component& button) override;
    void toggleSoundIn() override;
    bool soundInOn() const override { return soundIn.soundInOn.load(); }
    bool hearsInput() const override { return hearInput.load(); }
    void setHearsInput (bool on) override { hearInput = on; }
    void followChanged (bool on) override;
    bool keysPlayThisTrack() const override { return keysThisTrack; }
    void setKeysPlayThisTrack (bool on) override;
    void chopClip (int track, int clipIndex, int mode) override;
    // The same, true when the slices were made.
    bool chopClipOntoLayer (int track, int clipIndex, int mode);
    bool windowKeyPressed (const juce::KeyPress& key) override { return keyPressed (key); }
    void recordingStarts() override { automationRecorder.forget(); }
    int activeLayerCount() const override { return (int) engine.layerOrder().size(); }
    void setKeyboardCaption (const juce::String& text) override;
    bool soundInTakeRecording() const override { return soundIn.takeRecording.load(); }
    // The keyboard strip's caption narrows the keys to the edited track when clicked.
    void wireSequencerPage();
    // Where resized put the areas that belong to pages and panels.
    MainLayout layout;

    // The Tuning and Capture pages, laid out in the page area's lower 216 px.
    TuningPage tuningPageView { tuning, keyFrequencies, keyboard };
    MainCaptureHost captureHost { *this };
    CapturePage capturePageView { captureHost };
    void buildTuningAndCapturePages();
    // Opens the window's file chooser and hands the chosen file over.
    // Starts in Documents unless another folder is given.
    void chooseFileToOpen (const juce::String& title, const juce::String& patterns,
                           std::function<void (const juce::File&)> opened, const juce::File& startFolder = {});
    // The wave frame the wave editor shows, a sound undo step of the edited layer, and the
    // refresh of what shows the edited layer's sound, as the pages ask for them.
    int shownWaveFrame() const;
    void soundUndoStep (const juce::String& key);
    void refreshEditedSound();

    // The voice library and sounds panels, and the one preview both play through (added
    // on top of every block).
    PreviewPlayer previewPlayer;
    Previews previews { previewPlayer, [this] (const juce::String& path, juce::String& error) { return getCachedAudio (path, error); } };
    LibraryPanel libraryPanel;
    SoundsPanel soundsPanel;
    juce::String lastVoiceMessage;   // the last "Not saved" text, empty after a good save
    void buildVoicePanels();
    // The clip callbacks of the editor host and the sounds panel.
    void wireClips();
    // Shows or hides a side panel with its header toggle; hiding stops the preview.
    void showSidePanel (juce::Component& panel, juce::Button& toggle, bool shown);
    void previewSound (const juce::File& file);
    void previewVoice (const LibraryVoice& voice);
    // The demo script's picks: the voice or sound of that name selected and heard.
    bool pickLibraryVoice (const juce::String& name);
    bool pickSound (const juce::String& name);
    void addVoiceAsLayer (const LibraryVoice& voice);
    void replaceLayerWithVoice (const LibraryVoice& voice);
    void showSaveVoiceDialog();
    bool saveLayerAsVoice (const juce::String& name, const juce::String& category, const juce::String& description);

    // MIDI controller links (MainComponentLinks.cpp): the published table, learning and the
    // events the audio thread applied; the knob being learnt, and the status beside the tabs.
    MidiLinks links;
    int learnTarget = 0;
    juce::String learnParam;
    bool learnFlag = false;
    juce::Label linkStatusLabel;
    AutomationRecorder automationRecorder;
    // The links the published table was built from: the knobs never change, so a publish
    // of a song whose links are these builds nothing.
    std::vector<MidiLink> linksInTable;
    void wireLinks();
    void rebuildLinkTable();
    // The knob menu's "Automate it": a point of the knob's value at the playhead in the
    // current track's lane of its key, the Sequencer page and its lanes shown.
    void automateKnob (const ControlBinding& binding);
    // The status display's share: a learnt controller linked, the applied events shown and
    // recorded, the mixer's meters, and every third tick while playing the controls
    // automation moves.
    void followLinksAndMixer();
    // One recorded point (no publish); true when the song changed.
    bool writeAutomationPoint (int track, const juce::String& key, double value);
    // After recorded points: the song published, the lanes repainted.
    void automationWritten();
    // One controller message on channel 1, as MIDI input's are handled: learnt while MIDI
    // learn waits, else through the link table (number and value masked to 0..127). For the
    // demo recorder, which has no audio thread: the link events have one writer only.
    void handleControllerMessage (int controller, int value);
    // Links the learnt controller to the learn target (one song undo step), then handles
    // the events of what the links set. Every tick.
    void completeMidiLearn();
    // Links a knob to a controller at once, as its menu and a moved controller would.
    bool linkControl (const ControlBinding& binding, int controller);
    bool linkControlByName (const juce::String& name, int controller);
    // The song's tempo at beat 0 (clamped to 20..400), else a tempo point (one song undo step).
    void setTempoAt (double beat, double bpm);
    // A point on the edited track's lane of the setting (made when missing) through the
    // Sequencer page's automation lanes; false when the setting cannot be automated.
    bool addAutomationPoint (const juce::String& key, double beat, float value);
    // The first laid-out key of the keyboard strip that plays the key, in this component's
    // coordinates; empty when none does.
    juce::Rectangle<float> keyboardKeyBounds (int key) const;
    void playKeyboardNote (int key, float velocity);
    void stopKeyboardNote (int key);
    // The Hold toggle set without its notification, and every slot held at the slider's frequency.
    void setHold (bool on);

    // The demo recorder's fake pointer and caption; shown only in the recorder's copy.
    CursorOverlay cursorOverlay;

    // The settings file's place and options.
    static juce::PropertiesFile::Options settingsOptions();
    static juce::File settingsFile();

private:
    void saveChosenFile (const juce::File& file);
    void runAfterSave();
    void closeStartPanel();

    void buildWindowControls();
    void wireHeaderBar();
    void wireEffectsPages();
    void keepOverlayOnTop();
    PluginMenuTarget pluginMenuTarget();
    void startAudioDevice();
    void wireLayerList();
    void wireVoicePage();
    class RowDrag;
    void layoutKnobGroups (juce::Rectangle<int> knobArea, int pageWidth);
    // Lays the knob rows out again after a choice box got other items (the layers a
    // compressor may hear), so that its longest one keeps its room.
    void choiceTextsChanged();
    ButtonRowGroups waveToolRow();

    // Steps 9 to 17 of a block, shared by the device and the offline render.
    void renderSongAndMix (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
