/*
 * Runs the song page: transport, pattern row, views and song commands. The constructor sets up the
 * controls, wires the editorHost callbacks through which the views reach the song, then binds the
 * views and refreshes. Song edits are made in place, with songEditBegins before the change for
 * undo and publishSong after it; refreshTransport copies player and song state back into the
 * controls. updateStatus is the polling side: it drains recorded MIDI, follows the playhead and
 * notices when playing has changed elsewhere. The flags mixerShown, arrangementShown and
 * stepsShown steer which view is visible.
 */
#include "pages/SequencerPage.h"
#include "editors/TrackColours.h"
#include "model/Automation.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "pages/ButtonRow.h"
#include "editors/ControlWidths.h"
#include "pages/TapTempo.h"

namespace
{
// Page width in pixels under which resized folds the controls onto more rows and leaves out
// hearItButton.
constexpr int compactBelow = 880;

const juce::Colour playOnColour (0xff3f9a5a);
const juce::Colour recordOnColour (0xffb84a3a);
const juce::Colour switchOnColour (0xff2f6fa8);

// The control gets the next `width` pixels of the row (or what is left), then a gap.
void place (juce::Rectangle<int>& row, juce::Component& c, int width, int gap = 0)
{
    c.setBounds (row.removeFromLeft (juce::jmax (0, width)));
    row.removeFromLeft (gap);
}

// 2 px below the top of its place and 4 px less high: the sliders and boxes of a row.
juce::Rectangle<int> inset (juce::Rectangle<int> r, int by)
{
    // With by = 2 a 28 px row yields a 24 px control, and with by = 1 a 26 px row does too. The
    // limits keep a row shorter than that from giving a negative height.
    return r.withTrimmedTop (juce::jmin (by, r.getHeight())).withHeight (juce::jmax (0, r.getHeight() - 2 * by));
}

void placeInset (juce::Rectangle<int>& row, juce::Component& c, int width, int by)
{
    c.setBounds (inset (row.removeFromLeft (juce::jmax (0, width)), by));
}

void setUp (juce::TextButton& b, juce::Colour onColour = {}, bool takesFocus = false)
{
    // The default colour is transparent and stands for keeping the look and feel's own on-colour.
    if (! onColour.isTransparent())
        b.setColour (juce::TextButton::buttonOnColourId, onColour);
    // Without focus on a click, the keyboard stays with the view being edited, so its shortcuts go
    // on working after a button press.
    b.setMouseClickGrabsKeyboardFocus (takesFocus);
}

void setUpLabel (juce::Label& l, float height, bool bold, juce::Justification justification)
{
    l.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    l.setJustificationType (justification);
}
} // namespace

// The controls are set up first, then the callbacks, and the refreshes run last because they read
// through all of it. tapClock is a replaceable function, so the tap times can come from another
// clock.
SequencerPage::SequencerPage (Host& h) : host (h), editorHost (h.currentSong(), h.currentTuning())
{
    tapClock = [] { return tapClockSeconds(); };
    buildControls();
    bindEditorHost();
    bindPatternRow();
    setArrangement (&arrangeView);
    bindStepGridAndLanes();
    bindPickers();
    refreshTrackNotesList();
    refreshTransport();
}

SequencerPage::~SequencerPage() = default;

