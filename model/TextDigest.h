#pragma once
#include <cstddef>
#include <cstdint>

// A digest that stands in for a text where only its equality counts: the check for unsaved
// changes compares project texts of up to gigabytes, and so keeps no copy of them. Equal
// texts give equal digests; texts that differ give different ones, but for a chance of
// about one in 2^128. A default digest stands for no text and equals no text's.
struct TextDigest
{
    uint64_t first = 0, second = 0, length = 0;
    bool known = false;

    bool operator== (const TextDigest& other) const noexcept
    {
        return known == other.known && first == other.first && second == other.second && length == other.length;
    }
    bool operator!= (const TextDigest& other) const noexcept { return ! operator== (other); }
};

// The digest of the bytes: two 64-bit hashes of the XXH64 kind with different seeds, at
// several gigabytes a second.
TextDigest digestOfText (const void* data, size_t length) noexcept;
