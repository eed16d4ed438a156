// MIDI controller links in the main window: learning a knob's controller through the
// audio callback, the knob menu's unlink and automate, what linked controllers move on the
// pages and record into lanes, and a song's links surviving a save and an open into other
// layer slots (rendered and measured).
#include <gtest/gtest.h>
#include <cmath>
#include "app/MainComponent.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/SoundMeasure.h"

namespace
{
constexpr int block = 512;

struct LinkWindow
{
    MainComponent main { false };
    juce::AudioBuffer<float> buffer { 2, block };

    LinkWindow()
    {
        main.setBounds (0, 0, 1400, 900);
        main.prepareToPlay (block, 48000.0);
    }

    const ControlBinding& binding (const char* scriptName) { return *main.controls.find (scriptName); }

    // The knob menu's item chosen for the knob, with the target the menu found.
    void choose (int item, const char* scriptName)
    {
        int target = 0, controller = -1;
        bool effect = false;
        const auto& b = binding (scriptName);
        main.controls.knobMenu (b, target, effect, controller);
        main.knobMenuChosen (item, target, b, effect, controller);
    }

    // Controller messages from a MIDI input, one device block, then the timer's tick.
    void controllers (std::initializer_list<std::pair<int, int>> ccAndValues, int channel = 1)
    {
        for (auto [cc, value] : ccAndValues)
            main.liveMidi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (channel, cc, value));
        renderBlock();
        main.completeMidiLearn();
    }

    void renderBlock()
    {
        buffer.clear();
        main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
    }

    double layerValue (int slot, const char* key) { return getLayerParam (main.engine.layer (slot), key); }
};

double keyHz (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }
} // namespace

TEST (MidiLinksWindow, AControllerLearntThroughTheCallbackDrivesTheKnobAndUnlinkingStopsIt)
{
    LinkWindow w;
    const int layer = w.main.currentLayer;
    auto& cutoff = *w.main.controls.find ("cutoff")->slider;
    w.main.song.midiLinks = { { 21, layer, "resonance", false } };
    w.main.rebuildLinkTable();
    setLayerParam (w.main.engine.layer (layer), "resonance", 0.0);
    const double cutoffBefore = w.layerValue (layer, "cutoff");

    w.choose (1, "cutoff");
    EXPECT_EQ (w.main.linkStatusLabel.getText(), "Move a controller...");
    EXPECT_FALSE (w.main.sequencer.songUndoButton.isEnabled());

    // Two messages of controller 21 in one block, on channel 3: the first is learnt, the
    // second still follows the table of before, which links 21 to the resonance.
    w.controllers ({ { 21, 10 }, { 21, 127 } }, 3);
    EXPECT_EQ (w.layerValue (layer, "cutoff"), cutoffBefore);
    EXPECT_NEAR (w.layerValue (layer, "resonance"), 1.0, 1e-6);
    ASSERT_EQ (w.main.song.midiLinks.size(), 1u) << "the old link of controller 21 went";
    EXPECT_EQ (w.main.song.midiLinks[0], (MidiLink { 21, layer, "cutoff", false }));
    EXPECT_EQ (w.main.linkStatusLabel.getText(), "Linked to controller 21");
    EXPECT_TRUE (w.main.sequencer.songUndoButton.isEnabled()) << "one song undo step";

    // The knob's whole travel, skewed, and the knob showing where it went.
    w.controllers ({ { 21, 0 } });
    EXPECT_NEAR (w.layerValue (layer, "cutoff"), cutoff.getMinimum(), 1e-3);
    w.controllers ({ { 21, 64 } });
    EXPECT_NEAR (w.layerValue (layer, "cutoff"), cutoff.proportionOfLengthToValue (64.0 / 127.0), 0.01);
    EXPECT_NEAR (cutoff.getValue(), w.layerValue (layer, "cutoff"), 1.0) << "the page's knob follows";
    w.controllers ({ { 21, 127 } });
    EXPECT_NEAR (w.layerValue (layer, "cutoff"), cutoff.getMaximum(), 1e-2);

    w.choose (2, "cutoff");
    EXPECT_TRUE (w.main.song.midiLinks.empty());
    w.controllers ({ { 21, 0 } });
    EXPECT_NEAR (w.layerValue (layer, "cutoff"), cutoff.getMaximum(), 1e-2) << "unlinked, the controller moves nothing";
    w.main.undoRedoSong (false);
    ASSERT_EQ (w.main.song.midiLinks.size(), 1u) << "undo brings the link back";
    w.controllers ({ { 21, 0 } });
    EXPECT_NEAR (w.layerValue (layer, "cutoff"), cutoff.getMinimum(), 1e-3) << "and the table follows the song";
}

