#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The Spool's random source: the xorshift sequence (shifts 13, 17, 5) from a fixed start,
// each state's top 24 bits giving a uniform value in [0, 1). The values are worked out
// ahead in batches, by eight generators side by side that each make one run of the
// sequence, and are taken one by one in the sequence's own order. Whoever takes values
// first makes room with `ensure` for as many as it may take; taking is then one load.
class SpoolDraws
{
public:
    static constexpr int run = 128;       // values each generator makes a batch
    static constexpr int batch = 8 * run; // the most one `ensure` may ask for

    // Back to the first value of the sequence.
    void restart() noexcept
    {
        lanes = startingLanes();
        next = end = 0;
    }

    // Makes sure the next `count` values (at most `batch`) are worked out. audio thread
    void ensure (int count) noexcept
    {
        if (end - next < count)
            refill();
    }

    // The next value, after an `ensure` that covers it. audio thread
    float take() noexcept { return values[(size_t) next++]; }

    // One step of the sequence, in place: of one state, or of several side by side (a
    // vector of unsigned 32-bit lanes).
    template <typename State>
    static constexpr void step (State& x) noexcept
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }

private:
    static constexpr uint32_t first = 0x9e3779b9u; // the sequence's start
    void refill() noexcept;

    // Generator k starts a batch k runs into it: its state is the one just before its run.
    static constexpr std::array<uint32_t, 8> startingLanes() noexcept
    {
        std::array<uint32_t, 8> l {};
        uint32_t x = first;
        for (int k = 0; k < 8; ++k)
        {
            l[(size_t) k] = x;
            for (int i = 0; i < run; ++i)
                step (x);
        }
        return l;
    }

    // Values still to take lie in [next, end); a refill moves them to the front first,
    // so they never need more than one batch beyond a batch.
    std::array<float, 2 * batch> values {};
    int next = 0, end = 0;
    std::array<uint32_t, 8> lanes = startingLanes();
};
