#include "model/KeyFrequencyTable.h"
#include <cmath>

KeyFrequencyTable::KeyFrequencyTable() noexcept
{
    for (int key = 0; key < numKeys; ++key)
        hz[(size_t) key].store (440.0 * std::pow (2.0, (key - 69) / 12.0));
}

// Audio thread.
double KeyFrequencyTable::getFrequency (int key) const noexcept
{
    const int index = key < 0 ? 0 : (key >= numKeys ? numKeys - 1 : key);
    return hz[(size_t) index].load (std::memory_order_relaxed);
}

void KeyFrequencyTable::setFrequency (int key, double frequency) noexcept
{
    if (key < 0 || key >= numKeys)
        return;

    hz[(size_t) key].exchange (clampFrequency (frequency));
}

double KeyFrequencyTable::clampFrequency (double frequency) noexcept
{
    // Written so that a value that is not a number ends at the bottom: a voice fed NaN
    // would fill the mix with NaN for good.
    if (! (frequency >= minFrequency))
        return minFrequency;

    return frequency > maxFrequency ? maxFrequency : frequency;
}
