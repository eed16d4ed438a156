/*
 * Reaches settings by walking the record with visitors: a finder picks out a single field by its
 * key, while the named-value visitors carry the whole set in or out.
 */
#include "model/EffectParamKeys.h"
#include "model/NamedValueVisitors.h"
#include "model/SettingField.h"

bool setEffectParam (EffectParams& params, const juce::String& key, double value) noexcept
{
    SettingFinder<false> finder (key);
    visitEffectParams (params, finder);
    // The range is looked up by the field's place in the walk, which needs the address of a found
    // field.
    if (finder.result.found())
        finder.result.range = &settingRangeInWalk (walkPlaceInEffects (params, fieldAddress (finder.result)));
    return finder.result.store (value);
}

double getEffectParam (const EffectParams& params, const juce::String& key) noexcept
{
    SettingFinder<true> finder (key);
    visitEffectParams (params, finder);
    return finder.result.load();
}

juce::NamedValueSet effectParamsToVar (const EffectParams& params)
{
    juce::NamedValueSet values;
    visitEffectParams (params, ToVarVisitor { values });
    return values;
}

void effectParamsFromVar (EffectParams& params, const juce::NamedValueSet& values)
{
    visitEffectParams (params, FromVarVisitor { values });
}

void copyEffectParams (const EffectParams& source, EffectParams& target)
{
    // Goes through a temporary set, so fields the walk leaves out are not touched.
    effectParamsFromVar (target, effectParamsToVar (source));
}
