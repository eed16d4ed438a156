// The sound device at start: JACK while a JACK server runs, and the device chosen in the
// dialog kept for the next start.
#include <gtest/gtest.h>
#include "app/AudioDeviceStart.h"
#include "tests/support/TestSoundFiles.h"

namespace
{
// A JACK server of its own name with no sound card behind it, for one test.
struct DummyJackServer
{
    juce::String name = "sorvelin-test-" + juce::String (juce::Time::getHighResolutionTicks());
    juce::ChildProcess server;
    bool running = false;

    DummyJackServer()
    {
        if (! juce::File ("/usr/bin/jackd").existsAsFile())
            return;
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        running = server.start (juce::StringArray { "jackd", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256" }, 0);
        juce::Thread::sleep (1500);
        running = running && server.isRunning();
    }
    ~DummyJackServer()
    {
        server.kill();
        unsetenv ("JACK_DEFAULT_SERVER");
    }
};
} // namespace

TEST (AudioDeviceStart, ARunningJackServerIsTheDefaultAndTheChoiceIsKept)
{
    DummyJackServer jack;
    if (! jack.running)
        GTEST_SKIP() << "needs jackd";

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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        ASSERT_NE (settings.getXmlValue ("audioDevice"), nullptr);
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
