/*
 * Builds the window that offers a release and carries out the button the user pressed. The two
 * halves meet only through the DialogResult number, so the answer can arrive long after
 * showUpdateDialog has returned.
 */
#include "updater/UpdateDialog.h"
#include "platform/ProgramLaunch.h"
#include "updater/InstalledCopy.h"
#include "updater/UpdateWindow.h"

namespace
{
constexpr int notesLimit = 1500;
// These numbers are the buttons' results; answerUpdateDialog does nothing for `later`.
enum DialogResult { later = 0, updateNow = 1, skipThisVersion = 2, openDownloadPage = 3 };
} // namespace

juce::String dialogNotesText (const juce::String& notes)
{
    if (notes.isEmpty())
        return "(no notes with this one)";
    // Notes of exactly 1500 characters are shown whole; 1501 lose the last one and gain " ...".
    if (notes.length() > notesLimit)
        return notes.substring (0, notesLimit) + " ...";
    return notes;
}

void showUpdateDialog (Updater& updater, const ReleaseInfo& release)
{
    juce::String reason;
    const bool installed = isInstalledCopy (updater.places.programFolder, reason);
    const bool canUpdate = installed && release.downloadUrl.isNotEmpty();

    auto* window = makeUpdateWindow ("Sorvelin " + shownVersion (release) + " is out", "You have " SORVELIN_VERSION ". What is new:",
                                     juce::MessageBoxIconType::InfoIcon, updater.parent);
    window->addTextBlock (dialogNotesText (release.notes));
    if (canUpdate)
    {
        window->addTextBlock ("Your songs, voices and settings stay as they are.");
        window->addButton ("Update now", updateNow, juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
    {
        // With an address present, `canUpdate` can only be false because the copy is not an
        // installed one, so isInstalledCopy has filled `reason`.
        window->addTextBlock (release.downloadUrl.isNotEmpty() ? reason : juce::String ("There is no installer for this system in it."));
        window->addButton ("Open the download page", openDownloadPage);
    }
    window->addButton ("Later", later, juce::KeyPress (juce::KeyPress::escapeKey));
    window->addButton ("Skip this version", skipThisVersion);

    // The release is copied and the Updater held weakly, because either may be gone by the time a
    // button is pressed.
    showUpdateWindow (window, [target = juce::WeakReference<Updater> (&updater), release] (int result)
                      { answerUpdateDialog (target, release, result); });
}

void answerUpdateDialog (juce::WeakReference<Updater> updater, const ReleaseInfo& release, int result)
{
    if (updater == nullptr)
        return;

    if (result == updateNow)
        updater->startDownload (release);
    else if (result == openDownloadPage)
    {
        // The address comes from the network: only a web page is opened, never a local
        // file or another kind of link.
        if (release.pageUrl.startsWith ("https://"))
            openWebPage (release.pageUrl);
    }
    else if (result == skipThisVersion && updater->settings != nullptr)
    {
        // The full version is stored, not the shortened one from the title, because decideUpdate
        // looks for an exact match.
        updater->settings->setValue ("skipVersion", release.version);
        updater->settings->saveIfNeeded();
    }
}
