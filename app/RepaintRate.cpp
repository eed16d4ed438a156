#include "app/RepaintRate.h"

namespace
{
constexpr double commonScreenRateHz = 60.0;
}

void repaintAtScreenRateWhereUnknown (juce::Array<juce::Displays::Display>& displays)
{
    for (auto& display : displays)
        if (display.verticalFrequencyHz.value_or (0.0) < 1.0)
            display.verticalFrequencyHz = commonScreenRateHz;
}

void repaintAtScreenRateWhereUnknown()
{
    // The desktop's list of screens is its public record, kept by the framework on the heap.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    repaintAtScreenRateWhereUnknown (displays.displays);
}
