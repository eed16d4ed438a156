#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <optional>
#include "platform/UpdateFolders.h"
#include "updater/ReleaseInfo.h"

// The places an update works with, found on this system by default.
struct UpdatePlaces
{
    juce::File programFolder = executableFolder();      // where "MANIFEST.txt" is looked for
    juce::File localAppData = localAppDataFolder();     // inside it: installed for this user
    juce::File keptFiles = keptFilesFolder();           // "Kept from updates"
    juce::File downloadParent = juce::File::getSpecialLocation (juce::File::tempDirectory);
};

// The start of the name of every private folder that holds a download, in the temporary
// folder.
inline const char* const downloadFolderPrefix = "Sorvelin update-";

// The update controller: checks the release list, offers a newer release, downloads and
// verifies its installer and hands the start of it to its owner; after an update it tells
// the user once where their own files were kept. Made at the program's start, it removes
// the download folders that earlier runs left. The main component owns one and calls
// `startUpdateCheck` from the start-up task (automatic), the start panel's "Check for
// updates" and "--update" (not automatic), and `showKeptFilesNotice` at start-up.
// Everything that may outlive it (threads, queued calls, dialogs) holds a weak reference.
class Updater
{
public:
    // Receives the action that starts the installer and quits; the owner runs it once
    // unsaved work has been saved or let go, or drops it.
    using InstallHandOff = std::function<void (std::function<void()>)>;

    // `parent` centres every alert and dialog (not owned); `settings` keeps
    // "skipVersion" and "keptSeen" and may be null.
    Updater (juce::Component* parent, juce::PropertiesFile* settings, InstallHandOff onInstallReady,
             UpdatePlaces places = {});
    ~Updater();

    // Starts a check of the release list on its own thread, unless one is running or a
    // download is under way. An automatic check is silent unless it finds news.
    void startUpdateCheck (bool automatic);

    // Opens the download window and starts downloading the release's installer, unless
    // a download is already under way.
    void startDownload (const ReleaseInfo& release);

    // The one-time notice about folders an update filled in "Kept from updates".
    void showKeptFilesNotice();

    bool isChecking() const noexcept { return check != nullptr; }
    bool isDownloading() const noexcept { return downloading; }

    class Check;
    class Download;

    juce::Component* const parent;
    juce::PropertiesFile* const settings;
    InstallHandOff onInstallReady;
    const UpdatePlaces places;
    // Set by "--update": a newer release this copy may install is installed unasked.
    bool installWithoutAsking = false;
    // Largest download accepted when the release gives no size.
    juce::int64 maxDownloadWithoutSize = (juce::int64) 1 << 30;
    // Ends the program once the installer runs (the framework's quit).
    std::function<void()> quitProgram;

    std::unique_ptr<Check> check;
    std::unique_ptr<Download> download;
    bool downloading = false;
    // The private folder of the last download, in use while this run lasts; the next
    // download, or the next run's start, removes it.
    std::unique_ptr<UpdateFolder> lastDownload;
    juce::File lastDownloadFolder() const { return lastDownload != nullptr ? lastDownload->folder() : juce::File(); }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Updater)
    JUCE_DECLARE_NON_COPYABLE (Updater)
};

// Message thread: the end of a check. Decides and shows the outcome (the check object is
// deleted first, so a new check may start).
void showUpdateResult (juce::WeakReference<Updater> updater, std::optional<ReleaseInfo> release,
                       juce::String error, bool automatic);

// Message thread: the end of a download. Hands a verified installer to the owner as the
// `runInstaller` action, or shows why it failed; a cancelled download shows nothing.
void finishDownload (juce::WeakReference<Updater> updater, bool userPressedCancel, bool success,
                     juce::String error, juce::String installerFile, juce::String sha256);

// Message thread: starts the installer (checked once more against its digest) as an
// update for this user or for all users, then quits; tells the user when it cannot.
void runInstaller (juce::WeakReference<Updater> updater, juce::String installerFile, juce::String sha256);

// The framework's message box on `parent`: a warning or an information, with "OK".
void showUpdateAlert (juce::Component* parent, const juce::String& title, const juce::String& message, bool warning);
