// The song as a document in the main component: publishing, song undo, the timer's
// unsaved mark and autosave, opening and saving files, and the unsaved-changes question.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "app/StartPanel.h"
#include "engine/synth/WaveFrames.h"
#include "files/ProjectFile.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include "platform/SystemFolders.h"
#include "tests/app/ProgramRunner.h"
#include "tests/app/MessagePump.h"
#include "tests/support/Builders.h"
#include "tests/support/ScreenInputLock.h"

namespace
{
// The window's component with its alerts written down instead of shown.
struct Main : MainComponent
{
    explicit Main (bool interactive) : MainComponent (interactive)
    {
        ticks.stop();   // the tests tick it themselves
    }
    void setShownFrameForTest (const WaveFrame& frame) { replaceWaveFrame (engine.layer (currentLayer).frames, currentFrame, frame); }
    void showAlert (juce::MessageBoxIconType, const juce::String& title, const juce::String& text) override
    {
        alerts.add (title + ": " + text);
    }
    juce::StringArray alerts;
};

void pump (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

using windowtest::pumpUntil;

// The modal alert box on screen, if one is.
juce::AlertWindow* shownAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// Presses the alert's button of that text as the user would, and lets its answer arrive.
bool pressAlertButton (const juce::String& text)
{
    auto* alert = shownAlert();
    if (alert == nullptr)
        return false;
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
        {
            button->triggerClick();
            pumpUntil ([alert] { return shownAlert() != alert; });
            pump();
            return true;
        }
    return false;
}

void addSomeMusic (MainComponent& main)
{
    main.pushSongUndo();
    main.song.notes[(size_t) main.currentLayer].push_back (makeNote (60, 0.0, 1.0));
    main.song.notes[(size_t) main.currentLayer].push_back (makeNote (64, 1.5, 0.5));
    main.song.bpm = 133.0;
    main.publishSong();
}

// The autosave an earlier run left: some music, unsaved.
bool leaveAnEarlierAutosave()
{
    Main writer (false);
    addSomeMusic (writer);
    return autosaveFile().getParentDirectory().createDirectory() && writer.writeSongFile (autosaveFile());
}

// Runs the interactive timer up to and including tick n.
void tickTo (MainComponent& main, int n)
{
    main.timerTicks = n - 1;
    main.tick();
}

// A standard MIDI file of `tracks` tracks with one note each; the last note ends at `lastEnd`.
juce::File writeMidi (const juce::File& file, int tracks, double lastEnd)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    for (int t = 0; t < tracks; ++t)
    {
        juce::MidiMessageSequence sequence;
        const double end = t == tracks - 1 ? lastEnd : 1.0;
        sequence.addEvent (juce::MidiMessage::noteOn (1 + t % 9, 48 + t, (juce::uint8) 100), 0.0);
        sequence.addEvent (juce::MidiMessage::noteOff (1 + t % 9, 48 + t), end * 960.0);
        sequence.updateMatchedPairs();
        midi.addTrack (sequence);
    }
    juce::FileOutputStream out (file);
    midi.writeTo (out, 1);
    return file;
}
} // namespace

