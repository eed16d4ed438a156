#pragma once

// Asks the X server to put a window of this program above the others on the screen.
// The framework's bringing to the front is a request to the window manager alone, so on
// a screen without one (a bare X server, a kiosk, a virtual screen) a window that another
// covered stayed behind it. Under a window manager the request goes to it, as any
// program's raise does. `nativeWindow` is the window's X id (its peer's native handle).
// False when no X display could be reached. The X library is loaded at run time, as the
// framework itself does.
bool raiseWindowOnScreen (unsigned long nativeWindow);
