/*
 * Checks the export from the menu choice to the finished sound file, with MenuRig as the host that
 * the export functions call back. A test starts at exportFileChosen with a path, or goes through
 * chooseExportFile and a dialog first; the render then runs in a job that the rig holds. The job
 * ends through the message loop, so waitForJob has to pump that loop before a test reads the
 * outcome of a render. Tests that open windows are skipped without a display and take the screen
 * lock first.
 */
#include "tests/support/ScreenInputLock.h"
#include "app/ExportMenu.h"
#include "tests/support/ExportRig.h"
#include "tests/app/MessagePump.h"
#include "platform/SystemFolders.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>

namespace
{
bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// The main window's side of the export: a button, the chooser and job holders, and the
// alerts it would show.
struct MenuRig : ExportRigFor<ExportMenuHost>
{
    juce::TextButton button { "Export..." };
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::ThreadWithProgressWindow> job;
    juce::File project;
    juce::StringArray alerts, choosers;

    MenuRig() { interactive = true; }
    // The job goes first, while the overrides still answer as MenuRig. Left to the members' own
    // reverse order, both string arrays would be destroyed while the job was still there.
    ~MenuRig() override
    {
        job.reset();
        chooser.reset();
    }

    juce::Component& exportButton() override { return button; }
    std::unique_ptr<juce::FileChooser>& fileChooser() override { return chooser; }
    std::unique_ptr<juce::ThreadWithProgressWindow>& exportJob() override { return job; }
    juce::File songFile() const override { return project; }
    void launchFileChooser (bool save, const juce::String& title, const juce::String& patterns) override
    {
        choosers.add ((save ? "save " : "open ") + title + " " + patterns);
    }
    void showAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override
    {
        alerts.add ((icon == juce::MessageBoxIconType::WarningIcon ? "warning " : "info ") + title + ": " + text);
    }

    // Runs the message loop until the job is gone (its finish step posts the deletion).
    bool waitForJob (int timeoutMs = 20000)
    {
        // The loop runs in slices of 10 ms, so the end of the job is noticed soon after it
        // happens. False means the time ran out with the job still there, so callers assert on the
        // result before they go on.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (job != nullptr && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return job == nullptr;
    }
};

using windowtest::pumpUntil;

juce::Component* desktopWindowNamed (const juce::String& name)
{
    // The desktop is asked anew on each call, and the pointer is good only while that window
    // lives, so a test looks it up again for the next dialog.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c->getName() == name)
            return c;
    return nullptr;
}
// Every component of type T inside `c`, at any depth.
template <typename T>
std::vector<T*> findAll (juce::Component& c)
{
    // Depth first, with a parent ahead of its own descendants and c itself left out. For children
    // A and B of type T, with a T called A1 inside A, the result is A, A1, B; a child that is not
    // a T is still searched.
    std::vector<T*> found;
    for (auto* child : c.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            found.push_back (t);
        auto deeper = findAll<T> (*child);
        found.insert (found.end(), deeper.begin(), deeper.end());
    }
    return found;
}

juce::FileBrowserComponent* findBrowser (juce::Component& c)
{
    auto all = findAll<juce::FileBrowserComponent> (c);
    return all.empty() ? nullptr : all.front();
}

juce::TextButton* findButton (juce::Component& c, const juce::String& text)
{
    for (auto* b : findAll<juce::TextButton> (c))
        if (b->getButtonText() == text)
            return b;
    return nullptr;
}
} // namespace

