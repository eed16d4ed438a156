/*
 * Checks the notice about files that an update set aside. Each test makes folders in the rig's
 * kept-files place, calls showKeptFilesNotice and looks at the box that opens. The "keptSeen"
 * setting, names joined by "|", is the memory between starts: a folder missing from it brings up
 * one box naming the newest, and the name is then added. The second test answers the box and
 * watches what the file manager is given.
 */
#include "tests/updater/UpdaterTestRig.h"
#include "updater/KeptFilesNotice.h"

using namespace updatertest;

namespace
{
const juce::String noticeStart ("The update found files of yours in Sorvelin's program folder (saved there, or examples you "
                                "changed). Before the old version was removed they were copied to:\n\n");

juce::StringArray sorted (const juce::String& joined)
{
    // The order of names in the setting is left open, so both sides are sorted first: "B|A" and
    // "A|B" compare as equal.
    juce::StringArray names;
    names.addTokens (joined, "|", {});
    names.sort (false);
    return names;
}
} // namespace

class KeptFilesNotice : public OnScreen {};

TEST_F (KeptFilesNotice, EachKeptFolderIsToldOnceNamingTheNewest)
{
    struct Case
    {
        const char* what;
        bool withSettings;
        juce::StringArray folders;   // made in this order, the last one newest
        juce::StringArray files;
        juce::String seenBefore;
        juce::String newest;         // empty: no notice
        juce::String seenAfter;      // sorted names
    };
    // In the first row the newest folder is "A 2026-02", so taking the last one by name would
    // wrongly give "B 2026-01". A seen name stays in the list even when its folder is gone, and
    // plain files never count as kept folders.
    const Case cases[] = {
        { "two new folders", true, { "B 2026-01", "A 2026-02" }, { "loose file.txt" }, "", "A 2026-02", "A 2026-02|B 2026-01" },
        { "one new among seen ones", true, { "Old", "New" }, {}, "Old", "New", "New|Old" },
        { "all seen", true, { "A", "B" }, {}, "B|A", "", "B|A" },
        { "a seen name whose folder is gone stays", true, { "A" }, {}, "Gone|A", "", "Gone|A" },
        { "plain files only", true, {}, { "Sorvelin.settings", "x.voice" }, "", "", "" },
        { "no kept folder at all", true, {}, {}, "", "", "" },
        { "no settings file", false, { "A" }, {}, "", "", "" },
    };
    for (const auto& c : cases)
    {
        UpdaterRig rig (c.withSettings);
        const auto kept = rig.places().keptFiles;
        for (int i = 0; i < c.folders.size(); ++i)
        {
            // The order of creation matters only where a newest folder is expected, so the other
            // rows skip the wait.
            if (i > 0 && c.newest.isNotEmpty())
                juce::Thread::sleep (1100);   // folder times are kept to the second
            ASSERT_TRUE (kept.getChildFile (c.folders[i]).createDirectory());
        }
        for (const auto& f : c.files)
            kept.getChildFile (f).replaceWithText ("x");
        if (c.withSettings)
            rig.settings->setValue ("keptSeen", c.seenBefore);

        rig.updater->showKeptFilesNotice();
        // A box opened through a posted message gets time to appear before the windows are
        // counted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        const auto open = alertWindows();
        if (c.newest.isEmpty())
        {
            EXPECT_TRUE (open.empty()) << c.what << ": " << describeAlerts();
            // Compared unsorted: with nothing to tell, the setting has to keep its exact text, so
            // "B|A" must not come back as "A|B".
            if (c.withSettings)
                EXPECT_EQ (rig.settings->getValue ("keptSeen"), c.seenAfter) << c.what;
            continue;
        }
        ASSERT_EQ (open.size(), 1u) << c.what;
        EXPECT_EQ (open[0]->getName(), "Your files were kept");
        EXPECT_EQ (open[0]->getDescription(), noticeStart + kept.getChildFile (c.newest).getFullPathName()) << c.what;
        EXPECT_EQ (sorted (rig.settings->getValue ("keptSeen")), sorted (c.seenAfter)) << c.what;
        // The names have to be on disk at once, or a program that ends abruptly would tell of the
        // same folder again.
        EXPECT_FALSE (rig.settings->needsToBeSaved()) << c.what;

        // Told once: the next start says nothing.
        closeAllAlerts();
        rig.updater->showKeptFilesNotice();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (alertWindows().empty()) << c.what;
    }
}

TEST_F (KeptFilesNotice, ShowTheFolderOpensItAndReturnIsOk)
{
    // Declared before the rig, so it is destroyed after it and covers everything the rig may
    // start.
    FakeXdgOpen fileManager;

    UpdaterRig rig;
    const auto folder = rig.places().keptFiles.getChildFile ("2026-03-01 10-00");
    ASSERT_TRUE (folder.createDirectory());
    rig.updater->showKeptFilesNotice();
    auto* notice = waitForAlert ("Your files were kept");
    ASSERT_NE (notice, nullptr);
    pressKey (*notice, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([] { return alertWindows().empty(); }));
    // A file manager opened by mistake gets 300 ms to show up in the record.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (fileManager.program.starts().empty()) << "OK opens nothing";

    // The first folder now counts as seen, so a second one is needed to bring the notice back.
    ASSERT_TRUE (folder.getSiblingFile ("2026-04-01 10-00").createDirectory());
    rig.updater->showKeptFilesNotice();
    notice = waitForAlert ("Your files were kept");
    ASSERT_NE (notice, nullptr);
    auto* show = buttonOf (*notice, "Show the folder");
    ASSERT_NE (show, nullptr);
    clickWithMouse (*show);
    const auto starts = fileManager.starts (1);
    ASSERT_EQ (starts.size(), 1u);
    EXPECT_EQ (starts[0], juce::StringArray { folder.getSiblingFile ("2026-04-01 10-00").getFullPathName() });
}
