/*
 * Computes the pitch of a key from the parsed scale, and saves and loads the tuning as JSON.
 * placeOfKey splits a key's distance from baseKey into whole periods and a degree; centsOfKey
 * turns these into cents, and frequencyOfKey turns the cents into Hz, from which the playback
 * table is filled. All of this reads the parsed degrees and period, so the scale text must be
 * parsed again whenever it changes, as the constructor and tuningFromJson do.
 */
#include "model/Tuning.h"
#include "model/KeyFrequencyTable.h"
#include "model/ScaleText.h"
#include <cmath>

Tuning::Tuning()
    : scale (equalStepsText (12)),
      degrees { { 0.0, "1/1" } }
{
    parseScaleText (*this);
}

namespace
{
    // Where a key falls in the scale: how many periods from baseKey, and which degree.
    struct KeyPlace
    {
        juce::int64 periodNumber = 0;
        int degreeIndex = 0;
    };

    KeyPlace placeOfKey (const Tuning& tuning, int key)
    {
        // Kept wide so that keys far outside 0..127 cannot overflow the difference.
        const juce::int64 d = (juce::int64) key - (juce::int64) tuning.baseKey;
        // An empty degree list counts as one degree, which avoids a division by zero; degreeAt
        // then supplies the unison.
        const auto n = (juce::int64) juce::jmax ((size_t) 1, tuning.degrees.size());

        KeyPlace place;
        // Rounds down, not towards zero, so that keys below baseKey work: with base 69 and 12
        // degrees, key 60 has d = -9, giving period -1 and degree 3, which is -1200 + 300 = -900
        // cents in 12 equal.
        place.periodNumber = (juce::int64) std::floor ((double) d / (double) n);
        place.degreeIndex = (int) (((d % n) + n) % n);
        return place;
    }

    const ScaleDegree& degreeAt (const Tuning& tuning, int index)
    {
        // Static because the function returns a reference, which must outlive the call.
        static const ScaleDegree unison { 0.0, "1/1" };
        return (size_t) index < tuning.degrees.size() ? tuning.degrees[(size_t) index] : unison;
    }

    int clampKey (int key)
    {
        return juce::jlimit (0, 127, key);
    }

    // A key number read from a file: whole part, clamped to 0..127 (also for numbers far
    // beyond the range of an int, which a plain conversion would wrap).
    int keyFromVar (const juce::var& value)
    {
        const double v = std::trunc ((double) value);

        // The negated test also sends NaN to 0, which could not be converted to an int.
        if (! (v > 0.0))
            return 0;

        return v >= 127.0 ? 127 : (int) v;
    }
}

double centsOfKey (const Tuning& tuning, int key)
{
    const auto place = placeOfKey (tuning, key);
    // Only the offset lookup clamps the key: key 130 keeps its own pitch but borrows the offset of
    // key 127.
    return (double) place.periodNumber * tuning.period
         + degreeAt (tuning, place.degreeIndex).cents
         + tuning.transpose
         + tuning.keyOffsets[(size_t) clampKey (key)];
}

double frequencyOfKey (const Tuning& tuning, int key)
{
    // 1200 cents double the frequency, so -900 cents from 440 Hz gives about 261.63 Hz.
    return tuning.baseHz * std::pow (2.0, centsOfKey (tuning, key) / 1200.0);
}

int degreeOfKey (const Tuning& tuning, int key)
{
    return placeOfKey (tuning, key).degreeIndex;
}

juce::String degreeLabelOfKey (const Tuning& tuning, int key)
{
    return degreeAt (tuning, degreeOfKey (tuning, key)).label;
}

juce::String describeTuning (const Tuning& tuning)
{
    if (tuning.error.isNotEmpty())
        return tuning.error;

    return juce::String ((int) tuning.degrees.size()) + " keys per period of "
         + juce::String (tuning.period, 2) + " cents";
}

void rebuildFrequencyTable (const Tuning& tuning, KeyFrequencyTable& table)
{
    for (int key = 0; key < KeyFrequencyTable::numKeys; ++key)
        table.setFrequency (key, frequencyOfKey (tuning, key));
}

juce::var tuningToJson (const Tuning& tuning)
{
    // Only offsets other than zero are written, as [key, cents] pairs; the loader starts from
    // zeros to match.
    juce::Array<juce::var> offsets;

    for (int key = 0; key < 128; ++key)
        if (tuning.keyOffsets[(size_t) key] != 0.0)
            offsets.add (juce::Array<juce::var> { juce::var (key), juce::var (tuning.keyOffsets[(size_t) key]) });

    // The var returned below takes shared ownership of this object, so nothing here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("scale", tuning.scale);
    object->setProperty ("baseKey", tuning.baseKey);
    object->setProperty ("baseHz", tuning.baseHz);
    object->setProperty ("transpose", tuning.transpose);
    object->setProperty ("customLayout", tuning.customLayout);
    object->setProperty ("keyOffsets", offsets);
    return juce::var (object);
}

void tuningFromJson (Tuning& tuning, const juce::var& object)
{
    auto has = [&object] (const char* key) { return object.hasProperty (key); };

    tuning.scale = has ("scale") ? object["scale"].toString() : equalStepsText (12);
    tuning.baseKey = has ("baseKey") ? keyFromVar (object["baseKey"]) : 69;
    tuning.baseHz = has ("baseHz") ? (double) object["baseHz"] : 440.0;
    tuning.transpose = has ("transpose") ? (double) object["transpose"] : 0.0;
    tuning.customLayout = has ("customLayout") && (bool) object["customLayout"];

    tuning.keyOffsets.fill (0.0);

    // getArray gives null for a missing or non-array value, which leaves the offsets at zero.
    // Malformed pairs are skipped, and the last of several pairs for one key wins.
    if (const auto* offsets = object["keyOffsets"].getArray())
        for (const auto& pair : *offsets)
            if (pair.isArray() && pair.size() == 2)
                tuning.keyOffsets[(size_t) keyFromVar (pair[0])] = (double) pair[1];

    // A file with scale text that no longer parses opens in 12 equal rather than not at all.
    if (! parseScaleText (tuning))
    {
        tuning.scale = equalStepsText (12);
        // Parsed again so that degrees and period belong to the replacement text.
        parseScaleText (tuning);
    }
}
