#pragma once
#include <cstdint>

// The memory the system could give this program now without swapping (Linux's
// "MemAvailable"), in bytes; -1 when the system does not say.
int64_t availableMemoryBytes() noexcept;
