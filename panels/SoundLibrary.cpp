/*
 * Finds the two sound folders, lists and measures the files in them, copies new files into the
 * user's folder and reads peaks for a picture. Audio is opened through readerFor, which turns away
 * whatever isn't a regular file; one that can't be read yields a length of 0 or no peaks instead
 * of an error. scanSoundFolder returns its list in the order the folder was walked, so a caller
 * wanting it ordered runs sortSounds afterwards.
 */
#include "panels/SoundLibrary.h"
#include "model/FileCopies.h"
#include "platform/FileKinds.h"
#include "platform/SystemFolders.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <algorithm>
#include <thread>

juce::File userSoundsFolder()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("SORVELIN_USER_SOUNDS", {});
    if (value.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (value);
    return documentsFolder().getChildFile ("Sorvelin").getChildFile ("Sounds");
}

juce::File builtInSoundsFolderFrom (const juce::File& programFolder)
{
    const auto own = programFolder.getChildFile ("Sounds");
    if (own.isDirectory())
        return own;
    // Starts at the program's own folder and stops at the root, which is its own parent. The
    // README.txt tells the library from an unrelated folder called sounds.
    for (auto f = programFolder; f.getParentDirectory() != f; f = f.getParentDirectory())
    {
        const auto sounds = f.getChildFile ("sounds");
        if (sounds.getChildFile ("README.txt").existsAsFile())
            return sounds;
    }
    return own;
}

juce::File builtInSoundsFolder()
{
    return builtInSoundsFolderFrom (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());
}

juce::String formatSoundLength (double seconds)
{
    // Written as a negated test so that NaN also gives "-".
    if (! (seconds > 0.0))
        return "-";
    if (seconds < 10.0)
        return juce::String (seconds, 2) + " s";
    if (seconds < 60.0)
        return juce::String (seconds, 1) + " s";
    // The fraction is dropped and the minutes have no upper end: 65.8 gives 1:05 and 3725 gives
    // 62:05.
    const auto whole = (juce::int64) seconds;
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

namespace
{
// The framework's readers open any file: a FIFO would hold them for good.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file, juce::AudioFormatManager& formats)
{
    return std::unique_ptr<juce::AudioFormatReader> (isRegularFile (file) ? formats.createReaderFor (file) : nullptr);
}

double lengthOf (const juce::File& file, juce::AudioFormatManager& formats)
{
    auto reader = readerFor (file, formats);
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return 0.0;
    return (double) reader->lengthInSamples / reader->sampleRate;
}
} // namespace

std::vector<LibrarySound> scanSoundFolder (const juce::File& folder, bool mine)
{
    std::vector<LibrarySound> sounds;
    if (! folder.isDirectory())
        return sounds;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, soundFileWildcards(), juce::File::findFiles))
    {
        LibrarySound s;
        s.file = entry.getFile();
        s.name = s.file.getFileNameWithoutExtension();
        s.mine = mine;
        // Only the first level names the category: a relative path of Drums/Kicks is listed under
        // Drums.
        const auto relative = s.file.getParentDirectory().getRelativePathFrom (folder);
        s.category = s.file.getParentDirectory() == folder ? juce::String (mine ? "Mine" : "Other")
                                                           : relative.upToFirstOccurrenceOf ("/", false, false);
        sounds.push_back (std::move (s));
    }

    // Opening every file for its length is most of a scan's time: a few threads share it,
    // each with its own readers, each on its own slice of the list.
    const size_t threads = std::clamp<size_t> (std::thread::hardware_concurrency(), 1, 8);
    // Rounded up so that no sound is left over: 10 sounds on 4 threads give slices of 3, 3, 3 and
    // 1. With no sounds it is 0, but then the loop below doesn't run at all.
    const size_t perThread = (sounds.size() + threads - 1) / threads;
    std::vector<std::thread> workers;
    // No lock is needed: the slices don't overlap, and the vector keeps its size until the threads
    // are joined.
    for (size_t start = 0; start < sounds.size(); start += perThread)
        workers.emplace_back ([&sounds, start, end = std::min (sounds.size(), start + perThread)] {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            for (size_t i = start; i < end; ++i)
                sounds[i].seconds = lengthOf (sounds[i].file, formats);
        });
    for (auto& w : workers)
        w.join();
    return sounds;
}

void sortSounds (std::vector<LibrarySound>& sounds)
{
    // A stable sort, so sounds equal in both category and name keep the order they came in.
    std::stable_sort (sounds.begin(), sounds.end(), [] (const LibrarySound& a, const LibrarySound& b) {
        if (const int c = a.category.compareNatural (b.category, false); c != 0)
            return c < 0;
        return a.name.compareNatural (b.name, false) < 0;
    });
}

juce::String soundCategoryFolderName (const juce::String& category)
{
    // Turning dots into underscores keeps a category such as ".." from meaning the parent folder.
    // The second trim takes off spaces left at the ends once illegal characters are gone.
    const auto name = juce::File::createLegalFileName (category.trim()).replace (".", "_").trim();
    return name.isEmpty() ? juce::String ("Mine") : name;
}

int copySoundFilesInto (const juce::File& userFolder, const juce::StringArray& paths, const juce::String& category)
{
    const auto destination = userFolder.getChildFile (soundCategoryFolderName (category));
    // Made of no dots and no slashes the name cannot leave the folder; checked all the same.
    if (! destination.isAChildOf (userFolder) || ! destination.createDirectory())
        return 0;

    int copied = 0;
    for (const auto& path : paths)
    {
        // Unusable paths, other kinds of file and failed copies are passed over without stopping
        // the rest, so the result can be lower than the number of paths.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            continue;
        const juce::File source (path);
        if (! isRegularFile (source) || ! isSoundFile (source))
            continue;
        // The name and its numbered copies ("Kick(2)", "Kick(3)"...) in turn: one that holds
        // the same sound means it was added before; the first free name takes it.
        const auto place = copyPlaceIn (destination, source);
        if (! place.alreadyThere && source.copyFileTo (place.file))
            ++copied;
    }
    return copied;
}

std::vector<float> readSoundOverview (const juce::File& file, juce::AudioFormatManager& formats)
{
    std::vector<float> peaks;
    auto reader = readerFor (file, formats);
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return peaks;
    const auto length = reader->lengthInSamples;
    const int channels = juce::jmin (2, (int) reader->numChannels);
    peaks.resize (48, 0.0f);
    for (int i = 0; i < 48; ++i)
    {
        // Multiplying before dividing makes the parts meet exactly: at 100 samples the first two
        // are 0 to 2 and 2 to 4. In a file shorter than 48 samples some parts have no length; they
        // read one sample instead, still inside the file.
        const auto start = length * i / 48;
        const auto count = juce::jmax ((juce::int64) 1, length * (i + 1) / 48 - start);
        juce::Range<float> ranges[2];
        reader->readMaxLevels (start, count, ranges, channels);
        float peak = 0.0f;
        // A wave can reach further below zero than above: -0.8 to 0.5 gives 0.8.
        for (int c = 0; c < channels; ++c)
            peak = juce::jmax (peak, std::abs (ranges[c].getStart()), std::abs (ranges[c].getEnd()));
        peaks[(size_t) i] = peak;
    }
    return peaks;
}
