/*
 * Each test gives the fixture's server its routes, builds an UpdaterRig and hands its Updater a
 * ReleaseInfo that points at one of those routes. The message loop then runs until the updater no
 * longer reports a download. The outcome is read from three places: the actions collected in
 * handedOver, the alert windows on the desktop and the folders on disk. Routes have to be in place
 * before startDownload, because the request goes out from there.
 */
#include <iostream>
#include "tests/app/MessagePump.h"
#include "tests/updater/UpdaterTestRig.h"
#include "updater/UpdateDownload.h"

using namespace updatertest;

namespace
{
// The size is also the random seed, so a given size yields the same bytes on every run, and a
// failure can be repeated.
juce::MemoryBlock installerBytes (int size)
{
    juce::MemoryBlock data ((size_t) size);
    juce::Random random (size);
    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) random.nextInt (256);
    return data;
}

ReleaseInfo releaseAt (const juce::String& url, juce::int64 size, const juce::String& digest,
                       const juce::String& name = "Sorvelin-Setup-99.0.run")
{
    ReleaseInfo r;
    r.version = "99.0";
    r.assetName = name;
    r.downloadUrl = url;
    r.size = size;
    r.sha256 = digest;
    return r;
}

// Looks at direct children only and gives an empty File both for no child and for several. A
// caller comparing against juce::File() thus catches a missing download and a leftover one alike.
juce::File onlyChild (const juce::File& folder, int kind)
{
    const auto children = folder.findChildFiles (kind, false);
    return children.size() == 1 ? children[0] : juce::File();
}
} // namespace

class UpdateDownload : public OnScreen {};

TEST_F (UpdateDownload, AVerifiedInstallerWaitsInAPrivateFolderForTheOwner)
{
    const auto data = installerBytes (200000);   // several chunks
    server.bytes (testPath ("installer"), data);
    UpdaterRig rig;

    // Both passes share one rig, so the second also shows that a finished download leaves the
    // updater ready for another. A size of 0 stands for a release that names no size; the digest
    // alone then vouches for the bytes.
    for (juce::int64 size : { (juce::int64) data.getSize(), (juce::int64) 0 })   // with a size, and without one
    {
        const auto before = rig.updater->lastDownloadFolder();
        // The digest is given in capitals, while sha256Of yields small letters, so the comparison
        // has to ignore case.
        rig.updater->startDownload (releaseAt (server.url (testPath ("installer")), size, sha256Of (data).toUpperCase()));
        ASSERT_NE (rig.updater->download, nullptr);
        EXPECT_EQ (rig.updater->download->getAlertWindow()->getName(), "Downloading Sorvelin 99.0");
        ASSERT_TRUE (rig.waitForDownload());
        EXPECT_TRUE (alertWindows().empty()) << describeAlerts();
        EXPECT_EQ (rig.updater->download, nullptr);
        // handedOver keeps growing across the passes: one action after the pass with a size, two
        // after the pass without.
        ASSERT_EQ (rig.handedOver.size(), size > 0 ? 1u : 2u) << "the verified installer goes to the owner";

        // On the second pass this holds only if the first pass's folder was removed, since
        // onlyChild gives an empty File for two folders.
        const auto folder = onlyChild (rig.downloadParent(), juce::File::findDirectories);
        ASSERT_NE (folder, juce::File()) << "one download folder, the last one";
        EXPECT_EQ (folder, rig.updater->lastDownloadFolder());
        EXPECT_NE (folder, before);
        EXPECT_TRUE (folder.getFileName().startsWith ("Sorvelin update-"));
        EXPECT_TRUE (isPrivateFolder (folder));
        const auto installer = folder.getChildFile ("Sorvelin-Setup-99.0.run");
        juce::MemoryBlock received;
        ASSERT_TRUE (installer.loadFileAsData (received));
        EXPECT_EQ (received, data);
    }
}

TEST_F (UpdateDownload, EachRunLeavesOnlyItsLastInstaller)
{
    const auto data = installerBytes (5000);
    server.bytes (testPath ("installer"), data);
    const auto release = releaseAt (server.url (testPath ("installer")), 5000, sha256Of (data));
    UpdaterRig rig;
    // A lambda rather than a stored list, so that each use reads the disk again.
    const auto folders = [&] { return rig.downloadParent().findChildFiles (juce::File::findDirectories, false); };

    rig.updater->startDownload (release);
    ASSERT_TRUE (rig.waitForDownload());
    const auto first = rig.updater->lastDownloadFolder();
    ASSERT_EQ (folders(), juce::Array<juce::File> { first });

    // A second program started meanwhile leaves the first one's folder alone.
    {
        // Uses the same places as the rig while the rig's own updater is still alive. The check
        // sits inside the braces because this second updater is destroyed at their end.
        Updater alongside (&rig.parent, nullptr, {}, rig.places());
        EXPECT_TRUE (first.isDirectory());
    }

    // The next run: its start removes what the last run left, its download leaves one.
    rig.rebuild (rig.places());
    EXPECT_TRUE (folders().isEmpty()) << folders()[0].getFullPathName();
    rig.updater->startDownload (release);
    ASSERT_TRUE (rig.waitForDownload());
    // handedOver belongs to the rig and outlives rebuild, so the action from the first run is
    // still counted here.
    EXPECT_EQ (rig.handedOver.size(), 2u);
    ASSERT_EQ (folders(), juce::Array<juce::File> { rig.updater->lastDownloadFolder() });
    EXPECT_NE (rig.updater->lastDownloadFolder(), first);
    EXPECT_TRUE (rig.updater->lastDownloadFolder().getChildFile ("Sorvelin-Setup-99.0.run").existsAsFile());
}

