#pragma once
#include <array>
#include <atomic>

// The pitch in hertz of every MIDI key 0..127, filled from the current tuning on the
// message thread and read by the synthesiser voices on the audio thread without a lock.
// Each entry is a whole atomic double, so a reader during a refill sees a mix of old and
// new entries but never a torn value. Every stored value lies within 0.01..40000 Hz.
class KeyFrequencyTable
{
public:
    static constexpr int numKeys = 128;
    static constexpr double minFrequency = 0.01;
    static constexpr double maxFrequency = 40000.0;

    // Fills the table with 12 equal steps to the octave, key 69 at 440 Hz.
    KeyFrequencyTable() noexcept;

    // The frequency of a key in Hz; keys outside 0..127 read the nearest end entry.
    // Audio thread.
    double getFrequency (int key) const noexcept;

    // Stores a frequency for a key (ignored outside 0..127), clamped to
    // minFrequency..maxFrequency; a value that is not a number stores minFrequency.
    // One atomic exchange. Message thread.
    void setFrequency (int key, double hz) noexcept;

    // The clamp that setFrequency applies.
    static double clampFrequency (double hz) noexcept;

    KeyFrequencyTable (const KeyFrequencyTable&) = delete;
    KeyFrequencyTable& operator= (const KeyFrequencyTable&) = delete;

private:
    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread reads these without a lock");
    std::array<std::atomic<double>, numKeys> hz;
};
