// The recorder driving the real main component: its controls by name, its sound, the
// song's saved state, tempo changes and exports.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "app/MainRecorderHost.h"
#include "model/AudioFileLoading.h"
#include "model/EffectParamKeys.h"
#include "recorder/ControlLookup.h"
#include "recorder/Recorder.h"
#include "tests/recorder/ScriptRig.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/TestPluginHost.h"

namespace
{
struct RecorderRig
{
    MainComponent main { false };
    MainRecorderHost host { main };
    ScriptRig script { host };

    void load (const juce::String& text) { ASSERT_EQ (script.load (text), ""); }
    void frames (int n) { script.frames (n); }
};
} // namespace

TEST (MainRecorderHost, NamesReachTheWindowsControls)
{
    RecorderRig rig;
    EXPECT_EQ (findControlByName (rig.host, "sine"), &rig.main.waveTools[0]);
    EXPECT_EQ (findControlByName (rig.host, "layer16"), &rig.main.layerRowControls[15].name);
    EXPECT_EQ (findControlByName (rig.host, "solo2"), &rig.main.layerRowControls[1].solo);
    EXPECT_EQ (findSliderByName (rig.host, "Drone"), &rig.main.holdSlider);
    EXPECT_EQ (findComboBoxByName (rig.host, "fxbus"), &rig.main.busSelector);
    // The pages' and the sequencer's own controls, by the lookups' different words.
    auto& seq = rig.main.sequencer;
    EXPECT_EQ (findControlByName (rig.host, "seqplay"), &seq.playButton);
    EXPECT_EQ (findControlByName (rig.host, "steps"), &seq.stepsButton);
    EXPECT_EQ (findSliderByName (rig.host, "steps"), &rig.main.tuningPageView.stepsKnob);
    EXPECT_EQ (findControlByName (rig.host, "scale"), &rig.main.tuningPageView.scaleBox);
    EXPECT_EQ (findComboBoxByName (rig.host, "Scale"), &seq.pickers.scaleTypeBox);
    EXPECT_EQ (findSliderByName (rig.host, "swing"), &seq.stepGridView.swing);
    EXPECT_EQ (findComboBoxByName (rig.host, "autolane"), &seq.automationView.laneChooser);
    EXPECT_EQ (findComboBoxByName (rig.host, "grid"), &seq.gridBox);
    EXPECT_EQ (findSliderByName (rig.host, "length"), &seq.barsSlider);
    EXPECT_EQ (findControlByName (rig.host, "loadrecording"), &rig.main.capturePageView.loadButton);
    EXPECT_EQ (findControlByName (rig.host, "recording"), &rig.main.capturePageView.recordingView);
    EXPECT_EQ (findControlByName (rig.host, "editor"), &rig.main.waveEditor);
    EXPECT_EQ (findSliderByName (rig.host, "reference"), &rig.main.tuningPageView.baseHzKnob);
    EXPECT_EQ (rig.main.getIndexOfChildComponent (&rig.main.cursorOverlay), rig.main.getNumChildComponents() - 1);
    EXPECT_EQ (rig.main.cursorOverlay.getBounds(), rig.main.getLocalBounds());

    // The page tabs are pressed as a click would press them.
    rig.load ("click mastertab\n");
    rig.frames (20);
    EXPECT_EQ (rig.main.page, MainComponent::masterEffectsPage);
}

TEST (MainRecorderHost, EveryEffectOrderNameReachesThePanelsControl)
{
    RecorderRig rig;
    auto& panel = rig.main.fxOrderPanel;
    std::vector<std::pair<juce::String, juce::Component*>> names { { "fxorder_reset", &panel.resetButton },
                                                                   { "fxorder_close", &panel.closeButton } };
    for (int n = 1; n <= EffectParams::numOrderSlots; ++n)
    {
        names.push_back ({ "fxorder_up" + juce::String (n), &panel.rows[(size_t) n - 1].earlierButton });
        names.push_back ({ "fxorder_down" + juce::String (n), &panel.rows[(size_t) n - 1].laterButton });
    }
    for (const auto& [name, control] : names)
        EXPECT_EQ (findControlByName (rig.host, name), control) << name;
    EXPECT_EQ (findControlByName (rig.host, "fxorder_up12"), nullptr);

    // A script opens the order panel and moves the last effect one place earlier.
    rig.load ("click fxtab\nclick fxorder\nclick fxorder_up11\n");
    rig.frames (60);
    const auto& order = panel.getParams().fxOrder;
    EXPECT_EQ (order[9].load(), 10);
    EXPECT_EQ (order[10].load(), 9);
}

