#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "model/LayerParamKeys.h"
#include "files/VoiceLibrary.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>

namespace
{
void writeVoice (const juce::File& file, const juce::String& json)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (json);
}

std::vector<juce::String> namesOf (const std::vector<LibraryVoice>& list)
{
    std::vector<juce::String> names;
    for (auto& v : list)
        names.push_back (v.category + "/" + v.name);
    return names;
}
} // namespace

TEST (VoiceLibrary, ReadsVoiceFilesInLibraryOrder)
{
    testsound::ScratchFolder folder;
    const auto root = folder.get();
    const juce::String layer = "\"layer\": {\"values\": {\"source\": 1}}";
    writeVoice (root.getChildFile ("Keys/Pad 10.voice"), "{\"format\": \"sorvelin-voice\", " + layer + "}");
    writeVoice (root.getChildFile ("Keys/Old/Pad 2.voice"), "{\"format\": \"sorvelin-voice\", \"gm\": 33, " + layer + "}");
    writeVoice (root.getChildFile ("loose.voice"), "{\"format\": \"sorvelin-voice\", \"name\": \"Loose\", \"credit\": \"me\", " + layer + "}");
    writeVoice (root.getChildFile ("Keys/named.voice"), "{\"format\": \"sorvelin-voice\", \"name\": \"Pad 9\", \"category\": \"keys\", " + layer + "}");
    writeVoice (root.getChildFile ("Keys/other format.voice"), "{\"format\": \"Sorvelin-voice\", " + layer + "}");
    writeVoice (root.getChildFile ("Keys/no layer.voice"), "{\"format\": \"sorvelin-voice\"}");
    writeVoice (root.getChildFile ("Keys/broken.voice"), "{\"format\": ");

    std::vector<LibraryVoice> list;
    readVoiceFile (root, true, list);
    std::stable_sort (list.begin(), list.end(), voiceSortsBefore);
    EXPECT_EQ (namesOf (list), (std::vector<juce::String> { "keys/Pad 9", "Keys/Pad 10", "Old/Pad 2", "Other/Loose" }));
    EXPECT_EQ (list[2].gm, 33);
    EXPECT_EQ (list[0].gm, -1);
    EXPECT_EQ (list[0].kind, 1);
    EXPECT_EQ (list[3].credit, "me");
    EXPECT_TRUE (list[3].builtIn);

    readVoiceFile (root.getChildFile ("missing"), false, list);
    EXPECT_EQ (list.size(), 4u);
}

TEST (VoiceLibrary, ApplyingAVoiceStartsFromANewLayer)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto& layer = engine.layer (0);
    setLayerParam (layer, "attack", 2.0);
    setLayerParam (layer, "release", 3.0);
    std::vector<float> two ((size_t) (2 * waveFrameSize), 0.25f);
    makeWaveFrames (layer.frames, two);

    LibraryVoice voice;
    voice.name = "Soft";
    voice.layer = juce::JSON::parse ("{\"name\": \"ignored\", \"values\": {\"release\": 1.5}}");
    voice.applyToLayer (layer);

    EXPECT_EQ (layer.name, "Soft");
    EXPECT_EQ (getLayerParam (layer, "attack"), 0.005f);
    EXPECT_EQ (getLayerParam (layer, "release"), 1.5);
    EXPECT_EQ (waveFrameCount (layer.frames), 1);
    EXPECT_EQ (layer.sample.load(), nullptr);
}
