// Sounds arriving on the arrangement in a real window under the X server: files dropped
// through the window's own drop handling, a sound dragged from the sounds panel with the
// pointer (xdotool, as a user's hand would), and the panel's "Put on the track" and "Use as
// sample" clicked.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "model/LayerParamKeys.h"
#include "tests/app/MessagePump.h"
#include "tests/app/SoundRows.h"
#include "tests/support/ScreenInputLock.h"
#include "tests/support/TestSoundFiles.h"

using namespace windowtest;

namespace
{
bool haveScreen()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty() && runTool ({ "xdotool", "version" });
}

juce::File tone (const juce::File& file, double seconds)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (testsound::writeSound (file, testsound::sines ({ 330.0, 330.0 }, 48000.0, (int) (seconds * 48000.0)), 48000.0));
    return file;
}

// The main component collecting its alerts.
struct Main : MainComponent
{
    Main() : MainComponent (false) {}
    void showAlert (juce::MessageBoxIconType, const juce::String& title, const juce::String& text) override
    {
        alerts.add (title + ": " + text);
    }
    juce::StringArray alerts;
};

// The main window on the Sequencer page with the arrangement shown, the user's sounds
// folder set to the test's own.
struct ArrangementWindow
{
    explicit ArrangementWindow (const juce::File& userSounds)
    {
        setenv ("SORVELIN_USER_SOUNDS", userSounds.getFullPathName().toRawUTF8(), 1);
        main = std::make_unique<Main>();
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (main.get(), true);
        window.setVisible (true);
        main->showPage (MainComponent::sequencerPage);
        main->sequencer.toggleView();
        id = shownWindowId (window);
        pointer = std::make_unique<PointerWatch> (*main);
    }
    ~ArrangementWindow()
    {
        pointer = nullptr;
        window.clearContentComponent();
        unsetenv ("SORVELIN_USER_SOUNDS");
    }

    ArrangeView& arrangement() { return main->sequencer.arrangeView; }
    // Where a beat of a track's lane is, in the main component.
    juce::Point<int> lanePoint (int track, double beat)
    {
        return main->getLocalPoint (&arrangement(), arrangement().pointAt (track, beat).roundToInt());
    }
    // The pointer moved to a point of the main component, once the window has seen it there.
    bool pointerTo (juce::Point<int> p) { return pointer->moveTo (id, p); }
    // A click in the middle of a component, once the window has taken it in.
    bool click (juce::Component& c)
    {
        return pointerTo (main->getLocalPoint (&c, c.getLocalBounds().getCentre()))
               && clickTaken ([] { return runTool ({ "xdotool", "click", "1" }); });
    }

    std::unique_ptr<Main> main;
    juce::DocumentWindow window { "Sorvelin clips test", juce::Colours::black, juce::DocumentWindow::allButtons, true };
    juce::String id;
    std::unique_ptr<PointerWatch> pointer;
};
} // namespace

// Three sounds and an unreadable one dropped on a lane at beat 8 (120 bpm): the sounds lie
// end to end from beat 8 on that lane's track, a text file among them is passed over, and
// one alert names only the unreadable file.
TEST (ClipDropsWindow, SoundsDroppedOnALaneLieEndToEndAndTheUnreadableOneIsNamed)
{
    if (! haveScreen())
        GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";
    ScreenInputLock screen;
    testsound::ScratchFolder scratch;
    ArrangementWindow w (scratch.file ("user"));
    auto& main = *w.main;
    const int track = main.engine.addLayer();
    ASSERT_NE (track, main.currentLayer);
    main.refreshLayerList();
    main.sequencer.arrangeView.repaint();
    ASSERT_TRUE (pumpPosted());

    const auto broken = scratch.file ("Broken.wav");
    broken.replaceWithText ("not a sound");
    const auto notes = scratch.file ("notes.txt");
    notes.replaceWithText ("text");
    juce::ComponentPeer::DragInfo drop;
    drop.files = { tone (scratch.file ("One.wav"), 0.5).getFullPathName(), broken.getFullPathName(),
                   notes.getFullPathName(), tone (scratch.file ("Two.wav"), 1.0).getFullPathName(),
                   tone (scratch.file ("Three.aif"), 0.25).getFullPathName() };
    // The pointer a little after beat 8: the grid (a quarter beat) takes it back to 8.
    drop.position = w.window.getLocalPoint (&main, w.lanePoint (track, 8.1));
    auto* peer = w.window.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleDragMove (drop);
    EXPECT_TRUE (peer->handleDragDrop (drop));
    const auto& clips = main.song.audioClips[(size_t) track];
    ASSERT_TRUE (pumpUntil ([&] { return clips.size() == 3; }));

    const std::vector<std::pair<juce::String, double>> expected { { "One.wav", 8.0 }, { "Two.wav", 9.0 }, { "Three.aif", 11.0 } };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE (clips[i].path.endsWith (expected[i].first)) << clips[i].path;
        EXPECT_DOUBLE_EQ (clips[i].start, expected[i].second) << expected[i].first;
    }
    EXPECT_TRUE (main.song.audioClips[(size_t) main.currentLayer].empty()) << "the lane's track, not the edited one";
    EXPECT_EQ (main.alerts, juce::StringArray ("Could not read it: Could not read Broken.wav"));
    EXPECT_EQ (main.page, MainComponent::sequencerPage) << "nothing was opened instead";

    // A step back for each sound placed, none for the unreadable one.
    for (int step = 0; step < 3; ++step)
        main.undoRedoSong (false);
    EXPECT_TRUE (clips.empty());
    EXPECT_FALSE (main.songHistory.canUndo());
}

