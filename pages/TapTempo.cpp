/*
 * Measures tempo as the average gap between the taps of one run, kept in the caller's list.
 */
#include "pages/TapTempo.h"

namespace
{
constexpr double newRunAfterSeconds = 2.0;
constexpr int tapsKept = 9;
} // namespace

double tapTempo (juce::Array<double>& tapTimes, double now)
{
    if (! tapTimes.isEmpty() && now - tapTimes.getLast() > newRunAfterSeconds)
        tapTimes.clear();
    tapTimes.add (now);
    if (tapTimes.size() > tapsKept)
        tapTimes.remove (0);

    const int n = tapTimes.size();
    if (n < 2)
        return 0.0;
    const double span = tapTimes.getLast() - tapTimes.getFirst();
    // Taps at 0, 0.5, 1 and 1.5 s: 3 gaps, 3 * 60 / 1.5 = 120.
    return span > 0.0 ? (n - 1) * 60.0 / span : 0.0;
}

double tapTempo (juce::Array<double>& tapTimes) { return tapTempo (tapTimes, tapClockSeconds()); }

double tapClockSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }
