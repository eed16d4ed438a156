/*
 * Finds the places an update uses and manages its download folders. An UpdateFolder makes a
 * private folder, puts a marker file in it and holds a lock on that marker until it is destroyed.
 * removeLeftUpdateFolders() later takes the same lock to tell an abandoned folder from one in use,
 * and passes over folders that fail the ownership and marker checks.
 */
#include "platform/UpdateFolders.h"
#include "platform/SystemFolders.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

juce::String installerFileSuffix()
{
    return ".run";
}

juce::File executableFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File localAppDataFolder()
{
    auto base = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (base.isNotEmpty() && juce::File::isAbsolutePath (base))
        return juce::File (base);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}

juce::File keptFilesFolder()
{
    return documentsFolder().getChildFile ("Sorvelin").getChildFile ("Kept from updates");
}

juce::File createPrivateFolder (const juce::File& parent, const juce::String& prefix)
{
    // mkdtemp() writes the six characters over the X's in place, so the path has to sit in a
    // writable buffer that is read again afterwards.
    auto pattern = parent.getChildFile (prefix + "XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String (pattern));
}

bool isPrivateFolder (const juce::File& folder)
{
    struct stat info {};
    // lstat() looks at a link itself and not at its target, so a link to a private folder fails
    // the S_ISDIR test.
    if (lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    // The mask 077 covers the group's and others' bits: 0700 passes, while 0750 leaves 050 and
    // fails.
    return S_ISDIR (info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

namespace
{
// The marker of `folder` opened without following a link, when it is a plain file of this
// user's; -1 otherwise.
int openMarker (const juce::File& folder)
{
    const auto path = folder.getChildFile (UpdateFolder::markerName).getFullPathName();
    // Without O_NONBLOCK, a named pipe under the marker's name would hold up the open until
    // something wrote to it.
    const int handle = open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return -1;
    struct stat info {};
    // fstat() checks the file that was really opened, so swapping the path after the open changes
    // nothing.
    if (fstat (handle, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != geteuid())
    {
        close (handle);
        return -1;
    }
    return handle;
}
} // namespace

UpdateFolder::UpdateFolder (const juce::File& parent, const juce::String& prefix)
{
    const auto made = createPrivateFolder (parent, prefix);
    if (made == juce::File())
        return;

    // The marker says whose folder this is; its lock, held as long as this object lives,
    // says that it is in use. A lock ends with the process that held it, however it ended.
    const auto path = made.getChildFile (markerName).getFullPathName();
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // hold the lock after this object is gone.
    marker = open (path.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (marker < 0 || flock (marker, LOCK_EX | LOCK_NB) != 0)
    {
        // The marker may still be open here; the destructor closes it.
        made.deleteRecursively();
        return;
    }
    const char text[] = "Sorvelin keeps an update's installer in this folder until its next start.\n";
    if (write (marker, text, sizeof (text) - 1) != (ssize_t) (sizeof (text) - 1))
    {
        made.deleteRecursively();
        return;
    }
    // Set last, so folder() is non-empty only once the marker exists, is locked and is fully
    // written.
    place = made;
}

UpdateFolder::~UpdateFolder()
{
    // Closing the descriptor releases the lock, which makes the folder removable for
    // removeLeftUpdateFolders().
    if (marker >= 0)
        close (marker);
}

int removeLeftUpdateFolders (const juce::File& parent, const juce::String& prefix)
{
    int removed = 0;
    for (const auto& folder : parent.findChildFiles (juce::File::findDirectories, false, prefix + "*"))
    {
        if (! isPrivateFolder (folder))
            continue;
        const int marker = openMarker (folder);
        // This also spares a folder that another run has just made and not yet given its marker.
        if (marker < 0)
            continue;
        // A folder whose marker another run holds is in use.
        if (flock (marker, LOCK_EX | LOCK_NB) == 0 && folder.deleteRecursively())
            ++removed;
        // Closed only after the deletion, so the lock is held while the folder's contents go.
        close (marker);
    }
    return removed;
}

bool makeOwnerExecutable (const juce::File& file)
{
    return chmod (file.getFullPathName().toRawUTF8(), 0700) == 0;
}
