// The Sequencer page: its whole paint (controls and a piano roll of 2,000 notes on each
// of four tracks) at the 1400 x 900 window's page size and the smallest window's, the
// timer's status work, draining a full take of 2,048 events, and the time from Play to the
// first block that plays the song.
#include <benchmark/benchmark.h>
#include "tests/pages/PageRig.h"

namespace
{
void fillSong (Song& song)
{
    juce::Random random (7);
    song.bars = 200;
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 2000; ++i)
            song.notes[(size_t) t].push_back (Note { 40 + random.nextInt (40), i * 0.4, 0.3, 0.8f, false });
}

void sequencerPagePaint (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    PageUnderTest page (width, height);
    fillSong (page.rig.song);
    page.page->refreshTransport();
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.page->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (width / 2, height / 2));
    }
}
BENCHMARK (sequencerPagePaint)->Args ({ 882, 618 })->Args ({ 422, 398 })->Unit (benchmark::kMillisecond);

void sequencerStatusTick (benchmark::State& state)
{
    PageUnderTest page (882, 618);
    fillSong (page.rig.song);
    page.rig.songPlayer.playing = true;
    double beat = 0.0;
    for (auto _ : state)
    {
        page.rig.songPlayer.playhead = beat;
        beat += 0.066;
        page.page->updateStatus();
    }
}
BENCHMARK (sequencerStatusTick)->Unit (benchmark::kMicrosecond);

// 2,047 events (the queue's capacity) read and written as notes in one go, as ending a
// take does; the timer reads 256 of them a tick.
void drainFullTake (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        PageRig rig;
        MidiTake take;
        take.begin();
        for (int i = 0; i < SongPlayer::recordQueueSize - 1; ++i)
            rig.pushEvent (36 + (i / 2) % 60, i * 0.05, i % 2 == 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize (take.finish (rig.songPlayer, rig.song, nullptr, 200.0));
    }
}
BENCHMARK (drainFullTake)->Unit (benchmark::kMicrosecond);

// Play: the flag is set on the message thread and the very next block renders the song.
void playToFirstBlock (benchmark::State& state)
{
    PageUnderTest page;
    auto& player = page.rig.songPlayer;
    page.rig.song.notes[0].push_back (Note { 60, 0.0, 1.0, 0.8f, false });
    publishPlaybackSong (player, page.rig.song);
    juce::MidiBuffer tracks[SongPlayer::numTracks];
    for (auto& t : tracks)
        t.ensureSize (SongPlayer::trackMidiBytes);
    const juce::MidiBuffer live;
    int sounded = 0;
    for (auto _ : state)
    {
        page.page->togglePlay();
        renderSongBlock (player, live, tracks, 512, 48000.0);
        sounded += tracks[0].getNumEvents() > 0 ? 1 : 0;
        page.page->togglePlay();
        player.started = false;
        renderSongBlock (player, live, tracks, 512, 48000.0);
    }
    state.counters["firstBlockPlays"] = (double) sounded / (double) state.iterations();
}
BENCHMARK (playToFirstBlock)->Unit (benchmark::kMicrosecond);
} // namespace