void SequencerPage::buildControls()
{
    addChildComponent (pianoRoll);

    setUp (playButton, playOnColour);
    setUp (recordButton, recordOnColour);
    setUp (soundInButton, recordOnColour);
    soundInButton.setTooltip ("Sound in: Record takes the sound card's input (a mic, a guitar, line in) onto the selected "
                              "track as a sound clip while the song plays. Pick the input in Audio / MIDI...");
    setUp (hearItButton, switchOnColour);
    hearItButton.setTooltip ("Hear the input live through the selected track's effects while Sound in is on (headphones: "
                             "a microphone near speakers can feed back). The take is saved without the effects.");
    setUp (loopButton, switchOnColour);
    setUp (clickButton, switchOnColour);
    setUp (followButton, switchOnColour);
    followButton.setTooltip ("Scroll the view along with the playhead while the song plays");

    for (auto* l : { &tempoLabel, &barsLabel, &gridLabel })
        setUpLabel (*l, 12.0f, false, juce::Justification::centredRight);
    tempoSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 78, 20);
    tempoSlider.setRange (20.0, 300.0, 0.1);
    tempoSlider.setTextValueSuffix (" bpm");
    setUp (tapButton);
    tapButton.setTooltip ("Tap in time with the music to set the tempo");

    barsSlider.setSliderStyle (juce::Slider::IncDecButtons);
    barsSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 44, 20);
    barsSlider.setRange (1.0, 999.0, 1.0);

    const juce::StringArray grids { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/8 triplet", "1/16 triplet" };
    // ComboBox ids start at 1, since 0 means nothing selected. The list's order must match
    // gridStepTable, which gridChanged indexes with id - 1: "1/16" is id 5, entry 4.
    for (int i = 0; i < grids.size(); ++i)
        gridBox.addItem (grids[i], i + 1);
    setUp (helpButton);
    setUpLabel (positionLabel, 13.0f, true, juce::Justification::centredLeft);
    positionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff59c3ff));

    setUpLabel (patternLabel, 12.0f, false, juce::Justification::centredRight);
    patternBox.setTooltip ("The pattern open in the piano roll (or the track's own notes). Placing puts this one in the arrangement.");
    setUp (newPatternButton);
    newPatternButton.getProperties().set ("icon", "add");
    newPatternButton.setTooltip ("A new, empty pattern a bar long");
    setUp (makePatternButton);
    makePatternButton.setTooltip ("The selected notes become a pattern, placed where they were (Ctrl + P)");
    setUp (patternMenuButton);
    patternMenuButton.setTooltip ("Rename, copy, dissolve or delete the pattern (or right-click its block in the arrangement)");
    setUp (placeButton, switchOnColour);
    // placeButton and stepsButton flip their own state on a click. The transport buttons do not:
    // refreshTransport sets theirs from the player and the song.
    placeButton.setClickingTogglesState (true);
    placeButton.setTooltip ("While on: click a track's lane in the arrangement to place the pattern, drag to repeat it");
    setUp (stepsButton, switchOnColour);
    stepsButton.setClickingTogglesState (true);
    stepsButton.getProperties().set ("icon", "sequencer");
    stepsButton.setTooltip ("Draw the pattern as rows of steps, like a drum machine");
    setUpLabel (patternBarsLabel, 12.0f, false, juce::Justification::centredRight);
    patternBarsSlider.setSliderStyle (juce::Slider::IncDecButtons);
    patternBarsSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 36, 20);
    // The 0.25 interval is the step that patternBarsAfterChange recognises as a press of + or -,
    // so the two must agree.
    patternBarsSlider.setRange (0.25, 64.0, 0.25);
    patternBarsSlider.setTooltip ("The open pattern's length in bars. + and - go a whole bar (a quarter below one bar); or "
                                  "type a length like 0.5 or 3");

    toolBox.setTooltip ("What the left mouse does in the piano roll. Draw: click or drag on empty space makes a note. "
                        "Select: drag a box round notes. Velocity: drag a note up or down for louder or softer. Erase: "
                        "click or drag over notes. Keys D, S, V, E");
    toolBox.setWantsKeyboardFocus (false);
    toolBox.setMouseClickGrabsKeyboardFocus (false);
    setUpLabel (heightLabel, 12.0f, false, juce::Justification::centredRight);
    setUp (tallerButton);
    tallerButton.setTooltip ("Taller rows in the piano roll, taller lanes in the arrangement (Alt + wheel)");
    setUp (shorterButton);
    shorterButton.setTooltip ("Shorter rows in the piano roll, shorter lanes in the arrangement (Alt + wheel)");

    setUp (viewButton, switchOnColour);
    mixerButton.setColour (juce::TextButton::buttonOnColourId, switchOnColour);
    mixerButton.setTooltip ("The mixer: every track's volume, pan, sends, mute and solo side by side, the two sends and the master");
    automationButton.setColour (juce::TextButton::buttonOnColourId, switchOnColour);
    automationButton.setTooltip ("Automation: draw how a setting of the selected track (volume, filter, an effect, Spool...) "
                                 "changes along the song");
    for (auto* b : { &songUndoButton, &songRedoButton, &quantiseButton, &clearTrackButton, &keysButton })
        setUp (*b);
    setUpLabel (trackLabel, 12.0f, false, juce::Justification::centredLeft);
    exportButton.setTooltip ("The song as a sound file (WAV, MP3, FLAC, OGG), each track as its own, or as a MIDI file");

    // Controls whose views or choices arrive with other parts of the program stay off
    // until those are bound.
    mixerButton.setEnabled (false);
    automationButton.setEnabled (false);
    viewButton.setEnabled (false);
    stepsButton.setEnabled (false);

    for (auto* c : pageComponents())
        if (c != shownView())
            addAndMakeVisible (c);

    // What each control does.
    playButton.onClick = [this] { togglePlay(); };
    recordButton.onClick = [this] { toggleMidiRecording(); };
    soundInButton.onClick = [this]
    {
        host.toggleSoundIn();
        refreshSoundInButton();
    };
    hearItButton.onClick = [this]
    {
        // The button shows what the host reports afterwards, so a request the host did not take up
        // is not shown as on.
        host.setHearsInput (! host.hearsInput());
        hearItButton.setToggleState (host.hearsInput(), juce::dontSendNotification);
    };
    loopButton.onClick = [this] { toggleLoop(); };
    clickButton.onClick = [this]
    {
        auto& m = host.player().metronome;
        m = ! m.load();
        refreshTransport();
    };
    followButton.onClick = [this]
    {
        followPlayhead = ! followPlayhead;
        host.followChanged (followPlayhead);
        refreshTransport();
    };
    // The undo step is taken when the drag starts; the value changes that follow just set the
    // tempo and publish, so a whole drag undoes at once.
    tempoSlider.onDragStart = [this] { host.songEditBegins(); };
    tempoSlider.onValueChange = [this]
    {
        host.currentSong().bpm = tempoSlider.getValue();
        host.publishSong();
    };
    tapButton.onClick = [this] { tapTempoClicked(); };
    barsSlider.onValueChange = [this] { barsChanged ((int) barsSlider.getValue()); };
    gridBox.onChange = [this] { gridChanged (gridBox.getSelectedId()); };
    tallerButton.onClick = [this] { zoomHeight (1); };
    shorterButton.onClick = [this] { zoomHeight (-1); };
    // The button sends the key Q to the shown timeline, so the click and the shortcut run the same
    // code.
    quantiseButton.onClick = [this] { forwardKeyToSequencerView (juce::KeyPress ('q')); };
    clearTrackButton.onClick = [this] { clearTrack(); };
    keysButton.onClick = [this]
    {
        host.setKeysPlayThisTrack (! host.keysPlayThisTrack());
        refreshKeyPlayButton();
    };
    importMidiButton.onClick = [this] { host.importMidi(); };
    exportButton.onClick = [this] { host.showExportMenu (exportButton); };
    viewButton.onClick = [this] { toggleView(); };
    mixerButton.onClick = [this] { toggleMixer(); };
    automationButton.onClick = [this] { toggleAutomation(); };
    songUndoButton.onClick = [this] { host.stepSongHistory (false); };
    songRedoButton.onClick = [this] { host.stepSongHistory (true); };

    // The grid's handler sets the step.
    gridBox.setSelectedId (5, juce::sendNotificationSync);
}

