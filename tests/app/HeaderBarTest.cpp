// The header's commands and the window's keys, drops and new song in the main component.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "app/UiScale.h"
#include "tests/app/MessagePump.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/support/Builders.h"
#include "tests/support/ScreenInputLock.h"

namespace
{
// Collects the alerts as "title: text" instead of showing them, so a test needs nobody to close a
// box and can compare the exact words. The icon is not kept.
struct Main : MainComponent
{
    Main() : MainComponent (false) {}
    void showAlert (juce::MessageBoxIconType, const juce::String& title, const juce::String& text) override
    {
        alerts.add (title + ": " + text);
    }
    juce::StringArray alerts;
};

// The letter serves both as key code and as typed character, and its case does not set Shift: ctrl
// ('Z') has Ctrl alone and is expected to undo, while ctrl ('z', true) carries the Shift flag and
// redoes.
juce::KeyPress ctrl (char letter, bool shift = false)
{
    const auto mods = juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0);
    return juce::KeyPress ((int) letter, juce::ModifierKeys (mods), (juce::juce_wchar) letter);
}
} // namespace

TEST (HeaderBar, ScaleChoicesThatDoNotFitTheScreenAreGreyed)
{
    // At 150% this screen leaves 1280 x 720, at 175% about 1097 x 617. The height of 710 needed at
    // 100%, checked below, lies between the two, hence the limit of 150.
    const juce::Rectangle<int> fullHd (0, 0, 1920, 1080);
    for (int percent : uiScaleChoices)
        EXPECT_EQ (uiScaleFits (percent, fullHd), percent <= 150) << percent << "%";
    // 1280 x 720 is the smallest screen with room for 100%.
    EXPECT_TRUE (uiScaleFits (100, { 0, 0, 960, 710 }));
    EXPECT_FALSE (uiScaleFits (100, { 0, 0, 960, 709 }));
}

TEST (HeaderBar, ScaledWindowFitsAndIsCentredInTheDisplay)
{
    // 125% on 1920 x 1080 leaves 1536 x 864 logical pixels.
    EXPECT_EQ (uiScaleWindowBounds ({ 0, 0, 1536, 864 }), juce::Rectangle<int> (68, 15, 1400, 834));
    // The full 1400 x 900 fits here and the rest is halved: (1920 - 1400) / 2 = 260 and (1080 -
    // 900) / 2 = 90.
    EXPECT_EQ (uiScaleWindowBounds ({ 0, 0, 1920, 1080 }), juce::Rectangle<int> (260, 90, 1400, 900));
    // Too small for 1400 x 900, so the window is the area less 10 at either side and 15 above and
    // below: 1097 - 20 = 1077 and 617 - 30 = 587. The area's own origin is added, giving 100 + 10
    // and 50 + 15.
    EXPECT_EQ (uiScaleWindowBounds ({ 100, 50, 1097, 617 }), juce::Rectangle<int> (110, 65, 1077, 587));
}

TEST (HeaderBar, AStoredSizeIsReadAsThePercentageItApplies)
{
    EXPECT_EQ (uiScalePercentFor (150.0), 150);
    // Not pulled to 125, although the size box offers that. A value in range is just rounded, as
    // 124.6 shows; beyond the ends it is clamped to 300 or 50.
    EXPECT_EQ (uiScalePercentFor (130.0), 130);
    EXPECT_EQ (uiScalePercentFor (124.6), 125);
    EXPECT_EQ (uiScalePercentFor (1000.0), 300);
    EXPECT_EQ (uiScalePercentFor (10.0), 50);
}

TEST (HeaderBar, HeaderCommandsAreLiveAndTheBoxListsEverySize)
{
    Main main;
    for (auto* b : { &main.newButton, &main.openButton, &main.saveButton, &main.audioMidiButton })
        EXPECT_TRUE (b->isEnabled()) << b->getButtonText();
    ASSERT_EQ (main.uiScaleBox.getNumItems(), 8);
    EXPECT_EQ (main.uiScaleBox.getItemText (4), "125%");
    // The id is the percentage itself, whereas the 4 above is a position counted from 0.
    EXPECT_EQ (main.uiScaleBox.getSelectedId(), 100);
}

