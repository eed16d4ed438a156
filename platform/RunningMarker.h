#pragma once

// Marks for the system that the program runs, under a name other programs may look for.
// On Windows this is a named mutex that nothing ever waits on; the desktop systems this
// build runs on have no counterpart that matters, so here it does nothing. More than one
// copy of the program may run either way.
void markProgramRunning (const char* name) noexcept;
