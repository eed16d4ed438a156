#include "files/ClipFiles.h"
#include "model/AudioFileLoading.h"
#include "model/FileCopies.h"
#include "model/FileInFolder.h"
#include "model/SongEditing.h"
#include "platform/FileKinds.h"

namespace
{
// A clip's file that may be copied beside the project: one the program read as sound.
bool mayCollect (const AudioClip& clip, const juce::File& file)
{
    return clip.sound != nullptr && isSoundFile (file) && isRegularFile (file);
}
} // namespace

int collectClipFiles (Song& song, const juce::File& projectFile, AudioCache& cache)
{
    const auto folder = songAudioFolder (projectFile);
    song.audioFolder = folder;

    std::map<juce::String, juce::String> moved;
    int relinked = 0;
    for (auto& clips : song.audioClips)
        for (auto& clip : clips)
        {
            if (clip.path.isEmpty() || ! juce::File::isAbsolutePath (clip.path))
                continue;
            const juce::File source (clip.path);
            if (source.isAChildOf (folder) || source.isDirectory())
                continue;

            if (const auto done = moved.find (clip.path); done != moved.end())
            {
                clip.path = done->second;
                ++relinked;
                continue;
            }
            if (! mayCollect (clip, source) || ! folder.createDirectory())
                continue;

            const auto place = copyPlaceIn (folder, source);
            if (! place.alreadyThere && ! source.copyFileTo (place.file))
                continue;

            const auto target = place.file.getFullPathName();
            moved[clip.path] = target;
            cache[target] = clip.sound;
            clip.path = target;
            ++relinked;
        }
    return relinked;
}

bool clipFileMayBeRead (const juce::String& path, const juce::File& projectFile)
{
    return juce::File::isAbsolutePath (path) && liesInFolder (projectFile.getParentDirectory(), juce::File (path));
}
