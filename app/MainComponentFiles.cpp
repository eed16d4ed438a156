// Opening and saving: files by their extension, the unsaved-changes question, the
// window's file chooser, the saved state and the start panel.
#include "app/MainComponent.h"
#include "app/StartPanel.h"
#include "model/FileText.h"
#include "engine/analysis/WaveFrameFile.h"
#include "engine/synth/WaveFrames.h"
#include "files/MidiExportLayers.h"
#include "files/MidiImportApply.h"
#include "files/ProjectFile.h"
#include "model/MidiExport.h"
#include "model/ProjectText.h"
#include "model/ScalaImport.h"
#include "model/SongEditing.h"
#include "platform/SystemFolders.h"

namespace
{
// The extension test ignores case and takes a semicolon list, so "Song.SORVELIN" passes. An empty
// File has no extension and fails, which is how saveSong tells that a song has no project file
// yet.
bool isProjectFile (const juce::File& file)
{
    return file.hasFileExtension ("sorvelin;instrument");
}

// More than one layer in use has notes or pattern blocks on its track.
bool severalTracksPlay (const SoundEngine& engine, const Song& song)
{
    // A layer counts once however much its track holds: one layer with both notes and blocks gives
    // 1 and false, two layers with a single note each give 2 and true.
    int playing = 0;
    for (auto slot : engine.layerOrder())
        if (! song.notes[(size_t) slot].empty() || ! song.blocks[(size_t) slot].empty())
            ++playing;
    return playing > 1;
}
} // namespace

