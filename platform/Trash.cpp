/*
 * Moves a file into the home trash in two steps: an info file claims a free name, then the file
 * itself moves to the same name under "files". The three trash folders must exist first, so
 * moveToTrash() makes them before it looks for a name. Where a later step fails, the claim is
 * taken back.
 */
#include "platform/Trash.h"
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

juce::File homeTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome)
                                                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Trash");
}

namespace
{
bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    // Only the last level gets mode 0700; missing parents are made with the usual permissions, and
    // a folder that already exists keeps its own.
    if (! folder.getParentDirectory().createDirectory())
        return false;
    // The second check accepts a folder that another process made between the first check and
    // mkdir.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

// The path as the trash info file writes it: each byte outside the unreserved set and "/"
// percent-encoded.
juce::String encodedPath (const juce::String& path)
{
    juce::String out;
    const char* bytes = path.toRawUTF8();
    for (auto* p = bytes; *p != 0; ++p)
    {
        // Unsigned, so that a byte above 127 gives two hex digits and not a negative number: "é"
        // is the bytes C3 A9 and comes out as %C3%A9.
        const auto c = (unsigned char) *p;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out << (char) c;
        else
            out << "%" << juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 2);
    }
    return out;
}

juce::String localDeletionDate()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);
    // The text takes 19 characters and its terminator, so 32 bytes are enough.
    char text[32] = {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}
} // namespace

bool moveToTrash (const juce::File& file)
{
    if (! file.exists())
        return false;
    const auto trash = homeTrashFolder();
    const auto files = trash.getChildFile ("files"), info = trash.getChildFile ("info");
    if (! makePrivateFolder (trash) || ! makePrivateFolder (files) || ! makePrivateFolder (info))
        return false;

    // The info file is made first, exclusively, to claim the name in the trash.
    const auto stem = file.getFileNameWithoutExtension(), extension = file.getFileExtension();
    // For notes.txt the names tried are notes.txt, notes.2.txt, notes.3.txt and so on up to
    // notes.9999.txt.
    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n == 1 ? file.getFileName() : stem + "." + juce::String (n) + extension;
        const auto infoFile = info.getChildFile (name + ".trashinfo");
        const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
        {
            // Only a taken name is worth another number; an error such as a full disk or a missing
            // permission would meet the next name too.
            if (errno == EEXIST)
                continue;
            return false;
        }
        const auto target = files.getChildFile (name);
        // A file can lie here without an info file. The claim is given back and the next number
        // tried, because moveFileTo() would replace it.
        if (target.exists())
        {
            ::close (fd);
            infoFile.deleteFile();
            continue;
        }
        const auto text = "[Trash Info]\nPath=" + encodedPath (file.getFullPathName()) + "\nDeletionDate=" + localDeletionDate() + "\n";
        const auto* utf8 = text.toRawUTF8();
        const auto length = (ssize_t) std::strlen (utf8);
        // A short write counts as failure, so the file is not moved without a complete record of
        // its origin.
        const bool written = ::write (fd, utf8, (size_t) length) == length;
        ::close (fd);
        // If the move fails, a copy followed by deleting the source is tried, and both must
        // succeed.
        if (written && (file.moveFileTo (target) || (file.copyFileTo (target) && file.deleteFile())))
            return true;
        // Removes a copy whose source could not be deleted, so the file does not end up in both
        // places.
        target.deleteFile();
        infoFile.deleteFile();
        return false;
    }
    return false;
}