TEST (WindowKeys, ShortcutsByPage)
{
    struct Case
    {
        juce::KeyPress key;
        int page;
        bool handled;
        int notesAfter;   // of track 0: 1 untouched, 0 undone, 1 again after redo
    };
    // Each case starts from one song step: a note added to track 0.
    const Case cases[] = {
        { ctrl ('z'), MainComponent::sequencerPage, true, 0 },
        { ctrl ('Z'), MainComponent::sequencerPage, true, 0 },
        { ctrl ('z'), MainComponent::voicePage, true, 1 },        // the sound's undo there
        { ctrl ('z'), MainComponent::layerEffectsPage, true, 1 },
        { juce::KeyPress ('z'), MainComponent::sequencerPage, false, 1 },
        { ctrl ('q'), MainComponent::sequencerPage, false, 1 },
        { juce::KeyPress (juce::KeyPress::spaceKey), MainComponent::voicePage, false, 1 },
    };
    for (const auto& c : cases)
    {
        // A new component for each case, so no history or page carries over. On the sound pages
        // Ctrl + Z counts as handled even though no sound step was pushed here, and the note
        // stays.
        Main main;
        main.pushSongUndo();
        main.song.notes[0].edit().push_back (makeNote (60, 0.0, 1.0));
        main.showPage (c.page);
        EXPECT_EQ (main.keyPressed (c.key), c.handled) << c.key.getTextDescription() << " on page " << c.page;
        EXPECT_EQ (main.song.notes[0].size(), (size_t) c.notesAfter) << c.key.getTextDescription() << " on page " << c.page;
    }

    // Off the Sequencer page the same keys step the sound.
    {
        Main main;
        auto& layer = main.engine.layer (main.currentLayer);
        const double before = getLayerParam (layer, "reverb_mix");
        // The step is pushed before the change because it keeps the value to go back to.
        main.pushSoundUndo ("reverb_mix");
        setLayerParam (layer, "reverb_mix", 0.9);
        main.showPage (MainComponent::layerEffectsPage);
        EXPECT_TRUE (main.keyPressed (ctrl ('z')));
        EXPECT_DOUBLE_EQ (getLayerParam (main.engine.layer (main.currentLayer), "reverb_mix"), before);
        EXPECT_TRUE (main.keyPressed (ctrl ('y')));
        EXPECT_NEAR (getLayerParam (main.engine.layer (main.currentLayer), "reverb_mix"), 0.9, 1.0e-6);
    }

    // Redo on the Sequencer page: Ctrl + Shift + Z and Ctrl + Y.
    for (const auto& redo : { ctrl ('z', true), ctrl ('y') })
    {
        Main main;
        main.pushSongUndo();
        main.song.notes[0].edit().push_back (makeNote (60, 0.0, 1.0));
        main.showPage (MainComponent::sequencerPage);
        main.keyPressed (ctrl ('z'));
        // Stops here unless the undo worked, as a note that was never removed would look like a
        // redone one below.
        ASSERT_EQ (main.song.notes[0].size(), 0u);
        EXPECT_TRUE (main.keyPressed (redo));
        EXPECT_EQ (main.song.notes[0].size(), 1u) << redo.getTextDescription();
    }
}

TEST (WindowKeys, ATextBoxWithTheFocusTakesTheKeysInARealWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScreenInputLock screen;
    Main main;
    juce::TextEditor box;
    main.addAndMakeVisible (box);
    box.setBounds (20, 60, 200, 24);
    juce::DocumentWindow window ("Sorvelin focus test", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    // With the native title bar the content starts at the window's own origin, so a position in
    // main can be given to xdotool as one in the window: the box's centre is (20 + 100, 60 + 12) =
    // (120, 72).
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&main, true);
    window.setVisible (true);
    const auto id = windowtest::shownWindowId (window);
    ASSERT_TRUE (id.isNotEmpty());
    // With no window manager the window has the keys once the user clicks into it.
    const auto centre = box.getBounds().getCentre();
    // One click may not bring the focus, so up to five are made. Each wait gets a fifth of the
    // usual patience, which keeps them together within one.
    for (int attempt = 0; attempt < 5 && ! box.hasKeyboardFocus (false); ++attempt)
    {
        juce::ChildProcess move, click;
        if (! move.start (juce::StringArray { "xdotool", "mousemove", "--window", id, juce::String (centre.x), juce::String (centre.y) }))
            GTEST_SKIP() << "needs xdotool";
        // The click lands wherever the pointer is, so the move has to be over first.
        move.waitForProcessToFinish (5000);
        click.start (juce::StringArray { "xdotool", "click", "1" });
        click.waitForProcessToFinish (5000);
        windowtest::pumpUntil ([&] { return box.hasKeyboardFocus (false); }, windowtest::patience / 5);
    }

    ASSERT_TRUE (box.hasKeyboardFocus (false));
    // With the focus in the text box, false for a key going down and for one coming up means that
    // main leaves both alone.
    EXPECT_FALSE (main.keyStateChanged (true));
    EXPECT_FALSE (main.keyStateChanged (false));

    main.removeChildComponent (&box);
    window.clearContentComponent();
}