// The extension picks the route, tested from project to MIDI, scale and compressed sound. False
// means the file was not taken in, and the callers turn it into their own "Could not read"
// message, so a new route must return false on failure.
bool MainComponent::openSongOrMedia (const juce::File& file)
{
    if (isProjectFile (file))
    {
        juce::String error;
        // Declared outside the braces so that the result outlives the lock. The lock covers
        // stopping the player and loading; the tidying, message boxes and list updates below run
        // after it has been released.
        bool loaded = false;
        {
            // The player stops, and the audio thread keeps off the engine while the file
            // replaces the layers.
            const juce::SpinLock::ScopedLockType lock (engineLockValue);
            playbackState.playing = false;
            playbackState.recording = false;
            loaded = loadSongFile (file, engine, tuning, song, error);
        }
        // After a failed load the player stays stopped, but the undo histories, the picks and the
        // song's file name are still the ones from before.
        if (! loaded)
            return false;   // the caller says so

        // What saves cut short left in the project's folder goes (a sound or MIDI file's
        // folder, a sample collection or Downloads, is not ours to tidy).
        removeStaleSavingFiles (file.getParentDirectory());
        loadClipSounds (file);

        // A missing plugin does not fail the opening: the song is loaded by now, the message just
        // lists the gaps, and the method goes on to return true.
        if (! missingPlugins().isEmpty() && interactive)
            showAlert (juce::MessageBoxIconType::WarningIcon, "Plugins missing",
                       "These plugins in the song could not be opened, so their places are empty:\n\n"
                           + missingPlugins().joinIntoString ("\n")
                           + "\n\nInstall them (and find them under Plugins..., Find plugins), then open the song again.");

        // The steps belong to the song that has just been replaced; undoing one would put its
        // notes into the opened song.
        songHistory.clear();
        // Sound steps and picks name layer slots, which now hold the opened layers.
        soundUndo.clear();
        pickedLayers.clear();
        sequencer.songReplaced();
        keysThisTrack = severalTracksPlay (engine, song);

        // Slot numbers and list order are separate things: with an order of {3, 0} the song opens
        // on slot 3, the top of the list. keysTarget reads currentLayer, so it is set after
        // showReplacedState has been handed the new slot.
        const auto order = engine.layerOrder();
        showReplacedState (order.empty() ? 0 : order.front());
        keysTarget = keysThisTrack ? currentLayer : -1;
        publishSong();
        refreshTransport();

        // The autosave's own path must not become the song's file, or the next plain Save would
        // write there. Setting earlierAutosave to none also lets deleteAutosaveUnlessKept remove
        // the autosave once that save has worked.
        if (file == autosaveFile())
        {
            // Recovered work has no name yet: the first save asks for one.
            earlierAutosave = EarlierAutosave::none;
            forgetSongFile();
        }
        else
        {
            rememberLastFile (file);
            markSongSaved (file);
        }
        return true;
    }

    if (file.hasFileExtension ("mid;midi"))
    {
        {
            // The player stops before its song and layers are replaced.
            const juce::SpinLock::ScopedLockType lock (engineLockValue);
            playbackState.playing = false;
            playbackState.recording = false;
        }

        juce::String error;
        MidiImportResult result;
        const bool imported = applyImportedMidi (file, engine, song, error, result);
        if (imported)
        {
            // Drops a scale the previous song was using, so the imported notes play in the default
            // tuning.
            tuning = Tuning();
            sequencer.songReplaced();
            songHistory.clear();
            soundUndo.clear();
            pickedLayers.clear();
            playbackState.startBeat = 0.0;
            keysThisTrack = true;
            // A negative firstSlot means the import names no layer to show, and the current one
            // stays. keysTarget follows on the next line because showReplacedState comes first.
            showReplacedState (result.firstSlot >= 0 ? result.firstSlot : currentLayer);
            keysTarget = currentLayer;
            // The arrangement shows every track at once; the piano roll waits on the notes.
            sequencer.arrangementShown = true;
            sequencer.refreshTrackNotesList();
            if (result.firstPitch >= 0)
                sequencer.pianoRoll.centreOnPitch (result.firstPitch);
            publishSong();
            refreshTransport();
            // The MIDI file is a source, not the song's file. With no file remembered, Save asks
            // for a project name instead of writing over the imported file.
            forgetSongFile();
            if (! result.fileSetTempo && interactive)
                askTempoOf (file);
        }
        // An import can succeed and still have something to report, so the text is shown in both
        // cases and just the icon tells a note from a failure.
        if (error.isNotEmpty() && interactive)
            showAlert (imported ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                       "MIDI import", error);
        return imported;
    }

    if (file.hasFileExtension ("scl"))
    {
        // A file that cannot be read (a FIFO, a device, far too large) leaves the tuning
        // as it is, and the caller says so.
        FileRead read;
        // The size limit is passed into the read itself, so a far too large file is turned down
        // there. The status in read decides what happens next; text is not used unless it says
        // done.
        const auto text = readTextFile (file, largestScalaFile, &read);
        if (read != FileRead::done)
            return false;
        juce::String description;
        applyScaleText (importScalaFile (text, description));
        return true;
    }

    // Compressed sounds are recordings, shown on the Capture page; every other sound
    // becomes the wave frame being drawn.
    if (file.hasFileExtension ("mp3;ogg;m4a;aac;flac"))
    {
        // The page changes after the recording has loaded, so a file that fails leaves the user on
        // the page they were on.
        if (! capturePageView.loadCaptureRecording (file))
            return false;
        showPage (capturePage);
        return true;
    }
    // Extensions not named above end here too, wav and aiff among them. Whatever the wave frame
    // reader cannot take comes back as false and reaches the user through the caller.
    return loadWaveFrameFile (file);
}

