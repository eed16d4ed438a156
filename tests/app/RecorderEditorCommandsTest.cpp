// The demo script's editor, page and panel commands driving the real main component:
// each script runs frame by frame and the test looks at what the window then holds.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "app/MainRecorderHost.h"
#include "editors/ClipTiming.h"
#include "files/VoiceLibrary.h"
#include "panels/SoundLibrary.h"
#include "recorder/Recorder.h"
#include "tests/recorder/ScriptRig.h"
#include "model/Automation.h"
#include "model/LayerParamKeys.h"
#include "tests/support/ScopedHome.h"

namespace
{
struct EditorScriptRig
{
    MainComponent main { false };
    MainRecorderHost host { main };
    ScriptRig script { host };
    juce::StringArray captions;

    SequencerPage& page() { return main.sequencer; }
    PianoRoll& roll() { return main.sequencer.pianoRoll; }
    ArrangeView& arrange() { return main.sequencer.arrangeView; }
    int track() { return main.currentLayer; }
    juce::Point<float> cursor() { return main.cursorOverlay.cursor; }

    // Loads the script and runs it to its end, one frame at a time, noting the captions shown.
    void run (const juce::String& text)
    {
        ASSERT_EQ (script.load (text), "");
        const int frames = (int) std::ceil (script.recorder->stepList.totalDuration() * 30.0) + 2;
        script.frames (frames, [this] { captions.addIfNotAlreadyThere (main.cursorOverlay.caption); });
        ASSERT_TRUE (script.recorder->stepList.finished());
    }

    // A four-beat pattern of the song, open in the editors when asked.
    void addPattern (int id, const juce::String& name, std::vector<Note> notes, bool open)
    {
        Pattern pattern;
        pattern.id = id;
        pattern.name = name;
        pattern.length = 4.0;
        pattern.notes = std::move (notes);
        main.song.patterns.push_back (pattern);
        if (open)
            page().editorHost.openPatternId = id;
    }

    void showArrangement (bool shown)
    {
        page().arrangementShown = shown;
        page().refreshShownView();
    }
};

// A sound file of a sine, `seconds` long at 48 kHz.
juce::File writeSine (const juce::File& folder, const juce::String& name, double hz, double seconds)
{
    const auto file = folder.getChildFile (name);
    testsound::writeSound (file, testsound::sines ({ hz }, 48000.0, (int) (seconds * 48000.0)), 48000.0);
    return file;
}
} // namespace

TEST (RecorderEditorCommands, DrawRunsThePenAlongThePathAndUnknotRemovesAPoint)
{
    EditorScriptRig rig;
    auto& editor = rig.main.waveEditor;
    rig.run ("draw 0.5 0 -0.5 1 0.5\n");

    // A straight stroke across the whole frame, heard at once in the layer's frame.
    const auto& frame = editor.getFrame();
    EXPECT_NEAR (frame[waveFrameSize / 4], -0.25f, 0.02f);
    EXPECT_NEAR (frame[waveFrameSize / 2], 0.0f, 0.02f);
    EXPECT_NEAR (frame[3 * waveFrameSize / 4], 0.25f, 0.02f);
    EXPECT_EQ (rig.main.engine.layer (rig.main.currentLayer).frames.load()->frames[0], frame);
    const auto last = rig.main.getLocalPoint (&editor, juce::Point<float> ((float) editor.getWidth(), editor.yOfValue (0.5f)));
    EXPECT_EQ (rig.cursor(), last);
    EXPECT_FALSE (rig.main.cursorOverlay.pressed);

    // In point mode a point sits at every eighth of the cycle with the frame's value there.
    rig.run ("click spline\nunknot 0.25 -0.25\nunknot 0.6 0.9\n");
    ASSERT_TRUE (editor.isPointMode());
    ASSERT_EQ (editor.getPoints().size(), 7u);
    for (const auto& point : editor.getPoints())
        EXPECT_NE (point.x, 0.25f);
}

TEST (RecorderEditorCommands, PianoRollCommandsDrawMoveAndShapeTheTracksNotes)
{
    EditorScriptRig rig;
    rig.run ("click seqtab\naddnote C4 1 2\naddnote E4 1 0.01\n");
    ASSERT_EQ (rig.main.page, MainComponent::sequencerPage);
    {
        const auto& notes = rig.roll().editedNotes();
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].pitch, 60);
        EXPECT_EQ (notes[0].start, 1.0);
        EXPECT_EQ (notes[0].length, 2.0);
        EXPECT_EQ (notes[1].pitch, 64);
        EXPECT_EQ (notes[1].length, 0.05);   // the shortest a scripted note is drawn
        EXPECT_EQ (rig.roll().selection, (Selection { { rig.track(), 1 } }));
    }

    // The selected note moves up; the rows grow.
    rig.run ("transpose 3\nrowzoom 2\n");
    EXPECT_EQ (rig.roll().editedNotes()[1].pitch, 67);
    EXPECT_EQ (rig.roll().rowHeight, 26.0f);
    EXPECT_TRUE (rig.captions.contains ("Alt + wheel"));

    // A drag on the long note's body carries it two beats on and two keys up; the cursor
    // ends where the end point was measured from the start.
    const auto start = rig.main.getLocalPoint (&rig.roll(), rig.roll().pointAt (60, 1.5));
    rig.run ("rolldrag C4 1.5 D4 3.5\n");
    const auto& moved = rig.roll().editedNotes()[0];
    EXPECT_EQ (moved.pitch, 62);
    EXPECT_EQ (moved.start, 3.0);
    EXPECT_EQ (rig.cursor(), start + juce::Point<float> ((float) (2.0 * rig.roll().pixelsPerBeat), -2.0f * rig.roll().rowHeight));

    // A chord of three, selected: the arpeggio plays its keys one after another, never two
    // at once, and slide makes every note a slide note.
    {
        rig.roll().editedNotes() = { { 60, 8.0, 1.0 }, { 64, 8.0, 1.0 }, { 67, 8.0, 1.0 } };
        rig.roll().selection = rig.roll().allEditedNotes();
    }
    rig.run ("arpeggiate up\nslide\n");
    auto chord = rig.roll().editedNotes();
    ASSERT_GE (chord.size(), 3u);
    std::sort (chord.begin(), chord.end(), noteOrder);
    EXPECT_EQ (chord[0].pitch, 60);
    EXPECT_EQ (chord[1].pitch, 64);
    EXPECT_EQ (chord[2].pitch, 67);
    for (size_t i = 0; i < chord.size(); ++i)
    {
        EXPECT_TRUE (chord[i].slide);
        if (i > 0)
            EXPECT_GT (chord[i].start, chord[i - 1].start);
    }
}

TEST (RecorderEditorCommands, ArrangementCommandsPlaceSplitDragAndSelect)
{
    EditorScriptRig rig;
    rig.main.showPage (MainComponent::sequencerPage);
    rig.addPattern (7, "Riff", { { 60, 0.0, 1.0 } }, false);
    rig.main.song.notes[(size_t) rig.track()].edit() = { { 48, 0.0, 1.0 }, { 50, 2.0, 1.0 } };
    rig.showArrangement (true);

    // No pattern is open: nothing is placed.
    rig.run ("placeclip 0\n");
    EXPECT_TRUE (rig.main.song.blocks[(size_t) rig.track()].empty());

    rig.page().editorHost.openPatternId = 7;
    rig.run ("placeclip 0 8\nsplitat 10\n");
    {
        const auto& blocks = rig.main.song.blocks[(size_t) rig.track()];
        ASSERT_EQ (blocks.size(), 3u);
        EXPECT_EQ (blocks[0].start, 0.0);
        EXPECT_EQ (blocks[1].start, 8.0);
        EXPECT_EQ (blocks[2].start, 10.0);
        EXPECT_TRUE (rig.captions.contains ("Ctrl + E"));
    }

    // The first block dragged along its lane by four beats; a click picks the block under it.
    rig.run ("lanedrag 0.5 4.5\nlaneclick 9\n");
    EXPECT_EQ (rig.main.song.blocks[(size_t) rig.track()][0].start, 4.0);
    EXPECT_EQ (rig.arrange().selectedBlocks, (Selection { { rig.track(), 1 } }));

    rig.run ("selectall\n");
    EXPECT_EQ (rig.arrange().selectedNotes.size(), 2u);
    EXPECT_TRUE (rig.captions.contains ("Ctrl + A"));
}