TEST (MainRecorderHost, ASoundFileAsTheInputLeavesATakeAndItsClip)
{
    ScopedHome home;   // the take of an unsaved song goes into the user's folder
    RecorderRig rig;
    testsound::writeSound (rig.script.folder.getChildFile ("voice.wav"),
                           testsound::sines ({ 330.0 }, 48000.0, 96000), 48000.0);
    // Record starts the song; the take runs from there until play stops, about 1.5 s.
    rig.load ("inputfile voice.wav\nclick seqtab\nclick soundin\nclick seqrecord\nwait 1\nclick seqplay\n");
    recordAllFrames (*rig.script.recorder);

    const auto& clips = rig.main.song.audioClips[(size_t) rig.main.currentLayer];
    ASSERT_EQ (clips.size(), 1u);
    EXPECT_GT (clips[0].length, 1.2);
    EXPECT_LT (clips[0].length, 1.9);
    juce::String error;
    const auto take = loadAudioData (juce::File (clips[0].path), error);
    ASSERT_NE (take, nullptr) << error;
    EXPECT_NEAR (take->buffer.getMagnitude (0, 0, take->buffer.getNumSamples()), 0.5f, 0.01f);
}

TEST (MainRecorderHost, FramesShowThePositionReadout)
{
    RecorderRig rig;
    rig.load ("click seqtab\naddnote C4 0 1\nclick seqplay\nwait 1\n");
    recordAllFrames (*rig.script.recorder);

    const auto& label = rig.main.sequencer.positionLabel;
    EXPECT_TRUE (label.getText().startsWith ("Bar 1  beat ")) << label.getText();
    EXPECT_TRUE (label.getText().endsWith (" 1 notes")) << label.getText();

    // The last frame's picture holds the text: the label's area is not one plain colour.
    const auto last = rig.script.recorder->framesFolder.getChildFile (recorderFrameName (rig.script.recorder->frameIndex - 1));
    const auto frame = juce::ImageFileFormat::loadFrom (last);
    ASSERT_TRUE (frame.isValid());
    const auto area = rig.main.getLocalArea (&label, label.getLocalBounds());
    const auto background = frame.getPixelAt (area.getX() + 1, area.getY() + 1);
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += frame.getPixelAt (x, y) != background ? 1 : 0;
    EXPECT_GT (differing, 40);
}

TEST (MainRecorderHost, FramesCarryTheWindowsSound)
{
    RecorderRig rig;
    rig.load ("play A4 0.3\n");
    recordAllFrames (*rig.script.recorder);
    EXPECT_EQ (rig.script.recorder->frameIndex, 35);
    EXPECT_EQ (rig.script.recorder->samplesRendered, 56000);
    // Silent while the cursor glides to the key, then the note.
    EXPECT_LT (rig.script.recorder->audio.getMagnitude (0, 0, 12000), 1e-3f);
    EXPECT_GT (rig.script.recorder->audio.getMagnitude (0, 12000, 14400), 0.01f);
    EXPECT_TRUE (rig.script.recorder->framesFolder.getChildFile ("frame_00034.png").existsAsFile());
}