// The extension decides what is written: the project, a MIDI export, or for anything else the
// current wave frame of the edited layer as a mono WAV. Just the project route marks the song as
// saved and touches the autosave; after a MIDI export the song is as unsaved as before.
bool MainComponent::writeSongFile (const juce::File& file)
{
    if (isProjectFile (file))
    {
        // Clip names are written against the folder beside the project, which gets a copy
        // of every clip's sound first.
        const auto previousFolder = song.audioFolder;
        collectClipFiles (file);
        // Filled by the save with the digest of the text it wrote, and handed to markSongSaved so
        // that the saved mark describes the file's content without working the digest out a second
        // time.
        TextDigest written;
        if (! saveProjectText (file, engine, tuning, song, &written))
        {
            // Puts the folder back after a failed save; otherwise the song in memory would look
            // for its clips beside a project that was not written.
            song.audioFolder = previousFolder;
            return false;
        }
        rememberLastFile (file);
        markSongSaved (file, written);
        // Comes after the file has been written, so that a failed save still leaves the autosave
        // to recover from.
        deleteAutosaveUnlessKept();
        return true;
    }

    if (file.hasFileExtension ("mid;midi"))
        return exportMidiFile (buildPlaybackSong (song), file, midiExportLayersOf (engine), engine.layerOrder());

    return writeMonoWav (file, copyWaveFrame (engine.layer (currentLayer).frames, currentFrame));
}

void MainComponent::saveSong (bool saveAs)
{
    // A new song and recovered work have no file of their own, so a plain Save goes through the
    // chooser just as Save as does.
    const bool ownFile = isProjectFile (songFileValue) && songFileValue != autosaveFile();
    if (saveAs || ! ownFile)
    {
        // Returns at once. The save goes on in fileChosen and then saveChosenFile, while afterSave
        // keeps what should follow it.
        launchFileChooser (true, "Save the song and its instruments", "*.sorvelin");
        return;
    }
    saveChosenFile (songFileValue);
}

// Both ways of saving meet here, straight to the known file or by way of the chooser, so this is
// where a waiting New or Open is carried out or dropped.
void MainComponent::saveChosenFile (const juce::File& file)
{
    if (writeSongFile (file))
    {
        runAfterSave();
        return;
    }
    // The waiting step would replace the song, so it is dropped when the save failed and the
    // unsaved work stays in place.
    afterSave = nullptr;
    showAlert (juce::MessageBoxIconType::WarningIcon, "Save failed", "Could not write " + file.getFullPathName());
}

void MainComponent::runAfterSave()
{
    // Taken out of the member before it is called, since the continuation may start another save
    // that sets afterSave again. A moved-from std::function may still hold something, hence the
    // explicit null.
    auto continuation = std::move (afterSave);
    afterSave = nullptr;
    if (continuation)
        continuation();
}

// Runs the continuation at once when there is nothing to ask, later from the box's answer, or not
// at all on Cancel. Callers must therefore put all that depends on the answer inside the
// continuation, and not after the call.
void MainComponent::askSaveChanges (std::function<void()> continuation)
{
    if (! interactive || ! isSongDirty())
    {
        // Nothing unsaved to recover, unless the autosave holds an earlier run's work.
        deleteAutosaveUnlessKept();
        if (continuation)
            continuation();
        return;
    }

    // For "Dawn.sorvelin" the question names "Dawn" in quotes; without a file it says "this new
    // song".
    const auto what = songFileValue == juce::File() ? juce::String ("this new song")
                                                     : "\"" + songFileValue.getFileNameWithoutExtension() + "\"";
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Not saved")
                             .withMessage ("There are changes to " + what + " that are not saved. Save them first?")
                             .withButton ("Save")
                             .withButton ("Don't save")
                             .withButton ("Cancel")
                             .withAssociatedComponent (this);

    // The box answers after this method has returned, when the component may be gone; the safe
    // pointer then reads as null.
    juce::Component::SafePointer<MainComponent> safe (this);
    juce::AlertWindow::showAsync (options, [safe, continuation = std::move (continuation)] (int result)
    {
        if (safe == nullptr)
            return;
        // Save answers 1 and Don't save answers 2. Any other result, Cancel among them, leaves the
        // song, the autosave and the continuation untouched.
        if (result == 1)
        {
            // Set before saveSong, which for a song with its own file writes it and runs afterSave
            // within the call.
            safe->afterSave = continuation;
            safe->saveSong (false);
        }
        else if (result == 2)
        {
            // Discarded: so is an earlier run's work that the start panel offered.
            if (safe->earlierAutosave == EarlierAutosave::offered)
                safe->earlierAutosave = EarlierAutosave::none;
            // Follows the change to none above, since an offered autosave would still be kept, and
            // precedes the continuation, which may replace the song.
            safe->deleteAutosaveUnlessKept();
            if (continuation)
                continuation();
        }
    });
}

