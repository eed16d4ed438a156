// Cost of making the playback copy of a large song and of writing it as JSON text: the
// window compares the whole project text every 5 seconds, and every edit republishes.
#include "model/SongEditing.h"
#include "model/SongJson.h"
#include <benchmark/benchmark.h>

namespace
{
    // 16 tracks of 10,000 notes each and 200 pattern blocks of 8 swung patterns.
    const Song& bigSong()
    {
        // Built on the first call and shared by every benchmark here. Each calls it before its
        // timing loop, so the construction is never measured.
        static const Song song = [] {
            Song s;
            s.bars = 999;
            // The fixed seed gives the same song on every run, which keeps results comparable.
            juce::Random r (42);
            for (int p = 1; p <= 8; ++p)
            {
                Pattern pattern { p, "Pattern " + juce::String (p), 8.0 };
                pattern.swing = 0.5;
                // 32 notes 0.25 apart fill the length of 8.0, the last starting at 7.75. Lengths
                // run from 0.2 up to 1.2, so many notes overlap the next.
                for (int i = 0; i < 32; ++i)
                    pattern.notes.push_back ({ 36 + r.nextInt (48), i * 0.25, 0.2 + r.nextDouble(), r.nextFloat(), false });
                s.patterns.push_back (pattern);
            }
            for (int t = 0; t < Song::numTracks; ++t)
            {
                auto& notes = s.notes[(size_t) t];
                notes.reserve (10000);
                // The jitter stays below 0.1 against a spacing of 0.37, so starts remain in
                // ascending order.
                for (int i = 0; i < 10000; ++i)
                    notes.push_back ({ r.nextInt (128), i * 0.37 + r.nextDouble() * 0.1, 0.1 + r.nextDouble(),
                                       r.nextFloat(), i % 50 == 0 });
            }
            // Block 17, for example, goes to track 1 with pattern id 2 at 136.0. The ids 1 to 8
            // must match the patterns made above.
            for (int b = 0; b < 200; ++b)
                s.blocks[(size_t) (b % Song::numTracks)].push_back ({ 1 + b % 8, b * 8.0, (b % 3) * 1.0, 0.0 });
            return s;
        }();
        return song;
    }

    void BM_BuildPlaybackSong (benchmark::State& state)
    {
        const auto& song = bigSong();
        // The returned song is destroyed within the pass, so freeing it is timed too.
        for (auto _ : state)
            benchmark::DoNotOptimize (buildPlaybackSong (song));
    }

    void BM_SongToJson (benchmark::State& state)
    {
        const auto& song = bigSong();
        for (auto _ : state)
            benchmark::DoNotOptimize (songToJson (song));
    }

    // The framework's own text writer, for comparison.
    void BM_SongToJsonText (benchmark::State& state)
    {
        const auto& song = bigSong();
        for (auto _ : state)
            benchmark::DoNotOptimize (juce::JSON::toString (songToJson (song)));
    }

    // Includes building the value, as BM_SongToJsonText does, so the two differ only in the text
    // writer.
    void BM_SongJsonText (benchmark::State& state)
    {
        const auto& song = bigSong();
        for (auto _ : state)
            benchmark::DoNotOptimize (jsonText (songToJson (song)));
    }

    void BM_JsonTextOfBuiltValue (benchmark::State& state)
    {
        // Built outside the loop, leaving only the writing of the text to be timed.
        const auto value = songToJson (bigSong());
        for (auto _ : state)
            benchmark::DoNotOptimize (jsonText (value));
        state.counters["MB"] = jsonText (value).getNumBytesAsUTF8() / 1.0e6;
    }

    void BM_SongFromJson (benchmark::State& state)
    {
        const auto value = songToJson (bigSong());
        for (auto _ : state)
        {
            // A fresh song for each pass, so nothing read earlier is left in it; its construction
            // and destruction count in the time.
            Song s;
            songFromJson (s, value, {});
            benchmark::DoNotOptimize (s);
        }
    }
}

BENCHMARK (BM_BuildPlaybackSong)->Unit (benchmark::kMillisecond)->MinTime (0.1);
BENCHMARK (BM_SongToJson)->Unit (benchmark::kMillisecond)->MinTime (0.1);
// A single pass, so this figure is one sample and not an average.
BENCHMARK (BM_SongToJsonText)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_SongJsonText)->Unit (benchmark::kMillisecond)->MinTime (0.1);
BENCHMARK (BM_JsonTextOfBuiltValue)->Unit (benchmark::kMillisecond)->MinTime (0.1);
BENCHMARK (BM_SongFromJson)->Unit (benchmark::kMillisecond)->MinTime (0.1);
