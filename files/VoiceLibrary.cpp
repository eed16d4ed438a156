#include "files/VoiceLibrary.h"
#include "model/FileInFolder.h"
#include "engine/mix/Layer.h"
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"
#include "model/JsonText.h"
#include "model/ProjectText.h"
#include "files/LayerJson.h"
#include "model/LayerParamKeys.h"
#include "platform/SystemFolders.h"
#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// An integer from a voice file; numbers beyond the int range give the fallback.
int intOf (const juce::var& v, int fallback)
{
    const double d = (double) v;
    return std::isfinite (d) && d > -2147483648.0 && d < 2147483648.0 ? (int) d : fallback;
}

// 64 peaks of the first channel, each over its 1/64 of the sound.
std::vector<float> peaksOf (const juce::AudioBuffer<float>& sound)
{
    std::vector<float> peaks;
    const int n = sound.getNumSamples();
    const int span = juce::jmax (n / 64, 1);
    for (int i = 0; i < 64; ++i)
    {
        const int start = (int) (((juce::int64) i * n) / 64);
        const int length = juce::jmin (span, n - start);
        peaks.push_back (length > 0 && ! sound.hasBeenCleared() ? sound.getMagnitude (0, start, length) : 0.0f);
    }
    return peaks;
}

// A voice is one layer: its waves and a plugin's state take a few megabytes at most, so a
// larger file is not read (the library reads every voice file at the start).
constexpr size_t largestVoiceFile = (size_t) 256 << 20;

// The voice one file holds, or none when it is not an acceptable voice file.
std::optional<LibraryVoice> readOneVoice (const juce::File& file, const juce::File& folder, bool builtIn)
{
    const auto root = readJsonFile (file, largestVoiceFile);
    if (! root.isObject() || root.getProperty ("format", {}).toString() != "sorvelin-voice" || ! root.hasProperty ("layer"))
        return std::nullopt;

    LibraryVoice voice;
    voice.name = root.hasProperty ("name") ? root.getProperty ("name", {}).toString() : file.getFileNameWithoutExtension();
    if (root.hasProperty ("category"))
        voice.category = root.getProperty ("category", {}).toString();
    else
        voice.category = file.getParentDirectory().getFullPathName().equalsIgnoreCase (folder.getFullPathName())
                           ? juce::String ("Other") : file.getParentDirectory().getFileName();
    voice.description = root.getProperty ("description", {}).toString();
    voice.credit = root.getProperty ("credit", {}).toString();
    voice.gm = root.hasProperty ("gm") ? intOf (root.getProperty ("gm", -1), -1) : -1;
    voice.layer = root.getProperty ("layer", {});
    voice.builtIn = builtIn;
    voice.file = file;
    voice.kind = intOf (voice.layer.getProperty ("values", {}).getProperty ("source", 0), 0);

    if (auto* frames = voice.layer.getProperty ("frames", {}).getArray(); frames != nullptr && ! frames->isEmpty())
        if (! decodeWaveFrame (frames->getReference (0).toString(), voice.frame))
            voice.frame.fill (0.0f);

    const auto sample = voice.layer.getProperty ("sample", {});
    if (voice.kind == 1 && sample.isObject() && sample.hasProperty ("file"))
        if (const auto soundFile = fileInFolder (file.getParentDirectory(), sample.getProperty ("file", {}).toString()); soundFile != juce::File())
            if (auto sound = loadSampleFile (soundFile.getFullPathName(), 261.63))
                voice.peaks = peaksOf (sound->buffer);

    return voice;
}

// A category or voice name as one safe file name: the framework's legal form, dots made
// underscores, so that neither can climb out of the library or hide a file.
juce::String libraryFileName (const juce::String& text)
{
    return juce::File::createLegalFileName (text.trim()).replaceCharacter ('.', '_');
}
} // namespace

void LibraryVoice::applyToLayer (Layer& target) const
{
    // A fresh settings record holds exactly a new layer's settings.
    const LayerSettings fresh;
    layerParamsFromVar (target, layerParamsToVar (fresh));

    const auto sine = makeSineFrame();
    makeWaveFrames (target.frames, std::vector<float> (sine.begin(), sine.end()));

    // A voice whose sample does not load must not sound with the sample the layer had before.
    target.sample.publish (nullptr);

    // The layer reader takes the sample only from inside the voice's own folder.
    readLayerSound (layer, target, file.getParentDirectory());
    target.name = name;
}