TEST (ExportMenu, TheWindowRendersTheSongAndSaysWhereItIs)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    ScreenInputLock screen; // windows take the display's focus: one test at a time

    testsound::ScratchFolder scratch;
    MenuRig rig;
    rig.song.bars = 8;
    rig.addTone (0.0, 4.0, 0);
    // Switched on beforehand so that both later checks mean something: off while the job renders,
    // on again once it has ended.
    rig.player.metronome = true;

    // The message loop does not run between here and waitForJob, so the posted deletion cannot
    // take the job away during the checks in between, however fast the render is.
    exportFileChosen (rig, false, scratch.file ("Song.aiff"));

    // The window shows at once, modally, while the thread renders.
    ASSERT_NE (rig.job, nullptr);
    ASSERT_NE (rig.job->getAlertWindow(), nullptr);
    EXPECT_EQ (rig.job->getAlertWindow()->getName(), "Exporting the song");
    EXPECT_TRUE (rig.job->getAlertWindow()->isCurrentlyModal());
    EXPECT_FALSE (rig.player.metronome.load()) << "no click in the export";

    ASSERT_TRUE (rig.waitForJob());
    const auto file = scratch.file ("Song.wav");
    EXPECT_TRUE (file.existsAsFile()) << "another extension becomes .wav";
    EXPECT_EQ (rig.alerts.joinIntoString ("|"), "info Exported: The song is in " + file.getFullPathName());
    EXPECT_TRUE (rig.player.metronome.load()) << "the player's state comes back";
    EXPECT_EQ (rig.published, 1);
}

TEST (ExportMenu, EachTrackReportsTheCountAndTheFolder)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    ScreenInputLock screen; // windows take the display's focus: one test at a time

    testsound::ScratchFolder scratch;
    MenuRig rig;
    rig.song.bars = 1;
    // The first tone goes on layer 0 and the two with -1 land on tracks of their own, as the three
    // files counted below show.
    for (int k = 0; k < 3; ++k)
        rig.addTone (0.0, 2.0, k == 0 ? 0 : -1);

    exportFileChosen (rig, true, scratch.file ("Mix"));
    ASSERT_TRUE (rig.waitForJob());
    EXPECT_EQ (rig.alerts.joinIntoString ("|"), "info Exported: 3 tracks are in " + scratch.get().getFullPathName());
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles, "Mix - *.wav"), 3);
}

TEST (ExportMenu, CancelShowsNothingAndKeepsOnlyWholeFiles)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    ScreenInputLock screen; // windows take the display's focus: one test at a time

    testsound::ScratchFolder scratch;
    MenuRig rig;
    rig.song.bars = 200; // long enough to be cancelled while it renders
    for (int k = 0; k < 3; ++k)
        rig.addTone (0.0, 800.0, k == 0 ? 0 : -1);

    exportFileChosen (rig, true, scratch.file ("Long.flac"));
    ASSERT_NE (rig.job, nullptr);
    // The job has to be still running after these 150 ms, because the loop would also delete a
    // finished one and the next line uses it; hence the 200 bars.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    rig.job->getAlertWindow()->triggerButtonClick ("Cancel");

    ASSERT_TRUE (rig.waitForJob());
    EXPECT_TRUE (rig.alerts.isEmpty()) << rig.alerts.joinIntoString ("|");
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFiles), 0) << "the file being written is dropped";
    EXPECT_FALSE (rig.player.playing.load());
    EXPECT_EQ (rig.published, 1);
    EXPECT_TRUE (rig.lock.tryEnter()) << "the engine is free again";
    rig.lock.exit();
}

TEST (ExportMenu, RefusalsAndMenuChoicesThatOpenNoWindow)
{
    testsound::ScratchFolder scratch;
    MenuRig rig;
    rig.engine->layer (0).muted = true;

    exportFileChosen (rig, true, scratch.file ("Mix.wav"));
    EXPECT_EQ (rig.job, nullptr);
    EXPECT_EQ (rig.alerts.joinIntoString ("|"), "warning Not exported: The song was not exported: every track is muted");

    // None of these three calls makes a chooser or adds to the one alert from the refusal: an
    // empty file, the 0 a popup menu gives when nothing is picked, and 7, which matches no item.
    exportFileChosen (rig, false, juce::File()); // a cancelled dialog
    chooseExportFile (rig, 0);                   // a dismissed menu
    chooseExportFile (rig, 7);
    EXPECT_EQ (rig.chooser, nullptr);
    EXPECT_EQ (rig.alerts.size(), 1);

    // MIDI goes through the host's launchFileChooser, which the rig turns into text, so no window
    // appears and this test needs no display.
    chooseExportFile (rig, exportMidiItem);
    EXPECT_EQ (rig.choosers.joinIntoString ("|"), "save Export as a MIDI file *.mid");

    EXPECT_EQ (proposedExportFile ({}).getFileName(), "Song.wav");
    EXPECT_EQ (proposedExportFile (scratch.file ("Demo.sorvelin")).getFileName(), "Demo.wav");
    // The music folder need not exist on the machine, so the parent is compared just where it
    // does.
    if (musicFolder().isDirectory())
        EXPECT_EQ (proposedExportFile ({}).getParentDirectory(), musicFolder());
}

