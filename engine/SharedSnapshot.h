#pragma once
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

// Hands an immutable value from the thread that edits it (the message thread) to the
// audio thread. The publisher builds a complete new value and publishes it; a reader
// loads its own reference once per block and reads it without further locking.
//
// The audio thread never frees a value and never waits on a lock. The current value
// sits in a node that readers find through one atomic pointer; a reader counts itself
// in while it copies the node's shared pointer (one atomic increment), so the publisher
// knows when no reader can still be looking at a node it took out. A replaced node stays
// in `retired` until the publishing thread has seen no reader mid-copy since it was
// replaced and nobody else holds its value (use count 1, the node's own reference), and
// only then is it released, on the publishing thread.
template <typename T>
class SharedSnapshot
{
public:
    SharedSnapshot() = default;

    // The owner's thread: releases the retired values first, then the current one.
    ~SharedSnapshot()
    {
        for (auto& r : retired)
            delete r.node;
        retired.clear();
        delete current.exchange (nullptr);
    }

    SharedSnapshot (const SharedSnapshot&) = delete;
    SharedSnapshot& operator= (const SharedSnapshot&) = delete;

    // Publishing thread only. Makes `value` (may be empty, which clears the slot) the
    // value readers see. Retired values nobody else holds are released here; the value
    // just replaced is kept until at least the next publish.
    void publish (std::shared_ptr<T> value)
    {
        Node* fresh = value != nullptr ? new Node { std::move (value) } : nullptr;
        Node* old = current.exchange (fresh);

        // A reader that found an older node and has not yet copied its value is counted
        // in `readers`; with none counted now, no reader can reach a retired node again.
        const bool noReaderMidway = readers.load() == 0;

        retired.erase (std::remove_if (retired.begin(), retired.end(),
                                       [noReaderMidway] (Retired& r)
                                       {
                                           r.unreachable = r.unreachable || noReaderMidway;
                                           if (! r.unreachable || r.node->value.use_count() != 1)
                                               return false;
                                           delete r.node;
                                           return true;
                                       }),
                       retired.end());

        if (old != nullptr)
            retired.push_back ({ old, noReaderMidway });
    }

    // Any thread (audio thread included): a reference to the current value. Copies one
    // shared pointer; never allocates, never frees and takes no lock.
    std::shared_ptr<T> load() const noexcept
    {
        readers.fetch_add (1);
        std::shared_ptr<T> copy;
        if (const Node* node = current.load())
            copy = node->value;
        readers.fetch_sub (1);
        return copy;
    }

    // Publishing thread only: how many replaced values are still kept back.
    size_t retiredCount() const noexcept { return retired.size(); }

private:
    struct Node
    {
        std::shared_ptr<T> value;
    };
    struct Retired
    {
        Node* node;
        bool unreachable;   // no reader was mid-copy at some moment after it was replaced
    };

    std::atomic<Node*> current { nullptr };
    mutable std::atomic<int> readers { 0 };
    std::vector<Retired> retired;
};
