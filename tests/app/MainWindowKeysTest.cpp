// The computer keyboard reaching the keyboard strip in a real window under the X server.
#include <gtest/gtest.h>
#include <atomic>
#include "app/MainComponent.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScreenInputLock.h"

using namespace windowtest;

namespace
{
// Counts the notes switched on and off in the keyboard state.
struct NoteCounter : juce::MidiKeyboardState::Listener
{
    explicit NoteCounter (juce::MidiKeyboardState& s) : state (s) { state.addListener (this); }
    ~NoteCounter() override { state.removeListener (this); }
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { ++ons; }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { ++offs; }
    juce::MidiKeyboardState& state;
    std::atomic<int> ons { 0 }, offs { 0 };
};
} // namespace

TEST (MainWindowKeys, TypedKeysPlayOnTheKeyboardStripAndStopWhenLetGo)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty() || ! runTool ({ "xdotool", "version" }))
        GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";

    ScreenInputLock screen;
    MainComponent main (false);
    juce::DocumentWindow window ("Sorvelin keys test", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&main, true);
    window.setVisible (true);
    const auto id = shownWindowId (window);
    ASSERT_TRUE (id.isNotEmpty());

    // With no window manager the window has the keys once the user clicks into it:
    // a click on a key plays it and gives the strip the keys. The server's own keys go to
    // the window with the X focus.
    ASSERT_TRUE (runTool ({ "xdotool", "windowfocus", "--sync", id }));
    const auto strip = main.keyboard.getBounds().getCentre();
    PointerWatch pointer (main);
    for (int attempt = 0; attempt < 5 && ! main.keyboard.hasKeyboardFocus (false); ++attempt)
    {
        ASSERT_TRUE (pointer.moveTo (id, strip));
        ASSERT_TRUE (clickTaken ([] { return runTool ({ "xdotool", "click", "1" }); }));
        pumpUntil ([&] { return main.keyboard.hasKeyboardFocus (false); }, patience / 4);
    }
    EXPECT_TRUE (main.keyboard.hasKeyboardFocus (false));
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (main.keyboardState.isNoteOnForChannels (0xffff, note)) << "the click's note ended";

    // Another test program's window may have taken the display's focus meanwhile: press
    // again, with the strip given the keys once more, until the note sounds.
    bool sounded = false;
    for (int attempt = 0; attempt < 5 && ! sounded; ++attempt)
    {
        if (! main.keyboard.hasKeyboardFocus (false))
            main.keyboard.grabKeyboardFocus();
        ASSERT_TRUE (runTool ({ "xdotool", "keydown", "--window", id, "z" }));
        sounded = pumpUntil ([&] { return main.keyboardState.isNoteOn (1, 48); }, patience / 5);
        if (! sounded)
            runTool ({ "xdotool", "keyup", "--window", id, "z" });
    }
    EXPECT_TRUE (sounded);

    ASSERT_TRUE (runTool ({ "xdotool", "keyup", "--window", id, "z" }));
    EXPECT_TRUE (pumpUntil ([&] { return ! main.keyboardState.isNoteOn (1, 48); }));

    // Held down for 2.5 s, while the X server repeats it, the key is one note.
    if (! main.keyboard.hasKeyboardFocus (false))
        main.keyboard.grabKeyboardFocus();
    NoteCounter notes (main.keyboardState);
    ASSERT_TRUE (runTool ({ "xdotool", "keydown", "z" }));
    EXPECT_TRUE (pumpUntil ([&] { return main.keyboardState.isNoteOn (1, 48); }));
    pumpMessages (2500);
    ASSERT_TRUE (runTool ({ "xdotool", "keyup", "z" }));
    EXPECT_TRUE (pumpUntil ([&] { return ! main.keyboardState.isNoteOn (1, 48); }));
    pumpPosted();
    EXPECT_EQ (notes.ons.load(), 1);
    EXPECT_EQ (notes.offs.load(), 1);

    window.clearContentComponent();
}

