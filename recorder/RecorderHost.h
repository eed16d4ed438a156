#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>
#include "pages/ControlBinding.h"

class CapturePage;
class CursorOverlay;
class KeyboardView;
class LibraryPanel;
class SequencerPage;
class SoundsPanel;
class TuningPage;
class WaveEditor;

// The side panels whose controls a script reaches through their own lookups.
enum class ScriptPanel { spool, sounds, library, fxOrder, mixer };

// What the demo recorder needs of the window it films. The program's main component
// provides it; a window without some part (a test's stand-in) answers null or false for
// it, and the script's command then says so while the run goes on. Message thread only.
class RecorderHost
{
public:
    virtual ~RecorderHost() = default;

    // The filmed component (its size, coordinates and snapshot) and its overlay.
    virtual juce::Component& window() = 0;
    virtual CursorOverlay& overlay() = 0;

    // Sound without a device: prepare once, then render block after block.
    virtual void prepareSound (int blockSize, double sampleRate) = 0;
    virtual void renderSound (juce::AudioBuffer<float>& buffer, int start, int numSamples) = 0;
    // Brings the status texts and live views up to date before a frame is taken.
    virtual void updateStatusDisplay() = 0;

    //==============================================================================
    // Controls by their script name (the canonical names of the lookup's table; null when
    // the window has no such control).
    virtual juce::Component* fixedControl (const juce::String& name) = 0;
    virtual juce::Slider* fixedSlider (const juce::String& name) = 0;
    virtual juce::ComboBox* fixedComboBox (const juce::String& name) = 0;
    // A panel's own lookup on the name as that panel knows it: what follows "sound:" or
    // "lib:" for the sounds and library panels, the whole name for the others (the Spool's
    // without a leading "master_").
    virtual juce::Component* panelControl (ScriptPanel panel, const juce::String& name) = 0;
    // Row 0..15 of the layer list: column 0 its name, 1 mute, 2 solo.
    virtual juce::Component* layerRowControl (int row, int column) = 0;
    virtual const std::vector<std::unique_ptr<ControlBinding>>& bindings() = 0;
    virtual KeyboardView* keyboardView() = 0;

    //==============================================================================
    // Actions; false where the window cannot do it.
    virtual bool setHoldFrequency (bool on) = 0;
    virtual juce::MidiKeyboardState& keyboardState() = 0;
    virtual bool forwardKey (const juce::KeyPress& key) = 0;
    virtual bool applyScaleText (const juce::String& text) = 0;
    virtual bool handleControllerMessage (int controller, int value) = 0;
    virtual bool linkController (const ControlBinding& binding, int controller) = 0;
    virtual bool isSongDirty() = 0;
    virtual bool exportSong (const juce::File& file, bool perTrack, juce::String& error) = 0;
    virtual bool openFile (const juce::File& file) = 0;
    virtual bool saveFile (const juce::File& file) = 0;
    virtual bool setSoundInput (const juce::File& file) = 0;
    virtual int scanPlugins (const juce::String& folder) = 0;
    virtual bool setInstrumentPlugin (const juce::String& name) = 0;
    virtual bool addPluginEffect (const juce::String& name) = 0;
    virtual bool setPluginParameter (int slot, int index, double value) = 0;
    // A tempo change at a beat (the song's tempo at beat 0), published.
    virtual bool changeTempo (double beat, double bpm) = 0;

    //==============================================================================
    // The editors, pages and panels the scripted gestures work in; null while the window
    // has none of them.
    virtual WaveEditor* waveEditor() { return nullptr; }
    virtual SequencerPage* sequencerPage() { return nullptr; }
    virtual TuningPage* tuningPage() { return nullptr; }
    virtual CapturePage* capturePage() { return nullptr; }
    virtual LibraryPanel* libraryPanel() { return nullptr; }
    virtual SoundsPanel* soundsPanel() { return nullptr; }

    // A song edit made outside the editors: an undo step before it, publishing after it,
    // and the transport controls brought in line.
    virtual void pushSongUndo() {}
    virtual void publishSong() {}
    virtual void refreshTransport() {}

    // The library's voice and the user sound of that name selected and heard; false when
    // nothing has the name (or the window has no such panel).
    virtual bool pickLibraryVoice (const juce::String&) { return false; }
    virtual bool pickSound (const juce::String&) { return false; }
    // The edited layer saved as a voice of the user's library (name, category, description);
    // empty when it was written, else why not.
    virtual juce::String saveLayerAsVoice (const juce::String&, const juce::String&, const juce::String&)
    {
        return "this window has no voice library yet";
    }
    // Renames group 0..3; false when the window has no group buses.
    virtual bool renameGroupBus (int, const juce::String&) { return false; }
    // The current track's first audio clip under the beat: chopped onto a new track (mode 0
    // at its hits, 1 into 8, 2 into 16 slices), true when the slices were made; or given
    // its own tempo (above 0) or stretching off, false when the window holds no clips.
    virtual bool chopClipAt (double, int) { return false; }
    virtual bool stretchClipAt (double, double) { return false; }
    // A sound file as an audio clip of the track at the beat; false when the window cannot
    // hold audio clips (a file it cannot read is its own business).
    virtual bool addAudioClip (const juce::File&, int, double) { return false; }
    // An action of a pattern block's menu (1 open .. 7 delete the pattern) on a block of the
    // track; false when the window has no such menu actions.
    virtual bool applyPatternBlockAction (int, int, int) { return false; }
};
