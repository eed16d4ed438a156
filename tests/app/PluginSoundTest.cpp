// Plugins as the window plays them: each one measured through the main component's own
// audio callback at device blocks of 64, 256 and 4096 frames and in exports of the same song,
// which must agree within 1 dB, and against the same song with the plugin bypassed, which
// shows that the plugin did its work at all.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/app/DeviceBlocks.h"
#include "tests/support/SoundMeasure.h"
#include "tests/support/TestPluginHost.h"
#include "tests/support/TestSoundFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>

namespace
{
constexpr double rate = 48000.0;
constexpr double songSeconds = 4.0;   // two bars at 120 bpm
constexpr int heard = (int) (rate * 4.2);

// Where the plugin goes: the played layer's first effect slot, or the first slot of group
// 1, which the layer then feeds.
enum class Place { layer, group };

// The levels a case is judged by, in dB: each channel over the held note, and the louder
// channel over the case's later window (an echo, a reverb's tail).
struct Figures
{
    double left = 0.0, right = 0.0, later = 0.0;
};

struct Case
{
    const char* plugin;
    Place place;
    double laterFrom, laterTo;   // seconds
    std::function<void (juce::AudioPluginInstance&)> setUp;
    // What the plugin does, from the figures with it (wet) and bypassed (dry).
    std::function<void (const Figures& wet, const Figures& dry)> check;
};

double levelDb (const juce::AudioBuffer<float>& sound, int channel, double from, double to)
{
    const int start = (int) (from * rate);
    return sound::gainToDb (sound::rms (sound.getReadPointer (channel) + start, (size_t) ((int) (to * rate) - start)));
}

Figures measure (const juce::AudioBuffer<float>& sound, const Case& c)
{
    return { levelDb (sound, 0, 0.05, 0.25), levelDb (sound, 1, 0.05, 0.25),
             std::max (levelDb (sound, 0, c.laterFrom, c.laterTo), levelDb (sound, 1, c.laterFrom, c.laterTo)) };
}

// A window's main component prepared as a device of `block` frames prepares it, playing one
// short note at the start of a two-bar song through the plugin of the case.
struct Window
{
    MainComponent main { false };
    const int block;
    PluginSlot* slot = nullptr;

    Window (int deviceBlock, const Case& c, std::unique_ptr<juce::AudioPluginInstance> plugin) : block (deviceBlock)
    {
        main.prepareToPlay (block, rate);
        setEffectParam (main.engine.sends[3], "spool_on", 0);   // no tape hiss: silence is silence
        const int track = main.currentLayer;
        auto& layer = main.engine.layer (track);
        if (c.place == Place::group)
            setLayerParam (layer, "output", 1);
        slot = c.place == Place::group ? &main.engine.busPlugins[5][0] : &layer.effectSlots[0];
        if (c.setUp)
            c.setUp (*plugin);
        PluginHost::installPluginInstance (*slot, plugin);

        main.song.bars = 2;
        main.song.notes[(size_t) track].push_back ({ 57, 0.0, 0.5, 0.8f, false });
        main.publishSong();
    }

    juce::AudioBuffer<float> playLive()
    {
        main.playbackState.startBeat = 0.0;
        main.playbackState.playing = true;
        auto out = playDeviceBlocks (main, heard, block);
        main.playbackState.playing = false;
        return out;
    }

    juce::AudioBuffer<float> exportSong()
    {
        testsound::ScratchFolder scratch;
        const auto file = scratch.file ("Song.wav");
        juce::String error;
        EXPECT_TRUE (startExport (main, file, false, error)) << error;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::AudioBuffer<float> sound (2, heard);
        sound.clear();
        if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) })
            reader->read (&sound, 0, heard, 0, true, true);
        else
            ADD_FAILURE() << "no exported file";
        return sound;
    }
};

void expectClose (const Figures& a, const Figures& b, const juce::String& what)
{
    EXPECT_NEAR (a.left, b.left, 1.0) << what << ": left";
    EXPECT_NEAR (a.right, b.right, 1.0) << what << ": right";
    EXPECT_NEAR (a.later, b.later, 1.0) << what << ": later";
}

