// What the Tuning page and the previews cost at a click: a Scala file of 1,000 keys read,
// parsed and its 128 frequencies published (through the page, with the keyboard laid out
// again), and the time from a click on a sound or voice to its first block sounding.
#include <benchmark/benchmark.h>
#include "editors/KeyboardView.h"
#include "engine/playback/PreviewPlayer.h"
#include "files/Previews.h"
#include "files/VoiceLibrary.h"
#include "model/AudioFileLoading.h"
#include "model/KeyFrequencyTable.h"
#include "model/ScalaImport.h"
#include "model/Tuning.h"
#include "pages/TuningPage.h"
#include "tests/support/TestSoundFiles.h"

namespace
{
juce::String scalaFileOf (int keys)
{
    juce::String text ("! big.scl\n!\nA scale of many keys\n " + juce::String (keys) + "\n!\n");
    for (int i = 1; i < keys; ++i)
        text << juce::String (i * 1200.0 / keys, 5) << " step " << i << "\n";
    text << "2/1\n";
    return text;
}

void BM_LoadScalaFileAndPublishItsTable (benchmark::State& state)
{
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("big.scl");
    file.replaceWithText (scalaFileOf ((int) state.range (0)));

    Tuning tuning;
    KeyFrequencyTable keys;
    juce::MidiKeyboardState keyboardState;
    KeyboardView keyboard (keyboardState, tuning);
    keyboard.setBounds (0, 0, 1100, 110);
    TuningPage page (tuning, keys, keyboard);
    page.setBounds (0, 0, 1010, 216);
    for (auto _ : state)
    {
        juce::String description;
        page.applyScaleText (importScalaFile (file.loadFileAsString(), description));
        benchmark::DoNotOptimize (keys.getFrequency (127));
    }
    if (tuning.degrees.size() != (size_t) state.range (0))
        state.SkipWithError ("the scale did not parse");
}
BENCHMARK (BM_LoadScalaFileAndPublishItsTable)->Arg (12)->Arg (1000)->Unit (benchmark::kMillisecond);

// From the click to the first block holding the sound: the file decoded, resampled to the
// device rate and handed to the player, then one block rendered. The first click on a
// file makes its preview; a second click finds it kept.
void BM_PreviewSoundFromClickToFirstBlock (benchmark::State& state)
{
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("loop.wav");
    const int seconds = (int) state.range (0);
    testsound::writeSound (file, testsound::sines ({ 220.0, 330.0 }, 44100.0, 44100 * seconds), 44100.0);
    juce::AudioBuffer<float> block (2, 512);
    for (auto _ : state)
    {
        PreviewPlayer player;
        Previews previews (player, [] (const juce::String& path, juce::String& error) { return loadAudioData (juce::File (path), error); });
        previews.previewSound (file, 48000.0);
        block.clear();
        player.addTo (block, 0, 512);
        benchmark::DoNotOptimize (block.getSample (0, 100));
    }
    if (block.getMagnitude (0, 512) == 0.0f)
        state.SkipWithError ("nothing sounded");
}
BENCHMARK (BM_PreviewSoundFromClickToFirstBlock)->Arg (5)->Arg (90)->Unit (benchmark::kMillisecond);

void BM_PreviewVoiceFromClickToFirstBlock (benchmark::State& state)
{
    std::vector<LibraryVoice> library;
    readVoiceFile (libraryFolder(), true, library);
    const LibraryVoice* voice = nullptr;
    for (const auto& v : library)
        if (v.kind == (int) state.range (0))
            voice = &v;
    if (voice == nullptr)
    {
        state.SkipWithError ("no built-in voice of that kind");
        return;
    }
    juce::AudioBuffer<float> block (2, 512);
    for (auto _ : state)
    {
        PreviewPlayer player;
        Previews previews (player, [] (const juce::String&, juce::String&) { return std::shared_ptr<AudioData>(); });
        previews.previewVoice (*voice, 48000.0);
        block.clear();
        player.addTo (block, 0, 512);
        benchmark::DoNotOptimize (block.getSample (0, 100));
    }
}
BENCHMARK (BM_PreviewVoiceFromClickToFirstBlock)->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace
