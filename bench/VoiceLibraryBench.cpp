// Cost of reading the voice library (every reload of the library panel and every MIDI
// import reads it all) and of hearing a voice (rendered on the message thread at a click).
#include <benchmark/benchmark.h>
#include "files/VoiceLibrary.h"
#include "files/VoicePreview.h"
#include "tests/support/ScopedHome.h"

namespace
{
// A user library of `count` voices: the built-in ones copied over and over into ten
// category folders.
void fillUserLibrary (int count)
{
    std::vector<LibraryVoice> builtIn;
    readVoiceFile (libraryFolder(), true, builtIn);
    if (builtIn.empty())
        return;
    for (int i = 0; i < count; ++i)
    {
        const auto& source = builtIn[(size_t) i % builtIn.size()].file;
        const auto target = userLibraryFolder().getChildFile ("Category " + juce::String (i % 10))
                                .getChildFile (source.getFileNameWithoutExtension() + " " + juce::String (i) + ".voice");
        target.getParentDirectory().createDirectory();
        source.copyFileTo (target);
    }
}

const LibraryVoice* builtInVoice (const std::vector<LibraryVoice>& library, const juce::String& name)
{
    for (const auto& v : library)
        if (v.builtIn && v.name == name)
            return &v;
    return nullptr;
}
} // namespace

void BM_LoadVoiceLibrary (benchmark::State& state)
{
    ScopedHome home;
    fillUserLibrary ((int) state.range (0));
    size_t voices = 0;
    for (auto _ : state)
    {
        auto library = loadVoiceLibrary();
        voices = library.size();
        benchmark::DoNotOptimize (library.data());
    }
    state.counters["voices"] = (double) voices;
}
BENCHMARK (BM_LoadVoiceLibrary)->Arg (0)->Arg (300)->Arg (2000)->Unit (benchmark::kMillisecond);

// The audition of a built-in voice; "speed" is how many times faster than real time it renders
// (at least 50 wanted).
void BM_RenderVoicePreview (benchmark::State& state, const char* name)
{
    std::vector<LibraryVoice> library;
    readVoiceFile (libraryFolder(), true, library);
    const auto* voice = builtInVoice (library, name);
    if (voice == nullptr)
    {
        state.SkipWithError ("the built-in voice is missing");
        return;
    }

    double seconds = 0.0;
    for (auto _ : state)
    {
        auto sound = renderVoicePreview (*voice, 48000.0);
        seconds = previewRenderLength (voice->kind, 48000.0) / 48000.0;
        benchmark::DoNotOptimize (sound.getReadPointer (0));
    }
    state.counters["speed"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE (BM_RenderVoicePreview, warm_pad, "Warm Pad")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_RenderVoicePreview, string_ensemble, "String Ensemble")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_RenderVoicePreview, standard_kit, "Standard Kit")->Unit (benchmark::kMillisecond);