TEST (RecorderEditorCommands, ClipCommandsStretchTheClipUnderTheBeatAndChopIt)
{
    EditorScriptRig rig;
    rig.main.showPage (MainComponent::sequencerPage);
    rig.showArrangement (true);
    const auto sound = writeSine (rig.script.folder, "tone.wav", 220.0, 2.0);
    auto& clips = rig.main.song.audioClips[(size_t) rig.track()];
    AudioClip first, second;
    first.path = second.path = sound.getFullPathName();
    first.length = 2.0;    // beats 0 to 4 at 120 bpm
    second.start = 8.0;
    second.length = 1.0;   // beats 8 to 10
    clips = { first, second };
    rig.main.loadClipSounds (rig.script.folder.getChildFile ("Song.sorvelin"));
    rig.main.publishSong();

    rig.run ("stretchclip 1 100\nstretchclip 6 90\n");
    EXPECT_TRUE (rig.main.song.audioClips[(size_t) rig.track()][0].stretch);
    EXPECT_EQ (rig.main.song.audioClips[(size_t) rig.track()][0].sourceBpm, 100.0);
    EXPECT_FALSE (rig.main.song.audioClips[(size_t) rig.track()][1].stretch);   // beat 6 lies between the clips
    rig.run ("stretchclip 1 off\n");
    EXPECT_FALSE (rig.main.song.audioClips[(size_t) rig.track()][0].stretch);
    EXPECT_EQ (rig.main.song.audioClips[(size_t) rig.track()][0].sourceBpm, 100.0);

    // A sound file put on the track where the cursor goes on the lane.
    rig.run ("addaudio 12 tone.wav\n");
    ASSERT_EQ (rig.main.song.audioClips[(size_t) rig.track()].size(), 3u);
    EXPECT_EQ (rig.main.song.audioClips[(size_t) rig.track()][2].start, 12.0);
    EXPECT_EQ (rig.main.song.audioClips[(size_t) rig.track()][2].path, sound.getFullPathName());
    EXPECT_EQ (rig.cursor(), arrangePointAt (rig.host, rig.page(), 12.0));

    // Eight slices of the second clip go to a layer of their own; nothing lies at beat 50.
    const auto layers = rig.main.engine.layerOrder().size();
    const int clipTrack = rig.track();
    rig.run ("chopclip 8 8\nchopclip 50 hits\n");
    EXPECT_EQ (rig.main.engine.layerOrder().size(), layers + 1);
    const int sliceTrack = rig.main.engine.layerOrder().back();
    EXPECT_NE (sliceTrack, clipTrack);
    EXPECT_EQ (rig.main.song.notes[(size_t) sliceTrack].size(), 8u);
    EXPECT_EQ (rig.script.problems, juce::StringArray ("nothing to chop at 50.000000"));
}

TEST (RecorderEditorCommands, RulerCommandsMoveThePlayheadSetTheLoopAndWorkOnBars)
{
    EditorScriptRig rig;
    rig.main.showPage (MainComponent::sequencerPage);
    auto& song = rig.main.song;
    song.beatsPerBar = 3;
    song.bars = 4;
    rig.run ("rulerclick 6.1\nsetloop 4 8\n");
    EXPECT_DOUBLE_EQ (rig.page().playheadBeat(), 6.1);   // not snapped to the grid
    EXPECT_TRUE (song.loop);
    EXPECT_EQ (song.loopStart, 4.0);
    EXPECT_EQ (song.loopEnd, 8.0);
    EXPECT_EQ (rig.cursor(), rulerPointAt (rig.host, rig.page(), 8.0));

    // Bar 2 of three beats is beats 3 to 6, while the cursor aims at beat 6 as if bars held four.
    rig.run ("bar insert 1\nbar loop 2\n");
    EXPECT_EQ (song.bars, 5);
    EXPECT_EQ (song.loopStart, 3.0);
    EXPECT_EQ (song.loopEnd, 6.0);
    EXPECT_TRUE (rig.captions.contains ("Insert bar 1"));
    EXPECT_TRUE (rig.captions.contains ("Loop bar 2"));
    EXPECT_EQ (rig.cursor(), rulerPointAt (rig.host, rig.page(), 6.0));

    // Dragged past the right edge, the ruler keeps scrolling the view and stretching the loop.
    rig.run ("rulerdrag 2 40 1\n");
    EXPECT_GT (rig.roll().viewStart, 0.0);
    EXPECT_EQ (song.loopStart, 2.0);
    EXPECT_GT (song.loopEnd, rig.roll().viewStart);
}

