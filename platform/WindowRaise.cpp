#include "platform/WindowRaise.h"
#include <dlfcn.h>

bool raiseWindowOnScreen (unsigned long nativeWindow)
{
    if (nativeWindow == 0)
        return false;

    static void* const x11 = []
    {
        void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        return library != nullptr ? library : dlopen ("libX11.so", RTLD_LAZY | RTLD_LOCAL);
    }();
    if (x11 == nullptr)
        return false;

    using OpenFn = void* (*) (const char*);
    using RaiseFn = int (*) (void*, unsigned long);
    using SyncFn = int (*) (void*, int);
    using CloseFn = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenFn> (dlsym (x11, "XOpenDisplay"));
    auto raiseWindow = reinterpret_cast<RaiseFn> (dlsym (x11, "XRaiseWindow"));
    auto sync = reinterpret_cast<SyncFn> (dlsym (x11, "XSync"));
    auto closeDisplay = reinterpret_cast<CloseFn> (dlsym (x11, "XCloseDisplay"));
    if (openDisplay == nullptr || raiseWindow == nullptr || sync == nullptr || closeDisplay == nullptr)
        return false;

    // A connection of its own: the framework keeps its connection to itself. Windows are
    // the server's, so any client may restack them.
    void* display = openDisplay (nullptr);
    if (display == nullptr)
        return false;
    raiseWindow (display, nativeWindow);
    sync (display, 0);
    closeDisplay (display);
    return true;
}
