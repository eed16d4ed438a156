#pragma once
#include <algorithm>
#include <memory>
#include <vector>

// Hands an immutable value from the thread that edits it (the message thread) to the
// audio thread. The publisher builds a complete new value and publishes it; a reader
// loads its own reference once per block and reads it without further locking.
//
// The audio thread never frees a value: a replaced value stays in `retired` until the
// publishing thread sees that nobody else holds it (use count 1, the list's own
// reference), and only then is it released, on the publishing thread.
//
// The only lock on the path is the standard library's short lock behind the atomic
// shared-pointer functions, held while two pointer words are copied or swapped.
template <typename T>
class SharedSnapshot
{
public:
    SharedSnapshot() = default;

    // The owner's thread: releases the retired values first, then the current one.
    ~SharedSnapshot()
    {
        retired.clear();
        current.reset();
    }

    SharedSnapshot (const SharedSnapshot&) = delete;
    SharedSnapshot& operator= (const SharedSnapshot&) = delete;

    // Publishing thread only. Makes `value` (may be empty, which clears the slot) the
    // value readers see. Retired values nobody else holds are released here; the value
    // just replaced is kept until at least the next publish.
    void publish (std::shared_ptr<T> value)
    {
        auto old = std::atomic_exchange (&current, std::move (value));

        retired.erase (std::remove_if (retired.begin(), retired.end(),
                                       [] (const std::shared_ptr<T>& p) { return p.use_count() == 1; }),
                       retired.end());

        if (old != nullptr)
            retired.push_back (std::move (old));
    }

    // Any thread (audio thread included): a reference to the current value. Copies one
    // shared pointer; never allocates and never frees.
    std::shared_ptr<T> load() const noexcept
    {
        return std::atomic_load (&current);
    }

    // Publishing thread only: how many replaced values are still kept back.
    size_t retiredCount() const noexcept { return retired.size(); }

private:
    std::shared_ptr<T> current;
    std::vector<std::shared_ptr<T>> retired;
};