TEST_F (UpdateDownload, AFailedDownloadSaysWhyAndStartsNothing)
{
    const auto data = installerBytes (70000);
    const auto digest = sha256Of (data);
    // 69999 bytes against the 70000 that the release announces. Its digest also serves below as a
    // well-formed one that belongs to other bytes.
    auto shorter = data;
    shorter.setSize (data.getSize() - 1);
    server.bytes (testPath ("short"), shorter);
    server.bytes (testPath ("whole"), data);
    server.body (testPath ("missing"), "gone", 404);
    server.redirect (testPath ("to-plain-http-elsewhere"), "http://example.org/Sorvelin-Setup-99.0.run");
    const auto size = (juce::int64) data.getSize();

    // A cap of 0 leaves the updater's own limit as it is. Only the case without a size sets one:
    // 70000 bytes arrive against a cap of 1000, so it fails although its digest is right.
    struct Case { const char* what; ReleaseInfo release; juce::int64 cap; juce::String text; };
    const Case cases[] = {
        { "one byte short", releaseAt (server.url (testPath ("short")), size, digest), 0, "The download stopped part way. Try again." },
        { "no digest", releaseAt (server.url (testPath ("whole")), size, ""), 0, "The download did not arrive intact. Try again." },
        { "another file's digest", releaseAt (server.url (testPath ("whole")), size, sha256Of (shorter)), 0,
          "The download did not arrive intact. Try again." },
        { "a digest that is no digest", releaseAt (server.url (testPath ("whole")), size, digest.substring (0, 63)), 0,
          "The download did not arrive intact. Try again." },
        { "no size and more than the cap", releaseAt (server.url (testPath ("whole")), 0, digest), 1000,
          "The download did not arrive intact. Try again." },
        { "not found", releaseAt (server.url (testPath ("missing")), size, digest), 0, "Could not download Sorvelin-Setup-99.0.run (error 404)." },
        { "nobody there", releaseAt ("http://127.0.0.1:" + juce::String (refusedPort()) + "/x.run", size, digest), 0,
          "Could not download Sorvelin-Setup-99.0.run." },
        { "sent to plain http elsewhere", releaseAt (server.url (testPath ("to-plain-http-elsewhere")), size, digest), 0,
          "Could not download Sorvelin-Setup-99.0.run." },
    };
    for (const auto& c : cases)
    {
        // A new rig for each case. The old one's destructor closes its alert; left open, that box
        // has the same title and waitForAlert could return it for the next case.
        UpdaterRig rig;
        if (c.cap > 0)
            rig.updater->maxDownloadWithoutSize = c.cap;
        rig.updater->startDownload (c.release);
        ASSERT_TRUE (rig.waitForDownload()) << c.what;
        auto* box = waitForAlert ("Update failed");
        ASSERT_NE (box, nullptr) << c.what;
        EXPECT_EQ (box->getDescription(), c.text) << c.what;
        EXPECT_TRUE (rig.handedOver.empty()) << c.what;
    }
}

TEST_F (UpdateDownload, AnAssetNameStaysInsideTheDownloadFolder)
{
    const auto data = installerBytes (1000);
    server.bytes (testPath ("installer"), data);

    {
        UpdaterRig rig;
        rig.updater->startDownload (releaseAt (server.url (testPath ("installer")), 1000, sha256Of (data), "Sorvelin-Setup-../../evil.run"));
        ASSERT_TRUE (rig.waitForDownload());
        EXPECT_TRUE (alertWindows().empty()) << describeAlerts();
        EXPECT_EQ (rig.handedOver.size(), 1u);
        // A second visible file would make onlyChild return an empty File, and the parent check
        // below would fail.
        const auto installer = onlyChild (rig.updater->lastDownloadFolder(), juce::File::findFiles | juce::File::ignoreHiddenFiles);
        EXPECT_EQ (installer.getParentDirectory(), rig.updater->lastDownloadFolder());
        EXPECT_TRUE (installer.getFileName().endsWith ("evil.run")) << installer.getFullPathName();
        // The search covers the whole scratch folder for a file named exactly evil.run, which is
        // what following the "../../" would have written. The name checked above may only end that
        // way.
        EXPECT_EQ (rig.scratch.get().findChildFiles (juce::File::findFiles, true, "evil.run").size(), 0);
    }
    {
        UpdaterRig rig;
        // The name ".." means a folder, so the download has to end in a write error with nothing
        // handed over.
        rig.updater->startDownload (releaseAt (server.url (testPath ("installer")), 1000, sha256Of (data), ".."));
        ASSERT_TRUE (rig.waitForDownload());
        auto* box = waitForAlert ("Update failed");
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->getDescription().startsWith ("Could not write to ")) << box->getDescription();
        EXPECT_TRUE (rig.handedOver.empty());
    }
}

