/*
 * Decides whether a chain can skip a silent block, and moves its running positions on when it
 * does. chainCanRest must come first: restChain checks nothing itself and relies on silent input
 * and effects that hold nothing. The reverb part reaches the framework's private buffers, indices
 * and smoothed settings through member pointers, while the delay and the modulation answer through
 * their own functions. Resting changes positions but no stored sample.
 */
#include "engine/effects/ChainRest.h"
#include "engine/effects/ChainEffects.h"

// The framework's reverb keeps its filters private. A pointer to a private member may be
// named in an explicit instantiation, and a friend defined there hands it out: the reverb
// stays the framework's own, only its state is read.
namespace
{
template <typename Tag, auto member>
struct MemberOf
{
    friend auto memberPointer (Tag) { return member; }
};

// Empty tags, one for each private member: the tag's type alone selects which memberPointer
// overload is called.
struct Combs {};
struct AllPasses {};
struct CombBuffer {};
struct CombSize {};
struct CombIndex {};
struct CombLast {};
struct AllPassBuffer {};
struct AllPassSize {};
struct AllPassIndex {};
struct Damping {};
struct Feedback {};
struct DryGain {};
struct WetGain1 {};
struct WetGain2 {};
// These declarations make the friends visible to ordinary calls. Their auto return types are known
// only once the instantiations below have defined them, so code that uses them must come after
// those.
auto memberPointer (Combs);
auto memberPointer (AllPasses);
auto memberPointer (CombBuffer);
auto memberPointer (CombSize);
auto memberPointer (CombIndex);
auto memberPointer (CombLast);
auto memberPointer (AllPassBuffer);
auto memberPointer (AllPassSize);
auto memberPointer (AllPassIndex);
auto memberPointer (Damping);
auto memberPointer (Feedback);
auto memberPointer (DryGain);
auto memberPointer (WetGain1);
auto memberPointer (WetGain2);
} // namespace

template struct MemberOf<Combs, &juce::Reverb::comb>;
template struct MemberOf<AllPasses, &juce::Reverb::allPass>;
template struct MemberOf<CombBuffer, &juce::Reverb::CombFilter::buffer>;
template struct MemberOf<CombSize, &juce::Reverb::CombFilter::bufferSize>;
template struct MemberOf<CombIndex, &juce::Reverb::CombFilter::bufferIndex>;
template struct MemberOf<CombLast, &juce::Reverb::CombFilter::last>;
template struct MemberOf<AllPassBuffer, &juce::Reverb::AllPassFilter::buffer>;
template struct MemberOf<AllPassSize, &juce::Reverb::AllPassFilter::bufferSize>;
template struct MemberOf<AllPassIndex, &juce::Reverb::AllPassFilter::bufferIndex>;
template struct MemberOf<Damping, &juce::Reverb::damping>;
template struct MemberOf<Feedback, &juce::Reverb::feedback>;
template struct MemberOf<DryGain, &juce::Reverb::dryGain>;
template struct MemberOf<WetGain1, &juce::Reverb::wetGain1>;
template struct MemberOf<WetGain2, &juce::Reverb::wetGain2>;

namespace
{
template <typename Filter>
bool bufferIsZero (const Filter& f, auto bufferMember, auto sizeMember) noexcept
{
    return samplesAreZero ((f.*bufferMember).get(), f.*sizeMember);
}

template <typename Filter>
void moveOn (Filter& f, auto sizeMember, auto indexMember, int numSamples) noexcept
{
    // The index wraps as it would sample by sample: with size 1000, index 900 and 512 samples it
    // becomes 1412 % 1000 = 412. The sum is made in 64 bits so it cannot overflow, and an empty
    // buffer is skipped because a remainder by 0 is undefined.
    const int size = f.*sizeMember;
    if (size > 0)
        f.*indexMember = (int) (((juce::int64) (f.*indexMember) + numSamples) % size);
}
} // namespace

// A smoothed setting takes a step with each sample rendered, so resting during a glide would leave
// it behind.
bool reverbIsGliding (const juce::Reverb& r) noexcept
{
    for (auto smoothed : { memberPointer (Damping {}), memberPointer (Feedback {}), memberPointer (DryGain {}),
                           memberPointer (WetGain1 {}), memberPointer (WetGain2 {}) })
        if ((r.*smoothed).isSmoothing())
            return true;
    return false;
}

bool reverbIsSilent (const juce::Reverb& r) noexcept
{
    for (const auto& channel : r.*memberPointer (Combs {}))
        for (const auto& comb : channel)
        {
            // A comb's damping state lies outside its buffer and could still feed sound back into
            // it, so it must be zero as well.
            const float last = comb.*memberPointer (CombLast {});
            if (! samplesAreZero (&last, 1) || ! bufferIsZero (comb, memberPointer (CombBuffer {}), memberPointer (CombSize {})))
                return false;
        }
    for (const auto& channel : r.*memberPointer (AllPasses {}))
        for (const auto& pass : channel)
            if (! bufferIsZero (pass, memberPointer (AllPassBuffer {}), memberPointer (AllPassSize {})))
                return false;
    return true;
}

void restReverb (juce::Reverb& r, int numSamples) noexcept
{
    for (auto& channel : r.*memberPointer (Combs {}))
        for (auto& comb : channel)
            moveOn (comb, memberPointer (CombSize {}), memberPointer (CombIndex {}), numSamples);
    for (auto& channel : r.*memberPointer (AllPasses {}))
        for (auto& pass : channel)
            moveOn (pass, memberPointer (AllPassSize {}), memberPointer (AllPassIndex {}), numSamples);
}

bool chainCanRest (const EffectChain& c, const float* left, const float* right, int numSamples) noexcept
{
    // The cheap flags are tested first and the input samples last, so a chain that cannot rest
    // usually leaves before any buffer is scanned.
    if (! c.mayRest || ! (c.reverbOn || c.delayOn || c.modOn))
        return false;
    if (c.eqOn || c.wahOn || c.distOn || c.crushOn || c.ampOn || c.compOn || c.spoolOn || c.limitOn)
        return false;
    // The reverb's settings for this block may have set it gliding.
    if (c.reverbOn && (! c.reverbSilent || reverbIsGliding (c.reverb)))
        return false;
    if (c.delayOn && ! delayIsSilent (c))
        return false;
    if (c.modOn && ! modulationIsSilent (c))
        return false;
    return samplesAreZero (left, numSamples) && samplesAreZero (right, numSamples);
}

// The audio buffers are not needed here: the silent input already in them serves as the block's
// output.
void restChain (EffectChain& c, int numSamples) noexcept
{
    if (c.reverbOn)
        restReverb (c.reverb, numSamples);
    if (c.delayOn)
        restDelay (c, numSamples);
    if (c.modOn)
        restModulation (c, numSamples);
    ++c.restedBlocks;
}