void SequencerPage::bindEditorHost()
{
    auto& e = editorHost;
    // The setting is a number, so it is rounded before the comparison. A track without a layer is
    // not a drum track.
    e.isDrumTrack = [this] (int track)
    {
        const auto* layer = host.trackLayer (track);
        return layer != nullptr && juce::roundToInt (getLayerParam (*layer, "source")) == 2;
    };
    // beforeEdit has to run ahead of a change and afterEdit once it is made, so that undo has the
    // old state and the published song the new one.
    e.beforeEdit = [this] { host.songEditBegins(); };
    e.afterEdit = [this]
    {
        host.publishSong();
        const auto& song = host.currentSong();
        // Set silently: a tempo changed by the edit would otherwise run the slider's handler and
        // publish the song a second time.
        setSliderSilently (tempoSlider, song.bpm);
        setSliderSilently (barsSlider, song.bars);
        if (auto* p = findPattern (host.currentSong(), editorHost.openPatternId))
            setSliderSilently (patternBarsSlider, p->length / juce::jmax (1, song.beatsPerBar));
        // The note count beside the track's name follows every edit.
        refreshTrackLabel();
    };
    e.trackOrder = [this] { return host.trackOrder(); };
    e.trackName = [this] (int track) { return host.trackName (track); };
    e.currentTrack = [this] { return host.editedLayer(); };
    // Selecting the track that is already edited does nothing, whereas editTrack below also leaves
    // the arrangement and refreshes.
    e.selectTrack = [this] (int track)
    {
        if (track != host.editedLayer())
            host.selectEditedLayer (track);
    };
    e.editTrack = [this] (int track)
    {
        host.selectEditedLayer (track);
        arrangementShown = false;
        refreshTrackNotesList();
        host.publishSong();
        refreshTransport();
    };
    e.playheadBeat = [this] { return playheadBeat(); };
    e.isPlaying = [this] { return host.player().playing.load(); };
    e.setPlayhead = [this] (double beat) { setPlayhead (beat); };
    e.auditionNote = [this] (int, int pitch, bool on) { host.auditionNote (pitch, on); };
    // The synchronous notification runs gridChanged before this returns, so the caller finds the
    // new grid step in place. Index 4 becomes id 5.
    e.setGridChoice = [this] (int index) { gridBox.setSelectedId (index + 1, juce::sendNotificationSync); };
    e.refreshTransport = [this] { refreshTransport(); };
    e.trackFlag = [this] (int track, int which) { return host.trackFlag (track, which); };
    e.toggleTrackFlag = [this] (int track, int which)
    {
        host.toggleTrackFlag (track, which);
        host.refreshLayerList();
    };
    // A value of 0 for which is the volume and any other the pan, as in setTrackMix. A track
    // without a layer reads 0.
    e.trackMix = [this] (int track, int which)
    {
        const auto* layer = host.trackLayer (track);
        return layer != nullptr ? (float) getLayerParam (*layer, which == 0 ? "volume" : "pan") : 0.0f;
    };
    e.setTrackMix = [this] (int track, int which, float value)
    {
        if (auto* layer = host.trackLayer (track))
            setLayerParam (*layer, which == 0 ? "volume" : "pan", value);
        if (track == host.editedLayer())
            host.refreshLayerControls();
    };
    e.setTool = [this] (int tool) { pickers.setTool (tool); };
    e.chopClipToTrack = [this] (int track, int clip, int mode)
    {
        // The clip's menu has closed before its clip is chopped.
        juce::Component::SafePointer<SequencerPage> safe (this);
        // Runs from the message loop after this call has returned; the page may be gone by then,
        // hence the SafePointer.
        juce::MessageManager::callAsync ([safe, track, clip, mode]
        {
            if (safe != nullptr)
                safe->host.chopClip (track, clip, mode);
        });
    };
}

// Common end of the view setters: a null view disables its button and a real one joins the page
// hidden. The setter must store its pointer first, because the layout run here reads the members.
void SequencerPage::bindView (juce::Component* view, juce::Button& button)
{
    if (view != nullptr)
        addChildComponent (view);
    button.setEnabled (view != nullptr);
    refreshTrackNotesList();
    resized();
}

void SequencerPage::setArrangement (TimelineView* view)
{
    arrangement = view;
    bindView (view, viewButton);
}

void SequencerPage::setStepGrid (juce::Component* view)
{
    stepGrid = view;
    bindView (view, stepsButton);
}

void SequencerPage::setMixer (juce::Component* view)
{
    mixer = view;
    bindView (view, mixerButton);
}

void SequencerPage::setAutomationLanes (juce::Component* view)
{
    automationLanes = view;
    bindView (view, automationButton);
}

juce::Component* SequencerPage::shownView()
{
    // Several flags can be on at once, so the order decides: mixer over arrangement over steps,
    // with the piano roll when none applies. Closing the mixer thus brings back what lay under it.
    if (mixerShown && mixer != nullptr)
        return mixer;
    if (arrangementShown && arrangement != nullptr)
        return arrangement;
    if (stepsInView())
        return stepGrid;
    return &pianoRoll;
}

TimelineView& SequencerPage::shownTimeline()
{
    // Neither the mixer nor the step grid counts here: keys, height zoom and playhead following go
    // to the arrangement or the piano roll behind them.
    if (arrangementShown && arrangement != nullptr)
        return *arrangement;
    return pianoRoll;
}

Pattern* SequencerPage::openPattern()
{
    // In the arrangement no pattern counts as open, so recording goes to the track and the loop
    // button to the song. editorHost.openPatternId is not cleared here, so the pattern is found
    // again once the arrangement is left.
    if (arrangementShown)
        return nullptr;
    return findPattern (host.currentSong(), editorHost.openPatternId);
}

