/*
 * Answers the dialog about a newer release by key and mouse and follows where each answer leads.
 * An installed copy with an installer at hand is offered the download; otherwise the dialog
 * explains why not and offers the web page. Answers take effect through the message loop, so the
 * tests wait until the windows are gone, or the download has begun, before they look at settings,
 * updater or browser. The last tests cover the start without a question and an answer given after
 * the Updater is destroyed.
 */
#include "tests/updater/UpdaterTestRig.h"
#include "updater/UpdateDialog.h"
#include "updater/UpdateDownload.h"

using namespace updatertest;

namespace
{
ReleaseInfo newerRelease (bool withInstaller, const juce::String& page = "https://example.org/sorvelin/99.0")
{
    ReleaseInfo r;
    r.version = "99.0";
    r.notes = "Faster drums.\nA new reverb.";
    r.pageUrl = page;
    if (withInstaller)
    {
        r.assetName = "Sorvelin-Setup-99.0.run";
        // The port refuses connections, so a download started from this release fails without
        // needing a server.
        r.downloadUrl = "http://127.0.0.1:" + juce::String (refusedPort()) + "/Sorvelin-Setup-99.0.run";
        r.size = 10;
        r.sha256 = juce::String::repeatedString ("0", 64);
    }
    return r;
}

juce::StringArray buttonTexts (juce::AlertWindow& window)
{
    // The texts come in the order of the window's children, so comparing the whole list also fixes
    // the order of the buttons. The cast passes over text blocks and other children.
    juce::StringArray texts;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
}
} // namespace

class UpdateDialog : public OnScreen {};

TEST_F (UpdateDialog, AnInstalledCopyIsOfferedTheUpdateAndCanSkipIt)
{
    UpdaterRig rig;

    showUpdateDialog (*rig.updater, newerRelease (true));
    auto* dialog = waitForAlert ("Sorvelin 99.0 is out");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getDescription(), "You have " SORVELIN_VERSION ". What is new:");
    EXPECT_EQ (textBlocksOf (*dialog), (juce::StringArray { "Faster drums.\nA new reverb.", "Your songs, voices and settings stay as they are." }));
    EXPECT_EQ (buttonTexts (*dialog), (juce::StringArray { "Update now", "Later", "Skip this version" }));
    EXPECT_TRUE (dialog->isCurrentlyModal()) << "the dialog waits for an answer without blocking the loop";

    // On screen: the notes are written in their block and every button is drawn.
    pumpUntil ([&] { return dialog->isShowing(); });
    // The dialog is drawn into an image and the ink inside each text block and button is counted,
    // which catches a child that exists but shows nothing.
    const auto picture = dialog->createComponentSnapshot (dialog->getLocalBounds());
    for (auto* child : dialog->getChildren())
        if (dynamic_cast<juce::TextEditor*> (child) != nullptr || dynamic_cast<juce::TextButton*> (child) != nullptr)
            EXPECT_GT (inkPixels (picture, child->getBounds()), 20) << "nothing drawn in " << child->getBounds().toString();

    auto* skip = buttonOf (*dialog, "Skip this version");
    ASSERT_NE (skip, nullptr);
    clickWithMouse (*skip);
    ASSERT_TRUE (pumpUntil ([] { return alertWindows().empty(); }));
    // The click is handled in the message loop, so the setting is read only after the dialog has
    // closed.
    EXPECT_EQ (rig.settings->getValue ("skipVersion"), "99.0");
    EXPECT_FALSE (rig.settings->needsToBeSaved()) << "the skip is saved at once";
    EXPECT_FALSE (rig.updater->isDownloading());
}

TEST_F (UpdateDialog, WithoutInstallOrInstallerItPointsToTheDownloadPage)
{
    // Declared outside the loop, so one fake browser serves all rows and outlives each rig.
    FakeXdgOpen browser;

    struct Case { const char* what; bool installed; bool installer; juce::String page; juce::String text; bool opened; };
    // Where both reasons apply, as in the last row, the text speaks of the missing installer. The
    // button is there even for a page that must not be opened: with a file or plain http address
    // the click closes the dialog and starts no browser.
    const Case cases[] = {
        { "not installed", false, true, "https://example.org/a",
          "This copy of Sorvelin was not installed with Sorvelin's installer, so it cannot update itself.", true },
        { "no installer", true, false, "https://example.org/b", "There is no installer for this system in it.", true },
        { "a page that is no web page", true, false, "file:///etc/passwd", "There is no installer for this system in it.", false },
        { "a plain http page", false, false, "http://example.org/c", "There is no installer for this system in it.", false },
    };
    // The browser's record grows from row to row, so the expected count does too: 1, then 2, and
    // still 2 after the two refused pages.
    size_t opened = 0;
    for (const auto& c : cases)
    {
        UpdaterRig rig (true, c.installed);
        showUpdateDialog (*rig.updater, newerRelease (c.installer, c.page));
        auto* dialog = waitForAlert ("Sorvelin 99.0 is out");
        ASSERT_NE (dialog, nullptr) << c.what;
        EXPECT_EQ (textBlocksOf (*dialog), (juce::StringArray { "Faster drums.\nA new reverb.", c.text })) << c.what;
        EXPECT_EQ (buttonTexts (*dialog), (juce::StringArray { "Open the download page", "Later", "Skip this version" })) << c.what;

        clickWithMouse (*buttonOf (*dialog, "Open the download page"));
        ASSERT_TRUE (pumpUntil ([] { return alertWindows().empty(); })) << c.what;
        if (c.opened)
            ++opened;
        const auto starts = browser.starts (opened);
        ASSERT_EQ (starts.size(), opened) << c.what;
        if (c.opened)
            EXPECT_EQ (starts.back(), juce::StringArray { c.page }) << c.what;
    }
}

TEST_F (UpdateDialog, EscapeIsLaterAndReturnIsUpdateNow)
{
    UpdaterRig rig;

    showUpdateDialog (*rig.updater, newerRelease (true));
    auto* dialog = waitForAlert ("Sorvelin 99.0 is out");
    ASSERT_NE (dialog, nullptr);
    pressKey (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([] { return alertWindows().empty(); }));
    EXPECT_FALSE (rig.updater->isDownloading());
    // Later must not be stored as a skip, or automatic checks would stay silent about this
    // version.
    EXPECT_TRUE (rig.settings->getValue ("skipVersion").isEmpty());

    showUpdateDialog (*rig.updater, newerRelease (true));
    dialog = waitForAlert ("Sorvelin 99.0 is out");
    ASSERT_NE (dialog, nullptr);
    pressKey (*dialog, juce::KeyPress (juce::KeyPress::returnKey));
    // Return only closes the dialog; the download begins when that answer is delivered, so it has
    // to be waited for.
    ASSERT_TRUE (pumpUntil ([&] { return rig.updater->isDownloading(); }));
    // The progress window is reached through the download object, so a missing one has to stop the
    // test before it is used.
    ASSERT_NE (rig.updater->download, nullptr);
    EXPECT_EQ (rig.updater->download->getAlertWindow()->getName(), "Downloading Sorvelin 99.0");

    // The installer's server does not answer: the download ends in the failure box.
    ASSERT_TRUE (rig.waitForDownload());
    // waitForDownload tells that the download has ended, not that it worked, so the failure is
    // read from the box.
    auto* box = waitForAlert ("Update failed");
    ASSERT_NE (box, nullptr) << describeAlerts();
    EXPECT_EQ (box->getDescription(), "Could not download Sorvelin-Setup-99.0.run.");
}

TEST_F (UpdateDialog, UpdateWithoutAskingGoesStraightToTheDownload)
{
    const auto release = newerRelease (true);
    server.body (testPath ("with-installer"), releaseJson ("99.0", "", release.assetName, release.downloadUrl, 10, ""));
    // Notes.txt does not qualify as an installer, so this newer release ends up without a download
    // address.
    server.body (testPath ("without"), releaseJson ("99.0", "", "Notes.txt", "https://example.org/n", 10, ""));

    {
        UpdaterRig rig;
        // Set before the check starts, so that it is in place when the answer arrives and the
        // decision is made.
        rig.updater->installWithoutAsking = true;
        setenv ("SORVELIN_UPDATE_URL", server.url (testPath ("with-installer")).toRawUTF8(), 1);
        rig.updater->startUpdateCheck (false);
        // A small download may be over between two looks; its folder stays.
        ASSERT_TRUE (pumpUntil ([&] { return rig.updater->isDownloading() || rig.updater->lastDownloadFolder() != juce::File(); }));
        // No dialog may appear, so this waits out its 300 ms and has to come back empty.
        EXPECT_EQ (waitForAlert ("Sorvelin 99.0 is out", 300), nullptr) << "no question";
        // Lets the download end before the rig is destroyed. Its outcome does not matter here, as
        // the port refuses it anyway.
        rig.waitForDownload();
    }
    {
        UpdaterRig rig;
        rig.updater->installWithoutAsking = true;
        ASSERT_TRUE (rig.checkAgainst (server.url (testPath ("without")), false));
        EXPECT_NE (waitForAlert ("Sorvelin 99.0 is out"), nullptr) << "without an installer the dialog explains";
        EXPECT_FALSE (rig.updater->isDownloading());
    }
}

TEST_F (UpdateDialog, AnAnswerAfterTheUpdaterIsGoneDoesNothing)
{
    // Held by pointer so that the rig can be released at a chosen moment, after the dialog has
    // closed.
    auto rig = std::make_unique<UpdaterRig>();
    showUpdateDialog (*rig->updater, newerRelease (true));
    auto* dialog = waitForAlert ("Sorvelin 99.0 is out");
    ASSERT_NE (dialog, nullptr);
    // The dialog stays open without its Updater, so the answer has to find out that there is
    // nobody left to start a download.
    rig->updater.reset();
    clickWithMouse (*buttonOf (*dialog, "Update now"));
    // The test passes when the click closes the dialog and the program survives it; there is no
    // updater left to ask about a download.
    ASSERT_TRUE (pumpUntil ([] { return alertWindows().empty(); }));
    rig.reset();
}
