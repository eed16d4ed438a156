/*
 * Finds settings by key by walking visitLayerParams with a visitor, so reading, writing and
 * copying share one list of fields and a setting added there is reached by all of them.
 */
#include "model/LayerParamKeys.h"
#include "model/NamedValueVisitors.h"
#include "model/SettingField.h"

bool setLayerParam (LayerSettings& layer, const juce::String& key, double value) noexcept
{
    SettingFinder<false> finder (key);
    visitLayerParams (layer, finder);
    // The range is found from the field's place in the walk and must be set before store, which
    // holds the value within it.
    if (finder.result.found())
        finder.result.range = &settingRangeInWalk (walkPlaceInLayer (layer, fieldAddress (finder.result)));
    return finder.result.store (value);
}

double getLayerParam (const LayerSettings& layer, const juce::String& key) noexcept
{
    SettingFinder<true> finder (key);
    visitLayerParams (layer, finder);
    return finder.result.load();
}

juce::NamedValueSet layerParamsToVar (const LayerSettings& layer)
{
    juce::NamedValueSet values;
    visitLayerParams (layer, ToVarVisitor { values });
    return values;
}

void layerParamsFromVar (LayerSettings& layer, const juce::NamedValueSet& values)
{
    visitLayerParams (layer, FromVarVisitor { values });
}

void copyLayerParams (const LayerSettings& source, LayerSettings& target)
{
    layerParamsFromVar (target, layerParamsToVar (source));
}