TEST_F (UpdateDownload, CancelEndsTheDownloadAtOnceWhateverTheServerDoes)
{
    // At 4096 bytes every 0.02 seconds, fifty million bytes take about 244 seconds, so within this
    // test only Cancel can end the transfer.
    server.slow (testPath ("slow"), 50 * 1000 * 1000, 4096, 0.02);
    // Sixteen bytes of fifty million, then not another word.
    server.stallAfter (testPath ("stalled"), 16, 50 * 1000 * 1000, 40.0);

    for (const char* path : { "slow", "stalled" })
    {
        // Declared before the rig and therefore destroyed after it.
        LogRecorder log;
        UpdaterRig rig;
        const auto release = releaseAt (server.url (testPath (path)), 50 * 1000 * 1000, juce::String::repeatedString ("a", 64));
        rig.updater->startDownload (release);
        // Kept to compare addresses. It and the window taken from it are valid only until the
        // download ends, when the updater lets go of the object.
        auto* first = rig.updater->download.get();
        ASSERT_NE (first, nullptr);
        rig.updater->startDownload (release);
        EXPECT_EQ (rig.updater->download.get(), first) << "a second download while one runs does nothing";

        auto* window = first->getAlertWindow();
        // The click needs a window on the screen, and the timing means something only once the
        // request has reached the server.
        ASSERT_TRUE (pumpUntil ([&] { return window->isShowing() && server.requests (testPath (path)).size() > 0; })) << path;
        // A little longer, so that the stalled transfer is really waiting for bytes when Cancel is
        // clicked.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        EXPECT_TRUE (rig.updater->isDownloading()) << path;
        auto* cancel = buttonOf (*window, "Cancel");
        ASSERT_NE (cancel, nullptr);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        clickWithMouse (*cancel);

        // The wait is far longer than the one second allowed below, so a slow cancel shows up as a
        // measured time and not just as a timeout. It is still shorter than the server's 40 second
        // hold.
        ASSERT_TRUE (rig.waitForDownload (12000)) << path;
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        std::cout << "[ measured ] Cancel to closed window (" << path << "): " << ms << " ms" << std::endl;
        EXPECT_LT (ms, 1000.0) << path;
        EXPECT_FALSE (log.sawThreadKilledByForce()) << path;
        // Runs what is still queued, so that a late alert or hand-over would appear before the
        // checks.
        windowtest::pumpPosted();
        EXPECT_TRUE (alertWindows().empty()) << describeAlerts();
        EXPECT_TRUE (rig.handedOver.empty());
        // No route is set for this path; the check only has to start, not to succeed.
        setenv ("SORVELIN_UPDATE_URL", server.url (testPath ("none")).toRawUTF8(), 1);
        rig.updater->startUpdateCheck (true);
        EXPECT_TRUE (rig.updater->isChecking()) << "a new check may start";
    }
}

TEST_F (UpdateDownload, AnUpdaterDestroyedDuringADownloadStopsItAtOnce)
{
    server.slow (testPath ("slow"), 50 * 1000 * 1000, 4096, 0.02);
    server.stallAfter (testPath ("stalled"), 16, 50 * 1000 * 1000, 40.0);

    for (const char* path : { "slow", "stalled" })
    {
        LogRecorder log;
        auto rig = std::make_unique<UpdaterRig>();
        // The empty digest plays no part, because the transfer never gets to its end.
        rig->updater->startDownload (releaseAt (server.url (testPath (path)), 50 * 1000 * 1000, ""));
        ASSERT_TRUE (pumpUntil ([&] { return server.requests (testPath (path)).size() > 0; })) << path;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // Only the updater goes. The rig stays, so handedOver can still be read and the parent
        // component outlives the updater. The destructor has to stop the transfer itself, as no
        // message loop runs during this call.
        rig->updater.reset();
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        std::cout << "[ measured ] quitting during a download (" << path << "): " << ms << " ms" << std::endl;
        EXPECT_LT (ms, 1000.0) << path;
        EXPECT_FALSE (log.sawThreadKilledByForce()) << path;
        windowtest::pumpPosted();
        EXPECT_TRUE (alertWindows().empty()) << describeAlerts();
        EXPECT_TRUE (rig->handedOver.empty());
    }
}