// earlierAutosave guards work left by an earlier run: unoffered and offered both keep the file.
// showStartPanel moves unoffered to offered; opening the autosave sets none, and so does answering
// Don't save once it was offered. Without interactive the file is left alone.
void MainComponent::deleteAutosaveUnlessKept()
{
    if (interactive && earlierAutosave == EarlierAutosave::none)
        autosaveFile().deleteFile();
}

void MainComponent::launchFileChooser (bool save, const juce::String& title, const juce::String& patterns)
{
    const auto start = patterns.contains ("sorvelin") ? userDocumentsFolder() : documentsFolder();
    // The chooser is a member because launchAsync returns at once and the chooser has to live
    // until its callback has run.
    fileChooserValue = std::make_unique<juce::FileChooser> (title, start, patterns);

    const int flags = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting
                           : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // Takes the first pattern's extension with its dot: "*.sorvelin;*.instrument" gives
    // ".sorvelin". A pattern without a dot gives an empty text, and fileChosen then leaves the
    // chosen name alone.
    const auto extension = patterns.upToFirstOccurrenceOf (";", false, false).fromFirstOccurrenceOf (".", true, false);

    juce::Component::SafePointer<MainComponent> safe (this);
    fileChooserValue->launchAsync (flags, [safe, save, extension] (const juce::FileChooser& chooser)
    {
        if (safe != nullptr)
            safe->fileChosen (save, extension, chooser.getResult());
    });
}

void MainComponent::fileChosen (bool save, const juce::String& extension, const juce::File& chosen)
{
    // An empty File means the dialog was cancelled. For a save, the New or Open waiting in
    // afterSave is cancelled with it; otherwise it would run after some later, unrelated save.
    if (chosen == juce::File())
    {
        if (save)
            afterSave = nullptr;
        return;
    }

    if (! save)
    {
        if (! openSongOrMedia (chosen))
            showAlert (juce::MessageBoxIconType::WarningIcon, "Load failed", "Could not read " + chosen.getFullPathName());
        return;
    }

    // "Song" and "Song.txt" both become "Song.sorvelin"; a name that already has the extension in
    // any case is kept as typed.
    const auto file = extension.isNotEmpty() && ! chosen.hasFileExtension (extension) ? chosen.withFileExtension (extension)
                                                                                       : chosen;
    // An unchanged name was covered by the dialog's own overwrite warning, and a changed one that
    // does not exist replaces nothing, so neither needs the second question.
    if (file == chosen || ! file.exists())
    {
        saveChosenFile (file);
        return;
    }

    // The dialog asked about the name the user typed, not about this one.
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Replace the file?")
                             .withMessage ("\"" + file.getFileName() + "\" already exists. Replace it?")
                             .withButton ("Replace")
                             .withButton ("Cancel")
                             .withAssociatedComponent (this);
    juce::Component::SafePointer<MainComponent> safe (this);
    juce::AlertWindow::showAsync (options, [safe, file] (int result)
    {
        if (safe == nullptr)
            return;
        // Declining counts as cancelling the save, so the waiting step goes as well.
        if (result == 1)
            safe->saveChosenFile (file);
        else
            safe->afterSave = nullptr;
    });
}