std::vector<juce::Component*> SequencerPage::pageComponents()
{
    return { shownView(), &patternBox, &patternLabel, &patternBarsLabel, &newPatternButton, &makePatternButton,
             &placeButton, &stepsButton, &patternMenuButton, &patternBarsSlider, &tapButton, &toolBox, &tallerButton,
             &shorterButton, &heightLabel, &playButton, &recordButton, &soundInButton, &hearItButton, &loopButton,
             &clickButton, &followButton, &quantiseButton, &clearTrackButton, &importMidiButton, &exportButton,
             &viewButton, &mixerButton, &automationButton, &helpButton, &songUndoButton, &songRedoButton, &keysButton,
             &tempoSlider, &barsSlider, &gridBox, &tempoLabel, &barsLabel, &gridLabel, &positionLabel, &trackLabel };
}

void SequencerPage::refreshShownView()
{
    auto* shown = shownView();
    for (auto* view : std::initializer_list<juce::Component*> { &pianoRoll, arrangement, stepGrid, mixer })
        if (view != nullptr)
            view->setVisible (view == shown);
    // The lanes go under the piano roll or the arrangement, not the mixer or the step grid.
    // layoutViews tests the same three conditions.
    if (automationLanes != nullptr)
        automationLanes->setVisible (automationShown && ! mixerShown && ! stepsInView());
    // refreshLanes belongs to the page's own automation view; setAutomationLanes takes any
    // component, so the pointer is compared first.
    if (automationLanes == &automationView && automationView.isVisible())
        automationView.refreshLanes();
    stepsButton.setToggleState (stepsShown, juce::dontSendNotification);
    // Swing is stored as a fraction and shown as a percentage: 0.25 reads 25.
    if (auto* pattern = findPattern (host.currentSong(), editorHost.openPatternId))
        stepGridView.swing.setValue (pattern->swing * 100.0, juce::dontSendNotification);
    if (isShowing() && shown->getWantsKeyboardFocus())
        shown->grabKeyboardFocus();

    // The lanes make room for themselves, or give it back, when the view under them changes.
    const bool lanesWanted = automationShown && ! mixerShown && ! stepsInView();
    // A filled lanesArea means the lanes have room now; layout runs again when that differs from
    // what is wanted. Before the first layout viewArea has no height, and the coming resized takes
    // care of it.
    if (lanesWanted != ! lanesArea.isEmpty() && viewArea.getHeight() > 0)
        resized();
}

//==============================================================================
void SequencerPage::resized()
{
    // Rows are cut from area in turn: transport, perhaps bars and grid, the pattern row or two,
    // then the commands from the bottom. What remains goes to the views, so the cuts must come
    // before layoutViews.
    auto area = getLocalBounds();
    const int w = area.getWidth();
    const bool compact = w < compactBelow;

    // Every control gets its own width or, when its text needs more in the fonts it is
    // drawn with, that much.
    auto fit = [] (juce::Component& c, int width, int height) { return juce::jmax (width, neededWidth (c, height)); };
    // For buttons whose text changes: room for the widest of the texts, so the row does not shift
    // when the text does.
    auto fitTexts = [] (juce::Component& c, int width, int height, std::initializer_list<const char*> texts)
    {
        for (auto* text : texts)
            width = juce::jmax (width, neededWidthFor (c, text, height));
        return width;
    };

    // The transport row.
    const int soundInWidth = fit (soundInButton, compact ? 70 : 96, 28);
    const int playWidth = fitTexts (playButton, 58, 28, { "Play", "Stop" });
    // The order must match the transport array below, which pairs with it by index. Width 0 takes
    // hearItButton off a compact page.
    const int transportWidths[] = { playWidth, fit (recordButton, 58, 28), soundInWidth, compact ? 0 : fit (hearItButton, 58, 28),
                                    fit (loopButton, 58, 28), fit (clickButton, 58, 28), fit (followButton, 58, 28) };
    const int tempoLabelWidth = fit (tempoLabel, 44, 28), tapWidth = fit (tapButton, 40, 28);
    const int barsLabelWidth = fit (barsLabel, 34, 28), gridLabelWidth = fit (gridLabel, 34, 28);
    const int gridBoxWidth = fit (gridBox, 96, 24), helpWidth = fit (helpButton, 28, 28);
    int transportWidth = tempoLabelWidth + 150 + 3 + tapWidth;
    for (int width : transportWidths)
        transportWidth += width + 3;
    // This sum repeats widths and gaps placed further down, so a change there belongs here too.
    // The position is measured with a long sample text, so growing counts do not break the row.
    const int barsRowWidth = barsLabelWidth + 96 + gridLabelWidth + gridBoxWidth + 4 + helpWidth + 4
                             + neededWidthFor (positionLabel, "Bar 999  beat 4   9999 notes", 28);
    // Bars, grid and the position join the transport row only when all of it fits there.
    const bool secondRow = compact || transportWidth + 3 + barsRowWidth > w;

    auto top = area.removeFromTop (28);
    juce::Component* transport[] = { &playButton, &recordButton, &soundInButton, &hearItButton, &loopButton, &clickButton, &followButton };
    for (size_t i = 0; i < std::size (transport); ++i)
        place (top, *transport[i], transportWidths[i], i + 1 < std::size (transport) ? 3 : 0);
    place (top, tempoLabel, tempoLabelWidth);
    // When compact the slider gives up width so that tapButton and its gap still fit: with 160 px
    // left and a 40 px button it gets 117.
    place (top, tempoSlider, compact ? juce::jmin (150, top.getWidth() - tapWidth - 3) : 150, 3);
    place (top, tapButton, tapWidth);

    // Bars, grid and the position: on the transport row, or a row of their own.
    juce::Rectangle<int> row = top;
    if (secondRow)
    {
        area.removeFromTop (4);
        row = area.removeFromTop (28);
    }
    else
    {
        row.removeFromLeft (3);
    }
    place (row, barsLabel, barsLabelWidth);
    placeInset (row, barsSlider, 96, 2);
    place (row, gridLabel, gridLabelWidth);
    placeInset (row, gridBox, gridBoxWidth, 2);
    row.removeFromLeft (4);
    // The help button is taken from the right end first, so the position label gets whatever is
    // left between.
    helpButton.setBounds (row.removeFromRight (helpWidth));
    row.removeFromRight (4);
    // The text is set before fit measures it on the next line.
    patternBarsLabel.setText (compact ? "Pattern bars" : "Bars", juce::dontSendNotification);
    const int patternBarsLabelWidth = fit (patternBarsLabel, compact ? 80 : 36, 26);

    // The pattern row, and when compact the pattern length on the second row. A row too
    // narrow for the pattern buttons as icons beside the whole tool list folds: the length,
    // the tool list and the height buttons go on a row of their own below it.
    const ButtonRowGroups patternButtons { { &newPatternButton, &makePatternButton, &patternMenuButton },
                                           { &placeButton, &stepsButton } };
    const int patternLabelWidth = fit (patternLabel, 52, 26), patternBoxWidth = compact ? 120 : 150;
    const int toolWidth = fit (toolBox, 136, 24);
    // In order from the tool list: a margin of 4, a gap of 6, the taller button, a gap of 2 and
    // the shorter button, 64 px in all. heightLabel is not counted, since it is dropped when space
    // is short.
    const int heightControlsWidth = 4 + 6 + 26 + 2 + 26;
    const bool foldedPatternRow = compact && patternLabelWidth + patternBoxWidth + 4 + buttonRowWidth (patternButtons, true)
                                                     + toolWidth + heightControlsWidth > w;
    auto placePatternBars = [&] (juce::Rectangle<int>& r)
    {
        place (r, patternBarsLabel, patternBarsLabelWidth);
        placeInset (r, patternBarsSlider, 96, 2);
    };
    if (compact && ! foldedPatternRow)
    {
        placePatternBars (row);
        row.removeFromLeft (4);
    }
    positionLabel.setBounds (row);

    // The pattern buttons shrink to their icons before the controls to their right lose
    // the room their texts need.
    area.removeFromTop (4);
    auto patterns = area.removeFromTop (26);
    place (patterns, patternLabel, patternLabelWidth);
    placeInset (patterns, patternBox, patternBoxWidth, 1);
    patterns.removeFromLeft (4);
    // Room the strip must leave for what follows it on the same row. Folded, nothing follows;
    // compact, the length is already on the second row.
    const int rightOfButtons = foldedPatternRow ? 0 : (compact ? 0 : patternBarsLabelWidth + 96) + toolWidth + heightControlsWidth;
    // With 600 px left and 250 needed on the right the strip gets 350; it does not go above 420
    // nor below its icon width.
    const int stripWidth = juce::jlimit (juce::jmin (buttonRowWidth (patternButtons, true), 420), 420,
                                         patterns.getWidth() - rightOfButtons);
    auto strip = patterns.withWidth (juce::jmin (stripWidth, patterns.getWidth()));
    patterns.removeFromLeft (layoutButtonRow (strip, patternButtons));
    if (foldedPatternRow)
    {
        area.removeFromTop (4);
        patterns = area.removeFromTop (26);
    }
    if (! compact || foldedPatternRow)
        placePatternBars (patterns);
    shorterButton.setBounds (patterns.removeFromRight (26));
    patterns.removeFromRight (2);
    tallerButton.setBounds (patterns.removeFromRight (26));
    // The caption gives way first: with 190 px or less left it gets width 0.
    heightLabel.setBounds (patterns.removeFromRight (patterns.getWidth() > 190 ? fit (heightLabel, 46, 26) : 0));
    patterns.removeFromRight (6);
    toolBox.setBounds (inset (patterns.removeFromRight (juce::jlimit (0, toolWidth, patterns.getWidth() - 4)), 1));

    // The song commands at the bottom, and the view area between. The right-hand group
    // takes a row of its own when the commands, the track's name and it do not fit in one.
    const int commandWidths[] = { fitTexts (viewButton, 100, 28, { "Arrangement", "Piano roll" }), fit (mixerButton, 64, 28),
                                  fit (automationButton, 96, 28), fit (songUndoButton, 54, 28), fit (songRedoButton, 54, 28),
                                  fit (quantiseButton, 70, 28), fit (clearTrackButton, 80, 28) };
    const int commandGaps[] = { 4, 4, 4, 3, 3, 3, 6 };
    const int exportWidth = fit (exportButton, 90, 28), importWidth = fit (importMidiButton, 104, 28);
    const int keysWidth = fitTexts (keysButton, 170, 28, { "Keys play: this track", "Keys play: all layers" });
    int bottomWidth = exportWidth + 3 + importWidth + 6 + keysWidth + neededWidth (trackLabel, 28);
    for (size_t i = 0; i < std::size (commandWidths); ++i)
        bottomWidth += commandWidths[i] + commandGaps[i];
    const bool secondBottomRow = compact || bottomWidth > w;

    area.removeFromTop (4);
    auto bottom = area.removeFromBottom (28);
    auto commands = bottom;
    if (secondBottomRow)
    {
        area.removeFromBottom (4);
        commands = area.removeFromBottom (28);
    }
    juce::Component* commandButtons[] = { &viewButton, &mixerButton, &automationButton, &songUndoButton,
                                          &songRedoButton, &quantiseButton, &clearTrackButton };
    for (size_t i = 0; i < std::size (commandButtons); ++i)
        place (commands, *commandButtons[i], commandWidths[i], commandGaps[i]);
    // A reference, not a copy: with one row, what the right-hand group takes also comes off
    // commands, whose remainder becomes the track label's place.
    auto& right = secondBottomRow ? bottom : commands;
    exportButton.setBounds (right.removeFromRight (exportWidth));
    right.removeFromRight (3);
    importMidiButton.setBounds (right.removeFromRight (importWidth));
    right.removeFromRight (6);
    keysButton.setBounds (right.removeFromRight (keysWidth));
    // On a page too narrow for the track's name beside the commands, it goes left of the
    // right-hand group on the lower row, when there is room there.
    right.removeFromRight (6);
    const int trackNeeds = neededWidth (trackLabel, 28);
    const bool trackBelow = secondBottomRow && commands.getWidth() < trackNeeds && right.getWidth() >= trackNeeds;
    trackLabel.setBounds (trackBelow ? right : commands);

    area.removeFromBottom (4);
    layoutViews (area);
}