TEST (FileDrops, AcceptedKindsAndTheFirstAcceptedOneOpens)
{
    Main main;
    // Some endings are in upper case because case must not matter. In the next list,
    // archive.sorvelin.bak shows that only the last ending counts.
    const juce::StringArray accepted { "a.MID", "b.midi", "c.sorvelin", "d.instrument", "e.wav", "f.AIFF", "g.flac",
                                       "h.ogg", "i.mp3", "j.m4a", "k.aac", "l.scl", "m.aif" };
    for (const auto& path : accepted)
        EXPECT_TRUE (main.isInterestedInFileDrag ({ path })) << path;
    for (const auto& path : { "notes.txt", "song", "picture.png", "archive.sorvelin.bak" })
        EXPECT_FALSE (main.isInterestedInFileDrag ({ path })) << path;
    EXPECT_TRUE (main.isInterestedInFileDrag ({ "notes.txt", "x.mid" }));

    // An unreadable file is named in full; the text file before it is passed over and
    // the song after it is never reached.
    const auto folder = juce::File::createTempFile ("drops");
    ASSERT_TRUE (folder.createDirectory());
    const auto broken = folder.getChildFile ("broken.sorvelin");
    broken.replaceWithText ("not a song");
    // Neither notes.txt nor other.sorvelin was created on disk, so an attempt to open one of them
    // would show up in the alerts, which must hold exactly one.
    main.filesDropped ({ folder.getChildFile ("notes.txt").getFullPathName(), broken.getFullPathName(),
                         folder.getChildFile ("other.sorvelin").getFullPathName() }, 10, 10);
    ASSERT_EQ (main.alerts.size(), 1);
    EXPECT_EQ (main.alerts[0], "Could not open it: Could not read " + broken.getFullPathName());
    folder.deleteRecursively();
}

TEST (NewSong, StartsAgainWithOnePlainLayerAndNoSteps)
{
    // The lines up to newSong move the state away from its start; without them the checks could
    // pass even if newSong did nothing.
    Main main;
    main.engine.addLayer();
    main.engine.addLayer();
    main.engine.masterVolume = 0.3f;
    setEffectParam (main.engine.masterEffects, "reverb_mix", 0.7);
    setEffectParam (main.engine.sends[1], "delay_mix", 0.0);
    main.pushSongUndo();
    main.song.notes[0].edit().push_back (makeNote (60, 0.0, 1.0));
    main.tuning.transpose = 50.0;
    main.pushSoundUndo ("reverb_mix");
    main.playbackState.startBeat = 12.0;

    main.newSong();
    EXPECT_EQ (main.engine.layerOrder().size(), 1u);
    EXPECT_EQ (main.currentLayer, main.engine.layerOrder().front());
    EXPECT_FLOAT_EQ (main.engine.masterVolume.load(), 1.0f);
    EXPECT_EQ (getEffectParam (main.engine.masterEffects, "reverb_mix"), getEffectParam (EffectParams {}, "reverb_mix"));
    // A new song's second send has a default effect rather than plain EffectParams, so the
    // expected value is built with setSendDefaultEffect for index 1 and compared as a whole in var
    // form.
    EffectParams sendB;
    SoundEngine::setSendDefaultEffect (sendB, 1);
    EXPECT_EQ (effectParamsToVar (main.engine.sends[1]), effectParamsToVar (sendB));
    EXPECT_EQ (main.song.notes[0].size(), 0u);
    EXPECT_EQ (main.tuning.transpose, 0.0);
    EXPECT_EQ (main.playbackState.startBeat.load(), 0.0);
    // The steps pushed above are gone and newSong leaves none of its own, so undo cannot lead back
    // to the old song.
    EXPECT_FALSE (main.songHistory.canUndo());
    EXPECT_FALSE (main.soundUndo.canUndo());
    EXPECT_FALSE (main.soundUndoButton.isEnabled());
}
