// The sound device at start: JACK while a JACK server runs, and the device chosen in the
// dialog kept for the next start.
#include <gtest/gtest.h>
#include "app/AudioDeviceStart.h"
#include "tests/app/MessagePump.h"
#include "tests/support/DummyJackServer.h"
#include "tests/support/TestSoundFiles.h"

TEST (AudioDeviceStart, ARunningJackServerIsTheDefaultAndTheChoiceIsKept)
{
    if (! DummyJackServer::installed())
        GTEST_SKIP() << "needs jackd";
    DummyJackServer jack (256);
    ASSERT_TRUE (jack.running()) << jack.failure();

    testsound::ScratchFolder scratch;
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (scratch.file ("Sorvelin.settings"), options);
    {
        juce::AudioDeviceManager devices;
        ASSERT_TRUE (openAudioDevice (devices, &settings, [&] (const juce::XmlElement* stored)
        {
            EXPECT_EQ (stored, nullptr);
            devices.initialise (2, 2, stored, true);
        }));
        EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");

        // Picking a device in the dialog stores it.
        AudioDeviceMemory memory (devices, settings);
        auto setup = devices.getAudioDeviceSetup();
        setup.bufferSize = 512;
        devices.setAudioDeviceSetup (setup, true);
        ASSERT_TRUE (windowtest::pumpUntil ([&] { return settings.getXmlValue ("audioDevice") != nullptr; }));
    }

    // The next start opens what was stored.
    juce::AudioDeviceManager devices;
    bool gotStored = false;
    openAudioDevice (devices, &settings, [&] (const juce::XmlElement* stored)
    {
        gotStored = stored != nullptr;
        devices.initialise (2, 2, stored, true);
    });
    EXPECT_TRUE (gotStored);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
}
