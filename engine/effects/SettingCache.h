#pragma once
#include <bit>
#include <cstdint>

// A value worked out from one setting by a library function (a power, an exponential),
// kept for as long as the setting holds the same bits, so that a block whose settings
// did not move does not pay for the function again.
struct SettingCache
{
    template <typename Compute>
    float operator() (float setting, Compute compute) noexcept // audio thread
    {
        const auto bits = std::bit_cast<uint32_t> (setting);
        if (! known || bits != settingBits)
        {
            known = true;
            settingBits = bits;
            value = compute (setting);
        }
        return value;
    }

    bool known = false;
    uint32_t settingBits = 0;
    float value = 0.0f;
};

// The chain's cached values; they are forgotten whenever the sample rate is set.
struct EffectSettingCaches
{
    SettingCache distGain, distNorm, distTone, ampGain, ampLevel, compThreshold, compMakeup, compAttack,
        compRelease, crushLevels, limitGain, limitCeiling, limitRelease;
};
