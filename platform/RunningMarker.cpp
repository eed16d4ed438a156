#include "platform/RunningMarker.h"

void markProgramRunning (const char*) noexcept
{
    // Nothing to mark: no other program looks for it and more than one copy may run.
}
