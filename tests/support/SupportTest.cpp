// Checks of the test harness itself: the measurements other tests rely on.
#include "tests/support/ScreenInputLock.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SoundMeasure.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

TEST (TestHarness, AllocationCounterSeesNewAndMallocOnItsThreadOnly)
{
    AllocationCounter counter;
    EXPECT_EQ (counter.count(), 0u);
    auto p = std::make_unique<int> (3);
    EXPECT_EQ (counter.count(), 1u);
    void* volatile m = std::malloc (16);
    EXPECT_EQ (counter.count(), 2u);
    std::free (m);

    std::thread other ([] { std::vector<int> v (100); });
    const auto before = counter.count();
    other.join();
    // Starting a thread allocates on this one; what the other thread did is not counted.
    EXPECT_LE (counter.count() - before, 1u);
}

TEST (TestHarness, MeasuresLevelAndPitchOfASine)
{
    const auto s = sound::sine (441.0, 48000.0, 48000, 0.5f);
    EXPECT_NEAR (sound::peak (s), 0.5f, 1e-4);
    EXPECT_NEAR (sound::rms (s), 0.5 / std::sqrt (2.0), 1e-3);
    EXPECT_NEAR (sound::zeroCrossingFrequency (s.data(), s.size(), 48000.0), 441.0, 0.01);
    EXPECT_NEAR (sound::fftPeakFrequency (s.data(), s.size(), 48000.0), 441.0, 0.5);
    EXPECT_NEAR (sound::levelAtFrequencyDb (s.data(), s.size(), 48000.0, 441.0), -6.02, 0.5);
}

TEST (TestHarness, WindowsShowUnderTheTestDisplay)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";
    ScreenInputLock screen; // windows take the display's focus: one test at a time
    juce::DocumentWindow window ("harness", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.setSize (200, 100);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (window.isOnDesktop());
}
