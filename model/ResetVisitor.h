#pragma once
#include <juce_core/juce_core.h>
#include "model/EffectParams.h"
#include "model/LayerSettings.h"

// The effects pages' reset walk. visitEffectParams runs it over a record of default
// settings; every visited setting whose key does not begin with "spool_" is written to the
// page's target: the selected bus's effect record on the Master effects page (through
// setEffectParam), otherwise the edited layer (through setLayerParam). Every Spool setting,
// "spool_on" included, keeps its value; the order keys are part of the walk, so a reset
// restores the order 0 to 10. The keyless Spool controls are never visited.
// Allocates (keys become juce::Strings): message thread only.
class ResetVisitor
{
public:
    ResetVisitor (bool masterPageShown, EffectParams& selectedBusEffects, LayerSettings& currentLayer) noexcept;

    void visitInt (const char* key, const std::atomic<int>& value);
    void visitFloat (const char* key, const std::atomic<float>& value);

private:
    void reset (const char* key, double value);

    bool masterPage;
    EffectParams& busEffects;
    LayerSettings& layer;
};

// The record the Master effects page edits for MainComponent::selectedBus: 1 to 4 sends A
// to D, 5 to 8 groups 1 to 4, 0 or any other value the master.
EffectParams& selectedBusEffectParams (int selectedBus, EffectParams& master,
                                       EffectParams (&sends)[4], EffectParams (&groups)[4]) noexcept;

// Runs the reset walk over the given defaults (a fresh record, or a send's default effect
// when a send is selected). masterPageShown chooses the target as described above.
// Message thread.
void runResetWalk (const EffectParams& defaults, bool masterPageShown,
                   EffectParams& selectedBusEffects, LayerSettings& currentLayer);
