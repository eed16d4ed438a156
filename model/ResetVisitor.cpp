/*
 * Copies default effect settings, key by key, into the record that the shown page edits.
 * runResetWalk hands a temporary visitor to visitEffectParams, and the visits to int and float
 * fields both end in reset, which writes through the setter of the chosen target. The visitor
 * keeps references, so both targets have to outlive the walk.
 */
#include "model/ResetVisitor.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include <cstring>

ResetVisitor::ResetVisitor (bool masterPageShown, EffectParams& selectedBusEffects, LayerSettings& currentLayer) noexcept
    : masterPage (masterPageShown), busEffects (selectedBusEffects), layer (currentLayer)
{
}

void ResetVisitor::visitInt (const char* key, const std::atomic<int>& value)
{
    // A double holds every 32-bit int and every float exactly, so one path serves both kinds.
    reset (key, (double) value.load());
}

void ResetVisitor::visitFloat (const char* key, const std::atomic<float>& value)
{
    reset (key, (double) value.load());
}

void ResetVisitor::reset (const char* key, double value)
{
    // A page reset leaves every Spool setting, "spool_on" included, as it was.
    if (std::strncmp (key, "spool_", 6) == 0)
        return;

    if (masterPage)
        setEffectParam (busEffects, key, value);
    else
        setLayerParam (layer, key, value);
}

EffectParams& selectedBusEffectParams (int selectedBus, EffectParams& master,
                                       EffectParams (&sends)[4], EffectParams (&groups)[4]) noexcept
{
    // Bus numbers start at 1 and the arrays at 0: bus 3 gives sends[2], bus 7 gives groups[2].
    if (selectedBus >= 1 && selectedBus <= 4)
        return sends[selectedBus - 1];
    if (selectedBus >= 5 && selectedBus <= 8)
        return groups[selectedBus - 5];
    return master;
}

void runResetWalk (const EffectParams& defaults, bool masterPageShown,
                   EffectParams& selectedBusEffects, LayerSettings& currentLayer)
{
    visitEffectParams (defaults, ResetVisitor (masterPageShown, selectedBusEffects, currentLayer));
}
