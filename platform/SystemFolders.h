#pragma once
#include <juce_core/juce_core.h>

// The user's folders, found the way the desktop names them (XDG user directories).

// The user's Documents folder.
juce::File documentsFolder();

// The user's Music folder (the first folder offered when exporting sound).
juce::File musicFolder();

// The program's user folder, "Sorvelin" inside Documents, created when missing.
juce::File userDocumentsFolder();

// The file that unsaved work is autosaved into: "Autosave.sorvelin" in the folder
// "Autosave" of the user folder.
juce::File autosaveFile();

// The folder that holds the program's settings file: "Sorvelin" inside
// $XDG_CONFIG_HOME (~/.config when that is unset).
juce::File settingsFolder();

// The folders where this system keeps VST3 plugins: ~/.vst3, /usr/lib/vst3 and
// /usr/local/lib/vst3.
juce::FileSearchPath vst3PluginFolders();
