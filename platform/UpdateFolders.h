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

// Makes a file executable by its owner only (mode 0700). False on failure.
bool makeOwnerExecutable (const juce::File& file);
