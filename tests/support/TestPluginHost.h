#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include "plugins/PluginHost.h"
#include "tests/support/TestSoundFiles.h"

// The VST3 plugins built with the tests (tests/fixtures/vst3) and a process-wide plugin
// host for one test, its known list kept in a scratch folder, so that no test reads or
// writes the user's "Plugins.xml".
namespace testplugins
{
// The product names of the test plugins.
inline constexpr const char* halfGain = "Half Gain";      // stereo, x gain (0.5), fixed-size editor
inline constexpr const char* doubleMono = "Double Mono";  // mono, x2, no editor
inline constexpr const char* quad = "Quad Pass";          // four channels
inline constexpr const char* dcSynth = "DC Synth";        // instrument: DC at the last velocity
inline constexpr const char* exactBlock = "Exact Block";  // stereo, x 0.5 only in blocks of its prepared size
inline constexpr const char* lateEcho = "Late Echo";      // stereo, the sound again 3 s later at half level
inline constexpr const char* monoSidechain = "Mono Sidechain"; // mono x 0.5 plus a mono sidechain input
inline constexpr int bundleCount = 7;

// The folder holding the bundles, and one bundle.
juce::File bundleFolder();
juce::File bundle (const juce::String& productName);

// While it lives, PluginHost::instance() is a fresh host over a scratch list file; with
// `scanTestPlugins` it already knows the test plugins.
class ScopedHost
{
public:
    explicit ScopedHost (bool scanTestPlugins = true);
    ~ScopedHost();

    PluginHost& host() const { return PluginHost::instance(); }
    const testsound::ScratchFolder& folder() const { return scratch; }

    // The known description of a test plugin (fails the test when it is not known).
    juce::PluginDescription describe (const juce::String& productName) const;

    // A new instance of a test plugin, made by the host.
    std::unique_ptr<juce::AudioPluginInstance> make (const juce::String& productName) const;

private:
    testsound::ScratchFolder scratch;
};

// The state a test plugin keeps itself ("gain 0.5", "rate 48000 block 4096"), taken out of
// the VST3 host's wrapping, and followed by a new line.
juce::String ownState (juce::AudioPluginInstance& instance);

// Puts the instance into the slot as the plugin menus do.
void install (PluginSlot& slot, std::unique_ptr<juce::AudioPluginInstance> instance);
} // namespace testplugins