// Makes the song's present state the one later changes are measured against. The digest comes from
// the save when there was one and is worked out from the engine, tuning and song otherwise, so
// those must be in their final state before the call. An empty File is allowed: an unnamed song
// with nothing to save.
void MainComponent::markSongSaved (const juce::File& file, std::optional<TextDigest> savedNow)
{
    savedStateKnown = true;
    songFileValue = file;
    savedText = savedNow.has_value() ? *savedNow : songFileDigest (engine, tuning, song);
    autosavedText = savedText;
    checkedTextCurrent = false;
    lastDirty = false;
    updateWindowTitle();
}

// Counterpart of markSongSaved for recovered work and MIDI imports: the song loses its name and
// counts as changed from the start, so the title and the next Save treat it as new work.
void MainComponent::forgetSongFile()
{
    savedStateKnown = true;
    songFileValue = juce::File();
    savedText = {};
    autosavedText = {};
    checkedTextCurrent = false;
    lastDirty = true;
    updateWindowTitle();
}

void MainComponent::rememberLastFile (const juce::File& file)
{
    if (settings == nullptr)
        return;
    settings->setValue ("lastFile", file.getFullPathName());
    // Written to disk straight away, so the path is not lost if the program ends abruptly.
    settings->saveIfNeeded();
}

void MainComponent::showStartPanel()
{
    juce::File last;
    if (settings != nullptr)
    {
        const auto path = settings->getValue ("lastFile");
        // Lets through just a full path: with nothing stored, or a relative path, last stays an
        // empty File.
        if (juce::File::isAbsolutePath (path))
            last = juce::File (path);
    }

    auto panel = std::make_unique<StartPanel> (last, userDocumentsFolder(), autosaveFile());
    // Moves on from unoffered alone. Once the work was recovered or discarded the state is none,
    // and showing the panel again does not bring the protection back.
    if (panel->canRecover && earlierAutosave == EarlierAutosave::unoffered)
        earlierAutosave = EarlierAutosave::offered;

    juce::Component::SafePointer<MainComponent> safe (this);
    panel->onOpen = [safe] (const juce::File& file)
    {
        if (safe == nullptr)
            return;
        // The panel goes first, so a message from the opening appears over the main window and not
        // behind a modal dialog.
        safe->closeStartPanel();
        if (! safe->openSongOrMedia (file))
            safe->showAlert (juce::MessageBoxIconType::WarningIcon, "Open failed", "Could not read " + file.getFullPathName());
    };
    panel->onBrowse = [safe]
    {
        if (safe == nullptr)
            return;
        safe->closeStartPanel();
        safe->launchFileChooser (false, "Open instrument", "*.sorvelin;*.instrument;*.mid;*.midi");
    };
    panel->onNew = [safe]
    {
        if (safe != nullptr)
            safe->closeStartPanel();
    };
    panel->onCheckForUpdates = [safe]
    {
        if (safe != nullptr && safe->updater != nullptr)
            safe->updater->startUpdateCheck (false);
    };

    // Read before release() below empties the pointer and hands the panel to the dialog; the
    // centring at the end still needs the size.
    const auto size = panel->getBounds();
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (panel.release());
    options.dialogTitle = "Sorvelin";
    options.dialogBackgroundColour = juce::Colour (0xff1c1f25);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    startPanelWindow = options.launchAsync();
    // The dialog was sized around the framework's own title bar before it took the native
    // one; sized again, its content is exactly the panel.
    startPanelWindow->centreAroundComponent (this, size.getWidth(), size.getHeight());
}

void MainComponent::closeStartPanel()
{
    // The pointer is null when the panel was never shown or has already been closed, with Escape
    // for instance, and the call then just moves the focus.
    if (auto* window = startPanelWindow.getComponent())
        window->exitModalState (0);

    // The computer keys play again once the dialog has gone.
    juce::Component::SafePointer<MainComponent> safe (this);
    // Posted for later because the dialog still holds the focus while this runs. A component that
    // is not showing cannot take the focus, hence the check.
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr && safe->isShowing())
            safe->keyboard.grabKeyboardFocus();
    });
}
