#pragma once
#include "model/EffectParams.h"
#include <juce_core/juce_core.h>

class FxOrderPanel;
class SoundEngine;
class Spool;
class SpoolPanel;

// What the effect order panel and the Spool panel need of the main window: the chain that
// the shown effects page edits (the edited layer's, or the chosen bus's on the "Master
// effects" page), the sound undo stack and the buttons that open the panels.
class EffectPanelsHost
{
public:
    virtual ~EffectPanelsHost() = default;

    virtual bool masterEffectsPageShown() = 0;
    virtual EffectParams& editedEffects() = 0;
    virtual Spool* editedSpool() = 0;
    // A sound undo step of this name; steps of one name within 1500 ms merge.
    virtual void pushSoundUndo (const juce::String& stepName) = 0;
    // Forgets the name remembered for merging, so the next step stands on its own.
    virtual void forgetUndoMergeName() = 0;
    virtual void refreshSpoolButton() = 0;
    virtual void showFxOrderPanel (bool shown) = 0;
    virtual void hideSpoolPanel() = 0;
};

// The chain and Spool of a bus as the effects pages' bus selector numbers them: 1 to 4
// the sends A to D, 5 to 8 the groups 1 to 4, anything else the master.
struct EffectTarget
{
    EffectParams* params = nullptr;
    Spool* spool = nullptr;
};
EffectTarget busEffectTarget (SoundEngine& engine, int selectedBus);

// The chain an effects page edits: the chosen bus's on the "Master effects" page, else
// the layer in `slot`.
EffectTarget editedEffectTarget (SoundEngine& engine, bool masterPage, int selectedBus, int slot);

// Fills the panels' callbacks from the host. Every order change becomes an undo step of
// its own ("order", or "order@master" on the Master effects page); a knob's step is named
// after its key (with "@master" there) and a preset's "spoolpreset".
void bindFxOrderPanel (FxOrderPanel& panel, EffectPanelsHost& host);
void bindSpoolPanel (SpoolPanel& panel, EffectPanelsHost& host);
