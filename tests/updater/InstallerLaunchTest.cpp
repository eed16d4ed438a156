/*
 * Drives a downloaded installer up to its start: a fake program is served locally, fetched and
 * verified by the updater, then started by the action the updater hands over. The rig keeps that
 * action and the test runs it, so a file can be altered, or the Updater destroyed, between
 * download and start. The arguments the fake records, the file's mode and the quit count tell what
 * happened. The choice of switches is also checked on its own, without a rig.
 */
#include <sys/stat.h>
#include "tests/updater/UpdaterTestRig.h"
#include "updater/InstallerLaunch.h"
#include "updater/UpdateDownload.h"

using namespace updatertest;

namespace
{
// Downloads a fake installer (a script that records its arguments) through the release
// server and returns the path of the verified file.
juce::String downloadFakeInstaller (UpdaterRig& rig, const ReleaseServer& server, const juce::File& record)
{
    const auto text = FakeProgram::text (record);
    // The byte count leaves out the terminating zero, so the served file, its size and its digest
    // all cover the script text alone.
    juce::MemoryBlock data (text.toRawUTF8(), text.getNumBytesAsUTF8());
    server.bytes (testPath ("installer"), data);
    ReleaseInfo release;
    release.version = "99.0";
    release.assetName = "Sorvelin-Setup-99.0.run";
    release.downloadUrl = server.url (testPath ("installer"));
    release.size = (juce::int64) data.getSize();
    release.sha256 = sha256Of (data);
    rig.updater->startDownload (release);
    // An empty result means that the download did not end with exactly one action handed over; the
    // callers assert on it before they touch handedOver.front().
    if (! rig.waitForDownload() || rig.handedOver.size() != 1)
        return {};
    return rig.updater->lastDownloadFolder().getChildFile (release.assetName).getFullPathName();
}

int modeOf (const juce::String& path)
{
    // The mask keeps the nine permission bits, and -1 for a failed stat cannot equal a real mode.
    struct stat info {};
    return stat (path.toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}
} // namespace

class InstallerLaunch : public OnScreen {};

TEST (InstallerSwitches, FollowWhereTheProgramLives)
{
    const juce::File data ("/home/someone/.local/share");
    struct Case { juce::File program; juce::File localData; const char* last; };
    // Only a program strictly below the local data folder counts as this user's own.
    // ".local/shared" begins with the same text as ".local/share" but is its sibling, so a plain
    // text comparison would get it wrong. The folder itself and an empty data folder both give all
    // users.
    const Case cases[] = { { data.getChildFile ("Sorvelin"), data, "/CURRENTUSER" },
                           { data.getChildFile ("apps/music/Sorvelin"), data, "/CURRENTUSER" },
                           { juce::File ("/opt/Sorvelin"), data, "/ALLUSERS" },
                           { juce::File ("/home/someone/.local/shared/Sorvelin"), data, "/ALLUSERS" },
                           { data, data, "/ALLUSERS" },
                           { data.getChildFile ("Sorvelin"), juce::File(), "/ALLUSERS" } };
    for (const auto& c : cases)
        EXPECT_EQ (installerSwitches (c.program, c.localData), (juce::StringArray { "/SILENT", "/SP-", "/UPDATE", c.last }))
            << c.program.getFullPathName();
}

TEST_F (InstallerLaunch, TheVerifiedInstallerStartsAsAnUpdateAndTheProgramQuits)
{
    for (bool forThisUser : { true, false })
    {
        UpdaterRig rig;
        auto places = rig.places();
        if (forThisUser)
            places.programFolder = places.localAppData.getChildFile ("apps/Sorvelin");
        // The program folder is moved before the rebuild and the download comes after it, so the
        // switches follow the changed place.
        rig.rebuild (places);

        const auto record = rig.scratch.file ("installer-arguments.txt");
        const auto installer = downloadFakeInstaller (rig, server, record);
        ASSERT_TRUE (installer.isNotEmpty());
        EXPECT_EQ (rig.quits, 0) << "nothing starts before the owner runs the action";

        rig.handedOver.front()();
        // The script writes its record some time after the action returns. The result of the wait
        // is not checked here because the count below reports a missing start.
        pumpUntil ([&] { return FakeProgram::startsRecordedIn (record).size() == 1; });
        const auto starts = FakeProgram::startsRecordedIn (record);
        ASSERT_EQ (starts.size(), 1u);
        EXPECT_EQ (starts.front(),
                   (juce::StringArray { "/SILENT", "/SP-", "/UPDATE", forThisUser ? "/CURRENTUSER" : "/ALLUSERS" }));
        EXPECT_EQ (rig.quits, 1);
        EXPECT_EQ (modeOf (installer), 0700) << "executable by its owner alone";
        EXPECT_TRUE (alertWindows().empty()) << describeAlerts();
    }
}

TEST_F (InstallerLaunch, AnInstallerThatIsGoneOrChangedIsNotStarted)
{
    // The installer's path is known only after the download, so a flag says whether the expected
    // text ends with it.
    struct Case { const char* what; std::function<void (const juce::File&)> meddle; bool pathInText; juce::String text; };
    // Only a missing file gives the could-not-start text. Extra bytes, or a folder under the
    // installer's name, are reported as a download that is not intact.
    const Case cases[] = {
        { "removed", [] (const juce::File& f) { f.deleteFile(); }, true, "Could not start " },
        { "changed", [] (const juce::File& f) { f.appendText ("echo changed\n"); }, false, "The download did not arrive intact. Try again." },
        { "replaced by a folder", [] (const juce::File& f) { f.deleteFile(); f.createDirectory(); }, false,
          "The download did not arrive intact. Try again." },
    };
    for (const auto& c : cases)
    {
        UpdaterRig rig;
        const auto record = rig.scratch.file ("installer-arguments.txt");
        const auto installer = downloadFakeInstaller (rig, server, record);
        ASSERT_TRUE (installer.isNotEmpty()) << c.what;
        c.meddle (juce::File (installer));

        rig.handedOver.front()();
        auto* box = waitForAlert ("Update failed");
        ASSERT_NE (box, nullptr) << c.what;
        EXPECT_EQ (box->getDescription(), c.text + (c.pathInText ? installer : juce::String())) << c.what;
        // An installer started by mistake needs time to write its record; without the pause the
        // next check could pass too early.
        juce::Thread::sleep (200);
        EXPECT_FALSE (record.exists()) << c.what << ": the installer ran";
        EXPECT_EQ (rig.quits, 0) << c.what << ": the program stays open";
    }

    // An action whose Updater is gone does nothing at all.
    UpdaterRig rig;
    const auto installer = downloadFakeInstaller (rig, server, rig.scratch.file ("installer-arguments.txt"));
    ASSERT_TRUE (installer.isNotEmpty());
    // The action is copied out and run after the Updater is destroyed, so it has to notice that by
    // itself.
    auto action = rig.handedOver.front();
    rig.updater.reset();
    action();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_TRUE (alertWindows().empty()) << describeAlerts();
    EXPECT_FALSE (rig.scratch.file ("installer-arguments.txt").exists());
}
