/*
 * Tells an installed copy by its manifest; `reason` is written only when the answer is false.
 */
#include "updater/InstalledCopy.h"

bool isInstalledCopy (const juce::File& programFolder, juce::String& reason)
{
    if (programFolder.getChildFile ("MANIFEST.txt").existsAsFile())
        return true;
    reason = "This copy of Sorvelin was not installed with Sorvelin's installer, so it cannot update itself.";
    return false;
}