// A recording's frames are rarely whole device blocks (1600 samples at 30 frames a second).
// With a plugin in the song they are rendered in whole blocks all the same, so a plugin that
// works only in blocks of its prepared size is heard in every one: here it halves the note
// throughout, sample for sample against the plugin bypassed.
TEST (MainRecorderHost, FramesPlayPluginsInWholeDeviceBlocks)
{
    testplugins::ScopedHost scoped;
    const auto record = [&] (bool bypassed)
    {
        MainComponent main (false);
        MainRecorderHost host (main);
        host.prepareSound (4096, 48000.0);
        setEffectParam (main.engine.sends[3], "spool_on", 0);   // its tape hiss is no layer's
        auto& slot = main.engine.layer (main.currentLayer).effectSlots[0];
        testplugins::install (slot, scoped.make (testplugins::exactBlock));
        slot.bypassed = bypassed;
        main.song.notes[(size_t) main.currentLayer].push_back ({ 57, 0.0, 1.0, 0.8f, false });
        main.publishSong();
        main.playbackState.playing = true;
        juce::AudioBuffer<float> sound (2, 30 * 1600);
        for (int frame = 0; frame < 30; ++frame)
            host.renderSound (sound, frame * 1600, 1600);
        return sound;
    };
    const auto wet = record (false);
    const auto dry = record (true);
    EXPECT_GT (dry.getMagnitude (0, 0, 24000), 0.05f);
    float worst = 0.0f;
    for (int i = 0; i < wet.getNumSamples(); ++i)
        worst = juce::jmax (worst, std::abs (wet.getSample (0, i) - 0.5f * dry.getSample (0, i)));
    EXPECT_LT (worst, 1.0e-6f);
}

TEST (MainRecorderHost, TempoChangesSavedNotesAndExports)
{
    RecorderRig rig;
    rig.load ("checksaved start\ntempochange 0 500\nchecksaved edited\nsave song.sorvelin\nchecksaved after\n"
              "tempochange 8 5\ntempochange 4 90\nexportaudio out.wav\n");
    rig.frames (30);
    EXPECT_EQ (rig.script.folder.getChildFile ("saved.txt").loadFileAsString(),
               "start: saved\r\nedited: unsaved\r\nafter: saved\r\n");
    EXPECT_EQ (rig.main.song.bpm, 400.0);
    ASSERT_EQ (rig.main.song.tempos.size(), 1u);   // the point at 5 bpm is dropped
    EXPECT_EQ (rig.main.song.tempos[0].beat, 4.0);
    EXPECT_EQ (rig.main.song.tempos[0].bpm, 90.0);
    EXPECT_TRUE (rig.script.folder.getChildFile ("song.sorvelin").existsAsFile());

    // The export is written by the time its step has run, on this thread; nothing else
    // renders the engine meanwhile, and the lock is free again afterwards.
    EXPECT_TRUE (rig.script.folder.getChildFile ("out.wav").existsAsFile()) << rig.script.problems.joinIntoString ("\n");
    EXPECT_TRUE (rig.main.engineLockValue.tryEnter());
    rig.main.engineLockValue.exit();
}

// A song with a plugin instrument and a plugin effect, saved twice with nothing changed in
// between, is written byte for byte the same and counts as saved.
TEST (MainRecorderHost, ASongWithPluginsCountsAsSavedOnceSaved)
{
    testplugins::ScopedHost plugins;
    RecorderRig rig;
    rig.load ("plugininstrument DC Synth\nplugineffect Half Gain\nchecksaved before\nsave song.sorvelin\nchecksaved after\n");
    rig.frames (20);
    EXPECT_TRUE (rig.script.problems.isEmpty()) << rig.script.problems.joinIntoString ("|");
    EXPECT_EQ (rig.script.folder.getChildFile ("saved.txt").loadFileAsString(), "before: unsaved\r\nafter: saved\r\n");

    const auto song = rig.script.folder.getChildFile ("song.sorvelin");
    juce::MemoryBlock first, second;
    ASSERT_TRUE (song.loadFileAsData (first));
    EXPECT_TRUE (first.toString().contains ("Half Gain"));
    const auto start = juce::Time::currentTimeMillis();
    while (juce::Time::currentTimeMillis() == start)
        juce::Thread::yield();
    ASSERT_TRUE (rig.main.writeSongFile (song));
    ASSERT_TRUE (song.loadFileAsData (second));
    EXPECT_TRUE (first == second);
    EXPECT_FALSE (rig.main.isSongDirty());
}
