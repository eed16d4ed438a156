#include "files/VoiceLibrary.h"
#include "model/FileInFolder.h"
#include "engine/mix/Layer.h"
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"
#include "model/JsonText.h"
#include "files/LayerJson.h"
#include "model/LayerParamKeys.h"
#include "platform/SystemFolders.h"
#include <algorithm>
#include <cmath>

namespace
{
// An integer from a voice file; numbers beyond the int range give the fallback.
int intOf (const juce::var& v, int fallback)
{
    const double d = (double) v;
    return std::isfinite (d) && d > -2147483648.0 && d < 2147483648.0 ? (int) d : fallback;
}
} // namespace

void LibraryVoice::applyToLayer (Layer& target) const
{
    // A fresh settings record holds exactly a new layer's settings.
    const LayerSettings fresh;
    layerParamsFromVar (target, layerParamsToVar (fresh));

    const auto sine = makeSineFrame();
    makeWaveFrames (target.frames, std::vector<float> (sine.begin(), sine.end()));

    readLayerSound (layer, target, file.getParentDirectory());
    target.name = name;
}

juce::File libraryFolder()
{
    const auto programFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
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

juce::File userLibraryFolder()
{
    return documentsFolder().getChildFile ("Sorvelin").getChildFile ("Library");
}

void readVoiceFile (const juce::File& folder, bool builtIn, std::vector<LibraryVoice>& list)
{
    if (! folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.voice", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto root = readJsonFile (file);
        if (! root.isObject() || root.getProperty ("format", {}).toString() != "sorvelin-voice" || ! root.hasProperty ("layer"))
            continue;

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
            if (auto sound = loadSampleFile (fileInFolder (file.getParentDirectory(), sample.getProperty ("file", {}).toString())
                                                 .getFullPathName(), 261.63))
            {
                const int n = sound->buffer.getNumSamples();
                const int span = juce::jmax (n / 64, 1);
                for (int i = 0; i < 64; ++i)
                {
                    const int start = (int) (((juce::int64) i * n) / 64);
                    const int length = juce::jmin (span, n - start);
                    voice.peaks.push_back (length > 0 ? sound->buffer.getMagnitude (0, start, length) : 0.0f);
                }
            }

        list.push_back (std::move (voice));
    }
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
