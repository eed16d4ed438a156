// The Sequencer page laid out inside the main window in the program's own fonts: at the
// window's default size and around the width where its rows fold, every control shows
// its text whole and none overlaps another.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "tests/app/PageTextFits.h"

TEST (SequencerPageLayout, EveryControlShowsItsTextWholeAtTheDefaultWindowSizeAndAroundTheFoldingWidth)
{
    MainComponent main (false);
    main.setBounds (0, 0, 1400, 900);
    main.showPage (MainComponent::sequencerPage);
    auto& p = main.sequencer;
    ASSERT_EQ (p.getWidth(), 882) << "the page of the default window";

    main.song.bars = 999;
    main.playbackState.startBeat = 998 * 4 + 3;
    for (int width : { 882, 880, 879, 1400 })
    {
        if (width != 882)
            p.setSize (width, p.getHeight());
        p.updateStatus();
        const auto problems = unreadableControls (p,
                                                  { { &p.playButton, "Stop" }, { &p.keysButton, "Keys play: this track" },
                                                    { &p.keysButton, "Keys play: all layers" }, { &p.viewButton, "Piano roll" } },
                                                  { &p.hearItButton, &p.heightLabel });
        EXPECT_TRUE (problems.isEmpty()) << width << " px: " << problems.joinIntoString ("; ");

        // While a take of the sound input records, "Sound in: REC" has its room too.
        main.soundIn.takeRecording = true;
        p.refreshSoundInButton();
        EXPECT_EQ (p.soundInButton.getButtonText(), "Sound in: REC");
        const auto recording = unreadableControls (p, {}, { &p.hearItButton, &p.heightLabel });
        EXPECT_TRUE (recording.isEmpty()) << width << " px, recording: " << recording.joinIntoString ("; ");
        main.soundIn.takeRecording = false;
        p.refreshSoundInButton();
        for (auto* c : std::initializer_list<juce::Component*> { &p.helpButton, &p.positionLabel, &p.gridBox, &p.toolBox })
            EXPECT_GT (c->getWidth(), 0) << width;
        EXPECT_EQ (p.hearItButton.getWidth() > 0, width >= 880) << width;
    }

    // In the smallest window the track's name moves to the lower row beside the right-hand group.
    main.setBounds (0, 0, 940, 680);
    p.refreshTrackLabel();
    EXPECT_EQ (p.trackLabel.getY(), p.keysButton.getY());
    EXPECT_LE (p.trackLabel.getRight(), p.keysButton.getX());
    EXPECT_GE (p.trackLabel.getWidth() - p.trackLabel.getBorderSize().getLeftAndRight(),
               (int) std::ceil (p.trackLabel.getFont().getStringWidthFloat (p.trackLabel.getText())));
}
