// Adding a sound file to a track as the window does (the sound decoded on the message
// thread, the clip added in one undo step, the song published): a five-minute stereo
// 48 kHz WAV must be on its track within 400 ms. The file is made once per run.
#include <benchmark/benchmark.h>
#include "app/MainComponent.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

namespace
{
// Deleted when the benchmarks end.
struct BenchFile
{
    juce::File file;
    ~BenchFile() { file.deleteFile(); }
};

juce::File fiveMinuteWav()
{
    static const BenchFile made { []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("sorvelin-clip-bench", ".wav", false);
        constexpr int rate = 48000, frames = 5 * 60 * rate;
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            const double t = (double) i / rate;
            buffer.setSample (0, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)));
            buffer.setSample (1, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 165.0 * t)));
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), rate, 2, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return f;
    }() };
    return made.file;
}

void addFiveMinuteClip (benchmark::State& state)
{
    const auto path = fiveMinuteWav().getFullPathName();
    MainComponent main (false);
    for (auto _ : state)
    {
        state.PauseTiming();
        main.audioCache.clear();
        main.song.audioClips[(size_t) main.currentLayer].clear();
        main.clearSongUndo();
        state.ResumeTiming();
        if (! main.addAudioClip (path, main.currentLayer, 0.0))
            state.SkipWithError ("the file could not be read");
    }
}
BENCHMARK (addFiveMinuteClip)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