// Live at 256, 64 and 4096 frames and exported from each of those windows: all alike, and
// the plugin audibly at work.
void playEveryWay (const Case& c, const std::function<std::unique_ptr<juce::AudioPluginInstance>()>& make)
{
    SCOPED_TRACE (c.plugin);
    Window first (256, c, make());
    const auto exported = measure (first.exportSong(), c);
    expectClose (measure (first.playLive(), c), exported, "live at 256 frames against the export");
    first.slot->bypassed = true;
    const auto dry = measure (first.playLive(), c);
    c.check (exported, dry);

    for (int block : { 64, 4096 })
    {
        Window other (block, c, make());
        const auto live = measure (other.playLive(), c);
        expectClose (live, exported, "live at " + juce::String (block) + " frames against the export");
        expectClose (measure (other.exportSong(), c), exported, "the export from the window of " + juce::String (block) + " frames");
        c.check (live, dry);
    }
}
} // namespace

// A plugin that works only in blocks of its prepared size halves the sound live and in the
// export alike; an echo 3 s late on a group (longer than the group's silence lasts before
// it would rest) sounds live as exported; a mono plugin with a sidechain input processes
// both channels, its sidechain left silent.
TEST (PluginSound, TestPluginsSoundTheSameLiveAndExported)
{
    testplugins::ScopedHost scoped;
    const auto halved = [] (const Figures& wet, const Figures& dry)
    {
        EXPECT_NEAR (wet.left - dry.left, -6.02, 1.0);
        EXPECT_NEAR (wet.right - dry.right, -6.02, 1.0);
    };
    const Case cases[] = {
        { testplugins::exactBlock, Place::layer, 0.05, 0.25, {}, halved },
        { testplugins::lateEcho, Place::group, 3.05, 3.25, {},
          [] (const Figures& wet, const Figures& dry)
          {
              EXPECT_NEAR (wet.later - wet.left, -6.02, 1.0) << "the echo at half the level";
              EXPECT_LT (dry.later, dry.left - 60.0);
          } },
        { testplugins::monoSidechain, Place::layer, 0.05, 0.25, {}, halved },
    };
    for (const auto& c : cases)
        playEveryWay (c, [&] { return scoped.make (c.plugin); });
}

// The same for three of Debian's zam-plugins where they are installed: ZamVerb's reverb
// (which passes the sound dry in blocks of any other size than its prepared one), ZamDelay
// at 2 s on a group, and ZamComp at -30 dB, a mono compressor with a sidechain input.
TEST (PluginSound, ZamPluginsSoundTheSameLiveAndExported)
{
    const juce::File folder ("/usr/lib/vst3");
    for (const char* bundle : { "ZamVerb", "ZamDelay", "ZamComp" })
        if (! folder.getChildFile (juce::String (bundle) + ".vst3").exists())
            GTEST_SKIP() << "zam-plugins are not installed";

    testplugins::ScopedHost scoped (false);
    const auto plugins = scoped.folder().file ("zam");
    for (const char* bundle : { "ZamVerb", "ZamDelay", "ZamComp" })
        ASSERT_TRUE (folder.getChildFile (juce::String (bundle) + ".vst3")
                         .copyDirectoryTo (plugins.getChildFile (juce::String (bundle) + ".vst3")));
    ASSERT_EQ (scoped.host().scanFolder (plugins.getFullPathName()), 3);

    const auto setText = [] (const char* name, const char* text)
    {
        return [name, text] (juce::AudioPluginInstance& p)
        {
            for (auto* parameter : p.getParameters())
                if (parameter->getName (64) == name)
                    return parameter->setValue (parameter->getValueForText (text));
            ADD_FAILURE() << "no parameter " << name;
        };
    };
    const Case cases[] = {
        { "ZamVerb", Place::layer, 0.55, 0.8, {},
          [] (const Figures& wet, const Figures& dry) { EXPECT_GT (wet.later, dry.later + 20.0) << "the reverb's tail"; } },
        { "ZamDelay", Place::group, 2.05, 2.25, setText ("Time", "2000"),
          [] (const Figures& wet, const Figures& dry)
          {
              EXPECT_GT (wet.later, wet.left - 12.0) << "the echo";
              EXPECT_LT (dry.later, dry.left - 60.0);
          } },
        { "ZamComp", Place::layer, 0.05, 0.25, setText ("Threshold", "-30"),
          [] (const Figures& wet, const Figures& dry)
          {
              EXPECT_NEAR (wet.left, wet.right, 1.0) << "both sides compressed";
              EXPECT_LT (wet.left, dry.left - 3.0);
          } },
    };
    for (const auto& c : cases)
        playEveryWay (c, [&] { return scoped.make (c.plugin); });
}