TEST (MidiLinksWindow, AMasterEffectsKnobLinksToTheBusShownWhenItWasChosen)
{
    LinkWindow w;
    w.main.showPage (MainComponent::masterEffectsPage);
    w.main.selectEffectBus (2);   // send B
    w.choose (1, "master_reverb_mix");
    w.controllers ({ { 30, 127 } });
    ASSERT_EQ (w.main.song.midiLinks.size(), 1u);
    EXPECT_EQ (w.main.song.midiLinks[0], (MidiLink { 30, ~2, "reverb_mix", true }));

    w.main.selectEffectBus (0);
    setEffectParam (w.main.engine.sends[1], "reverb_mix", 0.5);
    setEffectParam (w.main.engine.masterEffects, "reverb_mix", 0.5);
    w.controllers ({ { 30, 0 } });
    EXPECT_EQ (getEffectParam (w.main.engine.sends[1], "reverb_mix"), 0.0);
    EXPECT_EQ (getEffectParam (w.main.engine.masterEffects, "reverb_mix"), 0.5) << "the master shown now is not the target";
}

// A block full of controller messages, with links and while one is being learnt: the
// device callback allocates nothing and waits on no lock.
TEST (MidiLinksWindow, TheCallbackAppliesControllersWithoutAllocatingOrLocking)
{
    LinkWindow w;
    for (int cc = 0; cc < 128; ++cc)
        w.main.song.midiLinks.push_back ({ cc, cc % 16, cc % 2 == 0 ? "cutoff" : "pan", false });
    w.main.rebuildLinkTable();
    w.renderBlock();

    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
            w.choose (1, "volume");
        for (int i = 0; i < LiveMidiInput::maxPerBlock; ++i)
            w.main.liveMidi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1 + i % 16, i % 128, i % 128));
        LockCounter locks;
        AllocationCounter allocations;
        w.renderBlock();
        EXPECT_EQ (allocations.count(), 0u) << "round " << round;
        EXPECT_EQ (locks.count(), 0u) << "round " << round;
    }
    // Controllers 3, 19, ... 115 all drive track 3's pan: the one set last (115) holds.
    EXPECT_NEAR (w.layerValue (3, "pan"), 2.0 * 115.0 / 127.0 - 1.0, 1e-6);
    w.main.completeMidiLearn();
    EXPECT_EQ (w.main.linkStatusLabel.getText(), "Linked to controller 0");
}

TEST (MidiLinksWindow, AutomateAddsTheKnobsValueAtThePlayheadAndLinkedControllersRecordTheirLayersLanes)
{
    LinkWindow w;
    const int current = w.main.currentLayer;
    const int other = w.main.engine.addLayer();
    w.main.refreshLayerList();
    setLayerParam (w.main.engine.layer (current), "cutoff", 2500.0);
    w.main.refreshBoundControls (false);

    w.choose (3, "cutoff");
    EXPECT_EQ (w.main.page, MainComponent::sequencerPage);
    ASSERT_EQ (w.main.song.lanes[(size_t) current].size(), 1u);
    const auto& lane = w.main.song.lanes[(size_t) current][0];
    EXPECT_EQ (lane.param, "cutoff");
    ASSERT_EQ (lane.points.size(), 1u);
    EXPECT_NEAR (lane.points[0].value, 2500.0f, 1.0f);
    EXPECT_NEAR (lane.points[0].time, w.main.sequencer.playheadBeat(), 1e-9);
    EXPECT_TRUE (w.main.sequencer.songUndoButton.isEnabled());

    // Links to the other layer's pan and to send A's reverb mix; controllers moved while
    // recording write points into the other layer's lane only.
    w.main.song.midiLinks = { { 40, other, "pan", false }, { 41, ~1, "reverb_mix", true } };
    w.main.rebuildLinkTable();
    w.controllers ({ { 40, 0 } });
    EXPECT_TRUE (w.main.song.lanes[(size_t) other].empty()) << "not recording";

    w.main.sequencer.toggleMidiRecording();
    ASSERT_TRUE (w.main.playbackState.recording.load());
    ASSERT_TRUE (w.main.playbackState.playing.load());
    for (int tick = 0; tick < 40; ++tick)
    {
        for (int b = 0; b < 3; ++b)
            w.renderBlock();
        w.controllers ({ { 40, tick * 3 }, { 41, tick * 3 } });
    }
    w.main.sequencer.toggleMidiRecording();
    ASSERT_EQ (w.main.song.lanes[(size_t) other].size(), 1u);
    const auto& recorded = w.main.song.lanes[(size_t) other][0];
    EXPECT_EQ (recorded.param, "pan");
    // About 2.6 beats at 120 bpm: a point an eighth of a beat at most.
    EXPECT_GE (recorded.points.size(), 10u);
    EXPECT_LE (recorded.points.size(), 23u);
    EXPECT_NEAR (recorded.points.back().value, 2.0 * 117.0 / 127.0 - 1.0, 1e-6) << "the controller's last value";
    for (size_t t = 0; t < w.main.song.lanes.size(); ++t)
        if ((int) t != current && (int) t != other)
            EXPECT_TRUE (w.main.song.lanes[t].empty()) << "a bus link records nothing; track " << t;
}