void SequencerPage::layoutViews (juce::Rectangle<int> area)
{
    viewArea = area;
    lanesArea = {};
    if (automationShown && ! mixerShown && ! stepsInView())
    {
        // A quarter of the height between 110 and 180 px: 600 gives 150, 400 gives 110 instead of
        // 100. On a very low page the lanes get what there is.
        const int height = juce::jmin (area.getHeight(), juce::jlimit (110, 180, area.getHeight() / 4));
        lanesArea = area.removeFromBottom (height);
        area.removeFromBottom (2);
    }
    if (automationLanes != nullptr)
        automationLanes->setBounds (lanesArea);

    // Must be read before setBounds gives the piano roll its height.
    const bool firstPlacement = pianoRoll.getHeight() == 0 && area.getHeight() > 0;
    for (auto* view : std::initializer_list<juce::Component*> { &pianoRoll, arrangement, stepGrid, mixer })
        if (view != nullptr)
            view->setBounds (area);

    // The first time the piano roll has a height, middle C comes to the middle of it.
    if (firstPlacement)
    {
        // With 30 rows the top pitch is 60 + 15 = 75, which puts 60 halfway down. When so many
        // rows fit that this would run below pitch 0, rows - 1 makes 0 the bottom row.
        const int rows = juce::jmax (1, (int) ((float) (pianoRoll.getHeight() - 20 - 12) / pianoRoll.rowHeight));
        const int centred = 60 + rows / 2;
        pianoRoll.topPitch = centred >= rows - 1 ? juce::jmin (127, centred) : rows - 1;
        // The layout made by setBounds used the old topPitch, so it is done again.
        pianoRoll.resized();
    }
}

void SequencerPage::paint (juce::Graphics&) {}

//==============================================================================
void SequencerPage::setSliderSilently (juce::Slider& slider, double value)
{
    // Without a notification the slider's onValueChange stays quiet, so a value copied from the
    // song is not taken for an edit.
    slider.setValue (value, juce::dontSendNotification);
}

void SequencerPage::relayoutTimelines()
{
    pianoRoll.updateScrollRange();
    pianoRoll.resized();
    if (arrangement != nullptr)
    {
        arrangement->updateScrollRange();
        arrangement->resized();
    }
}

void SequencerPage::refreshTransport()
{
    auto& player = host.player();
    auto& song = host.currentSong();
    const bool playing = player.playing.load();
    // Remembered so that updateStatus can tell when playing changed without a call to this method.
    playShown = playing;
    playButton.setToggleState (playing, juce::dontSendNotification);
    playButton.setButtonText (playing ? "Stop" : "Play");
    recordButton.setToggleState (player.recording.load(), juce::dontSendNotification);

    const auto* pattern = findPattern (song, editorHost.openPatternId);
    // The loop button stands for the loop that toggleLoop would switch: the open pattern's in the
    // piano roll, the song's in the arrangement or with no pattern open.
    const bool songLoop = arrangementShown || song.patterns.empty() || pattern == nullptr;
    loopButton.setToggleState (songLoop ? song.loop : pattern->loop, juce::dontSendNotification);
    clickButton.setToggleState (player.metronome.load(), juce::dontSendNotification);
    followButton.setToggleState (followPlayhead, juce::dontSendNotification);
    viewButton.setToggleState (arrangementShown, juce::dontSendNotification);
    viewButton.setButtonText (arrangementShown ? "Piano roll" : "Arrangement");
    refreshSoundInButton();
    hearItButton.setToggleState (host.hearsInput(), juce::dontSendNotification);

    setSliderSilently (tempoSlider, song.bpm);
    setSliderSilently (barsSlider, song.bars);
    // Length is in beats: 8 beats at 4 per bar show as 2 bars. The lower limit of 1 rules out a
    // division by zero.
    if (pattern != nullptr)
        setSliderSilently (patternBarsSlider, pattern->length / juce::jmax (1, song.beatsPerBar));

    songUndoButton.setEnabled (host.songCanUndo());
    songRedoButton.setEnabled (host.songCanRedo());

    refreshKeyPlayButton();
    refreshTrackLabel();
    pickers.updateScaleButton();

    pianoRoll.updateScrollRange();
    pianoRoll.repaint();
    if (arrangement != nullptr)
    {
        arrangement->updateScrollRange();
        arrangement->repaint();
    }
    // The step grid and the lanes show the edited track's pattern and lanes.
    if (stepGrid != nullptr && stepGrid->isVisible())
        stepGrid->repaint();
    if (automationLanes == &automationView && automationView.isVisible())
        automationView.refreshLanes();
}

void SequencerPage::refreshTrackLabel()
{
    const auto& song = host.currentSong();
    const int track = host.editedLayer();
    // Counts the track's own notes; those inside patterns are not included.
    const int notes = track >= 0 && track < Song::numTracks ? (int) song.notes[(size_t) track].size() : 0;
    trackLabel.setText ("Track: " + host.trackName (track) + "  (" + juce::String (notes) + " notes)",
                        juce::dontSendNotification);
    trackLabel.setColour (juce::Label::textColourId, trackColour (track));
}

