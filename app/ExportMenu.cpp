/*
 * Carries an export from the menu click to the closing message, in steps that each return at once
 * and go on in a callback. A sound export passes from the menu to the save dialog, then to
 * startExport with the chosen file; a MIDI export leaves this path early for the window's general
 * dialog. The job list runs in the worker window, whose finish step calls exportFinished. The host
 * holds the chooser and the job between the steps, because both must outlive the call that made
 * them.
 */
#include "app/ExportMenu.h"
#include "app/ExportJob.h"
#include "platform/SystemFolders.h"

void ExportMenuHost::launchExportJob (std::vector<ExportTarget> jobs, ExportPlayerState saved)
{
    launchExportWindow (*this, std::move (jobs), saved);
}

void showExportMenu (ExportMenuHost& host)
{
    juce::PopupMenu menu;
    menu.addItem (exportSongItem, "The song as a sound file (WAV, MP3, FLAC, OGG)...");
    menu.addItem (exportTracksItem, "Each track as a sound file of its own...");
    menu.addSeparator();
    menu.addItem (exportMidiItem, "The song as a MIDI file...");

    juce::WeakReference<ExportMenuHost> hostReference (&host);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&host.exportButton()),
                        [hostReference] (int id) {
                            if (auto* h = hostReference.get())
                                chooseExportFile (*h, id);
                        });
}

juce::File proposedExportFile (const juce::File& songFile)
{
    // "Tune.sorvelin" proposes "Tune.wav", and an unsaved song "Song.wav".
    const auto name = (songFile == juce::File() ? juce::String ("Song") : songFile.getFileNameWithoutExtension()) + ".wav";
    const auto music = musicFolder();
    if (music != juce::File() && music.isDirectory())
        return music.getChildFile (name);
    return juce::File::getCurrentWorkingDirectory().getChildFile (name);
}

void chooseExportFile (ExportMenuHost& host, int itemId)
{
    if (itemId == exportMidiItem)
    {
        host.launchFileChooser (true, "Export as a MIDI file", "*.mid");
        return;
    }

    if (itemId != exportSongItem && itemId != exportTracksItem)
        return;

    const bool perTrack = itemId == exportTracksItem;
    const juce::String title = perTrack ? "Export each track (the track's name is added to this one)"
                                        : "Export the song as a sound file";

    // A reference to the host's own slot: the dialog is asynchronous, so a chooser local to this
    // function would be gone before the user answers.
    auto& chooser = host.fileChooser();
    chooser = std::make_unique<juce::FileChooser> (title, proposedExportFile (host.songFile()), "*.wav;*.mp3;*.flac;*.ogg");

    auto* hostPointer = &host;
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [hostPointer, perTrack] (const juce::FileChooser& finished) {
                              exportFileChosen (*hostPointer, perTrack, finished);
                          });
}

void exportFileChosen (ExportMenuHost& host, bool perTrack, const juce::FileChooser& chooser)
{
    const auto results = chooser.getResults();
    if (results.isEmpty())
        return;
    exportFileChosen (host, perTrack, results.getFirst());
}

void exportFileChosen (ExportMenuHost& host, bool perTrack, const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    auto file = chosen;
    // The test ignores case, so "Tune.FLAC" stays as it is, while "Tune" and "Tune.aiff" both
    // become "Tune.wav".
    if (! file.hasFileExtension ("wav;mp3;flac;ogg"))
        file = file.withFileExtension ("wav");

    juce::String error;
    if (! startExport (host, file, perTrack, error))
        host.showAlert (juce::MessageBoxIconType::WarningIcon, "Not exported", "The song was not exported: " + error);
}

void exportFinished (ExportMenuHost& host, const ExportPlayerState& saved, const std::vector<ExportTarget>& jobs,
                     const juce::String& error, bool success)
{
    // Comes before any message and whatever the outcome, so a failed or cancelled export gives the
    // player its state back too.
    restoreAfterExport (host, saved);

    if (success)
    {
        // The number of jobs picks the wording: one names its file, three give "3 tracks are in"
        // and the folder of the first. Success therefore needs a list that is not empty.
        const auto text = jobs.size() == 1
                            ? "The song is in " + jobs.front().file.getFullPathName()
                            : juce::String ((int) jobs.size()) + " tracks are in "
                                  + jobs.front().file.getParentDirectory().getFullPathName();
        host.showAlert (juce::MessageBoxIconType::InfoIcon, "Exported", text);
    }
    else if (error.isNotEmpty() && error != "cancelled")
    {
        host.showAlert (juce::MessageBoxIconType::WarningIcon, "Not exported", "The song was not exported: " + error);
    }

    // The job is deleted once its window has finished with it.
    juce::WeakReference<ExportMenuHost> hostReference (&host);
    // This function runs inside the job's own finish callback, so deleting the job here would
    // destroy the code being run; the deletion is posted as a message instead.
    auto* job = host.exportJob().get();
    juce::MessageManager::callAsync ([hostReference, job] {
        // A new export may have taken the slot before this message arrives. The old pointer is
        // only compared, not followed, and a different job is left alone.
        if (auto* h = hostReference.get(); h != nullptr && h->exportJob().get() == job)
            h->exportJob().reset();
    });
}
