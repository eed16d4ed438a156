/*
 * Runs complete MainComponents, built without an audio device, and follows keys, songs and files
 * through to the sound, the published song or the exported file. The tests take the device's
 * place: they call prepareToPlay and then push 512-sample blocks through getNextAudioBlock, each
 * call moving notes and playback on by one block. Songs edited in main.song are handed to the
 * player by publishSong or by opening a file. The callback and an export share the engine through
 * engineLock, so a test that takes the lock must give it back before it expects sound.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include "app/MainComponent.h"
#include "model/Automation.h"
#include "model/LayerParamKeys.h"
#include "files/ProjectFile.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include "platform/SystemFolders.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SoundMeasure.h"

namespace
{
// Points XDG_CONFIG_HOME at an empty folder for the life of a test.
struct TemporaryConfig
{
    juce::File folder = uniqueTemporaryFolder ("sorvelin-config");
    // The fields are initialised before the constructor's body runs, so this still reads the value
    // from before the change.
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset variable and one set to nothing both read as an empty string above. This flag tells
    // them apart, so the destructor can restore either state.
    bool hadPrevious = std::getenv ("XDG_CONFIG_HOME") != nullptr;

    TemporaryConfig()
    {
        // The variable belongs to the whole process, so this object must exist before anything
        // under test asks for the config folder.
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryConfig()
    {
        if (hadPrevious)
            setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }
};

constexpr int blockSize = 512;

// One device-sized block through the callback; the buffer starts full of noise, as a
// device buffer holding input does.
void deviceBlockInto (MainComponent& main, juce::AudioBuffer<float>& buffer, float inputLevel = 0.3f)
{
    // The fixed seed gives the same noise for every block, which keeps the tests repeatable.
    // nextFloat runs from 0 to 1, so the samples lie within plus or minus inputLevel.
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, inputLevel * (random.nextFloat() * 2.0f - 1.0f));
    // The callback writes its output over the noise in this same buffer, so input that leaked
    // through would show in the result.
    main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
}

// Allocates a buffer on each call, so code that counts allocations must use deviceBlockInto with a
// buffer made beforehand.
juce::AudioBuffer<float> deviceBlock (MainComponent& main)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    deviceBlockInto (main, buffer);
    return buffer;
}

// The larger absolute peak of the two channels; 0 means that both are silent at every sample.
float blockPeak (const juce::AudioBuffer<float>& buffer)
{
    return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}
} // namespace

TEST (MainComponent, TheRecordersCopyOpensNoDeviceNoSettingsAndNoTimer)
{
    // Declared outside the inner block so that it outlives the component: the folder is counted
    // after the component's destructor has run, and a file written on shutdown would be found too.
    TemporaryConfig config;
    {
        MainComponent main (false);
        EXPECT_EQ (main.deviceManager.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (main.settings, nullptr);
        EXPECT_FALSE (main.ticks.isRunning());
        EXPECT_EQ (main.getWidth(), 1400);
        EXPECT_EQ (main.getHeight(), 900);
        EXPECT_TRUE (main.keyboard.isVisible());
        EXPECT_EQ (main.currentLayer, main.engine.layerOrder().front());
    }
    EXPECT_EQ (config.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (MainComponent, SettingsFileIsSorvelinSettingsInTheConfigFolder)
{
    TemporaryConfig config;
    EXPECT_EQ (MainComponent::settingsFile(), config.folder.getChildFile ("Sorvelin").getChildFile ("Sorvelin.settings"));

    // Written as XML three seconds after a change, with case-sensitive keys.
    juce::PropertiesFile settings (MainComponent::settingsFile(), MainComponent::settingsOptions());
    settings.setValue ("followPlayhead", true);
    // Differs from the key above only in its capital letter. If case were ignored, this false
    // would replace the true and the reread below would fail.
    settings.setValue ("FollowPlayhead", false);
    ASSERT_TRUE (settings.saveIfNeeded());
    // Parsing the file as XML shows the storage format, which rereading through PropertiesFile
    // alone would not.
    auto xml = juce::parseXML (MainComponent::settingsFile());
    ASSERT_NE (xml, nullptr);
    juce::PropertiesFile reread (MainComponent::settingsFile(), MainComponent::settingsOptions());
    EXPECT_TRUE (reread.getBoolValue ("followPlayhead", false));
    EXPECT_EQ (MainComponent::settingsOptions().millisecondsBeforeSaving, 3000);
}

TEST (MainComponent, EngineLockHeldGivesExactSilenceAndTheSongStandsStill)
{
    MainComponent main (false);
    main.prepareToPlay (blockSize, 48000.0);
    main.keyboardState.noteOn (1, 60, 0.8f);
    main.playbackState.playing = true;
    deviceBlock (main);   // the note starts and the song runs
    const double playhead = main.playbackState.playhead.load();
    EXPECT_GT (playhead, 0.0);

    // A juce::SpinLock is not re-entrant, so the callback is shut out even though it runs on this
    // same thread. It has to try the lock and give up, since waiting for it here would never end.
    main.engineLock().enter();   // an export holds the engine
    for (int block = 0; block < 4; ++block)
    {
        const auto out = deviceBlock (main);
        // The block went in full of noise, so an exact 0 means the callback cleared it rather than
        // just returning.
        EXPECT_EQ (blockPeak (out), 0.0f);
    }
    EXPECT_EQ (main.playbackState.playhead.load(), playhead);
    // If the callback had released the lock by mistake, this attempt would succeed.
    EXPECT_FALSE (main.engineLock().tryEnter()) << "the callback never releases a lock it did not take";

    main.engineLock().exit();
    const auto resumed = deviceBlock (main);
    EXPECT_GT (blockPeak (resumed), 0.01f);
    EXPECT_GT (main.playbackState.playhead.load(), playhead);
    ASSERT_TRUE (main.engineLock().tryEnter()) << "the callback releases the lock after its block";
    main.engineLock().exit();
}

TEST (MainComponent, KeyboardNotesSoundThroughTheCallbackWithoutAllocating)
{
    MainComponent main (false);
    main.prepareToPlay (blockSize, 48000.0);

    // The device buffer's input is not passed through: near silence until a key plays
    // (the default send D's tape effect hisses faintly on its own).
    EXPECT_LT (blockPeak (deviceBlock (main)), 0.001f);

    main.keyboardState.noteOn (1, 57, 0.8f);
    // Starts the note before counting begins, so the counter sees the blocks of a note already
    // sounding. The two buffers below are made outside its scope for the same reason.
    deviceBlock (main);
    juce::AudioBuffer<float> sound (2, 48000), block (2, blockSize);
    {
        AllocationCounter counter;
        for (int at = 0; at + blockSize <= sound.getNumSamples(); at += blockSize)
        {
            deviceBlockInto (main, block);
            for (int c = 0; c < 2; ++c)
                sound.copyFrom (c, at, block, c, 0, blockSize);
        }
        EXPECT_EQ (counter.count(), 0u);
    }
    const float* left = sound.getReadPointer (0);
    EXPECT_GT (sound::peak (left, (std::size_t) sound.getNumSamples()), 0.01f);
    // Key 57 lies 12 semitones under key 69 at 440 Hz, hence 220 Hz. The bins of a 32768-point
    // transform are about 1.5 Hz apart, so the tolerance spans some four bins.
    EXPECT_NEAR (sound::fftPeakFrequency (left, 32768, 48000.0), 220.0, 6.0);

    EXPECT_GT (main.loadPeak.load(), 0.0f);

    // Released, the note dies away.
    const float held = sound.getMagnitude (0, 24000, 24000);
    main.keyboardState.allNotesOff (1);
    // 200 blocks are 102400 samples, about 2.1 s, for the release to run out before the level is
    // measured against 1% of the held note.
    for (int i = 0; i < 200; ++i)
        deviceBlock (main);
    EXPECT_LT (blockPeak (deviceBlock (main)), 0.01f * held);
}

TEST (MainComponent, OfflineRenderPlaysTheKeyboardToo)
{
    MainComponent main (false);
    main.prepareToPlay (4096, 48000.0);
    main.keyboardState.noteOn (1, 69, 0.8f);
    juce::AudioBuffer<float> buffer (2, 4096);
    // A new AudioBuffer is not zeroed, so without this the level check could pass on leftover
    // memory.
    buffer.clear();
    main.renderBlockOffline (buffer, 0, 4096);
    // The note carries on from the first block, so it has had 4096 samples, about 85 ms, to rise
    // before this one.
    main.renderBlockOffline (buffer, 0, 4096);
    EXPECT_GT (blockPeak (buffer), 0.01f);
}

TEST (MainComponent, AutomationWritesLanesAtTheBeatExceptOnTheTrackBeingRecorded)
{
    MainComponent main (false);
    const auto* row = findAutomatableParameter ("volume");
    ASSERT_NE (row, nullptr);
    ASSERT_FALSE (row->effect);

    AutomationLane lane;
    lane.param = "volume";
    lane.points = { { 0.0, 0.2f }, { 4.0, 0.6f } };
    main.song.lanes[0].push_back (lane);
    AutomationLane unknown;
    // Names no known parameter; applying the automation must pass over it and still write the
    // volume lane beside it.
    unknown.param = "no_such_setting";
    unknown.points = { { 0.0, 1.0f } };
    main.song.lanes[0].push_back (unknown);
    main.publishSong();

    // Beat 2 is halfway between the points at beats 0 and 4, so the value is 0.2 + 0.5 × (0.6 -
    // 0.2) = 0.4.
    main.applyAutomation (2.0);
    EXPECT_NEAR (getLayerParam (main.engine.layer (0), "volume"), 0.4, 1e-6);

    main.playbackState.recording = true;
    main.playbackState.recordTrack = 0;
    // The lane says 0.6 at beat 4, so a volume still at 0.4 shows that the recorded track was left
    // out.
    main.applyAutomation (4.0);
    EXPECT_NEAR (getLayerParam (main.engine.layer (0), "volume"), 0.4, 1e-6);

    main.playbackState.recording = false;
    main.applyAutomation (4.0);
    EXPECT_NEAR (getLayerParam (main.engine.layer (0), "volume"), 0.6, 1e-6);
}

TEST (MainComponent, OpensAProjectFileAndHandsItsSongToThePlayer)
{
    auto folder = uniqueTemporaryFolder ("sorvelin-open");
    const auto file = folder.getChildFile ("tune.sorvelin");
    {
        MainComponent writer (false);
        writer.song.bpm = 90.0;
        writer.song.notes[1].push_back ({ 64, 0.0, 1.0, 0.8f, false });
        const int second = writer.engine.addLayer();
        ASSERT_EQ (second, 1);
        // The order becomes 1, 0. The opened project must therefore select layer 1, the first in
        // playing order, and not simply layer 0.
        writer.engine.moveLayer (1, 0);   // the new layer plays first
        ASSERT_TRUE (saveProjectText (file, writer.engine, writer.tuning, writer.song));
    }

    MainComponent main (false);
    EXPECT_TRUE (main.openSongOrMedia (file));
    EXPECT_EQ (main.songFile(), file);
    EXPECT_EQ (main.engine.layerOrder().size(), 2u);
    EXPECT_EQ (main.currentLayer, main.engine.layerOrder().front());
    const auto published = main.playbackState.song.load();
    ASSERT_NE (published, nullptr);
    EXPECT_EQ (published->bpm, 90.0);

    // Not a project: refused, and the song stays.
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("hello");
    EXPECT_FALSE (main.openSongOrMedia (text));
    const auto broken = folder.getChildFile ("broken.sorvelin");
    broken.replaceWithText ("{ not json");
    EXPECT_FALSE (main.openSongOrMedia (broken));
    // Both refused files must leave the song and its file name as the good project set them.
    EXPECT_EQ (main.song.bpm, 90.0);
    EXPECT_EQ (main.songFile(), file);
    folder.deleteRecursively();
}

TEST (MainComponent, ExportsTheSongThroughItsOwnEngineAndWritesMidiAndProjects)
{
    auto folder = uniqueTemporaryFolder ("sorvelin-export");
    MainComponent main (false);
    main.song.bars = 1;
    // At the default tempo 2 beats last 1 s, so the note sounds throughout the 48000 samples read
    // back below.
    main.song.notes[(size_t) main.currentLayer].push_back ({ 57, 0.0, 2.0, 0.8f, false });
    main.publishSong();

    // Without a window the export renders before it returns.
    juce::String error;
    ASSERT_TRUE (startExport (main, folder.getChildFile ("Song.wav"), false, error)) << error;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile ("Song.wav")));
    ASSERT_NE (reader, nullptr);
    // No prepareToPlay came before, so the rate of the file does not depend on a device having
    // been started.
    EXPECT_EQ (reader->sampleRate, 48000.0);
    juce::AudioBuffer<float> sound (2, 48000);
    reader->read (&sound, 0, 48000, 0, true, true);
    EXPECT_NEAR (sound::fftPeakFrequency (sound.getReadPointer (0), 32768, 48000.0), 220.0, 6.0);
    ASSERT_TRUE (main.engineLock().tryEnter()) << "the export let the engine go";
    main.engineLock().exit();

    EXPECT_TRUE (main.writeSongFile (folder.getChildFile ("Song.mid")));
    EXPECT_TRUE (juce::MidiFile().readFrom (*folder.getChildFile ("Song.mid").createInputStream()));
    EXPECT_TRUE (main.writeSongFile (folder.getChildFile ("Song.sorvelin")));
    // Saving as a project makes that file the song's own file.
    EXPECT_EQ (main.songFile(), folder.getChildFile ("Song.sorvelin"));
    // The parent folder does not exist, so the write fails and reports it by its result.
    EXPECT_FALSE (main.writeSongFile (folder.getChildFile ("no folder").getChildFile ("Song.sorvelin")));
    folder.deleteRecursively();
}

TEST (MainComponent, OpensMidiFilesAsANewSongAndScalaFilesAsTheTuning)
{
    auto folder = uniqueTemporaryFolder ("sorvelin-open-kinds");
    const auto midi = folder.getChildFile ("tune.mid");
    {
        MainComponent writer (false);
        writer.song.notes[(size_t) writer.currentLayer].push_back ({ 64, 1.0, 1.0, 0.8f, false });
        ASSERT_TRUE (writer.writeSongFile (midi));
    }

    MainComponent main (false);
    main.playbackState.playing = true;
    ASSERT_TRUE (main.openSongOrMedia (midi));
    EXPECT_FALSE (main.playbackState.playing.load()) << "the player stops for the new song";
    const auto& notes = main.song.notes[(size_t) main.currentLayer];
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].pitch, 64);
    // MIDI files store times in whole ticks, so the start may come back slightly rounded.
    EXPECT_NEAR (notes[0].start, 1.0, 1e-3);
    ASSERT_NE (main.playbackState.song.load(), nullptr);
    EXPECT_EQ (main.playbackState.song.load()->notes[(size_t) main.currentLayer].size(), 1u);

    const auto scale = folder.getChildFile ("two.scl");
    // In a Scala file a pitch with a decimal point is in cents and one with a slash is a ratio:
    // this scale has a step at 150 cents and closes at the octave, 2/1.
    scale.replaceWithText ("! two.scl\nTwo steps\n2\n150.0\n2/1\n");
    ASSERT_TRUE (main.openSongOrMedia (scale));
    EXPECT_EQ (main.tuning.degrees.size(), 2u);
    // Key 69 stays at 440 Hz and key 70 is the scale's first step, 150 cents higher: about 479.8
    // Hz, where equal temperament would give about 466.2 Hz.
    EXPECT_NEAR (main.keyFrequencies.getFrequency (70), 440.0 * std::pow (2.0, 150.0 / 1200.0), 1e-6);

    // A scale that does not parse keeps the tuning and its frequencies; the Tuning page
    // shows the reason once.
    main.applyScaleText ("not a pitch");
    EXPECT_TRUE (main.tuningPageView.status.getText().startsWith ("Not applied - ")) << main.tuningPageView.status.getText();
    // The rejected text stays in the box, so the user can correct it instead of typing it again.
    EXPECT_EQ (main.tuningPageView.scaleBox.getText(), "not a pitch");
    EXPECT_NEAR (main.keyFrequencies.getFrequency (70), 440.0 * std::pow (2.0, 150.0 / 1200.0), 1e-6);
    folder.deleteRecursively();
}
