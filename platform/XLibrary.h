#pragma once
#include <dlfcn.h>

// The system's X library, loaded at first use and kept for the program's life (the
// framework loads the same one for its windows); null where it is missing. The program
// links no X library of its own, so it still starts and runs silent without one.
void* xLibrary() noexcept;

// A function of the X library by its name, or null where the library or the function is
// missing.
template <typename Function>
Function xFunction (const char* name) noexcept
{
    void* library = xLibrary();
    return library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
}
