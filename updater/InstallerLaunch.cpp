/*
 * Chooses the installer's switches and starts a downloaded installer, then asks the program to
 * quit. runInstaller works from a path and a digest handed over earlier, and a start that fails
 * ends in an alert instead of a quit.
 */
#include "updater/InstallerLaunch.h"
#include "platform/ProgramLaunch.h"
#include "platform/UpdateFolders.h"
#include "updater/InstallerDigest.h"
#include "updater/Updater.h"

juce::StringArray installerSwitches (const juce::File& programFolder, const juce::File& localAppData)
{
    juce::StringArray switches { "/SILENT", "/SP-", "/UPDATE" };
    // Without a known local data folder the program counts as installed for all users.
    const bool forThisUser = localAppData != juce::File() && programFolder.isAChildOf (localAppData);
    switches.add (forThisUser ? "/CURRENTUSER" : "/ALLUSERS");
    return switches;
}

void runInstaller (juce::WeakReference<Updater> updater, juce::String installerFile, juce::String sha256)
{
    if (updater == nullptr)
        return;

    const auto switches = installerSwitches (updater->places.programFolder, updater->places.localAppData);
    const juce::File installer (installerFile);
    if (installerFile.isNotEmpty() && installer.exists())
    {
        // The save question may have kept the installer waiting a long time: only the
        // very file that was verified is started.
        if (! matchesSha256 (installer, sha256))
        {
            showUpdateAlert (updater->parent, "Update failed", "The download did not arrive intact. Try again.", true);
            return;
        }
        // The file has to be executable before it can start; if either step fails, control falls
        // through to the last alert.
        if (makeOwnerExecutable (installer) && startProgram (installer, switches))
        {
            // Asked only once the installer has started, so a failed start leaves the program
            // open.
            if (updater->quitProgram)
                updater->quitProgram();
            return;
        }
    }
    showUpdateAlert (updater->parent, "Update failed", "Could not start " + installerFile, true);
}
