#pragma once
#include "model/TextDigest.h"
#include "recorder/RecorderHost.h"

class MainComponent;

// The main component as the demo recorder sees it: its controls by script name and the
// few operations the script's commands call. A name the window has no control for
// answers null.
class MainRecorderHost : public RecorderHost
{
public:
    explicit MainRecorderHost (MainComponent& main);
    ~MainRecorderHost() override;

    juce::Component& window() override;
    CursorOverlay& overlay() override;
    void prepareSound (int blockSize, double sampleRate) override;
    void renderSound (juce::AudioBuffer<float>& buffer, int start, int numSamples) override;
    void updateStatusDisplay() override;

    juce::Component* fixedControl (const juce::String& name) override;
    juce::Slider* fixedSlider (const juce::String& name) override;
    juce::ComboBox* fixedComboBox (const juce::String& name) override;
    juce::Component* panelControl (ScriptPanel panel, const juce::String& rest) override;
    juce::Component* layerRowControl (int row, int column) override;
    const std::vector<std::unique_ptr<ControlBinding>>& bindings() override;
    KeyboardView* keyboardView() override;

    bool setHoldFrequency (bool on) override;
    juce::MidiKeyboardState& keyboardState() override;
    bool forwardKey (const juce::KeyPress& key) override;
    bool applyScaleText (const juce::String& text) override;
    bool handleControllerMessage (int controller, int value) override;
    bool linkController (const ControlBinding& binding, int controller) override;
    bool isSongDirty() override;
    bool exportSong (const juce::File& file, bool perTrack, juce::String& error) override;
    bool openFile (const juce::File& file) override;
    bool saveFile (const juce::File& file) override;
    bool setSoundInput (const juce::File& file) override;
    int scanPlugins (const juce::String& folder) override;
    bool setInstrumentPlugin (const juce::String& name) override;
    bool addPluginEffect (const juce::String& name) override;
    bool setPluginParameter (int slot, int index, double value) override;
    bool changeTempo (double beat, double bpm) override;

    WaveEditor* waveEditor() override;
    SequencerPage* sequencerPage() override;
    TuningPage* tuningPage() override;
    CapturePage* capturePage() override;
    LibraryPanel* libraryPanel() override;
    SoundsPanel* soundsPanel() override;
    void pushSongUndo() override;
    void publishSong() override;
    void refreshTransport() override;
    bool pickLibraryVoice (const juce::String& name) override;
    bool pickSound (const juce::String& name) override;
    juce::String saveLayerAsVoice (const juce::String& name, const juce::String& category, const juce::String& description) override;
    bool renameGroupBus (int group, const juce::String& name) override;
    bool chopClipAt (double beat, int mode) override;
    bool stretchClipAt (double beat, double tempo) override;
    bool addAudioClip (const juce::File& file, int track, double beat) override;
    bool applyPatternBlockAction (int track, int block, int action) override;

private:
    MainComponent& main;
    // The project as last saved or opened here (the song counts as unsaved when it differs).
    TextDigest savedText;
    TextDigest projectText() const;
    // Sound rendered past the last frame asked for: one device block's rest, heard first
    // in the next frame.
    juce::AudioBuffer<float> ahead;
    int aheadFrom = 0, aheadCount = 0;
};
