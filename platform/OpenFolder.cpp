#include "platform/OpenFolder.h"
#include <memory>

bool openFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    auto process = std::make_shared<juce::ChildProcess>();
    if (! process->start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
        return false;

    // xdg-open hands the folder to the file manager and ends; waiting for it on a thread of
    // its own keeps it from lingering as a zombie without making the caller wait.
    juce::Thread::launch ([process] { process->waitForProcessToFinish (60000); });
    return true;
}