TEST (SongLife, SavedProjectReopensToTheSameTextWithCrLfLineEnds)
{
    ScratchHome home;
    Main main (false);
    addSomeMusic (main);
    const auto file = userDocumentsFolder().getChildFile ("Riff.sorvelin");
    ASSERT_TRUE (main.writeSongFile (file));
    EXPECT_EQ (main.songFile(), file);
    EXPECT_EQ (main.savedText, songFileDigest (main.engine, main.tuning, main.song));
    EXPECT_FALSE (main.isSongDirty());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto onDisk = bytes.toString();
    EXPECT_TRUE (onDisk.contains ("\r\n"));
    EXPECT_FALSE (onDisk.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

    Main reopened (false);
    ASSERT_TRUE (reopened.openSongOrMedia (file));
    EXPECT_EQ (songFileDigest (reopened.engine, reopened.tuning, reopened.song), main.savedText);
    EXPECT_EQ (reopened.savedText, main.savedText);
    EXPECT_FALSE (reopened.songHistory.canUndo());

    // A file that is not a project leaves everything as it was.
    const auto bad = home.file ("bad.sorvelin");
    ASSERT_TRUE (bad.replaceWithText ("{\"format\": \"something else\"}"));
    EXPECT_FALSE (reopened.openSongOrMedia (bad));
    EXPECT_EQ (reopened.songFile(), file);
}

TEST (SongLife, MidiImportsMakeAnUntitledSongOfAtMost16Layers)
{
    ScratchHome home;
    Main main (true);
    pump();
    main.pushSongUndo();
    ASSERT_TRUE (main.openSongOrMedia (writeMidi (home.file ("band.mid"), 20, 1.0)));
    EXPECT_EQ (main.engine.layerOrder().size(), 16u);
    EXPECT_TRUE (main.alerts.contains ("MIDI import: 4 more instruments than the 16 layers were left out")) << main.alerts.joinIntoString ("|");
    EXPECT_EQ (main.songFile(), juce::File()) << "an imported song is untitled";
    EXPECT_TRUE (main.lastDirty);
    EXPECT_FALSE (main.songHistory.canUndo());
    EXPECT_FALSE (main.sequencer.songUndoButton.isEnabled());

    main.alerts.clear();
    ASSERT_TRUE (main.openSongOrMedia (writeMidi (home.file ("tune.mid"), 2, 17.5)));
    EXPECT_EQ (main.song.bars, 5);
    EXPECT_DOUBLE_EQ (main.song.loopEnd, 20.0);
    EXPECT_FALSE (main.song.loop);
    EXPECT_TRUE (main.alerts.isEmpty());
}

// A MIDI file given on the command line is opened before the start's own posted calls
// run; the song it makes stays untitled and unsaved, so quitting asks about it.
TEST (SongLife, AMidiFileOpenedAtTheStartStaysUnsaved)
{
    ScratchHome home;
    Main main (true);
    juce::DocumentWindow window ("", juce::Colours::black, 0, false);
    window.setContentNonOwned (&main, false);
    ASSERT_TRUE (main.openSongOrMedia (writeMidi (home.file ("band.mid"), 2, 4.0)));
    pump();
    EXPECT_TRUE (main.lastDirty);
    EXPECT_TRUE (main.isSongDirty());
    EXPECT_EQ (window.getName(), "Sorvelin  -  Untitled  *  (not saved)");
    window.clearContentComponent();
}

TEST (SongLife, SongUndoKeeps400StepsAndRepublishes)
{
    Main main (false);
    EXPECT_FALSE (main.sequencer.songUndoButton.isEnabled());
    for (int edit = 1; edit <= 401; ++edit)
    {
        main.pushSongUndo();
        main.song.bars = edit + 1;
        main.publishSong();
    }
    EXPECT_TRUE (main.sequencer.songUndoButton.isEnabled());
    EXPECT_FALSE (main.sequencer.songRedoButton.isEnabled());
    for (int undo = 0; undo < 401; ++undo)
        main.undoRedoSong (false);
    EXPECT_EQ (main.song.bars, 2) << "only the newest 400 steps are kept";
    EXPECT_EQ (main.playbackState.song.load()->bars, 2);
    EXPECT_FALSE (main.sequencer.songUndoButton.isEnabled());
    EXPECT_TRUE (main.sequencer.songRedoButton.isEnabled());

    main.undoRedoSong (true);
    EXPECT_EQ (main.song.bars, 3);
    main.pushSongUndo();   // an edit after an undo
    EXPECT_FALSE (main.sequencer.songRedoButton.isEnabled());
}

TEST (SongLife, WhileThePianoRollShowsAPatternThePlayerLoopsIt)
{
    Main main (false);
    Pattern p;
    p.id = 4;
    p.length = 3.0;
    p.notes.push_back (makeNote (70, 0.5, 1.0));
    main.song.patterns.push_back (p);
    main.song.notes[0].push_back (makeNote (40, 0.0, 8.0));
    main.sequencer.editorHost.openPatternId = 4;
    main.selectLayer (2);
    main.publishSong();
    auto played = main.playbackState.song.load();
    EXPECT_DOUBLE_EQ (played->playLength, 3.0);
    EXPECT_EQ (noteCount (*played), 1);
    EXPECT_EQ (played->notes[2].size(), 1u);

    main.sequencer.arrangementShown = true;
    main.publishSong();
    played = main.playbackState.song.load();
    EXPECT_EQ (played->notes[0].size(), 1u);
    EXPECT_DOUBLE_EQ (played->playLength, 0.0);

    // Undoing the pattern's creation shows the track's own notes.
    main.sequencer.arrangementShown = false;
    main.pushSongUndo();
    main.song.patterns.clear();
    main.undoRedoSong (false);
    main.undoRedoSong (true);
    EXPECT_EQ (main.sequencer.editorHost.openPatternId, 0);
}

TEST (SongLife, ANewOrOpenedSongHasNoPatternOpenAndNoneToPlace)
{
    ScratchHome home;
    Main main (false);
    auto& page = main.sequencer;
    page.newPatternButton.triggerClick();
    pump();
    ASSERT_EQ (main.song.patterns.size(), 1u);
    page.placeButton.triggerClick();
    pump();
    ASSERT_EQ (page.editorHost.patternToPlace, main.song.patterns[0].id);
    const auto file = userDocumentsFolder().getChildFile ("With a pattern.sorvelin");
    ASSERT_TRUE (main.writeSongFile (file));

    main.newSong();
    EXPECT_EQ (page.editorHost.openPatternId, 0);
    EXPECT_EQ (page.editorHost.patternToPlace, 0);
    EXPECT_EQ (page.patternBox.getNumItems(), 1);
    EXPECT_FALSE (page.placeButton.getToggleState());

    // An opened song lists its patterns, with the track's own notes open.
    ASSERT_TRUE (main.openSongOrMedia (file));
    EXPECT_EQ (page.patternBox.getNumItems(), 2);
    EXPECT_EQ (page.patternBox.getSelectedId(), 1);
    EXPECT_EQ (page.editorHost.openPatternId, 0);
    EXPECT_FALSE (page.placeButton.isEnabled());
}

TEST (SongLife, TheTimerMarksTheTitleAndAutosavesOnceWhileNothingChanges)
{
    ScratchHome home;
    Main main (true);
    juce::DocumentWindow window ("", juce::Colours::black, 0, false);
    window.setContentNonOwned (&main, false);
    pump();   // the untouched start song counts as saved
    EXPECT_EQ (window.getName(), "Sorvelin  -  Untitled");

    tickTo (main, 1800);
    EXPECT_FALSE (autosaveFile().exists()) << "nothing unsaved, nothing autosaved";

    addSomeMusic (main);
    tickTo (main, 149);
    EXPECT_EQ (window.getName(), "Sorvelin  -  Untitled") << "the check runs every 150 ticks";
    tickTo (main, 150);
    EXPECT_EQ (window.getName(), "Sorvelin  -  Untitled  *  (not saved)");
    EXPECT_FALSE (autosaveFile().exists());

    tickTo (main, 3600);
    ASSERT_TRUE (autosaveFile().existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (autosaveFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), songFileToJson (main.engine, main.tuning, main.song));

    ASSERT_TRUE (autosaveFile().deleteFile());
    tickTo (main, 5400);
    EXPECT_FALSE (autosaveFile().exists()) << "unchanged since the last autosave";

    // A change is autosaved again; saving clears the mark and the autosave and the title
    // names the file.
    addSomeMusic (main);
    tickTo (main, 7200);
    ASSERT_TRUE (autosaveFile().existsAsFile());
    ASSERT_TRUE (main.writeSongFile (userDocumentsFolder().getChildFile ("Loop.sorvelin")));
    EXPECT_EQ (window.getName(), "Sorvelin  -  Loop");
    EXPECT_FALSE (autosaveFile().exists());
    tickTo (main, 9000);
    EXPECT_FALSE (autosaveFile().exists());
    window.clearContentComponent();
}

TEST (SongLife, OpenedProjectsAndTheRecoveredAutosave)
{
    ScratchHome home;
    const auto project = userDocumentsFolder().getChildFile ("Tune.sorvelin");
    {
        Main writer (false);
        addSomeMusic (writer);
        ASSERT_TRUE (writer.writeSongFile (project));
        ASSERT_TRUE (autosaveFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (writer.writeSongFile (autosaveFile()));
    }

    Main main (true);
    juce::DocumentWindow window ("", juce::Colours::black, 0, false);
    window.setContentNonOwned (&main, false);
    ASSERT_TRUE (main.openSongOrMedia (project));
    pump();
    EXPECT_EQ (window.getName(), "Sorvelin  -  Tune");
    EXPECT_EQ (main.settings->getValue ("lastFile"), project.getFullPathName());
    EXPECT_TRUE (MainComponent::settingsFile().existsAsFile()) << "written at once";
    tickTo (main, 1800);
    EXPECT_EQ (window.getName(), "Sorvelin  -  Tune") << "an untouched file shows no mark";

    // Nothing is unsaved, but the autosave from an earlier run has not been offered yet.
    bool continued = false;
    main.askSaveChanges ([&] { continued = true; });
    EXPECT_TRUE (continued);
    EXPECT_TRUE (autosaveFile().existsAsFile()) << "kept for the start panel to offer";

    // Recovering it gives an untitled, unsaved song that Save asks a name for.
    ASSERT_TRUE (main.openSongOrMedia (autosaveFile()));
    EXPECT_EQ (window.getName(), "Sorvelin  -  Untitled  *  (not saved)");
    EXPECT_EQ (main.settings->getValue ("lastFile"), project.getFullPathName());
    EXPECT_EQ (main.songFile(), juce::File());
    main.saveSong (false);
    EXPECT_NE (main.fileChooser(), nullptr) << "a recovered song asks for a file name";
    main.fileChooser() = nullptr;
    window.clearContentComponent();
}

// An earlier run's autosave, never offered (a start with a file) or offered by the start
// panel and passed over, survives saves and quits with nothing unsaved; "Don't save" lets
// the offered one go. Recovered, or written over by this run's own autosave, it goes with
// the next save.
TEST (SongLife, AnEarlierRunsAutosaveGoesOnlyOnceRecoveredDiscardedOrWrittenOver)
{
    ScreenInputLock screen;   // the start panel and the question go on the shared test display
    enum Step { offerIt, saveProject, quitClean, dontSave, autosaveOver, recoverIt };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool kept;
    };
    const Case cases[] = {
        { "never offered, through a save and a clean quit", { saveProject, quitClean }, true },
        { "never offered, through Don't save", { dontSave }, true },
        { "offered and passed over, through a save and a clean quit", { offerIt, saveProject, quitClean }, true },
        { "offered, then Don't save", { offerIt, dontSave }, false },
        { "written over by this run, then saved", { autosaveOver, saveProject }, false },
        { "recovered, then saved", { recoverIt, saveProject }, false },
    };
    for (const auto& c : cases)
    {
        ScratchHome home;
        const auto project = userDocumentsFolder().getChildFile ("Tune.sorvelin");
        ASSERT_TRUE (leaveAnEarlierAutosave());
        Main main (true);
        juce::DocumentWindow window ("", juce::Colours::black, 0, true);
        window.setContentNonOwned (&main, true);
        window.setVisible (true);
        pump();
        for (const auto step : c.steps)
            switch (step)
            {
                case offerIt:
                    main.showStartPanel();
                    ASSERT_NE (main.startPanelWindow, nullptr);
                    main.startPanelWindow->exitModalState (0);   // what Escape does
                    ASSERT_TRUE (pumpUntil ([&] { return main.startPanelWindow == nullptr; }));
                    break;
                case saveProject:
                    ASSERT_TRUE (main.writeSongFile (project));
                    break;
                case quitClean:
                {
                    bool quit = false;
                    main.askSaveChanges ([&] { quit = true; });
                    EXPECT_TRUE (quit);
                    break;
                }
                case dontSave:
                {
                    addSomeMusic (main);
                    bool quit = false;
                    main.askSaveChanges ([&] { quit = true; });
                    ASSERT_TRUE (pressAlertButton ("Don't save"));
                    EXPECT_TRUE (quit);
                    break;
                }
                case autosaveOver:
                {
                    const auto earlier = autosaveFile().loadFileAsString();
                    addSomeMusic (main);
                    addSomeMusic (main);
                    tickTo (main, 1800);
                    ASSERT_NE (autosaveFile().loadFileAsString(), earlier);
                    break;
                }
                case recoverIt:
                    ASSERT_TRUE (main.openSongOrMedia (autosaveFile()));
                    break;
            }
        EXPECT_EQ (autosaveFile().existsAsFile(), c.kept) << c.what;
        window.clearContentComponent();
    }
}

// A project or MIDI file dropped on unsaved work asks first, as the header's Open does:
// Cancel keeps the song, "Don't save" opens the file.
TEST (SongLife, ADropThatReplacesUnsavedWorkAsksFirst)
{
    ScreenInputLock screen;   // the question goes on the shared test display
    ScratchHome home;
    const auto project = userDocumentsFolder().getChildFile ("Other.sorvelin");
    {
        Main writer (false);
        ASSERT_TRUE (writer.writeSongFile (project));
    }
    const auto midi = writeMidi (home.file ("band.mid"), 2, 4.0);
    Main main (true);
    pump();
    addSomeMusic (main);
    const auto unsaved = songFileToJson (main.engine, main.tuning, main.song);

    for (const auto& dropped : { project, midi })
    {
        main.filesDropped ({ dropped.getFullPathName() }, 10, 10);
        ASSERT_NE (shownAlert(), nullptr) << dropped.getFileName();
        EXPECT_EQ (shownAlert()->getName(), "Not saved");
        ASSERT_TRUE (pressAlertButton ("Cancel"));
        EXPECT_EQ (songFileToJson (main.engine, main.tuning, main.song), unsaved) << dropped.getFileName();
        EXPECT_EQ (main.songFile(), juce::File());
    }

    main.filesDropped ({ midi.getFullPathName() }, 10, 10);
    ASSERT_TRUE (pressAlertButton ("Don't save"));
    EXPECT_EQ (main.engine.layerOrder().size(), 2u) << "the MIDI file's two tracks";
    EXPECT_EQ (main.page, MainComponent::sequencerPage);

    // The imported song is unsaved too; with nothing unsaved a drop opens at once.
    main.filesDropped ({ project.getFullPathName() }, 10, 10);
    ASSERT_TRUE (pressAlertButton ("Don't save"));
    EXPECT_EQ (main.songFile(), project);
    main.filesDropped ({ midi.getFullPathName() }, 10, 10);
    EXPECT_EQ (shownAlert(), nullptr);
    EXPECT_EQ (main.engine.layerOrder().size(), 2u);
    EXPECT_TRUE (main.alerts.isEmpty()) << main.alerts.joinIntoString ("|");
}

TEST (SongLife, AFailedSaveNeverRunsWhatTheQuestionWasFor)
{
    ScreenInputLock screen;   // its boxes and windows go on the shared test display
    ScratchHome home;
    // The project's folder is a plain file for now, so the save cannot write.
    const auto folder = home.file ("Documents/Songs");
    folder.getParentDirectory().createDirectory();
    const auto project = folder.getChildFile ("Song.sorvelin");

    Main main (true);
    pump();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (main.writeSongFile (project));
    addSomeMusic (main);
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    int continued = 0;
    main.askSaveChanges ([&] { ++continued; });
    ASSERT_NE (shownAlert(), nullptr);
    EXPECT_EQ (shownAlert()->getName(), "Not saved");
    EXPECT_TRUE (shownAlert()->getChildren().size() > 0);
    ASSERT_TRUE (pressAlertButton ("Save"));
    EXPECT_EQ (continued, 0);
    EXPECT_TRUE (main.alerts.contains ("Save failed: Could not write " + project.getFullPathName())) << main.alerts.joinIntoString ("|");

    // A later good save does not run it either.
    ASSERT_TRUE (folder.deleteFile());
    ASSERT_TRUE (folder.createDirectory());
    main.saveSong (false);
    EXPECT_TRUE (project.existsAsFile());
    EXPECT_EQ (continued, 0);

    // Cancel does nothing; Don't save goes on; Save with a good save goes on after it.
    addSomeMusic (main);
    main.askSaveChanges ([&] { ++continued; });
    ASSERT_TRUE (pressAlertButton ("Cancel"));
    EXPECT_EQ (continued, 0);
    main.askSaveChanges ([&] { ++continued; });
    ASSERT_TRUE (pressAlertButton ("Don't save"));
    EXPECT_EQ (continued, 1);
    main.askSaveChanges ([&] { ++continued; });
    ASSERT_TRUE (pressAlertButton ("Save"));
    EXPECT_EQ (continued, 2);
    EXPECT_FALSE (main.isSongDirty());
}

TEST (SongLife, TheSaveDialogsExtensionAsksBeforeReplacingAnotherFile)
{
    ScreenInputLock screen;   // its boxes and windows go on the shared test display
    ScratchHome home;
    Main main (true);
    pump();
    addSomeMusic (main);
    const auto folder = userDocumentsFolder();
    const auto existing = folder.getChildFile ("song.sorvelin");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    // "song.txt" becomes "song.sorvelin", which the dialog never asked about.
    main.fileChosen (true, ".sorvelin", folder.getChildFile ("song.txt"));
    ASSERT_NE (shownAlert(), nullptr);
    EXPECT_EQ (shownAlert()->getName(), "Replace the file?");
    ASSERT_TRUE (pressAlertButton ("Cancel"));
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_FALSE (folder.getChildFile ("song.txt").exists());

    main.fileChosen (true, ".sorvelin", folder.getChildFile ("song.txt"));
    ASSERT_TRUE (pressAlertButton ("Replace"));
    EXPECT_NE (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (main.songFile(), existing);

    // A new name takes the extension without a question; a cancelled dialog saves nothing.
    main.fileChosen (true, ".sorvelin", folder.getChildFile ("other"));
    EXPECT_EQ (shownAlert(), nullptr);
    EXPECT_TRUE (folder.getChildFile ("other.sorvelin").existsAsFile());
    main.fileChosen (true, ".sorvelin", {});
    EXPECT_TRUE (main.alerts.isEmpty()) << main.alerts.joinIntoString ("|");

    // Opening a file that is no sound, project or scale says so.
    main.fileChosen (false, ".sorvelin", folder.getChildFile ("other.txt"));
    EXPECT_TRUE (main.alerts.contains ("Load failed: Could not read " + folder.getChildFile ("other.txt").getFullPathName()));
}

TEST (SongLife, ADeviceRestartEndsACaptureRecordingCleanly)
{
    ScratchHome home;
    Main main (true);
    main.prepareToPlay (512, 96000.0);
    main.captureArmed = true;
    main.captureWritePosition = 5000000;   // far into a 96 kHz minute
    main.prepareToPlay (512, 44100.0);
    EXPECT_FALSE (main.captureArmed.load());
    EXPECT_EQ (main.captureWritePosition.load(), 0);
    EXPECT_EQ (main.captureBuffer.size(), (size_t) (44100 * 60));
}

TEST (SongLife, MidiAndWaveFramesAreWrittenAndSoundsBecomeTheFrame)
{
    ScratchHome home;
    Main main (false);
    addSomeMusic (main);
    main.markSongSaved (home.file ("song.sorvelin"));
    const auto folder = userDocumentsFolder();

    const auto midi = folder.getChildFile ("song.mid");
    ASSERT_TRUE (main.writeSongFile (midi));
    juce::FileInputStream in (midi);
    juce::MidiFile read;
    ASSERT_TRUE (read.readFrom (in));
    EXPECT_EQ (read.getTimeFormat(), 960);
    EXPECT_EQ (main.songFile(), home.file ("song.sorvelin")) << "a MIDI file is no new home for the song";

    // A saw frame, written and opened again as the frame being drawn.
    WaveFrame saw {};
    for (int i = 0; i < waveFrameSize; ++i)
        saw[(size_t) i] = -1.0f + 2.0f * (float) i / (float) waveFrameSize;
    main.setShownFrameForTest (saw);
    const auto wave = folder.getChildFile ("frame.wav");
    ASSERT_TRUE (main.writeSongFile (wave));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (wave.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, waveFrameSize);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    reader.reset();

    main.setShownFrameForTest (WaveFrame {});
    ASSERT_TRUE (main.openSongOrMedia (wave));
    const auto frame = copyWaveFrame (main.engine.layer (main.currentLayer).frames, 0);
    EXPECT_NEAR (frame[512], saw[512], 1e-3f);
    EXPECT_FALSE (main.openSongOrMedia (folder.getChildFile ("take.mp3"))) << "recordings belong to the Capture page";
}

TEST (SongLife, AStretchedCopyReachesThePlayerWhenItArrives)
{
    Main main (false);
    auto sound = std::make_shared<AudioData>();
    sound->buffer.setSize (2, 24000);
    sound->buffer.clear();
    sound->sampleRate = 48000.0;
    AudioClip clip;
    clip.path = "/loops/beat.wav";
    clip.length = 0.5;
    clip.stretch = true;
    clip.sourceBpm = 100.0;
    clip.sound = sound;
    main.song.audioClips[0].push_back (clip);
    main.publishSong();
    EXPECT_EQ (main.playbackState.song.load()->audioClips[0][0].stretched, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return main.playbackState.song.load()->audioClips[0][0].stretched != nullptr; }));
    EXPECT_EQ (main.playbackState.song.load()->audioClips[0][0].stretched->buffer.getNumSamples(), 20000);
    EXPECT_EQ (main.song.audioClips[0][0].stretched, main.playbackState.song.load()->audioClips[0][0].stretched);
}

