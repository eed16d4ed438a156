// The song as a document with a large song (16 tracks of 10,000 notes): what 400 song undo
// steps hold in memory, publishing after an edit, one timer tick with nothing to save
// (including the tick that checks for changes) and an autosave while the device plays.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <thread>
#include "app/MainComponent.h"
#include "files/ProjectFile.h"
#include "tests/support/Builders.h"

namespace
{
void fillLargeSong (Song& song)
{
    juce::Random random (11);
    for (int t = 0; t < Song::numTracks; ++t)
    {
        auto& notes = song.notes[(size_t) t].edit();
        notes.reserve (10000);
        for (int i = 0; i < 10000; ++i)
            notes.push_back (makeNote (36 + random.nextInt (48), i * 0.25, 0.2, random.nextFloat()));
    }
    song.bars = 640;
}

// A home of the benchmark's own, so that the interactive window's settings and autosave
// never touch the user's.
struct ScratchHome
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("sorvelin-bench-home-" + juce::String (juce::Time::currentTimeMillis()));
    ScratchHome()
    {
        folder.getChildFile ("config").createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    }
    ~ScratchHome() { folder.deleteRecursively(); }
};

size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// 400 edits, each moving one note of one track, each after its undo step.
void songUndoMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        MainComponent main (false);
        fillLargeSong (main.song);
        main.publishSong();
        const auto before = heapInUse();
        for (int step = 0; step < 400; ++step)
        {
            main.pushSongUndo();
            main.song.notes[(size_t) (step % Song::numTracks)][(size_t) step].start += 0.125;
        }
        main.publishSong();
        state.counters["undoMB"] = (double) (heapInUse() - before) / 1.0e6;
        state.counters["songMB"] = 16.0 * 10000.0 * sizeof (Note) / 1.0e6;
    }
}
BENCHMARK (songUndoMemory)->Unit (benchmark::kMillisecond)->Iterations (1);

// One edit's publish: the undo step, a changed note, the playback copy with its index.
void publishAfterEdit (benchmark::State& state)
{
    MainComponent main (false);
    fillLargeSong (main.song);
    main.publishSong();
    int step = 0;
    for (auto _ : state)
    {
        main.pushSongUndo();
        main.song.notes[(size_t) (step % Song::numTracks)][(size_t) (step % 10000)].pitch = 60;
        ++step;
        main.publishSong();
    }
}
BENCHMARK (publishAfterEdit)->Unit (benchmark::kMillisecond)->MinTime (0.5);

// Timer ticks of the window with the large song saved and untouched: an ordinary tick
// (argument 0) and the one in 150 that looks for changes (argument 1).
void timerTickNothingToSave (benchmark::State& state)
{
    ScratchHome home;
    MainComponent main (true);
    main.ticks.stop();
    fillLargeSong (main.song);
    main.publishSong();
    main.markSongSaved (home.folder.getChildFile ("large.sorvelin"));
    const bool checking = state.range (0) == 1;
    for (auto _ : state)
    {
        main.timerTicks = checking ? 149 : 150;
        main.tick();
    }
}
BENCHMARK (timerTickNothingToSave)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->MinTime (0.5);

// The autosave of the large song on the message thread while the device thread runs its
// blocks: "blockMaxUs" is the longest 512-sample block seen meanwhile.
void autosaveWhilePlaying (benchmark::State& state)
{
    ScratchHome home;
    MainComponent main (true);
    main.ticks.stop();
    main.prepareToPlay (512, 48000.0);
    fillLargeSong (main.song);
    main.publishSong();
    main.playbackState.playing = true;

    std::atomic<bool> stop { false };
    std::atomic<double> longest { 0.0 };
    std::thread device ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        while (! stop.load())
        {
            const auto start = juce::Time::getHighResolutionTicks();
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
            const double us = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e6;
            longest = juce::jmax (longest.load(), us);
            std::this_thread::sleep_for (std::chrono::microseconds (2000));
        }
    });

    int edit = 0;
    for (auto _ : state)
    {
        main.song.notes[0][(size_t) (edit++ % 10000)].velocity = 0.5f;   // something new to save
        // As the timer autosaves: the text built once, its digest taken, the text written.
        const auto text = songFileUtf8 (main.engine, main.tuning, main.song);
        main.autosave (digestOfText (text.data(), text.size()), text);
    }
    stop = true;
    device.join();
    state.counters["blockMaxUs"] = longest.load();
}
BENCHMARK (autosaveWhilePlaying)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