// The system's repeats of a held key (a release and at once a press, 25 a second for
// 2.4 s) during a take: one note sounds and one note is recorded.
TEST (MainWindowKeys, AHeldKeyRepeatedByTheSystemIsOneNoteLiveAndRecorded)
{
    MainComponent main (false);
    main.prepareToPlay (512, 48000.0);
    main.playbackState.recordTrack = main.currentLayer;
    main.playbackState.recording = true;
    main.playbackState.playing = true;
    NoteCounter notes (main.keyboardState);

    juce::AudioBuffer<float> block (2, 512);
    const auto render = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            main.renderBlockOffline (block, 0, 512);
        main.sequencer.drainRecordedMidi();
    };
    bool down = true;
    const auto poll = [&] { main.keyboard.pollComputerKeys ([&] (juce::juce_wchar c) { return down && c == 'z'; }, false); };
    poll();
    render (4);
    for (int repeat = 0; repeat < 60; ++repeat)
    {
        down = false;
        poll();
        down = true;
        poll();
        render (4);   // 43 ms
    }
    down = false;
    poll();
    EXPECT_TRUE (pumpUntil ([&] { return ! main.keyboardState.isNoteOn (1, 48); }));
    render (4);
    main.playbackState.playing = false;
    render (1);

    EXPECT_EQ (notes.ons.load(), 1);
    EXPECT_EQ (notes.offs.load(), 1);
    ASSERT_EQ (main.song.notes[(size_t) main.currentLayer].size(), 1u);
    EXPECT_GT (main.song.notes[(size_t) main.currentLayer][0].length, 4.0) << "about 2.6 s at 120 bpm";
}

TEST (MainWindowKeys, TheWindowTakingTheFocusHandsTheKeysToTheStrip)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    ScreenInputLock screen;
    // The program's own component, with its settings in a folder of this test.
    const auto config = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("sorvelin-keys-config-" + juce::String (juce::Random().nextInt64()));
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    {
        MainComponent main (true);
        juce::DocumentWindow window ("Sorvelin focus test", juce::Colours::black, juce::DocumentWindow::allButtons, true);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&main, true);
        window.setVisible (true);
        ASSERT_TRUE (shownWindowId (window).isNotEmpty());

        // What a window manager's activation amounts to: the window gets the focus.
        // (Other test programs' windows may take the display's focus meanwhile: then
        // the window is activated again.)
        for (int attempt = 0; attempt < 5 && ! main.keyboard.hasKeyboardFocus (false); ++attempt)
        {
            window.grabKeyboardFocus();
            pumpUntil ([&] { return main.keyboard.hasKeyboardFocus (false); }, patience / 4);
        }
        EXPECT_TRUE (main.keyboard.hasKeyboardFocus (false));

        // Held notes stop when the keys go to a text box.
        juce::TextEditor box;
        main.addAndMakeVisible (box);
        box.setBounds (10, 10, 100, 24);
        main.keyboard.pollComputerKeys ([] (juce::juce_wchar c) { return c == 'z'; }, false);
        EXPECT_TRUE (main.keyboardState.isNoteOn (1, 48));
        for (int attempt = 0; attempt < 5 && ! box.hasKeyboardFocus (false); ++attempt)
        {
            box.grabKeyboardFocus();
            pumpUntil ([&] { return box.hasKeyboardFocus (false); }, patience / 4);
        }
        ASSERT_TRUE (pumpPosted());
        EXPECT_FALSE (main.keyboardState.isNoteOn (1, 48));
        EXPECT_FALSE (main.keyStateChanged (true)) << "keys typed into a text box play nothing";
        main.removeChildComponent (&box);

        window.clearContentComponent();
    }
    if (previous.isNotEmpty())
        setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    else
        unsetenv ("XDG_CONFIG_HOME");
    config.deleteRecursively();
}
