#include "platform/WindowRaise.h"
#include "platform/XLibrary.h"

bool raiseWindowOnScreen (unsigned long nativeWindow)
{
    if (nativeWindow == 0)
        return false;

    using OpenFn = void* (*) (const char*);
    using RaiseFn = int (*) (void*, unsigned long);
    using SyncFn = int (*) (void*, int);
    using CloseFn = int (*) (void*);
    const auto openDisplay = xFunction<OpenFn> ("XOpenDisplay");
    const auto raiseWindow = xFunction<RaiseFn> ("XRaiseWindow");
    const auto sync = xFunction<SyncFn> ("XSync");
    const auto closeDisplay = xFunction<CloseFn> ("XCloseDisplay");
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
