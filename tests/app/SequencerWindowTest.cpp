// The Sequencer page inside the main window under the X server: clicks and keys come
// through xdotool as a user's would, and the song is heard through the offline render.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScreenInputLock.h"
#include "tests/support/SoundMeasure.h"

using namespace windowtest;

namespace
{
// The main window on the Sequencer page, shown on the X server.
struct SequencerWindow
{
    MainComponent main { false };
    juce::DocumentWindow window { "Sorvelin sequencer test", juce::Colours::black, juce::DocumentWindow::allButtons, true };
    juce::String id;
    PointerWatch pointer { main };

    SequencerWindow()
    {
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&main, true);
        window.setVisible (true);
        main.showPage (MainComponent::sequencerPage);
        id = shownWindowId (window);
    }
    ~SequencerWindow() { window.clearContentComponent(); }

    // A click at a point of a component; true once the window has seen the pointer there
    // and taken the press and the release in.
    bool clickAt (juce::Component& c, juce::Point<int> local)
    {
        return pointer.moveTo (id, main.getLocalPoint (&c, local))
               && clickTaken ([] { return runTool ({ "xdotool", "click", "1" }); });
    }
    bool click (juce::Component& c) { return clickAt (c, c.getLocalBounds().getCentre()); }
    bool key (const juce::String& name) { return runTool ({ "xdotool", "key", "--window", id, name }); }

    // Renders this many seconds of the window's sound at 48 kHz; the left channel.
    std::vector<float> render (double seconds)
    {
        std::vector<float> left;
        juce::AudioBuffer<float> block (2, 512);
        for (int done = 0; done < (int) (seconds * 48000.0); done += 512)
        {
            main.renderBlockOffline (block, 0, 512);
            left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
        }
        return left;
    }
};

bool haveScreen()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty() && runTool ({ "xdotool", "version" });
}
} // namespace

TEST (SequencerWindow, NoFocusButtonsLeaveTheKeysWhereTheyWereAndSpacePlaysAndStops)
{
    if (! haveScreen())
        GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";
    ScreenInputLock screen;
    SequencerWindow w;
    ASSERT_TRUE (w.id.isNotEmpty());
    auto& page = w.main.sequencer;
    auto& player = w.main.playbackState;

    // The user clicks into the piano roll's keys column: the roll has the keys. (The
    // first click also gives the new window the X server's focus, which it has no window
    // manager to give it; the window taking the focus hands the keys to its first
    // control, so the roll is clicked again: that click comes in after the focus change.)
    auto* peer = w.window.getPeer();
    ASSERT_NE (peer, nullptr);
    int attempt = 0;
    do
    {
        ASSERT_TRUE (w.clickAt (page.pianoRoll, { 10, 200 }));
        if (pumpUntil ([&] { return peer->isFocused(); }))
            pumpPosted();   // what the focus change set off
    } while (++attempt < 2 || (attempt < 4 && ! (peer->isFocused() && page.pianoRoll.hasKeyboardFocus (false))));
    ASSERT_TRUE (page.pianoRoll.hasKeyboardFocus (false));

    for (auto* button : { &page.playButton, &page.loopButton, &page.clickButton, &page.tallerButton, &page.playButton })
    {
        ASSERT_TRUE (w.click (*button));   // taken in, with what it set off
        EXPECT_TRUE (page.pianoRoll.hasKeyboardFocus (false)) << button->getButtonText() << " took the keys";
    }
    EXPECT_FALSE (player.playing.load()) << "Play clicked twice";
    EXPECT_TRUE (page.loopButton.getToggleState());
    EXPECT_TRUE (player.metronome.load());

    // The tool box opens its list without taking the keys.
    ASSERT_TRUE (w.click (page.toolBox));
    pumpUntil ([&] { return page.toolBox.isPopupActive(); });
    EXPECT_FALSE (page.toolBox.hasKeyboardFocus (true));
    ASSERT_TRUE (w.key ("Escape"));
    pumpUntil ([&] { return ! page.toolBox.isPopupActive(); });
    if (! page.pianoRoll.hasKeyboardFocus (false))
        page.pianoRoll.grabKeyboardFocus();

    // Space plays, and Space again stops.
    ASSERT_TRUE (w.key ("space"));
    EXPECT_TRUE (pumpUntil ([&] { return player.playing.load(); }));
    EXPECT_TRUE (pumpUntil ([&] { return page.playButton.getButtonText() == "Stop"; }));
    ASSERT_TRUE (w.key ("space"));
    EXPECT_TRUE (pumpUntil ([&] { return ! player.playing.load(); }));
}

TEST (SequencerWindow, ASongDrawnWithTheMouseInAnEmptyProjectPlaysAndStops)
{
    if (! haveScreen())
        GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";
    ScreenInputLock screen;
    SequencerWindow w;
    ASSERT_TRUE (w.id.isNotEmpty());
    w.main.prepareToPlay (512, 48000.0);
    auto& page = w.main.sequencer;
    auto& roll = page.pianoRoll;
    const int track = w.main.currentLayer;
    ASSERT_TRUE (w.main.song.notes[(size_t) track].empty());

    // Three clicks with the draw tool in the first bar draw three notes.
    for (int i = 0; i < 3; ++i)
    {
        const auto at = roll.pointAt (60 + 4 * i, i * 1.0).toInt() + juce::Point<int> (4, 0);
        ASSERT_TRUE (w.clickAt (roll, at));
    }
    ASSERT_TRUE (pumpUntil ([&] { return w.main.song.notes[(size_t) track].size() == 3; }))
        << w.main.song.notes[(size_t) track].size() << " notes drawn";
    EXPECT_TRUE (page.songUndoButton.isEnabled());
    EXPECT_TRUE (page.trackLabel.getText().contains ("(3 notes)"));

    // Next to nothing while stopped; the notes sound once Play is clicked, and the playhead
    // moves.
    const double stopped = sound::rms (w.render (0.3));
    ASSERT_TRUE (w.click (page.playButton));
    ASSERT_TRUE (pumpUntil ([&] { return w.main.playbackState.playing.load(); }));
    const auto heard = w.render (1.5);
    EXPECT_GT (sound::rms (heard), 1e-3);
    EXPECT_GT (sound::rms (heard), 30.0 * stopped);
    EXPECT_GT (w.main.playbackState.playhead.load(), 2.5);
    page.updateStatus();
    EXPECT_TRUE (page.positionLabel.getText().startsWith ("Bar 1  beat 4")) << page.positionLabel.getText();

    // Undo takes the last note back.
    ASSERT_TRUE (w.click (page.songUndoButton));
    EXPECT_TRUE (pumpUntil ([&] { return w.main.song.notes[(size_t) track].size() == 2; }));

    ASSERT_TRUE (w.click (page.playButton));
    ASSERT_TRUE (pumpUntil ([&] { return ! w.main.playbackState.playing.load(); }));
    w.render (0.5);   // the release dies away
    EXPECT_LT (sound::rms (w.render (0.3)), 2.0 * stopped + 1e-6);
}

