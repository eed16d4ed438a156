// The Sequencer page: its whole paint (controls and a piano roll of 2,000 notes on each
// of four tracks) at the 1400 x 900 window's page size and the smallest window's, and with
// the step grid or the automation lanes shown, its layout, the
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

// The page at the default window's size with its other two views: the step grid of a
// 16-bar pattern (256 steps) over 24 rows, half its cells lit; and the piano roll with the
// automation lanes under it, a lane of 2,000 points shown.
void sequencerPageViewsPaint (benchmark::State& state)
{
    const bool steps = state.range (0) == 0;
    PageUnderTest page (882, 618);
    auto& song = page.rig.song;
    fillSong (song);
    auto& p = *page.page;
    Pattern pattern;
    pattern.id = 1;
    pattern.length = 64.0;
    for (int step = 0; step < 256; ++step)
        for (int row = 0; row < 24; row += 2)
            pattern.notes.push_back (Note { 48 + row + step % 2, step * 0.25, 0.25, 0.8f, false });
    song.patterns.push_back (pattern);
    AutomationLane lane { "cutoff", {} };
    for (int i = 0; i < 2000; ++i)
        lane.points.push_back ({ i * 0.4, 200.0f + (float) ((i * 37) % 5000) });
    song.lanes[0].push_back (lane);
    if (steps)
    {
        p.editorHost.openPatternId = 1;
        p.stepsShown = true;
    }
    p.automationShown = true;
    p.refreshTrackNotesList();
    p.resized();
    p.refreshTransport();
    juce::Image image (juce::Image::ARGB, 882, 618, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        p.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (441, 309));
    }
    state.SetLabel (steps ? "step grid" : "piano roll and lanes");
}
BENCHMARK (sequencerPageViewsPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// One layout of the page at the default window's size, its controls measured from their texts.
void sequencerPageLayout (benchmark::State& state)
{
    PageUnderTest page (882, 618);
    for (auto _ : state)
        page.page->resized();
}
BENCHMARK (sequencerPageLayout)->Unit (benchmark::kMicrosecond);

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
