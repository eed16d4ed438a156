/*
 * Scans /proc/meminfo line by line and stops at the first MemAvailable figure it can parse;
 * without the file or that line the answer stays -1.
 */
#include "platform/SystemMemory.h"
#include <cstdio>
#include <cstring>

int64_t availableMemoryBytes() noexcept
{
    FILE* info = std::fopen ("/proc/meminfo", "re");
    if (info == nullptr)
        return -1;
    int64_t bytes = -1;
    char line[256];
    while (std::fgets (line, sizeof (line), info) != nullptr)
    {
        long long kilobytes = 0;
        if (std::strncmp (line, "MemAvailable:", 13) == 0 && std::sscanf (line + 13, "%lld", &kilobytes) == 1)
        {
            // The kernel's kB are units of 1024, so 2048 becomes 2097152 bytes.
            bytes = (int64_t) kilobytes * 1024;
            break;
        }
    }
    std::fclose (info);
    return bytes;
}
