#include "model/KeyRetune.h"
#include <cmath>

double retunedKeyOffset (double presentOffsetCents, double presentFrequency, double typedFrequency) noexcept
{
    if (! (typedFrequency > 0.0) || ! (presentFrequency > 0.0) || ! std::isfinite (typedFrequency))
        return presentOffsetCents;
    // The frequency the key would have without its own offset, then the offset to reach F.
    const double unshifted = presentFrequency / std::pow (2.0, presentOffsetCents / 1200.0);
    return 1200.0 * std::log2 (typedFrequency / unshifted);
}