void SequencerPage::refreshKeyPlayButton()
{
    // The edited layer takes the sound input and the MIDI takes, and the keys when they
    // play one track.
    host.setKeysPlayThisTrack (host.keysPlayThisTrack());
    host.player().recordTrack = host.editedLayer();
    const auto texts = keyPlayTexts (host.keysPlayThisTrack(), host.activeLayerCount(), host.trackName (host.editedLayer()));
    if (keysButton.getButtonText() != texts.button)
        keysButton.setButtonText (texts.button);
    host.setKeyboardCaption (texts.caption);
}

void SequencerPage::refreshSoundInButton()
{
    soundInButton.setToggleState (host.soundInOn(), juce::dontSendNotification);
    const juce::String text = host.soundInTakeRecording() ? "Sound in: REC" : "Sound in";
    // Comparing first keeps the layout from running again at each transport refresh.
    if (soundInButton.getButtonText() != text)
    {
        // The longer text may need a wider button.
        soundInButton.setButtonText (text);
        resized();
    }
}

void SequencerPage::updateStatus()
{
    // Done first, and on a hidden page too, so recorded events leave the player's queue and the
    // note count below includes the new notes.
    const bool recorded = drainRecordedMidi();

    // What moves by itself is the playhead: the views repaint where it was and is, and
    // the automation lanes (which show the value under it) while it moves.
    auto& player = host.player();
    const double beat = playheadBeat();
    const bool playing = player.playing.load();
    if (automationLanes != nullptr && automationLanes->isVisible() && (beat != statusBeat || playing != statusPlaying))
        automationLanes->repaint();
    statusBeat = beat;
    statusPlaying = playing;
    if (isVisible())
    {
        auto& view = shownTimeline();
        bool whole = recorded;
        if (playing && followPlayhead && view.pixelsPerBeat > 0.0)
        {
            // Beats in view: 900 px less a 100 px header at 40 px per beat make 20.
            const double visible = ((double) view.getWidth() - view.headerWidth()) / view.pixelsPerBeat;
            // Following jumps ahead in large steps: with 20 beats from 0, passing beat 18 moves
            // the start to about beat 16, leaving a tenth of the view before the playhead.
            if (beat < view.viewStart || beat > view.viewStart + 0.9 * visible)
            {
                view.viewStart = juce::jmax (0.0, beat - 0.1 * visible);
                view.updateScrollRange();
                whole = true;
            }
        }
        // A full repaint covers new notes or a scrolled view; otherwise refreshPlayhead has just
        // the playhead to handle.
        if (whole)
            view.repaint();
        view.refreshPlayhead();
    }

    // Catches playback that started or stopped outside the page's own buttons.
    if (playShown != playing)
        refreshTransport();

    const auto& song = host.currentSong();
    const int perBar = juce::jmax (1, song.beatsPerBar);
    // Beat 9.5 at 4 per bar shows bar 3 (2.375 cut to 2, plus 1), beat 2 (1.5 cut to 1, plus 1).
    const std::array<int, 3> position { (int) (beat / perBar) + 1, (int) std::fmod (beat, (double) perBar) + 1, noteCount (song) };
    if (position == positionShown)
        return;
    positionShown = position;
    positionLabel.setText ("Bar " + juce::String (position[0]) + "  beat " + juce::String (position[1]) + "   "
                               + juce::String (position[2]) + " notes",
                           juce::dontSendNotification);
}

//==============================================================================
double SequencerPage::playheadBeat()
{
    auto& player = host.player();
    return player.playing.load() ? player.playhead.load() : player.startBeat.load();
}

void SequencerPage::setPlayhead (double beat)
{
    auto& player = host.player();
    player.startBeat = beat;
    if (player.playing.load())
    {
        // The player starts again from the new place a moment later.
        player.playing = false;
        juce::Component::SafePointer<SequencerPage> safe (this);
        juce::Timer::callAfterDelay (30, [safe]
        {
            if (safe != nullptr)
                safe->host.player().playing = true;
        });
    }
    relayoutTimelines();
}

void SequencerPage::togglePlay()
{
    auto& player = host.player();
    if (player.playing.load())
    {
        player.playing = false;
        // exchange reads and clears the flag in one step, so a take that was on is wrapped up
        // here. Its completed notes stay, those still held are dropped, and the song is published
        // when something was written.
        if (player.recording.exchange (false))
            if (take.drop (player, host.currentSong(), openPattern()) > 0)
                host.publishSong();
    }
    else
    {
        player.playing = true;
    }
    refreshTransport();
}

void SequencerPage::toggleMidiRecording()
{
    auto& player = host.player();
    const bool wasRecording = player.recording.load();
    if (! wasRecording)
    {
        // One undo takes back the whole take.
        host.songEditBegins();
        host.recordingStarts();
        take.begin();
    }
    // Set ahead of the flag, so the take starts with the right track.
    player.recordTrack = host.editedLayer();
    player.recording = ! wasRecording;
    if (wasRecording)
    {
        // The flag goes down before the queue is emptied, so finish can read up to the end of the
        // take; notes still held end at the playhead.
        take.finish (player, host.currentSong(), openPattern(), player.playhead.load());
        host.publishSong();
    }
    else if (! player.playing.load())
    {
        player.playing = true;
    }
    refreshTransport();
}

bool SequencerPage::drainRecordedMidi()
{
    // Publishing waits for a completed note: a call that reads note-ons alone changes heldNotes
    // but not the song.
    if (take.drain (host.player(), host.currentSong(), openPattern()) > 0)
    {
        host.publishSong();
        refreshTransport();
        return true;
    }
    return false;
}