TEST (SequencerWindow, APatternMadeWithNewAndPlacedByMouseSoundsWhereItsBlockIsAndDissolvesFromItsMenu)
{
    if (! haveScreen())
        GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";
    ScreenInputLock screen;
    SequencerWindow w;
    ASSERT_TRUE (w.id.isNotEmpty());
    w.main.prepareToPlay (512, 48000.0);
    auto& page = w.main.sequencer;
    auto& song = w.main.song;
    const int track = w.main.currentLayer;

    // "New" opens an empty pattern a bar long in the piano roll; four clicks fill its beats.
    ASSERT_TRUE (w.click (page.newPatternButton));
    ASSERT_TRUE (pumpUntil ([&] { return song.patterns.size() == 1; }));
    const int id = song.patterns[0].id;
    EXPECT_EQ (page.editorHost.openPatternId, id);
    EXPECT_EQ (page.patternBox.getText(), "Pattern 1");
    for (int beat = 0; beat < 4; ++beat)
    {
        ASSERT_TRUE (w.clickAt (page.pianoRoll, page.pianoRoll.pointAt (60, beat).toInt() + juce::Point<int> (4, 0)));
        ASSERT_TRUE (pumpUntil ([&] { return song.patterns[0].notes.size() == (size_t) beat + 1; }));
    }
    EXPECT_TRUE (song.notes[(size_t) track].empty()) << "the notes went into the pattern";

    // "Place" shows the arrangement; a click in the track's lane in bar 3 places a block.
    ASSERT_TRUE (w.click (page.placeButton));
    ASSERT_TRUE (pumpUntil ([&] { return page.arrangeView.isVisible(); }));
    ASSERT_TRUE (w.clickAt (page.arrangeView, page.arrangeView.pointAt (track, 9.0).toInt()));
    ASSERT_TRUE (pumpUntil ([&] { return song.blocks[(size_t) track].size() == 1; }));
    EXPECT_DOUBLE_EQ (song.blocks[(size_t) track][0].start, 8.0);

    // Played from the start at 120 bpm the song is silent until bar 3 (4 s), then sounds.
    const auto playFromStart = [&]
    {
        w.main.playbackState.startBeat = 0.0;
        EXPECT_TRUE (w.click (page.playButton));
        EXPECT_TRUE (pumpUntil ([&] { return w.main.playbackState.playing.load(); }));
        const auto heard = w.render (6.0);
        EXPECT_TRUE (w.click (page.playButton));
        EXPECT_TRUE (pumpUntil ([&] { return ! w.main.playbackState.playing.load(); }));
        w.render (1.0);   // the release dies away
        const auto part = [&] (double from, double to)
        {
            return sound::rms (std::vector<float> (heard.begin() + (long) (from * 48000), heard.begin() + (long) (to * 48000)));
        };
        return std::pair { part (0.1, 3.9), part (4.05, 5.9) };
    };
    const auto [before, inBlock] = playFromStart();
    std::cout << "[ measured ] before the block " << before << ", in it " << inBlock << std::endl;
    EXPECT_GT (inBlock, 1e-3);
    EXPECT_LT (before, inBlock / 100.0);

    // The block's menu, from a right-click, dissolves it into the track's notes: it sounds
    // the same, from the track.
    const auto onBlock = page.arrangeView.pointAt (track, 8.5).toInt();
    ASSERT_TRUE (w.pointer.moveTo (w.id, w.main.getLocalPoint (&page.arrangeView, onBlock)));
    ASSERT_TRUE (runTool ({ "xdotool", "click", "3" }));
    ASSERT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }))
        << "the block's menu did not open";
    ASSERT_TRUE (runTool ({ "xdotool", "key", "Down", "Down", "Down", "Down", "Return" }));
    ASSERT_TRUE (pumpUntil ([&] { return song.blocks[(size_t) track].empty(); })) << "the block was not dissolved";
    EXPECT_EQ (song.notes[(size_t) track].size(), 4u);
    EXPECT_EQ (song.patterns.size(), 1u) << "the pattern stays";
    const auto [before2, inBlock2] = playFromStart();
    EXPECT_NEAR (inBlock2, inBlock, inBlock * 0.05);
    EXPECT_LT (before2, inBlock2 / 100.0);

    // Undo brings the block back.
    ASSERT_TRUE (w.click (page.songUndoButton));
    ASSERT_TRUE (pumpUntil ([&] { return song.blocks[(size_t) track].size() == 1; }));
    EXPECT_TRUE (song.notes[(size_t) track].empty());
}
