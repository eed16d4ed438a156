#include "pages/SoundUndo.h"
#include "engine/synth/WaveFrames.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "model/WaveShapes.h"
#include <gtest/gtest.h>

namespace
{
// The window as far as the sound undo sees it, with a clock the test moves.
struct UndoRig : SoundUndo::Host
{
    KeyFrequencyTable keys;
    std::unique_ptr<SoundEngine> engine = std::make_unique<SoundEngine> (keys);
    double now = 1000.0;
    SoundUndo undo { *engine, *this, [this] { return now; } };

    int edited = 0, bus = 0, frame = 0;
    bool master = false, filling = false;
    std::vector<juce::String> calls;
    bool undoOn = false, redoOn = false;

    int editedLayer() const override { return edited; }
    int selectedBus() const override { return bus; }
    bool masterEffectsShown() const override { return master; }
    bool fillingControls() const override { return filling; }
    int frameShown() const override { return frame; }
    void selectLayer (int slot) override { edited = slot; calls.push_back ("layer " + juce::String (slot)); }
    void selectEffectBus (int b) override { bus = b; calls.push_back ("bus " + juce::String (b)); }
    void refreshBoundControls (bool buses) override { calls.push_back (buses ? "refresh buses" : "refresh layer"); }
    void showWaveFrame (int f) override { calls.push_back ("frame " + juce::String (f)); }
    void soundUndoChanged (bool u, bool r) override { undoOn = u; redoOn = r; }

    // A change as a knob makes it: the step first, then the value.
    void turn (const char* key, double value, double afterMs = 100.0)
    {
        now += afterMs;
        undo.push (key);
        setLayerParam (engine->layer (edited), key, value);
    }
};
} // namespace

// Quick changes of one key merge; a pause of 1.5 s, another key or the empty key start a
// new step; filling controls from the model pushes nothing.
TEST (SoundUndo, StepsMergeOnlyForOneKeyWithinFifteenHundredMilliseconds)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, double>> pushes;   // key and milliseconds since the last
        size_t steps;
    };
    const Case cases[] = {
        { "one knob turned for five seconds", { { "cutoff", 0 }, { "cutoff", 1400 }, { "cutoff", 1400 }, { "cutoff", 1400 }, { "cutoff", 800 } }, 1 },
        { "a pause of 1.5 s", { { "cutoff", 0 }, { "cutoff", 1500 } }, 2 },
        { "A, B, A", { { "cutoff", 0 }, { "reso", 100 }, { "cutoff", 100 } }, 3 },
        { "two wave-tool clicks", { { "", 0 }, { "", 10 } }, 2 },
    };
    for (const auto& c : cases)
    {
        UndoRig rig;
        for (const auto& [key, after] : c.pushes)
        {
            rig.now += after;
            rig.undo.push (key);
        }
        EXPECT_EQ (rig.undo.undoList().size(), c.steps) << c.name;
        EXPECT_TRUE (rig.undoOn) << c.name;
    }

    UndoRig rig;
    rig.filling = true;
    rig.undo.push ("cutoff");
    EXPECT_FALSE (rig.undo.canUndo());
}

// A layer's step brings back its settings, effects, wave frames and name, re-selects the
// layer and shows the frame that showed; redo goes forward again.
TEST (SoundUndo, UndoRestoresTheLayerAndSelectsItAgain)
{
    UndoRig rig;
    auto& layer = rig.engine->layer (0);
    setLayerParam (layer, "cutoff", 1200);
    rig.frame = 0;
    rig.undo.push ("");
    insertWaveFrame (layer.frames, 1, makeSquareFrame());
    setLayerParam (layer, "cutoff", 300);
    setEffectParam (layer.effects, "eq_low", 6);
    layer.name = "Changed";

    const int other = rig.engine->addLayer();
    rig.edited = other;
    rig.frame = 1;
    rig.undo.undoRedo (false);
    EXPECT_NEAR (getLayerParam (layer, "cutoff"), 1200.0, 1e-6);
    EXPECT_NEAR (getEffectParam (layer.effects, "eq_low"), 0.0, 1e-6);
    EXPECT_EQ (waveFrameCount (layer.frames), 1);
    EXPECT_EQ (rig.edited, 0);
    EXPECT_EQ (rig.calls, (std::vector<juce::String> { "layer 0", "frame 0" }));
    EXPECT_FALSE (rig.undoOn);
    EXPECT_TRUE (rig.redoOn);

    rig.undo.undoRedo (true);
    EXPECT_NEAR (getLayerParam (layer, "cutoff"), 300.0, 1e-6);
    EXPECT_EQ (waveFrameCount (layer.frames), 2);
    EXPECT_EQ (layer.name, "Changed");
    EXPECT_TRUE (rig.undoOn);
    EXPECT_FALSE (rig.redoOn);
}

// A Master effects change made on send B, undone while group 2 is selected, goes back
// into send B and selects it again.
TEST (SoundUndo, BusStepWritesIntoItsOwnBusAndReselectsIt)
{
    UndoRig rig;
    rig.master = true;
    rig.bus = 2;
    const double before = getEffectParam (rig.engine->sends[1], "delay_mix");
    rig.undo.push ("delay_mix@master");
    setEffectParam (rig.engine->sends[1], "delay_mix", 0.9);
    rig.bus = 6;
    setEffectParam (rig.engine->groups[1], "delay_mix", 0.2);
    rig.undo.undoRedo (false);
    EXPECT_NEAR (getEffectParam (rig.engine->sends[1], "delay_mix"), before, 1e-6);
    EXPECT_NEAR (getEffectParam (rig.engine->groups[1], "delay_mix"), 0.2, 1e-6);
    EXPECT_EQ (rig.bus, 2);
    EXPECT_EQ (rig.calls.back(), "refresh buses");
}

// At most 200 steps are kept (the oldest goes), a new step empties the redo list, and a
// step of a layer that was removed since moves without changing anything.
TEST (SoundUndo, HistoryIsCappedRedoClearedAndRemovedLayersUntouched)
{
    UndoRig rig;
    for (int i = 0; i < 201; ++i)
        rig.undo.push ("");
    EXPECT_EQ (rig.undo.undoList().size(), 200u);

    rig.undo.undoRedo (false);
    EXPECT_TRUE (rig.undo.canRedo());
    rig.undo.push ("");
    EXPECT_FALSE (rig.undo.canRedo());

    UndoRig gone;
    const int slot = gone.engine->addLayer();
    gone.edited = slot;
    gone.turn ("cutoff", 500);
    gone.engine->removeLayer (slot);
    gone.edited = 0;
    gone.calls.clear();
    gone.undo.undoRedo (false);
    EXPECT_TRUE (gone.calls.empty());
    EXPECT_TRUE (gone.undo.canRedo());
}
