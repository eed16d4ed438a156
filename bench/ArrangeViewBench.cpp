// The arrangement's paint at 1400 x 600 over a 16-track song of 160,000 notes, 64 pattern
// blocks and 32 audio clips: still, scrolling, zooming (every kept miniature and overview
// drawn again) and zoomed right out; and one step of a clip drag with its repaint.
#include <benchmark/benchmark.h>
#include <memory>
#include "editors/ArrangeView.h"
#include "tests/editors/EditorRig.h"

namespace
{
struct BigArrangement
{
    FakeHost fake;
    ArrangeView view { &fake.host };
    juce::Image image { juce::Image::ARGB, 1400, 600, true };

    BigArrangement()
    {
        auto& song = fake.song;
        song.bars = 640;
        juce::Random random (7);
        for (int t = 0; t < Song::numTracks; ++t)
        {
            auto& notes = song.notes[(size_t) t];
            notes.reserve (10000);
            for (int i = 0; i < 10000; ++i)   // four notes a beat over 2500 beats
                notes.push_back ({ 36 + random.nextInt (48), i * 0.25 + random.nextDouble() * 0.05,
                                   0.1 + random.nextDouble() * 0.9, random.nextFloat(), false });
        }
        for (int p = 1; p <= 8; ++p)
        {
            Pattern pattern;
            pattern.id = p;
            pattern.name = "Pattern " + juce::String (p);
            pattern.length = p % 2 == 0 ? 8.0 : 4.0;
            for (int i = 0; i < 64; ++i)
                pattern.notes.push_back ({ 40 + random.nextInt (30), i * pattern.length / 64.0, 0.1, 0.8f, false });
            song.patterns.push_back (pattern);
        }
        auto sound = std::make_shared<AudioData>();
        sound->buffer.setSize (2, 44100 * 8);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < sound->buffer.getNumSamples(); ++i)
                sound->buffer.setSample (ch, i, std::sin ((float) i * 0.01f) * (float) (i % 22050) / 22050.0f);
        computeAudioPeaks (*sound);
        for (int t = 0; t < Song::numTracks; ++t)
        {
            for (int b = 0; b < 4; ++b)
                song.blocks[(size_t) t].push_back ({ 1 + (t + b) % 8, b * 8.0, 0.0, 0.0 });
            for (int c = 0; c < 2; ++c)
            {
                AudioClip clip;
                clip.path = "/sounds/loop " + juce::String (t * 2 + c) + ".wav";
                clip.start = 4.0 + c * 16.0;
                clip.length = 3.5;
                clip.gain = c == 0 ? 1.0f : 1.5f;
                clip.fadeIn = 0.2f;
                clip.fadeOut = 0.4f;
                clip.sound = sound;
                song.audioClips[(size_t) t].push_back (clip);
            }
        }
        fake.host.trackName = [] (int t) { return "Track " + juce::String (t + 1); };
        view.setSize (1400, 600);
        for (int i = 0; i < 10000; i += 9)
            view.selectedNotes.insert ({ 3, i });
    }

    void paint()
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
    }
};

// Arguments: pixels per beat times 10, and 0 still, 1 scrolling a little each time,
// 2 zooming a little each time (so every block and clip image is drawn again).
void arrangementPaint (benchmark::State& state)
{
    BigArrangement big;
    const double ppb = (double) state.range (0) / 10.0;
    big.view.pixelsPerBeat = ppb;
    const int mode = (int) state.range (1);
    bool odd = false;
    for (auto _ : state)
    {
        odd = ! odd;
        if (mode == 1)
            big.view.viewStart = odd ? 0.0 : 0.37;
        else if (mode == 2)
            big.view.pixelsPerBeat = odd ? ppb : ppb * 1.01;
        big.paint();
        benchmark::DoNotOptimize (big.image.getPixelAt (700, 300));
    }
}
BENCHMARK (arrangementPaint)
    ->Args ({ 360, 0 })->Args ({ 360, 1 })->Args ({ 360, 2 })
    ->Args ({ 40, 0 })->Args ({ 40, 1 })
    ->Unit (benchmark::kMillisecond);

// One mouse step of moving a clip along its lane, then the repaint.
void arrangementClipDragStep (benchmark::State& state)
{
    BigArrangement big;
    MouseDriver mouse (big.view);
    const auto from = big.view.pointAt (2, 5.0) + juce::Point<float> (0.0f, 10.0f);
    mouse.press (from);
    float dx = 0.0f;
    for (auto _ : state)
    {
        dx = dx > 200.0f ? 0.0f : dx + 9.0f;
        mouse.drag ({ from.x + dx, from.y });
        big.paint();
        benchmark::DoNotOptimize (big.image.getPixelAt (700, 300));
    }
    mouse.release (from);
}
BENCHMARK (arrangementClipDragStep)->Unit (benchmark::kMillisecond);
} // namespace