// The user opens the sounds panel, drags a sound from its list onto a lane at beat 6 and
// lets go: the lane is tinted while the sound is over it and the clip lands there. Then,
// with the start position at beat 2, "Put on the track" puts it on the edited track, and
// "Use as sample" makes it the edited layer's sample.
TEST (ClipDropsWindow, ASoundDraggedFromTheSoundsPanelLandsOnTheLaneUnderThePointer)
{
    if (! haveScreen())
        GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";
    ScreenInputLock screen;
    testsound::ScratchFolder scratch;
    const auto zap = tone (scratch.file ("user/Drums/Zap.wav"), 0.5);
    ArrangementWindow w (scratch.file ("user"));
    auto& main = *w.main;
    const int track = main.currentLayer;

    ASSERT_TRUE (w.click (main.soundsButton));
    auto& panel = main.soundsPanel;
    ASSERT_TRUE (pumpUntil ([&] { return panel.isShowing(); }));
    const auto from = soundRowCentre (main, zap);
    ASSERT_TRUE (main.getLocalBounds().contains (from));
    const auto to = w.lanePoint (track, 6.1);
    ASSERT_TRUE (main.getLocalBounds().contains (to));
    ASSERT_FALSE (panel.getBoundsInParent().contains (to)) << "the lane is not under the panel";

    // Each step of the drag is seen by the window before the next is made.
    ASSERT_TRUE (w.pointerTo (from));
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    ASSERT_TRUE (runTool ({ "xdotool", "mousedown", "1" }));
    ASSERT_TRUE (pumpUntil ([&] { return mouse.isDragging(); }));
    bool tinted = false;
    for (int step = 1; step <= 12; ++step)
    {
        ASSERT_TRUE (w.pointerTo (from + (to - from) * step / 12));
        ASSERT_TRUE (pumpPosted());
        tinted = tinted || w.arrangement().dropLane >= 0;
    }
    ASSERT_TRUE (runTool ({ "xdotool", "mouseup", "1" }));
    const auto& clips = main.song.audioClips[(size_t) track];
    ASSERT_TRUE (pumpUntil ([&] { return clips.size() == 1; }));
    EXPECT_TRUE (tinted) << "the lane showed where the sound would land";
    EXPECT_EQ (clips[0].path, zap.getFullPathName());
    EXPECT_DOUBLE_EQ (clips[0].start, 6.0);
    EXPECT_EQ (w.arrangement().dropLane, -1);

    main.playbackState.startBeat = 2.0;
    ASSERT_TRUE (w.click (panel.putButton));
    ASSERT_TRUE (pumpUntil ([&] { return clips.size() == 2; }));
    EXPECT_DOUBLE_EQ (clips[1].start, 2.0);
    EXPECT_TRUE (main.alerts.isEmpty());

    // "Use as sample": the edited layer plays the sound from its keys.
    ASSERT_TRUE (w.click (panel.useButton));
    EXPECT_EQ (getLayerParam (main.engine.layer (main.currentLayer), "source"), 1.0);
    EXPECT_NE (main.engine.layer (main.currentLayer).sample.load(), nullptr);
}
