// The scope and the recording view, painted off screen and read back by
// pixels, and the recording view driven by mouse events.
#include <gtest/gtest.h>
#include <cmath>
#include "pages/RecordingView.h"
#include "app/Scope.h"
#include "tests/support/RepaintRecorder.h"

namespace
{
juce::Colour pixelAt (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
}

bool isGreenTrace (juce::Colour c)
{
    return c.getGreen() > 150 && c.getRed() < 160 && c.getBlue() < 190;
}

int greenPixelsInRow (const juce::Image& image, int y)
{
    int count = 0;
    for (int x = 1; x < image.getWidth() - 1; ++x)
        count += isGreenTrace (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

std::unique_ptr<AudioData> rampRecording (int samples)
{
    auto data = std::make_unique<AudioData>();
    data->buffer.setSize (2, samples);
    for (int i = 0; i < samples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            data->buffer.setSample (ch, i, std::sin (0.05f * (float) i) * 0.5f);
    data->sampleRate = 1000.0;
    data->name = "take";
    return data;
}
} // namespace

TEST (Scope, SilenceShowsTheNewestSamplesAndAHalfScaleSineFillsTheHeight)
{
    Scope scope;
    scope.setBounds (0, 0, 300, 100);
    EXPECT_EQ (scope.triggerIndex(), 3071);

    // Silence: the trace lies on the centre line.
    auto image = scope.createComponentSnapshot (scope.getLocalBounds());
    EXPECT_GT (greenPixelsInRow (image, 50), 250);

    // A sine of 0.5 amplitude is doubled to full scale, so it touches both edges; the
    // trace starts at a rising zero crossing.
    std::vector<float> sine (4096);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * std::sin (juce::MathConstants<float>::twoPi * (float) i / 100.0f + 1.0f);
    scope.pushSamples (sine.data(), (int) sine.size());
    const int start = scope.triggerIndex();
    EXPECT_LE (start, 3071);
    EXPECT_GE (start, 3071 - 100);
    EXPECT_GE (sine[(size_t) start], 0.0f);
    EXPECT_LT (sine[(size_t) start - 1], 0.0f);

    image = scope.createComponentSnapshot (scope.getLocalBounds());
    EXPECT_GT (greenPixelsInRow (image, 1), 0) << "touches the top";
    EXPECT_GT (greenPixelsInRow (image, 98), 0) << "touches the bottom";

    scope.clear();
    EXPECT_EQ (scope.triggerIndex(), 3071);
}

// The ring keeps the newest samples whatever the sizes of the pieces they come in: pieces
// that wrap the ring, a piece longer than the ring, single samples. Each scope shows what
// one given the newest 4096 samples at once shows, and triggers at the same place.
TEST (Scope, TheRingKeepsTheNewestSamplesPieceByPiece)
{
    const std::vector<std::vector<int>> piecesOf = { { 1600, 1600, 1600, 1600, 1600 }, { 1000, 1000, 1000, 1000, 1500 },
                                                     { 4097, 3000 }, { 1, 4095, 3, 2999, 2 }, { 9000 } };
    for (const auto& pieces : piecesOf)
    {
        int total = 0;
        for (int n : pieces)
            total += n;
        // A sine whose loudness steps every 331 samples, so that no stretch looks like another.
        std::vector<float> stream ((size_t) total);
        for (int i = 0; i < total; ++i)
            stream[(size_t) i] = (0.15f + 0.1f * (float) ((i / 331) % 3)) * std::sin (juce::MathConstants<float>::twoPi * (float) i / 97.0f + 0.3f);

        Scope scope, whole;
        scope.setBounds (0, 0, 300, 100);
        whole.setBounds (0, 0, 300, 100);
        int at = 0;
        for (int n : pieces)
        {
            scope.pushSamples (stream.data() + at, n);
            at += n;
        }
        whole.pushSamples (stream.data() + total - 4096, 4096);

        const auto label = std::to_string (pieces.size()) + " pieces, the first " + std::to_string (pieces[0]);
        EXPECT_EQ (scope.triggerIndex(), whole.triggerIndex()) << label;
        const auto shown = scope.createComponentSnapshot (scope.getLocalBounds());
        const auto expected = whole.createComponentSnapshot (whole.getLocalBounds());
        int different = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                different += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (different, 0) << label;
    }
}

// Shown, the scope asks to repaint only the rows its trace crosses, before and after: every
// pixel outside them reads the same in both pictures, and a quiet trace asks for a band.
TEST (Scope, ShownItRepaintsOnlyTheRowsItsTraceLeavesAndReaches)
{
    Scope scope;
    RecordedWindow shown (scope, { 100, 100, 320, 220 }, { 10, 10, 300, 200 });
    ASSERT_TRUE (scope.isShowing());
    auto* recorder = shown.recorder;

    const auto sine = [] (float amplitude, float period)
    {
        std::vector<float> v (4096);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = amplitude * std::sin (juce::MathConstants<float>::twoPi * (float) i / period + 1.0f);
        return v;
    };
    struct Step { float amplitude, period; int mostRows; };
    const Step steps[] = { { 0.4f, 90.0f, 200 }, { 0.05f, 130.0f, 200 }, { 0.04f, 70.0f, 40 }, { 0.0f, 1.0f, 40 }, { 0.3f, 50.0f, 200 } };
    auto before = scope.createComponentSnapshot (scope.getLocalBounds());
    for (const auto& step : steps)
    {
        recorder->areas.clear();
        const auto samples = sine (step.amplitude, step.period);
        scope.pushSamples (samples.data(), (int) samples.size());
        const auto asked = recorder->areas.getBounds() - scope.getPosition();
        const auto after = scope.createComponentSnapshot (scope.getLocalBounds());
        EXPECT_LE (asked.getHeight(), step.mostRows) << step.amplitude;
        int differentOutside = 0;
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
                if (! asked.contains (x, y) && after.getPixelAt (x, y) != before.getPixelAt (x, y))
                    ++differentOutside;
        EXPECT_EQ (differentOutside, 0) << step.amplitude;
        before = after;
    }
}

TEST (RecordingView, TheMarkMovesOnlyInTheOverviewBand)
{
    RecordingView view;
    view.setBounds (0, 0, 400, 200);
    int moved = -1;
    view.onMarkMoved = [&] (int m) { moved = m; };

    // Without a recording nothing moves and the view asks for one.
    view.mouseDown (pressAt (view, { 100.0f, 50.0f }));
    EXPECT_EQ (moved, -1);

    const auto recording = rampRecording (1000);
    view.recording = recording.get();
    view.mouseDown (pressAt (view, { 200.0f, 50.0f }));
    EXPECT_EQ (view.mark, 500);
    EXPECT_EQ (moved, 500);

    // The overview band ends 4 px below 55% of the height (y 114): a press in the
    // close-up below moves nothing, nor does a drag past either side.
    struct Case { juce::Point<float> at; int mark; };
    const Case cases[] = { { { 100.0f, 115.0f }, 500 }, { { 100.0f, 180.0f }, 500 }, { { 400.0f, 50.0f }, 500 },
                           { { -1.0f, 50.0f }, 500 }, { { 100.0f, -5.0f }, 500 }, { { 100.0f, -4.0f }, 250 },
                           { { 399.0f, 113.0f }, 997 } };
    for (const auto& c : cases)
    {
        view.mouseDrag (pressAt (view, c.at));
        EXPECT_EQ (view.mark, c.mark) << c.at.toString();
    }
}

TEST (RecordingView, TheCloseUpFollowsTheMarkOrTheChosenCycles)
{
    RecordingView view;
    view.setBounds (0, 0, 400, 200);
    const auto recording = rampRecording (20000);
    view.recording = recording.get();
    view.mark = 300;
    EXPECT_DOUBLE_EQ (view.closeUpStart(), 300.0);
    EXPECT_DOUBLE_EQ (view.closeUpLength(), 2048.0);

    view.cycleStart = 1000;
    view.cyclePeriod = 125.6;
    view.cycleCount = 1;
    EXPECT_DOUBLE_EQ (view.closeUpStart(), 1000.0 - 62.8);
    EXPECT_DOUBLE_EQ (view.closeUpLength(), 4 * 125.6);   // at least four periods
    view.cycleCount = 20;
    EXPECT_DOUBLE_EQ (view.closeUpLength(), 12 * 125.6);  // at most twelve

    // The close-up is painted below the overview in its own grey, the overview band of
    // the chosen cycles in light blue.
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (3, 195).getARGB(), 0xff22262d);
    const auto band = image.getPixelAt ((int) (1000.0 / 20000.0 * 400.0) + 3, 2);
    EXPECT_GT (band.getBlue(), band.getRed());

    view.recording = nullptr;
    EXPECT_EQ (pixelAt (view, 3, 195).getARGB(), 0xff101215);
}