TEST (SongLife, TheStartPanelOpensModalAndItsChoicesReachTheWindow)
{
    ScreenInputLock screen;   // its boxes and windows go on the shared test display
    ScratchHome home;
    ASSERT_TRUE (leaveAnEarlierAutosave());
    Main main (true);
    juce::DocumentWindow window ("", juce::Colours::black, 0, true);
    window.setContentNonOwned (&main, true);
    window.setVisible (true);
    pump();

    main.showStartPanel();
    ASSERT_NE (main.startPanelWindow, nullptr);
    EXPECT_TRUE (main.startPanelWindow->isCurrentlyModal());
    EXPECT_EQ (main.startPanelWindow->getName(), "Sorvelin");
    auto* panel = dynamic_cast<StartPanel*> (main.startPanelWindow->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (main.startPanelWindow->getContentComponent()->getBounds().getHeight(), 510);
    EXPECT_TRUE (panel->canRecover);

    // A file that cannot be read closes the panel and says so.
    panel->onOpen (home.file ("nothing.sorvelin"));
    EXPECT_TRUE (pumpUntil ([&] { return main.startPanelWindow == nullptr; }));
    EXPECT_TRUE (main.alerts.contains ("Open failed: Could not read " + home.file ("nothing.sorvelin").getFullPathName()));

    // Recovering opens the autosave as an untitled, unsaved song.
    main.showStartPanel();
    panel = dynamic_cast<StartPanel*> (main.startPanelWindow->getContentComponent());
    panel->recoverButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return main.startPanelWindow == nullptr; }));
    EXPECT_EQ (main.songFile(), juce::File());
    EXPECT_EQ (noteCount (main.song), 2);
    EXPECT_EQ (window.getName(), "Sorvelin  -  Untitled  *  (not saved)");
    window.clearContentComponent();
}