TEST (RecorderEditorCommands, PagesAndPanelsPickKeysRecordingsVoicesAndSounds)
{
    ScopedHome home;
    EditorScriptRig rig;
    const auto tone = writeSine (rig.script.folder, "tone.wav", 220.0, 2.0);

    // The Tuning page's retune block takes the key, and the key sounds while it is picked.
    bool heard = false;
    ASSERT_EQ (rig.script.load ("click tuningtab\npickkey A4\n"), "");
    rig.script.frames (40, [&] { heard = heard || rig.main.keyboardState.isNoteOn (1, 69); });
    EXPECT_EQ (rig.main.keyboard.pickedKey, 69);
    EXPECT_TRUE (heard);
    EXPECT_FALSE (rig.main.keyboardState.isNoteOn (1, 69));

    // A recording loaded on the Capture page and marked half a second in reads the tone.
    rig.run ("click capturetab\nloadrecording tone.wav\nmark 0.5\n");
    EXPECT_EQ (rig.main.capturePageView.recording().buffer.getNumSamples(), 96000);
    EXPECT_NEAR (rig.main.capturePageView.pitch().hz, 220.0, 2.0);
    EXPECT_EQ (rig.cursor(), rig.main.getLocalPoint (&rig.main.capturePageView,
                                                    rig.main.capturePageView.recordingViewPointAt (0.5).toFloat()));

    // The library's voice is picked from its tile and heard; the layer saved as a voice.
    rig.run ("click library\nlibpick Warm Pad\n");
    ASSERT_NE (rig.main.libraryPanel.selectedVoice(), nullptr);
    EXPECT_EQ (rig.main.libraryPanel.selectedVoice()->name, "Warm Pad");
    EXPECT_TRUE (rig.main.previews.isPlaying (rig.main.libraryPanel.selectedVoice()->file));
    const auto tile = rig.main.libraryPanel.tileBoundsOf ("Warm Pad");
    EXPECT_EQ (rig.cursor(), rig.main.getLocalArea (&rig.main.libraryPanel, tile).toFloat().getCentre());
    rig.run ("libsave My Pad | Pads | soft and slow\n");
    const auto saved = userLibraryFolder().getChildFile ("Pads/My Pad.voice");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (saved.loadFileAsString().contains ("soft and slow"));

    // A sound added to the user's sounds, then picked by name.
    rig.run ("click library\nclick sounds\nsoundadd Tones tone.wav\nsoundpick tone\n");
    ASSERT_NE (rig.main.soundsPanel.selectedSound(), nullptr);
    EXPECT_EQ (rig.main.soundsPanel.selectedSound()->file.getFileName(), "tone.wav");
    EXPECT_TRUE (userSoundsFolder().getChildFile ("Tones/tone.wav").existsAsFile());

    rig.run ("renamegroup 2 Drum bus\nrenamegroup 9 Nothing\n");
    EXPECT_EQ (rig.main.engine.groupNames[1], "Drum bus");
    EXPECT_TRUE (rig.script.problems.isEmpty()) << rig.script.problems.joinIntoString ("\n");
}

TEST (RecorderEditorCommands, LinkedControllerRampsMoveTheKnobFrameByFrame)
{
    EditorScriptRig rig;
    const auto* volume = rig.main.controls.find ("volume");
    ASSERT_NE (volume, nullptr);
    auto& layer = rig.main.engine.layer (rig.main.currentLayer);
    std::vector<double> heard;
    ASSERT_EQ (rig.script.load ("linkcc volume 7\ncc 7 0 1 127\nlinkcc nothing 8\n"), "");
    rig.script.frames (40, [&] { heard.push_back (getLayerParam (layer, "volume")); });
    ASSERT_EQ (rig.main.song.midiLinks.size(), 1u);
    EXPECT_EQ (rig.main.song.midiLinks[0].cc, 7);
    EXPECT_TRUE (std::is_sorted (heard.begin(), heard.end()));
    EXPECT_LT (heard.front(), heard.back());
    EXPECT_NEAR (heard.back(), volume->slider->getMaximum(), 1e-6);
}