bool LibraryVoice::deleteFile() const
{
    return ! builtIn && file != juce::File() && file.existsAsFile() && file.deleteFile();
}

juce::File libraryFolderFor (const juce::File& programFolder)
{
    const auto beside = programFolder.getChildFile ("Library");
    if (beside.isDirectory())
        return beside;

    for (auto folder = programFolder;; folder = folder.getParentDirectory())
    {
        if (folder.getParentDirectory() == folder)
            return beside;
        if (folder.getChildFile ("library").getChildFile ("README.txt").existsAsFile())
            return folder.getChildFile ("library");
    }
}

juce::File libraryFolder()
{
    return libraryFolderFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());
}

juce::File userLibraryFolder()
{
    return documentsFolder().getChildFile ("Sorvelin").getChildFile ("Library");
}

void readVoiceFile (const juce::File& folder, bool builtIn, std::vector<LibraryVoice>& list)
{
    if (! folder.isDirectory())
        return;

    // Hidden files count; a folder linked into itself is not walked twice. The files are
    // read in path order, so the same library always reads the same way.
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*.voice", juce::File::FollowSymlinks::noCycles);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName() < b.getFullPathName(); });

    // One thread reads them all: the framework's property names go through one shared,
    // locked pool, so parsing on several threads at once is slower, not faster.
    for (const auto& file : files)
        if (auto voice = readOneVoice (file, folder, builtIn))
            list.push_back (std::move (*voice));
}

bool voiceSortsBefore (const LibraryVoice& a, const LibraryVoice& b)
{
    const int byCategory = a.category.compareNatural (b.category, false);
    if (byCategory != 0)
        return byCategory < 0;
    return a.name.compareNatural (b.name, false) < 0;
}

std::vector<LibraryVoice> loadVoiceLibrary()
{
    std::vector<LibraryVoice> builtIn, own;
    readVoiceFile (libraryFolder(), true, builtIn);
    readVoiceFile (userLibraryFolder(), false, own);
    std::stable_sort (builtIn.begin(), builtIn.end(), voiceSortsBefore);
    std::stable_sort (own.begin(), own.end(), voiceSortsBefore);
    builtIn.insert (builtIn.end(), std::make_move_iterator (own.begin()), std::make_move_iterator (own.end()));
    return builtIn;
}

juce::StringArray libraryCategories (const std::vector<LibraryVoice>& list)
{
    juce::StringArray categories;
    for (const auto& voice : list)
        categories.addIfNotAlreadyThere (voice.category, false);
    categories.sortNatural();
    return categories;
}

juce::String voiceFileName (const juce::String& name)
{
    return libraryFileName (name);
}

bool writeVoiceFile (const Layer& layer, const juce::String& name, const juce::String& category,
                     const juce::String& description, juce::String& error)
{
    const auto voiceName = name.trim();
    auto voiceCategory = category.trim();
    if (voiceCategory.isEmpty())
        voiceCategory = "My voices";
    if (voiceName.isEmpty())
    {
        error = "the voice needs a name";
        return false;
    }

    const auto library = userLibraryFolder();
    const auto folder = library.getChildFile (libraryFileName (voiceCategory));
    if ((folder != library && ! folder.isAChildOf (library)) || ! folder.createDirectory())
    {
        error = "could not make " + folder.getFullPathName();
        return false;
    }

    auto sound = writeLayerSound (layer);
    if (auto* object = sound.getDynamicObject())
        object->setProperty ("name", voiceName);

    auto* root = new juce::DynamicObject();
    const juce::var voice (root);
    root->setProperty ("format", "sorvelin-voice");
    root->setProperty ("version", 1);
    root->setProperty ("name", voiceName);
    root->setProperty ("category", voiceCategory);
    root->setProperty ("description", description.trim());
    root->setProperty ("layer", sound);

    const auto target = folder.getChildFile (voiceFileName (voiceName) + ".voice");
    const auto text = projectJsonUtf8 (voice);
    if (! target.isAChildOf (folder) || ! replaceFileWithUtf8 (target, text.data(), text.size()))
    {
        error = "could not write " + target.getFullPathName();
        return false;
    }
    return true;
}