TEST (ExportMenu, TheMenuAndTheSoundFileDialogLeadToTheExportOrToNothing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    // With zenity or kdialog installed the framework hands the dialog to them, and there is
    // no dialog of its own in this process to answer.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's file dialog (zenity or kdialog) stands in for the framework's here";
    ScreenInputLock screen; // windows take the display's focus: one test at a time

    MenuRig rig;
    juce::Component window;
    window.setSize (300, 200);
    window.addAndMakeVisible (rig.button);
    rig.button.setBounds (10, 10, 100, 30);
    window.addToDesktop (0);
    window.setVisible (true);

    ASSERT_TRUE (pumpUntil ([&] { return rig.button.isShowing(); }));
    // An open menu is a desktop component of its own, so a count above this value shows that it
    // opened.
    const int before = juce::Desktop::getInstance().getNumComponents();
    showExportMenu (rig);
    EXPECT_TRUE (pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > before; })) << "the menu opens";
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu's result comes back through the message loop, so the loop runs before the checks
    // that nothing followed.
    windowtest::pumpPosted();
    EXPECT_EQ (rig.chooser, nullptr);
    EXPECT_TRUE (rig.choosers.isEmpty());

    for (int item : { exportSongItem, exportTracksItem })
    {
        chooseExportFile (rig, item);
        ASSERT_NE (rig.chooser, nullptr);
        const juce::String title = item == exportSongItem ? "Export the song as a sound file"
                                                          : "Export each track (the track's name is added to this one)";
        pumpUntil ([&] { return desktopWindowNamed (title) != nullptr; });
        auto* dialog = desktopWindowNamed (title);
        ASSERT_NE (dialog, nullptr) << title;

        // The dialog can hold other text fields besides the name box, so their texts are gathered
        // and one match is enough.
        juce::StringArray texts;
        for (auto* t : findAll<juce::TextEditor> (*dialog))
            texts.add (t->getText());
        EXPECT_TRUE (texts.contains ("Song.wav")) << "an unsaved song proposes Song.wav: " << texts.joinIntoString ("|");
        // Cancel the dialog: nothing is exported.
        auto* cancel = findButton (*dialog, "Cancel");
        ASSERT_NE (cancel, nullptr);
        // triggerClick posts the click instead of making it at once, so the dialog closes only
        // when the loop runs.
        cancel->triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return desktopWindowNamed (title) == nullptr; }));
        EXPECT_EQ (rig.job, nullptr);
        EXPECT_TRUE (rig.alerts.isEmpty());
    }

    // A name typed into the dialog and saved runs the export in its window.
    testsound::ScratchFolder scratch;
    rig.song.bars = 1;
    chooseExportFile (rig, exportSongItem);
    const juce::String title = "Export the song as a sound file";
    ASSERT_TRUE (pumpUntil ([&] { return desktopWindowNamed (title) != nullptr; }));
    auto* dialog = desktopWindowNamed (title);
    auto* browser = findBrowser (*dialog);
    ASSERT_NE (browser, nullptr);
    // A full path in the name box overrides the folder the dialog shows, so the file lands in the
    // scratch folder. Its .aiff ending turns into .wav as in the first test.
    browser->setFileName (scratch.file ("Band.aiff").getFullPathName());
    auto* save = findButton (*dialog, "Save");
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.job != nullptr; })) << "the progress window starts";
    ASSERT_TRUE (rig.waitForJob());
    EXPECT_EQ (rig.alerts.joinIntoString ("|"), "info Exported: The song is in " + scratch.file ("Band.wav").getFullPathName());
    // Released ahead of scratch and window; left to the rig it would outlive both, as locals are
    // destroyed in reverse order.
    rig.chooser.reset();
}
