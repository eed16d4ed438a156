#pragma once
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <memory>
#include <vector>
#include "app/ExportMenu.h"
#include "app/LiveMidiInput.h"
#include "editors/KeyboardView.h"
#include "engine/playback/SongPlayer.h"
#include "engine/SoundEngine.h"
#include "engine/export/SoundInRecording.h"
#include "model/KeyFrequencyTable.h"
#include "model/Song.h"
#include "model/Tuning.h"

// The content of the main window and the hub of the program: it owns the sound engine,
// the song, the tuning and its key frequencies, the song player and the keyboard, keeps
// the settings file, and is the audio source of the device. The copy that the demo
// recorder drives (interactive false) opens no device, no settings file and no MIDI
// input, and runs no timer: its sound comes from renderBlockOffline.
class MainComponent : public juce::AudioAppComponent,
                      public juce::Timer,
                      public juce::FocusChangeListener,
                      public ExportMenuHost
{
public:
    explicit MainComponent (bool interactive);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    // The computer keys play the keyboard strip wherever the focus is inside the
    // window, except while the user types into a text box.
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;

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

    void timerCallback() override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    // Hands the audio thread the playback copy of the song (pattern blocks expanded).
    void publishSong() override;

    // The window's one file chooser (save or open), started in the user folder for
    // project files and in Documents otherwise; the chosen file is written or opened.
    void launchFileChooser (bool save, const juce::String& title, const juce::String& patterns) override;

    // Writes the song by the file's extension: a project or instrument file, or a MIDI
    // file; false on failure (the previous file is kept).
    bool writeSongFile (const juce::File& file);

    // What the export needs of the window.
    Song& editedSong() override { return song; }
    SongPlayer& songPlayer() override { return playbackState; }
    SoundEngine& soundEngine() override { return engine; }
    juce::SpinLock& engineLock() override { return engineLockValue; }
    double deviceSampleRate() const override { return sampleRate; }
    juce::MidiBuffer* trackMidi() override { return trackMidiBuffers; }
    bool isInteractive() const override { return interactive; }
    void refreshTransport() override {}
    juce::Component& exportButton() override { return exportButtonControl; }
    std::unique_ptr<juce::FileChooser>& fileChooser() override { return fileChooserValue; }
    std::unique_ptr<juce::ThreadWithProgressWindow>& exportJob() override { return exportJobValue; }
    juce::File songFile() const override { return songFileValue; }

    // Opens a file by its extension: a project or instrument file into the engine, the
    // tuning and the song; a MIDI file as a new song with a layer per track; a Scala
    // scale as the tuning. True when it was taken; a failure is shown in an alert.
    bool openSongOrMedia (const juce::File& file);

    // Parses the scale text into a copy of the tuning; a good parse replaces the tuning
    // and refills the key frequencies, a bad one only keeps its message in the tuning.
    void applyScaleText (const juce::String& text);

    // The layer the editors and keys work on: the first layer in play order at start.
    void selectLayer (int slot);

    //==============================================================================
    juce::TooltipWindow tooltipWindow;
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

    // The demo script's stand-in for the sound input (offline render only).
    std::shared_ptr<const juce::AudioBuffer<float>> scriptInput;
    int scriptInputPosition = 0;

    double sampleRate = 48000.0;
    Song song;
    juce::MidiBuffer trackMidiBuffers[SongPlayer::numTracks];
    juce::MidiBuffer blockMidi;   // the block's merged MIDI, storage reserved on prepare

    bool keysThisTrack = false;
    std::atomic<int> keysTarget { -1 };   // layer the keyboards play, -1 every layer
    // Guards the engine between the audio callback and an export, which holds it for a
    // whole file. The callback only ever tries it once (one compare-exchange) and plays
    // silence when it is held.
    juce::SpinLock engineLockValue;
    std::atomic<float> loadPeak { 0.0f }; // decaying peak of the block time over the block length

    bool followPlayhead = false;
    std::unique_ptr<juce::PropertiesFile> settings;   // only in the interactive window
    juce::File songFileValue;
    // The "Export..." button: its menu is there for the Sequencer page, which shows it.
    juce::TextButton exportButtonControl { "Export..." };
    std::unique_ptr<juce::FileChooser> fileChooserValue;
    std::unique_ptr<juce::ThreadWithProgressWindow> exportJobValue;

    // The settings file's place and options.
    static juce::PropertiesFile::Options settingsOptions();
    static juce::File settingsFile();

private:
    // Steps 9 to 17 of a block, shared by the device and the offline render.
    void renderSongAndMix (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
