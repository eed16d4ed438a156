// The Sequencer page built off screen around a stand-in window: its layout, its actions
// driven through its controls, and its transport.
#include <gtest/gtest.h>
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/app/MessagePump.h"
#include "tests/pages/PageRig.h"

namespace
{
// The button's own click, as its listeners get it (mouse clicks come in the window test).
void click (juce::Button& b)
{
    b.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

TEST (SequencerPageLayout, Below880PixelsTheSecondRowsAppearAndHearItAndThePatternBarsMove)
{
    PageUnderTest wide (1400, 640), edge (880, 640), narrow (879, 640);
    auto& w = *wide.page;
    auto& e = *edge.page;
    auto& n = *narrow.page;

    // Wide enough for everything: bars and grid sit on the transport row, the right-hand
    // group on the bottom row.
    EXPECT_EQ (w.barsSlider.getY(), w.playButton.getY() + 2);
    EXPECT_EQ (w.exportButton.getY(), w.viewButton.getY());
    EXPECT_GE (w.soundInButton.getWidth(), 96);

    // At 880 px "Hear it" keeps its place and the pattern length stays on the pattern row.
    for (auto* p : { &w, &e })
    {
        EXPECT_GE (p->hearItButton.getWidth(), 58);
        EXPECT_EQ (p->patternBarsLabel.getText(), "Bars");
        EXPECT_EQ (p->patternBarsSlider.getY(), p->patternBox.getY() + 1);
    }

    // Narrow: a second transport row and a second bottom row.
    EXPECT_EQ (n.barsSlider.getY(), 28 + 4 + 2);
    EXPECT_EQ (n.gridBox.getY(), 28 + 4 + 2);
    EXPECT_EQ (n.helpButton.getY(), 28 + 4);
    EXPECT_EQ (n.hearItButton.getWidth(), 0);
    EXPECT_LE (n.soundInButton.getWidth(), e.soundInButton.getWidth());
    EXPECT_EQ (n.patternBarsLabel.getText(), "Pattern bars");
    EXPECT_EQ (n.patternBarsSlider.getY(), n.gridBox.getY());
    EXPECT_EQ (n.exportButton.getBottom(), 640);
    EXPECT_EQ (n.viewButton.getBottom(), 640 - 28 - 4);
    EXPECT_EQ (n.keysButton.getY(), n.exportButton.getY());
    EXPECT_EQ (n.trackLabel.getY(), n.viewButton.getY());
    EXPECT_EQ (n.pianoRoll.getBottom(), n.viewButton.getY() - 4);
}

TEST (SequencerPageLayout, TheHeightLabelGivesWayBeforeTheHeightButtonsAndTheToolBoxKeepsTheRest)
{
    PageUnderTest page (1000, 640);
    auto& p = *page.page;
    EXPECT_EQ (p.heightLabel.getWidth(), 46);
    EXPECT_EQ (p.shorterButton.getRight(), 1000);
    EXPECT_EQ (p.tallerButton.getRight(), 1000 - 28);
    EXPECT_EQ (p.toolBox.getRight() + 6, p.heightLabel.getX());

    // A page so narrow that 190 px or less are left for the height controls.
    p.setSize (900, 640);
    const int free = p.shorterButton.getX() - 28 - p.patternBarsSlider.getRight();
    if (free <= 190)
        EXPECT_EQ (p.heightLabel.getWidth(), 0);
    EXPECT_EQ (p.tallerButton.getWidth(), 26);
    EXPECT_EQ (p.shorterButton.getWidth(), 26);
}

TEST (SequencerPageLayout, AutomationLanesTakeAQuarterOfTheViewAreaWithin110And180)
{
    struct Case
    {
        int viewHeight;
        int lanes;
    };
    for (const auto& c : { Case { 300, 110 }, Case { 1000, 180 }, Case { 600, 150 }, Case { 80, 80 } })
    {
        // The rows above and below the view area keep their heights.
        PageUnderTest page (1000, 1000);
        auto& p = *page.page;
        p.setSize (1000, c.viewHeight + 1000 - p.viewArea.getHeight());
        ASSERT_EQ (p.viewArea.getHeight(), c.viewHeight);
        p.automationShown = true;
        p.resized();
        EXPECT_EQ (p.lanesArea.getHeight(), c.lanes) << c.viewHeight;
        EXPECT_EQ (p.lanesArea.getBottom(), p.viewArea.getBottom());
        EXPECT_EQ (p.lanesArea.getWidth(), 1000);
        EXPECT_EQ (p.pianoRoll.getHeight(), juce::jmax (0, c.viewHeight - c.lanes - 2)) << c.viewHeight;

        // With the mixer shown the lanes get no room.
        p.mixerShown = true;
        p.resized();
        EXPECT_TRUE (p.lanesArea.isEmpty());
    }
}

TEST (SequencerPageLayout, ThePageListsItsFortyOneComponentsWithTheShownViewFirst)
{
    PageUnderTest page;
    const auto list = page.page->pageComponents();
    EXPECT_EQ (list.size(), 41u);
    EXPECT_EQ (list.front(), &page.page->pianoRoll);
    EXPECT_EQ (list.back(), &page.page->trackLabel);
    for (auto* c : list)
        EXPECT_EQ (c->getParentComponent(), page.page.get());
}

TEST (SequencerPageActions, ANewLaneSwitchesOnTheEffectOrFilterItMoves)
{
    PageUnderTest page;
    auto& rig = page.rig;
    auto& layer = rig.layers[2];
    setEffectParam (layer.effects, "delay_on", 0.0);
    setEffectParam (layer.effects, "dist_on", 0.0);
    setLayerParam (layer, "filter", 0.0);
    const auto before = effectParamsToVar (layer.effects);   // every effect setting, to see what changed

    page.page->laneAdded (2, "dist_on");
    EXPECT_TRUE (effectParamsToVar (layer.effects) == before) << "a stepped setting switches nothing";
    page.page->laneAdded (2, "@tempo");
    EXPECT_TRUE (effectParamsToVar (layer.effects) == before);
    EXPECT_EQ (getLayerParam (layer, "filter"), 0.0);

    page.page->laneAdded (2, "delay_feedback");
    EXPECT_EQ (getEffectParam (layer.effects, "delay_on"), 1.0);
    EXPECT_EQ (getEffectParam (layer.effects, "dist_on"), 0.0);
    EXPECT_GE (rig.spoolTapes, 1);

    page.page->laneAdded (2, "cutoff");
    EXPECT_EQ (getLayerParam (layer, "filter"), 1.0);
    EXPECT_EQ (rig.layerControlRefreshes, 0) << "not the edited layer";
    page.page->laneAdded (0, "volume");
    EXPECT_EQ (rig.layerControlRefreshes, 1);
}

TEST (SequencerPageActions, TheBarsSliderKeepsTheLoopInsideTheSong)
{
    struct Case
    {
        double loopStart, loopEnd;
        int bars;
        double start, end;
    };
    const Case cases[] = {
        { 0, 16, 8, 0, 32 },   // a loop over the whole song grows with it
        { 4, 12, 2, 4, 8 },
        { 4, 12, 1, 0, 4 },
        { 4, 12, 8, 4, 12 },
    };
    for (const auto& c : cases)
    {
        PageUnderTest page;
        auto& song = page.rig.song;
        song.bars = 4;
        song.loopStart = c.loopStart;
        song.loopEnd = c.loopEnd;
        page.page->refreshTransport();
        page.page->barsSlider.setValue (c.bars, juce::sendNotificationSync);
        EXPECT_EQ (song.bars, c.bars);
        EXPECT_DOUBLE_EQ (song.loopStart, c.start) << c.loopStart << ".." << c.loopEnd << " to " << c.bars;
        EXPECT_DOUBLE_EQ (song.loopEnd, c.end) << c.loopStart << ".." << c.loopEnd << " to " << c.bars;
        EXPECT_EQ (page.rig.undo.size(), 1u);
    }

    // A song that now ends at or before the start position starts from 0.
    PageUnderTest page;
    page.rig.songPlayer.startBeat = 10.0;
    page.page->barsSlider.setValue (2, juce::sendNotificationSync);
    EXPECT_EQ (page.rig.songPlayer.startBeat.load(), 0.0);
}

TEST (SequencerPageActions, TapTempoMeasuresFromTheSecondTapAsOneUndoStepAndAPauseStartsAgain)
{
    PageUnderTest page;
    auto& p = *page.page;
    double now = 100.0;
    p.tapClock = [&now] { return now; };

    click (p.tapButton);
    EXPECT_EQ (page.rig.undo.size(), 0u);
    EXPECT_DOUBLE_EQ (page.rig.song.bpm, 120.0);
    for (int tap = 0; tap < 3; ++tap)
    {
        now += 0.5;
        page.rig.song.bpm = 99.0;   // to see each tap set it
        click (p.tapButton);
        EXPECT_DOUBLE_EQ (page.rig.song.bpm, 120.0);
    }
    EXPECT_EQ (page.rig.undo.size(), 1u) << "one undo step for the run";
    EXPECT_DOUBLE_EQ (p.tempoSlider.getValue(), 120.0);

    // After 2.5 s a tap starts a new run and changes nothing.
    now += 2.5;
    page.rig.song.bpm = 99.0;
    click (p.tapButton);
    EXPECT_DOUBLE_EQ (page.rig.song.bpm, 99.0);
    EXPECT_EQ (p.tapTimes.size(), 1);

    // A run measured with 0.4 s taps: 150, rounded to one decimal.
    now += 0.4;
    click (p.tapButton);
    EXPECT_DOUBLE_EQ (page.rig.song.bpm, 150.0);
    EXPECT_EQ (page.rig.undo.size(), 2u);
}

TEST (SequencerPageActions, LoopTogglesTheOpenPatternsLoopOrTheSongsAndClickFollowGridClearWork)
{
    PageUnderTest page;
    auto& p = *page.page;
    auto& song = page.rig.song;

    // The song's loop, made the whole song when it had no length.
    song.loopStart = song.loopEnd = 0.0;
    click (p.loopButton);
    EXPECT_TRUE (song.loop);
    EXPECT_DOUBLE_EQ (song.loopEnd, 16.0);
    EXPECT_TRUE (p.loopButton.getToggleState());

    // With a pattern open only its own loop changes.
    Pattern pattern;
    pattern.id = 3;
    pattern.loop = true;
    song.patterns.push_back (pattern);
    p.editorHost.openPatternId = 3;
    click (p.loopButton);
    EXPECT_FALSE (song.patterns[0].loop);
    EXPECT_TRUE (song.loop);
    EXPECT_FALSE (p.loopButton.getToggleState());

    click (p.clickButton);
    EXPECT_TRUE (page.rig.songPlayer.metronome.load());
    EXPECT_TRUE (p.clickButton.getToggleState());
    click (p.followButton);
    EXPECT_TRUE (p.followPlayhead);

    p.gridBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (p.editorHost.gridStep, 1.0 / 3.0);
    p.toolBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (p.editorHost.tool, 3);

    // Clear track empties the edited track's own notes only, as one undo step.
    p.editorHost.openPatternId = 0;
    song.notes[0].push_back (Note { 60, 0.0, 1.0, 0.8f, false });
    song.notes[1].push_back (Note { 62, 0.0, 1.0, 0.8f, false });
    const auto steps = page.rig.undo.size();
    click (p.clearTrackButton);
    EXPECT_TRUE (song.notes[0].empty());
    EXPECT_EQ (song.notes[1].size(), 1u);
    EXPECT_EQ (page.rig.undo.size(), steps + 1);
    EXPECT_EQ (p.trackLabel.getText(), "Track: Layer 1  (0 notes)");

    click (p.importMidiButton);
    click (p.exportButton);
    EXPECT_EQ (page.rig.imports, 1);
    EXPECT_EQ (page.rig.exportMenus, 1);
    click (p.soundInButton);
    EXPECT_TRUE (p.soundInButton.getToggleState());
    click (p.hearItButton);
    EXPECT_TRUE (page.rig.hear);
}

TEST (SequencerPageTransport, PlayRecordAndStopMoveTheTakeIntoTheTrackOrThePattern)
{
    PageUnderTest page;
    auto& p = *page.page;
    auto& rig = page.rig;
    rig.edited = 5;

    // Record starts the song and the take on the edited track, as one undo step.
    click (p.recordButton);
    EXPECT_TRUE (rig.songPlayer.playing.load());
    EXPECT_TRUE (rig.songPlayer.recording.load());
    EXPECT_EQ (rig.songPlayer.recordTrack.load(), 5);
    EXPECT_EQ (p.playButton.getButtonText(), "Stop");
    EXPECT_EQ (rig.undo.size(), 1u);

    rig.pushEvent (60, 1.0, true, 5);
    rig.pushEvent (60, 2.0, false, 5);
    rig.pushEvent (67, 3.0, true, 5);
    p.updateStatus();
    EXPECT_EQ (rig.song.notes[5].size(), 1u);

    // Stop during the take: the held note is dropped.
    click (p.playButton);
    EXPECT_FALSE (rig.songPlayer.playing.load());
    EXPECT_FALSE (rig.songPlayer.recording.load());
    EXPECT_EQ (rig.song.notes[5].size(), 1u);
    EXPECT_EQ (p.playButton.getButtonText(), "Play");

    // A take into the open pattern, ended by Record with a note still held.
    Pattern pattern;
    pattern.id = 9;
    pattern.length = 4.0;
    rig.song.patterns.push_back (pattern);
    p.editorHost.openPatternId = 9;
    click (p.recordButton);
    rig.pushEvent (48, 3.0, true, 5);
    rig.songPlayer.playhead = 1.0;   // wrapped at the pattern's end
    click (p.recordButton);
    EXPECT_TRUE (rig.songPlayer.playing.load()) << "ending a take keeps the song playing";
    ASSERT_EQ (rig.song.patterns[0].notes.size(), 1u);
    EXPECT_DOUBLE_EQ (rig.song.patterns[0].notes[0].length, 2.0);
    EXPECT_EQ (rig.song.notes[5].size(), 1u);
}

TEST (SequencerPageTransport, APlayheadSetWhilePlayingRestartsTheSongFromThere)
{
    PageUnderTest page;
    auto& player = page.rig.songPlayer;
    page.page->editorHost.setPlayhead (6.0);
    EXPECT_EQ (player.startBeat.load(), 6.0);
    EXPECT_FALSE (player.playing.load());

    player.playing = true;
    page.page->editorHost.setPlayhead (2.0);
    EXPECT_FALSE (player.playing.load());
    EXPECT_EQ (player.startBeat.load(), 2.0);
    EXPECT_TRUE (windowtest::pumpUntil ([&] { return player.playing.load(); }));
}

TEST (SequencerPageTransport, TheEditorHostEditsThroughTheWindow)
{
    PageUnderTest page;
    auto& e = page.page->editorHost;
    page.rig.layers[4].source = 2;
    EXPECT_TRUE (e.isDrumTrack (4));
    EXPECT_FALSE (e.isDrumTrack (3));
    e.beforeEdit();
    EXPECT_EQ (page.rig.undo.size(), 1u);
    page.rig.song.bpm = 90.0;
    page.rig.song.bars = 12;
    e.afterEdit();
    EXPECT_DOUBLE_EQ (page.page->tempoSlider.getValue(), 90.0);
    EXPECT_DOUBLE_EQ (page.page->barsSlider.getValue(), 12.0);
    e.setGridChoice (6);
    EXPECT_DOUBLE_EQ (e.gridStep, 1.0 / 3.0);
    EXPECT_EQ (page.page->gridBox.getSelectedId(), 7);
    e.setTrackMix (1, 0, 0.25f);
    EXPECT_FLOAT_EQ (e.trackMix (1, 0), 0.25f);
}

TEST (SequencerPageTransport, TheViewButtonShowsTheArrangementWhichThenTakesTheLoopTheZoomAndTheKeys)
{
    PageUnderTest page;
    auto& p = *page.page;
    auto& song = page.rig.song;
    Pattern pattern;
    pattern.id = 2;
    song.patterns.push_back (pattern);
    p.editorHost.openPatternId = 2;
    p.refreshTrackNotesList();
    ASSERT_NE (p.openPattern(), nullptr);

    const int published = page.rig.publishes;
    click (p.viewButton);
    EXPECT_TRUE (p.arrangementShown);
    EXPECT_EQ (p.shownView(), &p.arrangeView);
    EXPECT_TRUE (p.arrangeView.isVisible());
    EXPECT_FALSE (p.pianoRoll.isVisible());
    EXPECT_EQ (p.viewButton.getButtonText(), "Piano roll");
    EXPECT_GT (page.rig.publishes, published);
    EXPECT_EQ (p.openPattern(), nullptr) << "the arrangement edits the whole song";

    // With the arrangement shown Loop is the song's, whatever pattern is open.
    click (p.loopButton);
    EXPECT_TRUE (song.loop);
    EXPECT_TRUE (song.patterns[0].loop);
    const float lanes = p.arrangeView.laneHeight();
    const float rows = p.pianoRoll.rowHeight;
    click (p.tallerButton);
    EXPECT_GT (p.arrangeView.laneHeight(), lanes);
    EXPECT_EQ (p.pianoRoll.rowHeight, rows);

    // A clip's chop reaches the window once its menu has closed.
    p.editorHost.chopClipToTrack (1, 0, 2);
    EXPECT_TRUE (page.rig.chops.empty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (page.rig.chops.size(), 1u);
    EXPECT_EQ (page.rig.chops[0][2], 2);

    click (p.viewButton);
    EXPECT_FALSE (p.arrangementShown);
    EXPECT_EQ (p.shownView(), &p.pianoRoll);
    EXPECT_EQ (p.viewButton.getButtonText(), "Arrangement");
}
