/*
 * Settles the outcome by a chain of early returns whose order is the priority: failed check,
 * nothing newer, skipped version, direct download, dialog.
 */
#include "updater/UpdateDecision.h"
#include "updater/VersionCompare.h"

UpdateOutcome decideUpdate (const UpdateFacts& facts)
{
    if (! facts.release.has_value())
        return facts.automatic ? UpdateOutcome::nothing : UpdateOutcome::failureBox;

    const auto& release = *facts.release;
    if (compareVersions (release.version, facts.runningVersion) <= 0)
        return facts.automatic ? UpdateOutcome::nothing : UpdateOutcome::latestBox;

    // Compared as text: a skipped "1.2" does not silence "1.2.0".
    if (facts.automatic && facts.skipVersion == release.version)
        return UpdateOutcome::nothing;

    if (facts.installWithoutAsking && facts.installedCopy && release.downloadUrl.isNotEmpty())
        return UpdateOutcome::startDownload;

    return UpdateOutcome::updateDialog;
}
