/*
 * Finds folders of kept files that the user has not been told about and shows one notice for them.
 * The names already told live in the "keptSeen" setting, which is read before the folder is listed
 * and written back before the window opens.
 */
#include "updater/KeptFilesNotice.h"
#include "platform/OpenFolder.h"
#include "updater/Updater.h"
#include "updater/UpdateWindow.h"

KeptFolders findNewKeptFolders (const juce::File& keptFolder, const juce::String& keptSeen)
{
    // With "A|B" stored and the folders B and C on disk, `seen` becomes A, B, C, `newCount` is 1
    // and `newest` is C.
    KeptFolders found;
    if (keptSeen.isNotEmpty())
        found.seen.addTokens (keptSeen, "|", {});

    for (const auto& entry : juce::RangedDirectoryIterator (keptFolder, false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        if (found.seen.contains (folder.getFileName()))
            continue;
        found.seen.add (folder.getFileName());
        ++found.newCount;
        if (found.newest == juce::File() || folder.getCreationTime() > found.newest.getCreationTime())
            found.newest = folder;
    }
    return found;
}

void Updater::showKeptFilesNotice()
{
    // Without settings nothing could be remembered, and the notice would return each time.
    if (settings == nullptr || ! places.keptFiles.isDirectory())
        return;

    const auto found = findNewKeptFolders (places.keptFiles, settings->getValue ("keptSeen", {}));
    if (found.newCount == 0)
        return;

    // Every new name is stored, although the window shows only the newest folder.
    settings->setValue ("keptSeen", found.seen.joinIntoString ("|"));
    settings->saveIfNeeded();

    auto* window = makeUpdateWindow ("Your files were kept",
                                     "The update found files of yours in Sorvelin's program folder (saved there, or "
                                     "examples you changed). Before the old version was removed they were copied to:\n\n"
                                         + found.newest.getFullPathName(),
                                     juce::MessageBoxIconType::InfoIcon, parent);
    window->addButton ("Show the folder", 1);
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey));
    // The folder is captured by value because `found` ends with this method.
    showUpdateWindow (window, [folder = found.newest] (int result)
                      {
                          if (result == 1)
                              openFolder (folder);
                      });
}
