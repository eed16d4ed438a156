/*
 * Builds a layer's drum kit in stages: the default sounds, then the changes of the numbered
 * preset, then the user's edits for single keys. Edits multiply what the preset left, so the same
 * edit gives different results on different kits. The finished kit is handed to the synthesiser as
 * a shared constant object, so a later change means building and publishing a new one.
 */
#include "engine/synth/DrumKit.h"
#include "engine/synth/LayerSynth.h"
#include <algorithm>
#include <cmath>

// The pitch sweep time is left alone, so a shortened drum keeps the speed of its attack: at 0.55 a
// body decay of 0.5 becomes 0.275.
void scaleDrumTimes (DrumKit& kit, float factor) noexcept
{
    for (auto& s : kit)
    {
        s.bodyDecay *= factor;
        s.partialDecay *= factor;
        s.noiseDecay *= factor;
        s.hold *= factor;
    }
}

DrumKit makeDrumKit (int kitNumber)
{
    DrumKit kit = defaultDrumSounds();

    switch (kitNumber)
    {
        case 1: // Electronic: long deep kick, snappier snares, brighter hats, boomy toms
        {
            auto& kick = kit[36];
            kick.endFrequency = 42.0;
            kick.sweepTime = 0.07;
            kick.bodyDecay = 0.8f;
            kick.noiseLevel = 0.0f;
            // Copied after the changes above, since kick refers to key 36 alone; a change made
            // below this line would not reach key 35.
            kit[35] = kick;

            for (int k : { 38, 40 })
            {
                kit[(size_t) k].bodyLevel = 0.75f;
                kit[(size_t) k].noiseLevel = 0.6f;
                kit[(size_t) k].noiseDecay = 0.12f;
            }
            for (int k : { 42, 44, 46 })
            {
                kit[(size_t) k].bodyLevel = 0.12f;
                kit[(size_t) k].partialLevel = 0.12f;
                kit[(size_t) k].noiseHighPass = 9000.0f;
            }
            for (int k : { 41, 43, 45, 47, 48, 50 })
            {
                kit[(size_t) k].sweepTime = 0.06;
                kit[(size_t) k].bodyDecay = 0.5f;
                kit[(size_t) k].noiseLevel = 0.0f;
            }
            kit[39].noiseLevel = 1.0f;
            kit[39].gateRate = 140.0f;
            break;
        }
        case 2: // Tight
            scaleDrumTimes (kit, 0.55f);
            break;
        case 3: // Lo-fi: dull, slightly flat, shorter
            for (auto& s : kit)
            {
                // Only lowers the cutoff: a sound already below 5000 keeps its own value.
                s.noiseLowPass = std::min (s.noiseLowPass, 5000.0f);
                // Both ends of the sweep take the same factor, which keeps its interval and drops
                // the pitch by just over a semitone.
                s.startFrequency *= 0.94;
                s.endFrequency *= 0.94;
                s.noiseHighPass *= 0.5f;
            }
            scaleDrumTimes (kit, 0.8f);
            break;
        case 4: // Big room: everything rings longer, deeper kick and snare
            scaleDrumTimes (kit, 1.6f);
            kit[36].endFrequency = 44.0;
            kit[38].endFrequency = 160.0;
            break;
        default:
            break;
    }
    return kit;
}

DrumKit applyDrumEdits (int kitNumber, std::span<const DrumEdit, 128> edits)
{
    DrumKit kit = makeDrumKit (kitNumber);

    for (size_t key = 0; key < kit.size(); ++key)
    {
        const auto& e = edits[key];
        // Besides saving work, this keeps the filter limits below from altering a key the user has
        // not touched.
        if (e.isNeutral())
            continue;

        auto& s = kit[key];
        // Pitch is in semitones: 12 doubles both frequencies, -12 halves them.
        const double pitchFactor = std::pow (2.0, (double) e.pitch / 12.0);
        s.startFrequency *= pitchFactor;
        s.endFrequency *= pitchFactor;
        s.bodyDecay *= e.decay;
        s.partialDecay *= e.decay;
        s.noiseDecay *= e.decay;
        s.hold *= e.decay;
        s.bodyLevel *= e.tone;
        s.partialLevel *= e.tone;
        s.noiseLevel *= e.noise;
        // Brightness is in octaves and moves both cutoffs. With the Electronic hats' high-pass at
        // 9000, a value of 1 gives 18000, and 2 would give 36000 but is held at 18000.
        const float b = (float) std::pow (2.0, (double) e.brightness);
        s.noiseHighPass = std::clamp (s.noiseHighPass * b, 20.0f, 18000.0f);
        s.noiseLowPass = std::clamp (s.noiseLowPass * b, 200.0f, 20000.0f);
    }
    return kit;
}

void buildDrumKit (LayerSynth& synth, int kitNumber, std::span<const DrumEdit, 128> edits)
{
    synth.kitHolder.publish (std::make_shared<const DrumKit> (applyDrumEdits (kitNumber, edits)));
}

const std::shared_ptr<const DrumKit>& standardDrumKit()
{
    static const std::shared_ptr<const DrumKit> kit = std::make_shared<const DrumKit> (makeDrumKit (0));
    return kit;
}

const juce::StringArray& drumKitNames()
{
    static const juce::StringArray names { "Standard", "Electronic", "Tight", "Lo-fi", "Big room" };
    return names;
}

const std::vector<int>& drumKeyOrder()
{
    // A row's position is not its key: row 0 is key 36 and row 19 is key 35. Keys left out, such
    // as 58, still go through the kit building above.
    static const std::vector<int> order { 36, 38, 37, 39, 42, 44, 46, 49, 51, 53, 41, 45, 48, 50,
                                          54, 56, 55, 52, 57, 35, 40, 43, 47, 59, 60, 61, 62, 63,
                                          64, 65, 66, 67, 68, 69, 70, 75, 76, 77, 80, 81, 82 };
    return order;
}