bool SequencerPage::forwardKeyToSequencerView (const juce::KeyPress& key)
{
    // The host is offered the key when the view did not use it.
    const bool used = shownTimeline().keyPressed (key) || host.windowKeyPressed (key);
    refreshTransport();
    return used;
}

//==============================================================================
void SequencerPage::toggleLoop()
{
    host.songEditBegins();
    auto& song = host.currentSong();
    if (auto* pattern = openPattern())
    {
        pattern->loop = ! pattern->loop;
    }
    else
    {
        song.loop = ! song.loop;
        // A loop switched on with an empty range gets the whole song: 16 bars of 4 beats give 0 to
        // 64.
        if (song.loop && song.loopStart >= song.loopEnd)
        {
            song.loopStart = 0.0;
            song.loopEnd = song.bars * song.beatsPerBar;
        }
    }
    host.publishSong();
    refreshTransport();
}

void SequencerPage::tapTempoClicked()
{
    // A result of 0 or less means there is no tempo yet, and the song is left alone.
    const double t = tapTempo (tapTimes, tapClock());
    if (t <= 0.0)
        return;
    // The first tempo a run measures is one undo step; its later taps only change it.
    if (tapTimes.size() == 2)
        host.songEditBegins();
    auto& song = host.currentSong();
    // Rounded to the slider's step of 0.1 and held to its range: 127.96 becomes 128.0.
    song.bpm = juce::jlimit (20.0, 300.0, std::round (t * 10.0) / 10.0);
    setSliderSilently (tempoSlider, song.bpm);
    host.publishSong();
}

void SequencerPage::barsChanged (int bars)
{
    auto& song = host.currentSong();
    if (bars == song.bars)
        return;
    host.songEditBegins();
    const double oldEnd = song.bars * song.beatsPerBar;
    song.bars = juce::jlimit (1, 999, bars);
    const double newEnd = song.bars * song.beatsPerBar;
    // A loop over the whole song goes on covering it: 0 to 64 becomes 0 to 80 when 16 bars of 4
    // grow to 20.
    if (song.loopStart <= 1e-9 && std::abs (song.loopEnd - oldEnd) < 1e-9)
        song.loopEnd = newEnd;
    song.loopEnd = juce::jmin (song.loopEnd, newEnd);
    // With a loop from 40 to 64, a cut to 48 beats leaves 40 to 48, but a cut to 32 ends it before
    // its start, so it becomes 0 to 32.
    if (song.loopEnd <= song.loopStart)
    {
        song.loopStart = 0.0;
        song.loopEnd = newEnd;
    }
    auto& player = host.player();
    // A start at or beyond the new end would lie outside the song.
    if (newEnd <= player.startBeat.load())
        player.startBeat = 0.0;
    host.publishSong();
    refreshTransport();
    relayoutTimelines();
}

void SequencerPage::gridChanged (int id)
{
    // Id 5 picks entry 4. The clamp keeps id 0, nothing selected, inside the table.
    editorHost.gridStep = gridStepTable[juce::jlimit (0, 7, id - 1)];
    relayoutTimelines();
}

void SequencerPage::clearTrack()
{
    host.songEditBegins();
    const int track = host.editedLayer();
    // Just the track's own notes go; its blocks and the patterns are untouched.
    if (track >= 0 && track < Song::numTracks)
        host.currentSong().notes[(size_t) track].clear();
    pianoRoll.selection.clear();
    host.publishSong();
    refreshTransport();
}

void SequencerPage::zoomHeight (int direction)
{
    auto& view = shownTimeline();
    view.zoomVertically ((float) direction);
    view.resized();
}

void SequencerPage::toggleView()
{
    if (mixerShown)
    {
        // shownView puts the mixer first, so it has to be closed for the switch to be seen. The
        // view flips as well: mixer over arrangement leads to the piano roll.
        mixerShown = false;
        mixerButton.setToggleState (false, juce::dontSendNotification);
        refreshTrackNotesList();
    }
    arrangementShown = ! arrangementShown;
    refreshTrackNotesList();
    host.publishSong();
    refreshTransport();
}

void SequencerPage::toggleMixer()
{
    // arrangementShown is left as it is, so closing the mixer returns to the view from before.
    mixerShown = ! mixerShown;
    mixerButton.setToggleState (mixerShown, juce::dontSendNotification);
    refreshTrackNotesList();
    resized();
}

void SequencerPage::toggleAutomation()
{
    automationShown = ! automationShown;
    automationButton.setToggleState (automationShown, juce::dontSendNotification);
    refreshTrackNotesList();
    resized();
}

void SequencerPage::laneAdded (int track, const juce::String& key)
{
    if (auto* layer = host.trackLayer (track))
    {
        switchOnForNewLane (*layer, key);
        host.ensureSpoolTapes();
    }
    if (track == host.editedLayer())
        host.refreshLayerControls();
}

// Switches on the filter or effect a new lane belongs to, so that the lane acts on something that
// is running.
void switchOnForNewLane (LayerSettings& layer, const juce::String& key)
{
    // Switches are stored as numbers, with below 0.5 meaning off; one already on keeps its value.
    if ((key == "cutoff" || key == "resonance") && getLayerParam (layer, "filter") < 0.5)
        setLayerParam (layer, "filter", 1.0);

    const auto* row = findAutomatableParameter (key);
    // Unknown keys, layer settings and stepped settings stop here, so a lane for them switches no
    // effect on.
    if (row == nullptr || ! row->effect || row->stepped)
        return;
    // The part before the first underscore names the effect, so a key "abc_size" leads to
    // "abc_on".
    const auto switchKey = key.upToFirstOccurrenceOf ("_", false, false) + "_on";
    if (getEffectParam (layer.effects, switchKey) < 0.5)
        setEffectParam (layer.effects, switchKey, 1.0);
}
