/*
 * Runs the sounds panel over two scratch libraries, the built-in one and the user's own, with real
 * files on disk. A test writes its sounds first and then builds the panel, which scans both
 * folders as it is made; searching, choosing a category, adding and removing then act on that
 * list. Answers to questions and changes in the search box arrive through the JUCE message loop,
 * so the tests run it for a few milliseconds before they check. The rig points the data folder of
 * the whole process at its scratch folder, so removed sounds land in a trash the tests can
 * inspect.
 */
#include <gtest/gtest.h>
#include "panels/SoundsPanel.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/TestSoundFiles.h"
#include <cstdlib>
#include "tests/support/ScreenInputLock.h"

namespace
{
// Two libraries in a scratch folder, and a trash of their own.
struct SoundsRig
{
    // Stands first because both library folders are made from it, and members are built in the
    // order they stand.
    testsound::ScratchFolder scratch;
    juce::File builtIn = scratch.file ("program/sounds"), user = scratch.file ("user");

    // The trash is found through XDG_DATA_HOME, so this has to be set before a test removes a
    // sound; otherwise the file would go to the trash of whoever runs the tests.
    SoundsRig()
    {
        builtIn.createDirectory();
        user.createDirectory();
        setenv ("XDG_DATA_HOME", scratch.file ("data").getFullPathName().toRawUTF8(), 1);
    }
    // The environment belongs to the process, so without this later tests would still point at
    // this rig's folder.
    ~SoundsRig() { unsetenv ("XDG_DATA_HOME"); }

    // Writes a sine at 8000 samples a second, making the folders in the path as needed; the usual
    // 0.1 seconds gives 800 samples. The frequency lets two files differ in content while their
    // sizes stay equal.
    juce::File sound (const juce::File& folder, const juce::String& path, double seconds = 0.1, double frequency = 440.0)
    {
        const auto f = folder.getChildFile (path);
        f.getParentDirectory().createDirectory();
        testsound::writeSound (f, testsound::sines ({ frequency }, 8000.0, (int) (seconds * 8000.0)), 8000.0, 16);
        return f;
    }

