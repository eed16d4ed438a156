#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/export/ExportRender.h"

// The user's side of export: the menu under the main window's "Export..." button, the
// save dialogs for a sound or a MIDI file, the progress window that renders on its own
// thread, and the closing message. Message thread.

// What the export menu needs of the main component, beside the export itself.
class ExportMenuHost : public ExportHost
{
public:
    // The "Export..." button under which the menu opens.
    virtual juce::Component& exportButton() = 0;
    // The window's one file chooser; a new chooser replaces and deletes the previous one.
    virtual std::unique_ptr<juce::FileChooser>& fileChooser() = 0;
    // The export running, or finished and not yet deleted.
    virtual std::unique_ptr<juce::ThreadWithProgressWindow>& exportJob() = 0;
    // The open project's file; empty for an unsaved song.
    virtual juce::File songFile() const = 0;
    // The window's save or open dialog, whose chosen file is written by extension (a MIDI
    // file for ".mid").
    virtual void launchFileChooser (bool save, const juce::String& title, const juce::String& patterns) = 0;

    // An alert box, shown without waiting.
    virtual void showAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (icon, title, text);
    }

    // Renders the job list in the "Exporting the song" progress window.
    void launchExportJob (std::vector<ExportTarget> jobs, ExportPlayerState saved) override;

private:
    // Menu and message callbacks that may arrive after the host has gone check this.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportMenuHost)
};

// Menu item ids.
enum ExportMenuItem
{
    exportSongItem = 1,
    exportTracksItem = 2,
    exportMidiItem = 3
};

// Opens the export menu under the button and returns at once.
void showExportMenu (ExportMenuHost& host);

// The save dialog for a menu item; any other id (0: menu dismissed) does nothing.
void chooseExportFile (ExportMenuHost& host, int itemId);

// The first folder and file name that the sound-file dialog proposes.
juce::File proposedExportFile (const juce::File& songFile);

// The sound-file dialog's result: nothing for a cancelled dialog; otherwise the export,
// into a ".wav" file unless the name ends in one of ".wav", ".mp3", ".flac", ".ogg".
void exportFileChosen (ExportMenuHost& host, bool perTrack, const juce::FileChooser& chooser);
void exportFileChosen (ExportMenuHost& host, bool perTrack, const juce::File& chosen);

// The end of a windowed export, with its outcome: the player's state back, then
// "Exported" or "Not exported" (nothing after Cancel), then the job deleted.
void exportFinished (ExportMenuHost& host, const ExportPlayerState& saved, const std::vector<ExportTarget>& jobs,
                     const juce::String& error, bool success);
