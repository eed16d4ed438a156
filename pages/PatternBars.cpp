/*
 * Widens quarter-bar steps of the pattern length to whole bars.
 */
#include "pages/PatternBars.h"
#include <algorithm>
#include <cmath>

double patternBarsAfterChange (double bars, double value)
{
    const bool buttonStep = std::abs (std::abs (value - bars) - 0.25) < 1e-6;
    if (! buttonStep || std::max (bars, value) <= 1.000001)
        return value;
    // From 1.5 up to 1.75: floor 1 plus 1 gives 2.
    if (value > bars)
        return std::floor (bars + 1e-6) + 1.0;
    return std::max (std::ceil (bars - 1e-6) - 1.0, 1.0);
}
