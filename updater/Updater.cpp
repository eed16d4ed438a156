/*
 * Carries an update from the start of a check to the hand-off of a verified installer. A check's
 * end comes to `showUpdateResult`, which gathers the facts, lets `decideUpdate` choose and may go
 * straight on to `startDownload`; a download's end comes to `finishDownload`. The `check` pointer
 * and the `downloading` flag keep a second run from starting, so both end functions clear them
 * before they show or hand on anything.
 */
#include "updater/Updater.h"
#include "updater/InstalledCopy.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdateDecision.h"
#include "updater/UpdateDialog.h"
#include "updater/UpdateDownload.h"
#include "updater/UpdateWindow.h"

Updater::Updater (juce::Component* parentComponent, juce::PropertiesFile* settingsFile, InstallHandOff installHandOff,
                  UpdatePlaces placesToUse)
    : parent (parentComponent),
      settings (settingsFile),
      onInstallReady (std::move (installHandOff)),
      places (std::move (placesToUse)),
      quitProgram ([] { juce::JUCEApplicationBase::quit(); })
{
    removeLeftUpdateFolders (places.downloadParent, downloadFolderPrefix);
}

Updater::~Updater()
{
    // Both workers go while the members they were started with still exist; the weak references
    // are cleared only after that.
    check.reset();
    download.reset();
    // Results still queued for the message thread now find no Updater.
    masterReference.clear();
}

void Updater::startUpdateCheck (bool automatic)
{
    if (check != nullptr || downloading)
        return;
    check = std::make_unique<Check> (this, automatic);
    check->startThread();
}

void Updater::startDownload (const ReleaseInfo& release)
{
    if (downloading)
        return;
    // Stays set until `finishDownload` clears it, which holds off new checks as well as new
    // downloads.
    downloading = true;
    download.reset();
    // The last download's folder is let go of, for the new download to remove.
    lastDownload.reset();
    download = std::make_unique<Download> (this, release, places.downloadParent, maxDownloadWithoutSize);
    download->launchThread();
}

void showUpdateAlert (juce::Component* parent, const juce::String& title, const juce::String& message, bool warning)
{
    auto* window = makeUpdateWindow (title, message,
                                     warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon, parent);
    // Return and Escape both press the only button, and its result is not used.
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    showUpdateWindow (window, {});
}

void showUpdateResult (juce::WeakReference<Updater> updater, std::optional<ReleaseInfo> release, juce::String error,
                       bool automatic)
{
    if (updater == nullptr)
        return;
    updater->check.reset();

    UpdateFacts facts;
    facts.release = release;
    facts.automatic = automatic;
    facts.runningVersion = SORVELIN_VERSION;
    // After a check the user asked for, `skipVersion` stays empty, so an earlier choice to skip a
    // release has no say in the decision.
    if (automatic && updater->settings != nullptr)
        facts.skipVersion = updater->settings->getValue ("skipVersion", {});
    facts.installWithoutAsking = updater->installWithoutAsking;
    juce::String reason;
    facts.installedCopy = isInstalledCopy (updater->places.programFolder, reason);

    switch (decideUpdate (facts))
    {
        case UpdateOutcome::nothing:
            break;
        case UpdateOutcome::failureBox:
            showUpdateAlert (updater->parent, "Updates", error, true);
            break;
        case UpdateOutcome::latestBox:
            showUpdateAlert (updater->parent, "Updates", "This is the latest Sorvelin (" SORVELIN_VERSION ").", false);
            break;
        case UpdateOutcome::startDownload:
            // This case and the dialog's dereference `release`, so `decideUpdate` may choose them
            // only when there is one.
            updater->startDownload (*release);
            break;
        case UpdateOutcome::updateDialog:
            showUpdateDialog (*updater, *release);
            break;
    }
}

void finishDownload (juce::WeakReference<Updater> updater, bool userPressedCancel, bool success, juce::String error,
                     juce::String installerFile, juce::String sha256)
{
    if (updater == nullptr)
        return;
    // The folder changes owner before the download object is deleted, even after a cancel, because
    // the installer inside is still needed when the hand-off action runs.
    if (updater->download != nullptr)
        updater->lastDownload = std::move (updater->download->folder);
    updater->download.reset();
    updater->downloading = false;

    if (userPressedCancel)
        return;
    if (success)
    {
        // The action holds its own copies of the path and digest and a weak reference, so the
        // owner can run it much later.
        if (updater->onInstallReady)
            updater->onInstallReady ([updater, installerFile, sha256] { runInstaller (updater, installerFile, sha256); });
        return;
    }
    showUpdateAlert (updater->parent, "Update failed", error, true);
}
