#pragma once
#include "engine/SoundEngine.h"
#include <juce_core/juce_core.h>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// The effect settings of a bus by its index: 1 to 4 sends A to D, 5 to 8 groups 1 to 4,
// anything else the master.
EffectParams& busEffects (SoundEngine& engine, int busIndex) noexcept;

// One step of the sound's undo: what one layer or one bus sounded like just before a change.
struct SoundSnapshot
{
    int target = 0;               // a layer slot 0..15, or the complement of a bus index
    juce::NamedValueSet values;   // a bus's effect settings; a layer's settings plus "fx:" + effect key
    std::vector<float> frames;    // a layer's wave frames, 2048 samples each, one after another
    std::array<DrumEdit, 128> drumEdits {};
    std::shared_ptr<SampleData> sample;   // shared with the layer, never copied
    juce::String name;
    int frameShown = 0;           // the frame the wave editor showed
};

// Takes a snapshot of a layer slot (target >= 0) or a bus (the complement of its index; a
// complement outside -1..-9 means the master). Message thread.
SoundSnapshot takeSoundSnapshot (SoundEngine& engine, int target, int frameShown);

// Writes a snapshot's sound back into its layer or bus: settings, wave frames, drum kit,
// sample and name. A layer slot no longer in use gets nothing. Message thread.
void applySoundSnapshot (SoundEngine& engine, const SoundSnapshot& snapshot);

// The undo and redo of sound changes, apart from the song's: up to 200 steps; quick runs of
// changes to one control (less than 1500 ms apart) make one step.
class SoundUndo
{
public:
    // What the undo needs of the window around it.
    struct Host
    {
        virtual ~Host() = default;
        virtual int editedLayer() const = 0;
        virtual int selectedBus() const = 0;
        virtual bool masterEffectsShown() const = 0;
        virtual bool fillingControls() const = 0;   // controls are being filled from the model
        virtual int frameShown() const = 0;
        // After a step is applied: make its target the edited layer (which shows everything
        // the layer holds again: its controls, name, tools and list row) or the selected bus
        // (whose controls are then filled again), and show the frame the step was taken on.
        virtual void selectLayer (int slot) = 0;
        virtual void selectEffectBus (int busIndex) = 0;
        virtual void refreshBoundControls (bool buses) = 0;
        virtual void showWaveFrame (int frame) = 0;
        // The Undo and Redo buttons follow these.
        virtual void soundUndoChanged (bool canUndo, bool canRedo) = 0;
    };

    static constexpr int maxSteps = 200;
    static constexpr double mergeMilliseconds = 1500.0;

    // `clock` gives milliseconds (the high-resolution counter when none is given).
    SoundUndo (SoundEngine& engine, Host& host, std::function<double()> clock = {});

    // Called just before a change of the named setting ("@master" for a bus setting, empty
    // for one-off edits, which never merge).
    void push (const juce::String& key);

    // One step back (redo false) or forward again (redo true).
    void undoRedo (bool redo);

    // The next change starts a step of its own.
    void forgetKey() { lastKey = {}; }

    // Drops every step (their layer slots have changed meaning).
    void clear();

    bool canUndo() const noexcept { return ! undoSteps.empty(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }
    const std::vector<SoundSnapshot>& undoList() const noexcept { return undoSteps; }

private:
    SoundEngine& engine;
    Host& host;
    std::function<double()> clock;
    std::vector<SoundSnapshot> undoSteps, redoSteps;
    juce::String lastKey;
    double lastTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE (SoundUndo)
};
