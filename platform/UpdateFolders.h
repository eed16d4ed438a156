#pragma once
#include <juce_core/juce_core.h>

// The places and file forms that the self-update uses on this system.

// The end of the installer's file name on this system: the self-extracting ".run"
// installer that Linux releases carry.
juce::String installerFileSuffix();

// The folder of the running program file.
juce::File executableFolder();

// The user's local application data: $XDG_DATA_HOME, or ~/.local/share when that is
// unset or not an absolute path. A program placed inside it was installed for this user.
juce::File localAppDataFolder();

// "Kept from updates" inside the program's user folder in Documents, where the
// installer puts the user's files it found in an old program folder. Not created here.
juce::File keptFilesFolder();

// A new folder inside `parent`, named `prefix` and six random characters, that only
// this user may enter (mode 0700); made atomically, so nothing can be there before it.
// An empty File when it could not be made.
juce::File createPrivateFolder (const juce::File& parent, const juce::String& prefix);

// Whether `folder` is a real folder (not a link) owned by this user that nobody else may
// enter.
bool isPrivateFolder (const juce::File& folder);

// A private folder that holds one download of an update, made with the program's marker
// file in it. While this object lives the folder is in use: no other run of the program
// removes it. Its end lets go of the folder, which stays on disk for the next run's start
// or download to remove (`removeLeftUpdateFolders`).
class UpdateFolder
{
public:
    // A new private folder inside `parent`, named `prefix` and six random characters, with
    // its marker. `folder()` is an empty File when it could not be made.
    UpdateFolder (const juce::File& parent, const juce::String& prefix);
    ~UpdateFolder();

    const juce::File& folder() const noexcept { return place; }

    // The marker's name inside every such folder.
    static constexpr const char* markerName = ".sorvelin-update";

private:
    juce::File place;
    int marker = -1;   // open while the folder is in use, holding the marker's lock

    JUCE_DECLARE_NON_COPYABLE (UpdateFolder)
};

// Removes, with everything in them, the folders named `prefix`... inside `parent` that
// runs of the program made and left: private folders of this user (not links) holding
// the marker as a plain file of this user's, which no running program holds. Anything
// else of that name is left alone. Returns how many were removed.
int removeLeftUpdateFolders (const juce::File& parent, const juce::String& prefix);

// Makes a file executable by its owner only (mode 0700). False on failure.
bool makeOwnerExecutable (const juce::File& file);