// Layers in slots 5 and 2 (in that play order) with links to their volumes; saved and
// opened again, they come back in slots 0 and 1, and each controller still silences its
// own layer's note, the other one sounding on.
TEST (MidiLinksWindow, ASongSavedWithLinksAndOpenedIntoOtherSlotsMovesTheSameLayers)
{
    constexpr int lowKey = 48, highKey = 75;
    const auto file = juce::File::createTempFile ("sorvelin");
    {
        MainComponent saving (false);
        auto& engine = saving.engine;
        while (engine.layerOrder().size() < 6)
            engine.addLayer();
        for (int slot : { 0, 1, 3, 4 })
            engine.removeLayer (slot);
        engine.moveLayer (5, 0);
        ASSERT_EQ (engine.layerOrder(), (std::vector<int> { 5, 2 }));
        saving.song.notes[5] = { Note { lowKey, 0.0, 64.0, 0.8f } };
        saving.song.notes[2] = { Note { highKey, 0.0, 64.0, 0.8f } };
        saving.song.midiLinks = { { 7, 2, "volume", false }, { 8, 5, "volume", false } };
        ASSERT_TRUE (saving.writeSongFile (file.withFileExtension ("sorvelin")));
    }

    LinkWindow w;
    ASSERT_TRUE (w.main.openSongOrMedia (file.withFileExtension ("sorvelin")));
    file.withFileExtension ("sorvelin").deleteFile();
    ASSERT_EQ (w.main.engine.layerOrder(), (std::vector<int> { 0, 1 }));
    ASSERT_EQ (w.main.song.notes[0].size(), 1u);
    EXPECT_EQ (w.main.song.notes[0][0].pitch, lowKey);
    w.main.prepareToPlay (block, 48000.0);
    w.main.playbackState.playing = true;

    // The left channel of about a third of a second, after a first block of settling.
    auto levels = [&w]
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        for (int b = 0; b < 40; ++b)
        {
            buffer.clear();
            w.main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
            if (b >= 8)
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        return std::pair { sound::levelAtFrequencyDb (out.data(), out.size(), 48000.0, keyHz (lowKey)),
                           sound::levelAtFrequencyDb (out.data(), out.size(), 48000.0, keyHz (highKey)) };
    };

    const auto both = levels();
    EXPECT_GT (both.first, -40.0);
    EXPECT_GT (both.second, -40.0);

    w.controllers ({ { 7, 0 } });
    const auto lowOnly = levels();
    EXPECT_LT (lowOnly.second, both.second - 40.0) << "controller 7 silences the high note's layer";
    EXPECT_NEAR (lowOnly.first, both.first, 3.0);

    w.controllers ({ { 7, 127 }, { 8, 0 } });
    const auto highOnly = levels();
    EXPECT_LT (highOnly.first, both.first - 40.0) << "controller 8 silences the low note's layer";
    EXPECT_GT (highOnly.second, both.second - 6.0);
}