// With "uiScale" 150 stored, a MIDI file opened at the start (from the command line, before
// the start's posted calls run) says what it left out in a box laid out at that size: the
// box is as large as a box made now, and its button lies inside it.
TEST (SongLife, TheMidiImportMessageAtTheStartIsLaidOutAtTheStoredSize)
{
    ScreenInputLock screen;
    ScratchHome home;
    ASSERT_TRUE (MainComponent::settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (MainComponent::settingsFile().replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"uiScale\" val=\"150\"/>\n</PROPERTIES>\n"));
    struct ScaleBack
    {
        ~ScaleBack()
        {
            while (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState (0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        }
    } scaleBack;

    MainComponent main (true);
    main.ticks.stop();
    juce::DocumentWindow window ("", juce::Colours::black, 0, true);
    window.setContentNonOwned (&main, true);
    window.setVisible (true);
    auto midi = writeMidi (home.file ("band.mid"), 20, 1.0);
    ASSERT_TRUE (main.openSongOrMedia (midi));

    juce::AlertWindow* shown = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (alert->getName() == "MIDI import")
                    shown = alert;
        return shown != nullptr && std::abs (juce::Desktop::getInstance().getGlobalScaleFactor() - 1.5f) < 1.0e-6f;
    }));
    windowtest::pumpPosted();

    std::unique_ptr<juce::AlertWindow> madeNow (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        "MIDI import", "4 more instruments than the 16 layers were left out", "OK", {}, {},
        juce::MessageBoxIconType::InfoIcon, 1, nullptr));
    EXPECT_EQ (shown->getWidth(), madeNow->getWidth());
    EXPECT_EQ (shown->getHeight(), madeNow->getHeight());
    int buttons = 0;
    for (auto* child : shown->getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
        {
            ++buttons;
            EXPECT_TRUE (shown->getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();
        }
    EXPECT_EQ (buttons, 1);
    window.clearContentComponent();
}
