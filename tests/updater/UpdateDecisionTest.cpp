/*
 * Checks the choice of what to do after an update check, apart from windows, server and settings.
 * Each row of one table is put into UpdateFacts and decided twice, as an automatic and as a manual
 * check, with 0.1.17 as the running version.
 */
#include <gtest/gtest.h>
#include "updater/UpdateDecision.h"

namespace
{
ReleaseInfo release (const char* version, bool withInstaller)
{
    ReleaseInfo r;
    r.version = version;
    // The address alone marks a release as having an installer here; name, size and digest stay
    // unset.
    if (withInstaller)
        r.downloadUrl = "https://example.org/Sorvelin-Setup.run";
    return r;
}
} // namespace

TEST (UpdateDecision, OutcomeByKindOfCheckAndCase)
{
    using O = UpdateOutcome;
    struct Case
    {
        const char* what;
        std::optional<ReleaseInfo> release;
        const char* skip;
        // A download without a question needs a newer release, an installer and an installed copy
        // together. Without one of the last two the dialog comes instead.
        bool installWithoutAsking, installedCopy;
        O automatic, manual;
    };
    const Case cases[] = {
        { "the check failed", std::nullopt, "", false, true, O::nothing, O::failureBox },
        { "the same version", release ("0.1.17", true), "", false, true, O::nothing, O::latestBox },
        { "an older version", release ("0.1.9", true), "", false, true, O::nothing, O::latestBox },
        { "newer", release ("0.1.18", true), "", false, true, O::updateDialog, O::updateDialog },
        { "newer but skipped", release ("0.2", true), "0.2", false, true, O::nothing, O::updateDialog },
        { "a skip of another version", release ("0.2", true), "0.1.18", false, true, O::updateDialog, O::updateDialog },
        { "--update, installed, with installer", release ("1", true), "", true, true, O::startDownload, O::startDownload },
        { "--update without an installer", release ("1", false), "", true, true, O::updateDialog, O::updateDialog },
        { "--update, not installed", release ("1", true), "", true, false, O::updateDialog, O::updateDialog },
        { "--update for the latest", release ("0.1.17.0", true), "", true, true, O::nothing, O::latestBox },
    };
    for (const auto& c : cases)
        for (bool automatic : { true, false })
        {
            UpdateFacts facts;
            facts.release = c.release;
            facts.automatic = automatic;
            facts.runningVersion = "0.1.17";
            facts.skipVersion = c.skip;
            facts.installWithoutAsking = c.installWithoutAsking;
            facts.installedCopy = c.installedCopy;
            EXPECT_EQ (decideUpdate (facts), automatic ? c.automatic : c.manual) << c.what << (automatic ? " (automatic)" : " (manual)");
        }
}
