/*
 * Hashes a block of bytes twice with the XXH64 algorithm, under two seeds, and joins both results
 * with the length into one digest. hash64 runs 32-byte stripes through four lanes, merges the
 * lanes, then takes the remaining bytes in ever smaller pieces and mixes the result. Words are
 * read in the machine's own byte order, so digests compare only between machines that share it.
 */
#include "model/TextDigest.h"
#include <cstring>

namespace
{
constexpr uint64_t prime1 = 11400714785074694791ULL;
constexpr uint64_t prime2 = 14029467366897019727ULL;
constexpr uint64_t prime3 = 1609587929392839161ULL;
constexpr uint64_t prime4 = 9650029242287828579ULL;
constexpr uint64_t prime5 = 2870177450012600261ULL;

inline uint64_t rotateLeft (uint64_t x, int r) noexcept { return (x << r) | (x >> (64 - r)); }

inline uint64_t read64 (const unsigned char* p) noexcept
{
    // Copied rather than read through a cast pointer, since p may have any alignment.
    uint64_t v;
    std::memcpy (&v, p, 8);
    return v;
}

inline uint64_t read32 (const unsigned char* p) noexcept
{
    uint32_t v;
    std::memcpy (&v, p, 4);
    return v;
}

inline uint64_t round (uint64_t accumulator, uint64_t input) noexcept
{
    accumulator += input * prime2;
    return rotateLeft (accumulator, 31) * prime1;
}

inline uint64_t merge (uint64_t hash, uint64_t lane) noexcept
{
    hash ^= round (0, lane);
    return hash * prime1 + prime4;
}

uint64_t hash64 (const unsigned char* p, size_t length, uint64_t seed) noexcept
{
    const unsigned char* const end = p + length;
    uint64_t h;
    if (length >= 32)
    {
        uint64_t v1 = seed + prime1 + prime2, v2 = seed + prime2, v3 = seed, v4 = seed - prime1;
        // Forming end - 32 stays inside the buffer only because the length is at least 32 here.
        for (const unsigned char* limit = end - 32; p <= limit; p += 32)
        {
            v1 = round (v1, read64 (p));
            v2 = round (v2, read64 (p + 8));
            v3 = round (v3, read64 (p + 16));
            v4 = round (v4, read64 (p + 24));
        }
        h = rotateLeft (v1, 1) + rotateLeft (v2, 7) + rotateLeft (v3, 12) + rotateLeft (v4, 18);
        h = merge (merge (merge (merge (h, v1), v2), v3), v4);
    }
    else
    {
        h = seed + prime5;
    }

    h += (uint64_t) length;
    // Fewer than 32 bytes are left: a length of 47 means one stripe, one 8-byte word, one 4-byte
    // word and three single bytes.
    for (; p + 8 <= end; p += 8)
        h = rotateLeft (h ^ round (0, read64 (p)), 27) * prime1 + prime4;
    if (p + 4 <= end)
    {
        h = rotateLeft (h ^ (read32 (p) * prime1), 23) * prime2 + prime3;
        p += 4;
    }
    for (; p < end; ++p)
        h = rotateLeft (h ^ (*p * prime5), 11) * prime1;

    // Multiplying carries bits only upwards, so these shifts bring the high bits down again.
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    h *= prime3;
    h ^= h >> 32;
    return h;
}
} // namespace

TextDigest digestOfText (const void* data, size_t length) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    TextDigest digest;
    digest.first = hash64 (bytes, length, 0x9e3779b97f4a7c15ULL);
    digest.second = hash64 (bytes, length, 0x632be59bd9b4e019ULL);
    digest.length = (uint64_t) length;
    // Sets the digest of an empty text apart from a default digest, whose length is also 0.
    digest.known = true;
    return digest;
}
