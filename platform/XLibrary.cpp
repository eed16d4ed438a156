/*
 * Opens libX11 once, under its versioned name first, and remembers even a failure.
 */
#include "platform/XLibrary.h"

void* xLibrary() noexcept
{
    static void* const library = []
    {
        void* loaded = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        return loaded != nullptr ? loaded : dlopen ("libX11.so", RTLD_LAZY | RTLD_LOCAL);
    }();
    return library;
}
