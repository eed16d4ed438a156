#include "files/ClipFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <algorithm>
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

// The sound as a WAV file of its own rate and sample size (24 bits when it was lossy),
// in one channel when its two are the same.
bool writeWav (const juce::File& file, const AudioData& sound)
{
    const auto& buffer = sound.buffer;
    const int length = buffer.getNumSamples();
    const bool mono = buffer.getNumChannels() < 2
                      || std::equal (buffer.getReadPointer (0), buffer.getReadPointer (0) + length, buffer.getReadPointer (1));
    const int bits = sound.bitsPerSample == 8 || sound.bitsPerSample == 16 || sound.bitsPerSample == 32 ? sound.bitsPerSample : 24;

    auto out = file.createOutputStream();
    if (out == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), sound.sampleRate, mono ? 1u : 2u, bits, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();   // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, length) && writer->flush();
}

// A clip's sound whose file is gone, written into the folder under the file's name as a
// WAV file ("Tone A.wav"), or the same sound found there already; none when it cannot be
// written.
juce::File keepGoneSound (const AudioData& sound, const juce::File& folder, const juce::File& gone)
{
    const auto name = gone.getFileNameWithoutExtension() + ".wav";
    juce::TemporaryFile written (folder.getChildFile (name));
    if (! writeWav (written.getFile(), sound))
        return {};
    const auto place = copyPlaceIn (folder, name, written.getFile());
    if (place.alreadyThere || written.getFile().moveFileTo (place.file))
        return place.file;
    return {};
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
            // A file gone since it was read (moved to the trash, say) is kept from its sound.
            const bool gone = ! source.exists() && clip.sound != nullptr;
            if (! gone && (source.isAChildOf (folder) || source.isDirectory()))
                continue;

            if (const auto done = moved.find (clip.path); done != moved.end())
            {
                clip.path = done->second;
                ++relinked;
                continue;
            }
            if (! (gone || mayCollect (clip, source)) || ! folder.createDirectory())
                continue;

            juce::File copy;
            if (gone)
            {
                copy = keepGoneSound (*clip.sound, folder, source);
            }
            else
            {
                const auto place = copyPlaceIn (folder, source);
                if (place.alreadyThere || source.copyFileTo (place.file))
                    copy = place.file;
            }
            if (copy == juce::File())
                continue;

            const auto target = copy.getFullPathName();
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
