#include <gtest/gtest.h>
#include "app/LoadReadout.h"
#include "app/MainComponent.h"
#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <thread>

TEST (LoadReadout, ColoursFollowTheRoundedPercent)
{
    struct Case { float peak; const char* text; juce::uint32 colour; };
    const Case cases[] = {
        { 0.0f, "Sound 0%", 0xff808080 },   { 0.694f, "Sound 69%", 0xff808080 }, { 0.7f, "Sound 70%", 0xffe8c050 },
        { 0.99f, "Sound 99%", 0xffe8c050 }, { 0.996f, "Sound 100%", 0xffff6b5a }, { 2.5f, "Sound 250%", 0xffff6b5a },
    };
    for (const auto& c : cases)
    {
        const auto readout = loadReadout (c.peak);
        EXPECT_EQ (readout.text, c.text) << c.peak;
        EXPECT_EQ (readout.colour, juce::Colour (c.colour)) << c.peak;
    }
}

// The header's "Sound" figure is what the device's blocks cost, not how long the system
// kept the audio thread waiting: idle blocks rendered while another thread shares the
// same processor (so the audio thread loses it for whole time slices) read in low single
// digits.
TEST (LoadReadout, IdleBlocksReadTheirOwnCostWhileTheProcessorIsShared)
{
    MainComponent main (false);
    main.prepareToPlay (256, 48000.0);
    std::atomic<bool> sharing { true };
    bool pinned = false, rivalPinned = false;
    double readPeak = 0.0;
    std::thread audio ([&]
    {
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (sched_getcpu(), &one);
        pinned = pthread_setaffinity_np (pthread_self(), sizeof one, &one) == 0;
        std::thread rival ([&]
        {
            rivalPinned = pthread_setaffinity_np (pthread_self(), sizeof one, &one) == 0;
            volatile double x = 1.0;
            while (sharing.load (std::memory_order_relaxed))
                x = x * 1.0000001;
        });
        juce::AudioBuffer<float> buffer (2, 256);
        for (int b = 0; b < 3000; ++b)
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 256));
        readPeak = main.loadPeak.load();
        sharing = false;
        rival.join();
    });
    audio.join();
    if (! pinned || ! rivalPinned)
        GTEST_SKIP() << "the system would not keep both threads on one processor";
    EXPECT_LT (readPeak, 0.05);
    main.tick();
    EXPECT_TRUE (main.loadLabel.getText().startsWith ("Sound ")) << main.loadLabel.getText();
}
