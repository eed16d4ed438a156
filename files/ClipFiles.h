#pragma once
#include "model/Song.h"
#include <juce_core/juce_core.h>
#include <map>
#include <memory>

// The decoded sounds of files, by full path (the window's sound cache).
using AudioCache = std::map<juce::String, std::shared_ptr<AudioData>>;

// Before a project file is saved: the song's audio folder becomes the one beside the file
// ("<name> audio"), and every clip's sound file that lies elsewhere is copied into it and
// the clip pointed at the copy, so the project travels with its sounds. Only files that
// decoded as sound (the clip has its sound), carry a sound file's extension and are
// regular files are copied: a received project naming some other file of the machine
// cannot have it copied into a folder the user may share. A file of the same name already
// in the folder is used again only when it holds the same bytes; otherwise the copy takes
// a numbered name ("Kick(2).wav"). A clip whose file is gone but whose sound the program
// holds gets that sound written into the folder as a WAV file of the file's name, rate and
// sample size, so a sound removed from the library stays in the song. A clip whose copy
// fails keeps its old file. The copies enter the cache under their new paths. Returns how
// many clips now point elsewhere.
int collectClipFiles (Song& song, const juce::File& projectFile, AudioCache& cache);

// Whether the sound file that a clip of an opened project names may be read: only one inside
// the folder that holds the project, at any depth (links followed), as a layer's sample is
// only taken from beside its file. Any other path is kept in the clip as text, and the clip
// stays without sound ("missing"), so a received project cannot make the program read a
// sound from anywhere on the machine and copy it beside the project at the next save.
bool clipFileMayBeRead (const juce::String& path, const juce::File& projectFile);
