/*
 * Downloads the installer on a background thread behind a progress window and posts the outcome to
 * the message thread. run() prepares the folder and opens the stream, receive() copies the body to
 * disk, and verify() checks its length and digest. A step that fails leaves its text in `error`,
 * and only verify() sets `success`, so a run that was broken off early never counts as a good one.
 */
#include "updater/UpdateDownload.h"
#include "updater/InstallerDigest.h"
#include "updater/UpdateStream.h"

namespace
{
constexpr int downloadTimeoutMs = 15000;
constexpr int chunkBytes = 65536;
constexpr int outputBufferBytes = 16384;
const char* const stoppedPartWay = "The download stopped part way. Try again.";
const char* const notIntact = "The download did not arrive intact. Try again.";
} // namespace

// The base class is built before the members, so it reads `releaseToGet` and `updaterToTell`
// before they are moved from.
Updater::Download::Download (juce::WeakReference<Updater> updaterToTell, ReleaseInfo releaseToGet, juce::File parentFolder,
                             juce::int64 maxWithoutSize)
    : juce::ThreadWithProgressWindow ("Downloading Sorvelin " + shownVersion (releaseToGet), true, true, 10000, "Cancel",
                                      updaterToTell != nullptr ? updaterToTell->parent : nullptr),
      release (std::move (releaseToGet)),
      updater (std::move (updaterToTell)),
      downloadParent (std::move (parentFolder)),
      maxBytesWithoutSize (maxWithoutSize)
{
}

Updater::Download::~Download()
{
    stopThread (10000);
}

void Updater::Download::run()
{
    // The temporary folder is shared with every user of the computer, so the installer
    // waits in a folder of its own that nobody else can enter or swap files in. What
    // earlier downloads left there goes first (this run's last one too).
    removeLeftUpdateFolders (downloadParent, downloadFolderPrefix);
    // Kept in a member, so the UpdateFolder object lives on after run() has returned.
    folder = std::make_unique<UpdateFolder> (downloadParent, downloadFolderPrefix);
    const auto downloadFolder = folder->folder();

    const auto target = downloadFolder.getChildFile (juce::File::createLegalFileName (release.assetName));
    // A name like ".." would lead out of the folder.
    const bool targetInside = downloadFolder != juce::File() && target.getParentDirectory() == downloadFolder
                              && release.assetName.isNotEmpty();
    // An empty path marks a name that was refused; it is reported further down, before anything is
    // written.
    installerFile = targetInside ? target.getFullPathName() : juce::String();

    auto status = "Sorvelin " + shownVersion (release);
    if (release.size >= 1)
        status << "  (" << juce::File::descriptionOfSizeInBytes (release.size) << ")";
    setStatusMessage (status);

    UpdateStream stream (*this);
    int httpStatus = 0;
    // An error status counts as a failure even with an open stream, or the server's error page
    // would be saved as the installer.
    if (! stream.open (release.downloadUrl, httpStatus, downloadTimeoutMs, false) || httpStatus >= 400)
    {
        error = "Could not download " + shownAssetName (release)
              + (httpStatus >= 400 ? " (error " + juce::String (httpStatus) + ")." : juce::String ("."));
        return;
    }
    if (! targetInside)
    {
        error = "Could not write to " + (downloadFolder != juce::File() ? target : downloadParent).getFullPathName();
        return;
    }

    juce::int64 received = 0;
    // After a cancel receive() can still return true with part of the file, so the exit flag is
    // asked again before verifying.
    if (! receive (stream, received) || threadShouldExit())
        return;
    verify (received);
}

bool Updater::Download::receive (UpdateStream& stream, juce::int64& received)
{
    const auto target = juce::File (installerFile);
    // The release's own size goes before the length the server announces; if neither is above 0,
    // the progress is not updated.
    const auto total = release.size >= 1 ? release.size : stream.announcedLength();
    // Without a size from the release, a server could send without end.
    const auto limit = release.size >= 1 ? release.size : maxBytesWithoutSize;

    juce::FileOutputStream out (target, outputBufferBytes);
    if (! out.openedOk())
    {
        error = "Could not write to " + target.getFullPathName();
        return false;
    }

    juce::HeapBlock<char> buffer (chunkBytes);
    while (! threadShouldExit())
    {
        const auto got = stream.read (buffer, chunkBytes);
        // The end of the body and a broken connection both end the loop here; verify() finds a
        // short file by its length or digest.
        if (got < 1)
            break;
        // No error is set here: the stream keeps the failure in its status, which is read after
        // the flush.
        if (! out.write (buffer, (size_t) got))
            break;
        received += got;
        if (total > 0)
            setProgress ((double) received / (double) total);
        // With a release size of 100000, the second full piece brings `received` to 131072 and
        // ends the loop.
        if (received > limit)
            break;
    }

    // Up to 16384 bytes may still be in the buffer, so a full disk might show only now.
    out.flush();
    if (out.getStatus().failed())
    {
        error = "Could not write the download: " + out.getStatus().getErrorMessage();
        return false;
    }
    // With a known size, a body that is too long is left to verify(), which compares the two
    // counts.
    if (release.size < 1 && received > limit)
    {
        error = notIntact;
        return false;
    }
    return true;
}

void Updater::Download::verify (juce::int64 received)
{
    // The cheap count goes first, and the file is hashed only if it fits. Without a known size the
    // digest alone decides. A cancel during the hash also ends as `notIntact`, and
    // threadComplete() passes `userPressedCancel` along beside it.
    if (release.size >= 1 && received != release.size)
        error = stoppedPartWay;
    else if (! matchesSha256 (juce::File (installerFile), release.sha256, [this] { return threadShouldExit(); }))
        error = notIntact;
    else
        success = true;
}

void Updater::Download::threadComplete (bool userPressedCancel)
{
    // The results are copied into the call, which does not touch this object when it runs.
    juce::MessageManager::callAsync ([target = updater, userPressedCancel, ok = success, why = error,
                                      file = installerFile, digest = release.sha256]
                                     { finishDownload (target, userPressedCancel, ok, why, file, digest); });
}