TEST (RecorderEditorCommands, StepCellsAndAutomationPointsLandInTheSong)
{
    EditorScriptRig rig;
    rig.main.showPage (MainComponent::sequencerPage);
    rig.addPattern (3, "Beat", {}, true);
    rig.page().stepsShown = true;
    rig.page().refreshShownView();
    auto* grid = scriptStepGrid (rig.page());
    ASSERT_NE (grid, nullptr);
    ASSERT_GE (grid->rowOfKey (60), 0);

    // Four cells of the C4 row a beat apart, then the first one clicked off again; a key
    // the grid has no row for clicks nothing.
    rig.run ("step C4 1 5 9 13\nstep C4 1\nstep C9 2\n");
    const auto* pattern = findPattern (rig.main.song, 3);
    ASSERT_NE (pattern, nullptr);
    std::vector<double> starts;
    for (const auto& n : pattern->notes)
        if (n.pitch == 60)
            starts.push_back (n.start);
    std::sort (starts.begin(), starts.end());
    EXPECT_EQ (starts, (std::vector<double> { 1.0, 2.0, 3.0 }));
    EXPECT_EQ (pattern->notes.size(), 3u);
    EXPECT_EQ (rig.cursor(), stepCellPointAt (rig.host, *grid, 108, 1));

    // Points on the current track's cut-off lane (made by the first), the value kept in
    // the setting's range, and a tempo point on the song's tempo lane.
    rig.run ("autopoint cutoff 2 500\nautopoint cutoff 6 99999999\nautopoint @tempo 8 90\n");
    const auto& lanes = rig.main.song.lanes[(size_t) rig.track()];
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes[0].param, "cutoff");
    ASSERT_EQ (lanes[0].points.size(), 2u);
    EXPECT_EQ (lanes[0].points[0], (AutomationPoint { 2.0, 500.0f }));
    EXPECT_EQ (lanes[0].points[1].time, 6.0);
    EXPECT_EQ (lanes[0].points[1].value, (float) findAutomatableParameter ("cutoff")->max);
    ASSERT_FALSE (rig.main.song.tempos.empty());
    EXPECT_EQ (rig.main.song.tempos.back(), (TempoPoint { 8.0, 90.0 }));
    EXPECT_TRUE (rig.script.problems.isEmpty()) << rig.script.problems.joinIntoString ("\n");
}

TEST (RecorderEditorCommands, BlockActionsWorkOnTheCurrentTracksBlocks)
{
    EditorScriptRig rig;
    rig.main.showPage (MainComponent::sequencerPage);
    rig.addPattern (5, "Hook", { { 64, 0.0, 1.0 } }, true);
    rig.showArrangement (true);
    const auto& blocks = rig.main.song.blocks[(size_t) rig.track()];

    // Three blocks of one pattern: the second made a copy of its own, the first deleted; a
    // block that is not there and a rename (a dialog no script can answer) change nothing.
    rig.run ("placeclip 0 4 8\nclipaction 3 1\nclipaction 6 0\nclipaction 6 9\nclipaction 2 0\n");
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_NE (blocks[0].patternId, 5);
    EXPECT_EQ (blocks[0].start, 4.0);
    EXPECT_EQ (blocks[1].patternId, 5);
    EXPECT_EQ (rig.main.song.patterns.size(), 2u);
    EXPECT_EQ (rig.script.problems,
               juce::StringArray ("line 5: clipaction 2 did nothing: a script cannot type into the rename dialog"));

    // Dissolving the pattern leaves its notes on the track and no block.
    rig.run ("clipaction 5 1\n");
    EXPECT_EQ (blocks.size(), 1u);
    EXPECT_EQ (findPattern (rig.main.song, 5), nullptr);
    EXPECT_FALSE (rig.main.song.notes[(size_t) rig.track()].empty());
}