    // Gives the names in the order the list shows them: shown holds indexes into sounds, so
    // filtering changes shown and leaves sounds as it is.
    juce::StringArray names (const SoundsPanel& panel) const
    {
        juce::StringArray n;
        for (int i : panel.shown)
            n.add (panel.sounds[(size_t) i].name);
        return n;
    }
};
// Types into the search box; the box tells of the change through the message loop.
void search (SoundsPanel& panel, const juce::String& text)
{
    panel.search.setText (text);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

TEST (SoundsPanel, FormatsLengths)
{
    // Zero and negative lengths give a dash. Short sounds get two decimals, 12.34 gets one, and
    // from a minute on the form is minutes and seconds with the fraction cut off: 65.9 is 1:05,
    // not 1:06.
    const std::pair<double, const char*> cases[] = { { 0, "-" }, { -1, "-" }, { 3.456, "3.46 s" }, { 12.34, "12.3 s" },
                                                     { 65.9, "1:05" }, { 600, "10:00" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (formatSoundLength (seconds), text) << seconds;
}

TEST (SoundsPanel, ScansCategoriesInNaturalOrderAndFilters)
{
    SoundsRig rig;
    rig.sound (rig.builtIn, "Drums/Kicks/Kick 10.wav");
    rig.sound (rig.builtIn, "Drums/Kick 2.wav", 3.456);
    rig.sound (rig.builtIn, "Loose.wav");
    rig.sound (rig.builtIn, "bass/Deep Kick.wav");
    rig.sound (rig.user, "Mine.wav");
    rig.sound (rig.user, "Drums/Snare.flac");
    rig.builtIn.getChildFile ("notes.txt").replaceWithText ("not a sound");
    rig.builtIn.getChildFile ("broken.wav").replaceWithText ("not a sound either");

    SoundsPanel panel (rig.builtIn, rig.user);
    // Categories come first, without regard to case, so bass precedes Drums; within one, numbers
    // count as numbers, so Kick 2 precedes Kick 10. The category is the topmost folder, which puts
    // Drums/Kicks/Kick 10.wav under Drums. A file lying loose is filed under Mine in the user's
    // library and under Other in the built-in one.
    EXPECT_EQ (rig.names (panel), juce::StringArray ({ "Deep Kick", "Kick 2", "Kick 10", "Snare", "Mine", "broken", "Loose" }));
    EXPECT_EQ (panel.categories, juce::StringArray ({ "bass", "Drums", "Mine", "Other" }));
    EXPECT_NEAR (panel.sounds[1].seconds, 3.456, 1e-3);
    // An unreadable file with a sound's ending stays in the list with length 0, while notes.txt is
    // left out by its ending.
    EXPECT_EQ (panel.sounds[5].seconds, 0.0);
    EXPECT_TRUE (panel.sounds[3].mine);
    EXPECT_EQ (panel.status.getText(), "7 sounds. Click one to hear it; drag it onto a lane in the arrangement.");

    // Every word has to occur in the sound, in whatever order and case, and the double space adds
    // no empty word. Kick 2 and Kick 10 lack "deep" and drop out.
    search (panel, "KICK  deep");
    EXPECT_EQ (rig.names (panel), juce::StringArray ({ "Deep Kick" }));
    search (panel, "kick");
    panel.categoryBox.setSelectedId (11, juce::sendNotificationSync);   // Drums, from both libraries
    EXPECT_EQ (rig.names (panel), juce::StringArray ({ "Kick 2", "Kick 10" }));
    search (panel, "");
    EXPECT_EQ (rig.names (panel), juce::StringArray ({ "Kick 2", "Kick 10", "Snare" }));
    // Id 2 is the "Mine only" choice. It goes by library, not by category, so the user's Snare
    // from Drums appears too.
    panel.categoryBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.names (panel), juce::StringArray ({ "Snare", "Mine" }));

    // The choice and the selected sound survive a rescan.
    ASSERT_TRUE (panel.selectSound ("MINE"));
    panel.rescan();
    EXPECT_EQ (panel.categoryBox.getText(), "Mine only");
    // The sound is asked for again after the rescan, not kept as a pointer from before it.
    ASSERT_NE (panel.selectedSound(), nullptr);
    EXPECT_EQ (panel.selectedSound()->name, "Mine");
    EXPECT_EQ (panel.status.getText(), "Mine  (Mine, 0.10 s, yours)");
    EXPECT_FALSE (panel.selectSound ("nothing"));

    // A selected sound hidden by the search keeps its buttons.
    search (panel, "snare");
    EXPECT_TRUE (panel.putButton.isEnabled());
    EXPECT_TRUE (panel.removeButton.isEnabled());
    EXPECT_EQ (panel.list.getNumSelectedRows(), 0);
}

TEST (SoundsPanel, FoldersComeFromTheEnvironmentAndBesideTheProgram)
{
    SoundsRig rig;
    // A relative path is taken from the working directory, not from the program's folder.
    setenv ("SORVELIN_USER_SOUNDS", "relative/sounds", 1);
    EXPECT_EQ (userSoundsFolder(), juce::File::getCurrentWorkingDirectory().getChildFile ("relative/sounds"));
    setenv ("SORVELIN_USER_SOUNDS", rig.user.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (userSoundsFolder(), rig.user);
    unsetenv ("SORVELIN_USER_SOUNDS");

    const auto program = rig.scratch.file ("a/b/c");
    program.createDirectory();
    rig.scratch.file ("a/b/sounds").createDirectory();   // no README.txt: passed over
    rig.scratch.file ("a/sounds/README.txt").create();
    // The search climbs from the program's folder: a/b/sounds has no README.txt, so it goes on to
    // a/sounds, which has one.
    EXPECT_EQ (builtInSoundsFolderFrom (program), rig.scratch.file ("a/sounds"));
    // A Sounds folder right beside the program wins over those further up and needs no README.txt.
    program.getChildFile ("Sounds").createDirectory();
    EXPECT_EQ (builtInSoundsFolderFrom (program), program.getChildFile ("Sounds"));
    EXPECT_EQ (builtInSoundsFolderFrom (juce::File ("/")), juce::File ("/Sounds"));
}

TEST (SoundsPanel, AddingCopiesOnceAndNumbersDifferentSoundsOfOneName)
{
    SoundsRig rig;
    SoundsPanel panel (rig.builtIn, rig.user);
    const auto kick = rig.sound (rig.scratch.get(), "in/Kick.wav", 0.1, 440.0);
    // With equal sizes, only a comparison of the contents can tell this file from the first one.
    const auto other = rig.sound (rig.scratch.get(), "other/Kick.wav", 0.1, 220.0);   // same size, another sound
    const auto third = rig.sound (rig.scratch.get(), "third/Kick.wav", 0.1, 330.0);
    ASSERT_EQ (kick.getSize(), other.getSize());
    const auto text = rig.scratch.file ("in/readme.txt");
    text.replaceWithText ("x");

    struct Case { juce::File file; juce::String category; int copied; const char* made; };
    // The order matters, as each case meets the files left by those before it. The second Kick
    // becomes Kick(2), and adding it again must match that copy, not just Kick.wav. Slashes and
    // colons are dropped from a category, a blank one becomes Mine, and dots alone turn into
    // underscores so that ".." cannot name the parent folder.
    const Case cases[] = {
        { kick, "Drums", 1, "Drums/Kick.wav" },
        { kick, "Drums", 0, nullptr },   // the same again
        { other, "Drums", 1, "Drums/Kick(2).wav" },
        { other, "Drums", 0, nullptr },
        { third, "Drums", 1, "Drums/Kick(3).wav" },
        { kick, "a/b:c", 1, "abc/Kick.wav" },
        { kick, "  ", 1, "Mine/Kick.wav" },
        { kick, "..", 1, "__/Kick.wav" },
        { kick, ".", 1, "_/Kick.wav" },
        { text, "Drums", 0, nullptr },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (panel.addSoundFiles ({ c.file.getFullPathName() }, c.category), c.copied) << c.category;
        if (c.made != nullptr)
            EXPECT_TRUE (rig.user.getChildFile (c.made).existsAsFile()) << c.made;
    }
    EXPECT_FALSE (rig.scratch.file ("Kick.wav").exists());   // nothing escaped the user's folder
    EXPECT_TRUE (sameFileContents (other, rig.user.getChildFile ("Drums/Kick(2).wav")));
    // Three kicks in Drums and one each in abc, Mine, __ and _ make seven.
    EXPECT_EQ (panel.sounds.size(), 7u);

    // One sound file among those dragged is enough; a text file and a folder are not.
    EXPECT_TRUE (panel.isInterestedInFileDrag ({ text.getFullPathName(), kick.getFullPathName() }));
    EXPECT_FALSE (panel.isInterestedInFileDrag ({ text.getFullPathName(), rig.user.getFullPathName() }));
}

TEST (SoundsPanel, RemoveSendsOnlyTheUsersOwnSoundsToTheTrash)
{
    SoundsRig rig;
    rig.sound (rig.builtIn, "Built.wav");
    const auto mine = rig.sound (rig.user, "Gone.wav");
    SoundsPanel panel (rig.builtIn, rig.user);
    int releases = 0;
    panel.onBeforeRemove = [&] { ++releases; };

    ASSERT_TRUE (panel.selectSound ("Built"));
    EXPECT_FALSE (panel.removeButton.isEnabled());
    // Refused by the panel itself, so a built-in sound stays even when the disabled button is
    // bypassed.
    EXPECT_FALSE (panel.removeSound (panel.selected));
    EXPECT_TRUE (rig.builtIn.getChildFile ("Built.wav").existsAsFile());

    ASSERT_TRUE (panel.selectSound ("Gone"));
    EXPECT_TRUE (panel.removeButton.isEnabled());
    // Calling removeSound directly skips the question that the button asks.
    EXPECT_TRUE (panel.removeSound (panel.selected));
    // One call in all: the hook ran for the removed sound and not for the refused one.
    EXPECT_EQ (releases, 1);
    EXPECT_FALSE (mine.exists());
    // The layout follows the freedesktop.org trash: the file goes into files, and a .trashinfo of
    // the same name in info records where it came from.
    const auto trash = rig.scratch.file ("data/Trash");
    EXPECT_TRUE (trash.getChildFile ("files/Gone.wav").existsAsFile());
    const auto info = trash.getChildFile ("info/Gone.wav.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + mine.getFullPathName() + "\nDeletionDate=")) << info;
    EXPECT_EQ (panel.selected, -1);
    EXPECT_EQ (panel.sounds.size(), 1u);
}

TEST (SoundsPanel, ClicksPickDoubleClicksPutAndDragsDescribeTheSound)
{
    SoundsRig rig;
    const auto a = rig.sound (rig.user, "A.wav");
    rig.sound (rig.user, "B.wav");
    SoundsPanel panel (rig.builtIn, rig.user);
    panel.setSize (320, 600);
    juce::StringArray picked, put, used;
    panel.onPick = [&] (const juce::File& f) { picked.add (f.getFileName()); };
    panel.onPutOnTrack = [&] (const juce::File& f) { put.add (f.getFileName()); };
    panel.onUseAsSample = [&] (const juce::File& f) { used.add (f.getFileName()); };

    // The list needs a size before it has row components, hence setSize above. The row is looked
    // up inside the scrolled content, and the mouse events go straight to it.
    auto* row = panel.list.getViewport()->getViewedComponent()->getComponentAt (20, 5);   // the first row
    ASSERT_NE (row, nullptr);
    const auto centre = row->getLocalBounds().getCentre().toFloat();
    row->mouseDown (paneltest::mouseAt (*row, centre, juce::ModifierKeys::leftButtonModifier));
    row->mouseUp (paneltest::mouseAt (*row, centre));
    EXPECT_EQ (picked, juce::StringArray ({ "A.wav" }));
    EXPECT_EQ (panel.selectedSound()->name, "A");
    row->mouseDoubleClick (paneltest::mouseAt (*row, centre, {}, 2));
    EXPECT_EQ (put, juce::StringArray ({ "A.wav" }));
    paneltest::click (panel.useButton);
    EXPECT_EQ (used, juce::StringArray ({ "A.wav" }));

    juce::SparseSet<int> rows;
    // JUCE ranges leave out their end, so this selects row 0 alone.
    rows.addRange ({ 0, 1 });
    EXPECT_EQ (panel.getDragSourceDescription (rows).toString(), "sound:" + a.getFullPathName());
    EXPECT_TRUE (panel.getDragSourceDescription ({}).isVoid());

    // Its picture is read the first time the row is drawn, and once only.
    const auto image = paneltest::snapshot (panel);
    EXPECT_TRUE (panel.sounds[0].overviewRead);
    EXPECT_EQ (panel.sounds[0].overview.size(), 48u);
    EXPECT_NEAR (panel.sounds[0].overview[10], 0.5f, 0.01f);
    // The expected colour lies 85 percent of the way from the dark background to the orange,
    // roughly red 200, green 146, blue 81. The wide tolerance allows for blended edges.
    EXPECT_GT (paneltest::countNear (image, juce::Colour (0xff15181d).interpolatedWith (juce::Colour (0xffe8a85a), 0.85f), panel.list.getBounds(), 40), 20);
    EXPECT_EQ (panel.findControl ("PUT"), &panel.putButton);
    EXPECT_EQ (panel.findControl ("folder"), &panel.folderButton);
    // The lookup ignores case but takes the bare name only, without a prefix.
    EXPECT_EQ (panel.findControl ("sound:put"), nullptr);
}

TEST (SoundsPanel, OpenMyFolderOpensOnlyAFolder)
{
    SoundsRig rig;
    const auto user = rig.scratch.file ("new/user");
    SoundsPanel panel (rig.builtIn, user);
    juce::Array<juce::File> opened;
    // Replaces the real opener, so no file manager starts and the test sees which folder would
    // have been opened.
    panel.openFolder = [&] (const juce::File& f) { opened.add (f); return true; };
    paneltest::click (panel.folderButton);
    // The folder did not exist before: the click creates it and then opens it.
    EXPECT_TRUE (user.isDirectory());
    EXPECT_EQ (opened, juce::Array<juce::File> ({ user }));

    // A user folder that names a program is no folder: nothing is opened or started.
    const auto program = rig.scratch.file ("program.sh");
    program.replaceWithText ("#!/bin/sh\ntouch started\n");
    program.setExecutePermission (true);
    SoundsPanel other (rig.builtIn, program);
    // The copied function still refers to the same array, so a call from this panel would raise
    // the count above 1.
    other.openFolder = panel.openFolder;
    paneltest::click (other.folderButton);
    EXPECT_EQ (opened.size(), 1);
    EXPECT_EQ (other.status.getText().startsWith ("No sounds yet."), true);
}

TEST (SoundsPanel, TheBuiltInLibraryHoldsReadableSounds)
{
    const auto sourceRoot = juce::File (SORVELIN_TEST_DATA_DIR).getParentDirectory().getParentDirectory();
    // The start folder need not exist; the search climbs from its path to the source root and
    // finds sounds there.
    const auto library = builtInSoundsFolderFrom (sourceRoot.getChildFile ("build-is-anywhere"));
    ASSERT_EQ (library, sourceRoot.getChildFile ("sounds"));
    auto sounds = scanSoundFolder (library, false);
    // Sorted here because the check on the first category depends on the order.
    sortSounds (sounds);
    ASSERT_GE (sounds.size(), 5u);
    EXPECT_EQ (sounds.front().category, "Drums");
    // An unreadable file has length 0, so this catches broken files as well as very short ones.
    for (const auto& s : sounds)
        EXPECT_GT (s.seconds, 0.05) << s.name;
}

TEST (SoundsPanel, DroppedFilesAskForTheirCategoryAndAreAdded)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    SoundsRig rig;
    const auto wav = rig.sound (rig.scratch.get(), "in/Clap.wav");
    const auto text = rig.scratch.file ("in/notes.txt");
    text.replaceWithText ("x");
    // Held by pointer so that the test can destroy the panel while its question is still open.
    auto panel = std::make_unique<SoundsPanel> (rig.builtIn, rig.user);
    panel->setSize (320, 600);

    panel->filesDropped ({ rig.user.getFullPathName(), text.getFullPathName() }, 0, 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);   // nothing to add: no question

    panel->filesDropped ({ wav.getFullPathName(), text.getFullPathName() }, 0, 0);
    auto* question = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Add to your sounds");
    EXPECT_TRUE (SoundsPanel::categoryQuestion (1).startsWith ("1 sound copied into your sound library"));
    EXPECT_TRUE (SoundsPanel::categoryQuestion (2).startsWith ("2 sounds copied"));
    EXPECT_EQ (question->getTextEditorContents ("category"), "Mine");
    question->getTextEditor ("category")->setText ("Hands");
    // Closing a modal component only posts its result; the answer reaches the panel when the
    // message loop runs on the next line.
    question->exitModalState (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (rig.user.getChildFile ("Hands/Clap.wav").existsAsFile());
    // The list is scanned anew after the copy, and the added sound becomes the selected one.
    ASSERT_NE (panel->selectedSound(), nullptr);
    EXPECT_EQ (panel->selectedSound()->name, "Clap");

    // An answer that comes after the panel has gone does nothing.
    panel->filesDropped ({ wav.getFullPathName() }, 0, 0);
    question = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (question, nullptr);
    // The question outlives the panel here, so its answer must notice that the panel is gone
    // before using it.
    panel.reset();
    question->exitModalState (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (SoundsPanel, RemoveAsksFirstAndKeepsTheSoundOnKeepIt)
{
    ScreenInputLock screen;   // its windows go on the screen and take the focus
    SoundsRig rig;
    const auto mine = rig.sound (rig.user, "Ask.wav");
    SoundsPanel panel (rig.builtIn, rig.user);
    panel.setSize (320, 600);
    ASSERT_TRUE (panel.selectSound ("Ask"));

    // Presses Remove, waits for the question and closes it with the given result. A failed
    // assertion leaves only this lambda, and the test goes on after it.
    const auto answer = [&] (int result) {
        paneltest::click (panel.removeButton);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        auto* question = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getName(), "Remove Ask?");
        question->exitModalState (result);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    };
    answer (0);   // "Keep it"
    EXPECT_TRUE (mine.existsAsFile());
    // Works without selecting again, because keeping the sound also leaves it selected.
    answer (1);   // "Remove"
    EXPECT_FALSE (mine.exists());
    EXPECT_TRUE (rig.scratch.file ("data/Trash/files/Ask.wav").existsAsFile());
}
