/*
 * Feeds script lines to a recorder over a fake window and checks what each command does to it.
 * Loading turns every line into timed steps and reports the first mistake with its line number;
 * nothing is played until frames() moves the steps on by thirtieths of a second. Commands act on
 * the fake's controls, keys and log, while trouble met during the run is gathered in the rig's
 * problem list and does not stop it. No images or encoder are involved.
 */
#include <gtest/gtest.h>
#include "recorder/ControlLookup.h"
#include "recorder/Recorder.h"
#include "tests/recorder/FakeRecorderHost.h"
#include "tests/recorder/ScriptRig.h"

namespace
{
// The fake window with a script rig over it.
struct FakeScriptRig : ScriptRig
{
    // The base is built before `fake`, so its constructor may keep the reference but must not use
    // the host yet.
    FakeScriptRig() : ScriptRig (fake) {}
    FakeRecorderHost fake;
};
} // namespace

TEST (ScriptCommands, BadLinesGiveTheirMessages)
{
    // The lookup goes by kind of control: cutoff is a slider, so `choose` finds no list of that
    // name. G#9 comes out as 128, one above the highest MIDI note, and is refused as 200 is. Both
    // draw lines leave an odd number of values after the seconds, three and five, so the last x
    // has no y.
    const std::pair<const char*, const char*> cases[] = {
        { "move nothing", "line 1: no control called nothing" },
        { "click save", "line 1: can't click save" },
        { "hold maybe", "line 1: hold takes on or off" },
        { "set nothing 1", "line 1: no slider called nothing" },
        { "choose cutoff x", "line 1: no list called cutoff" },
        { "play G#9 1", "line 1: no such note: G#9" },
        { "note_on X", "line 1: bad note X" },
        { "key f5", "line 1: no key called f5" },
        { "key meta+x", "line 1: no modifier called meta" },
        { "draw 1 0 0 1", "line 1: draw takes seconds then x y pairs" },
        { "draw 1 0 0 1 1 0", "line 1: draw takes seconds then x y pairs" },
        { "rolldrag X4 1 E4 3", "line 1: rolldrag takes notes like C4" },
        { "bar triple 2", "line 1: bar takes duplicate, insert, delete or loop" },
        { "chopclip 1 4", "line 1: chopclip <beat> hits, 8 or 16" },
        { "arpeggiate sideways", "line 1: arpeggiate up, down, updown or random" },
        { "autopoint bogus 1 1", "line 1: no setting called bogus to automate" },
        { "addnote 200 1 1", "line 1: no such note: 200" },
        { "step Q 1", "line 1: no such note: Q" },
        { "wait 1\naddnote", "line 2: 'addnote' needs more values" },
    };
    for (const auto& [script, message] : cases)
    {
        FakeScriptRig rig;
        EXPECT_EQ (rig.load (script), juce::String (message)) << script;
    }

    FakeScriptRig rig;
    // A relative name is taken from the script's own folder, and the message gives the full path.
    // These files are looked for while loading, so a missing one is known before the run.
    const auto missing = rig.folder.getChildFile ("missing.wav").getFullPathName();
    EXPECT_EQ (rig.load ("addaudio 1 missing.wav"), "line 1: no file " + missing);
    EXPECT_EQ (rig.load ("soundadd drums missing.wav"), "line 1: no file " + missing);
    EXPECT_EQ (rig.load ("loadrecording missing.wav"), "line 1: no file " + missing);
    EXPECT_EQ (rig.load ("inputfile missing.wav"), "line 1: could not read " + missing);
}

TEST (ScriptCommands, StepsLastWhatTheCommandsSay)
{
    // Negative and unreadable waits count as 0, and extra values are ignored. A slide of 0.01 s is
    // lengthened: `set` then lasts 0.35 s, of which a plain move takes 0.3. A `cc` with a start,
    // seconds and an end lasts those seconds; without an end it takes no time.
    const std::pair<const char*, double> cases[] = {
        { "wait -2", 0.0 }, { "wait soon", 0.0 }, { "wait 1.5 3", 1.5 }, { "move sine", 0.3 }, { "click sine", 0.55 },
        { "set cutoff 10", 0.9 }, { "set cutoff 10 0.01", 0.35 }, { "play C4 0", 0.25 + 0.02 }, { "key space", 0.5 },
        { "note_on C4", 0.0 }, { "cc 1 2", 0.0 }, { "cc 1 2 -1", 0.0 }, { "cc 1 0 2 127", 2.0 },
        { "addnote C4 0 1", 0.55 }, { "step C2 1 5 9 13", 0.96 }, { "rulerdrag 1 10 2", 2.3 }, { "tempochange 8 90", 0.0 },
    };
    for (const auto& [script, seconds] : cases)
    {
        FakeScriptRig rig;
        ASSERT_EQ (rig.load (script), "") << script;
        // Durations are sums of fractions such as 0.3 that have no exact binary form, hence the
        // tolerance.
        EXPECT_NEAR (rig.recorder->stepList.totalDuration(), seconds, 1e-9) << script;
    }
}

TEST (ScriptCommands, KeysGoToTheWindowWithTheirCaption)
{
    FakeScriptRig rig;
    ASSERT_EQ (rig.load ("key ctrl+z\nkey ctrl + shift + z\nkey shift+up\nkey A"), "");
    juce::StringArray captions;
    // Four keys of 0.5 s fill 60 frames. Each new caption is kept once in the order seen, so the
    // empty one in last place below shows the text was there from the first frame and went away
    // only after the last key.
    rig.frames (60, [&] { captions.addIfNotAlreadyThere (rig.fake.overlayView.caption); });
    ASSERT_EQ (rig.fake.sentKeys.size(), 4u);
    EXPECT_EQ (rig.fake.sentKeys[0], juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    // With shift the key code is the capital letter. A capital in the script adds no shift by
    // itself: `key A` arrives as a plain 'a'.
    EXPECT_EQ (rig.fake.sentKeys[1], juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (rig.fake.sentKeys[2], juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (rig.fake.sentKeys[3], juce::KeyPress ('a', 0, 0));
    EXPECT_EQ (captions.joinIntoString ("|"), "Ctrl + Z|Ctrl + Shift + Z|Shift + Up|A|");
    rig.frames (2);
    EXPECT_EQ (rig.fake.overlayView.caption, "");
}

TEST (ScriptCommands, SetSlidesTheSliderAndEndsOnItsTarget)
{
    FakeScriptRig rig;
    ASSERT_EQ (rig.load ("set cutoff 2000 0.5"), "");
    auto& slider = *rig.fake.allBindings[0]->slider;
    std::vector<double> values;
    // The glide takes 0.3 s, or 9 frames, and the slide 0.5 s, so the whole step needs 24 frames;
    // the 25th leaves room for rounding.
    rig.frames (25, [&] { values.push_back (slider.getValue()); });
    // Still while the cursor glides to the knob, then rising to the value.
    EXPECT_EQ (values[7], 0.0);
    EXPECT_GT (values[15], 0.0);
    EXPECT_TRUE (std::is_sorted (values.begin(), values.end()));
    // Compared exactly: the last progress must put the value on the target and not merely near it.
    EXPECT_EQ (values.back(), 2000.0);
    // The thumb has moved with the value, so the cursor must have followed it to its final place.
    EXPECT_EQ (rig.fake.overlayView.cursor, sliderThumbPoint (slider));
    EXPECT_FALSE (rig.fake.overlayView.pressed);
}

TEST (ScriptCommands, ClickFiresOnceWhenTheCursorArrives)
{
    FakeScriptRig rig;
    ASSERT_EQ (rig.load ("click sine\nclick sine"), "");
    std::vector<int> clickFrames;
    int frame = 0;
    rig.fake.sine.onClick = [&] { clickFrames.push_back (frame); };
    // The counter goes up after each advance, so the 10th advance logs 9 and the 27th logs 26. The
    // second step begins at 0.55 s, and 27 frames are 0.9 s, which is 0.35 s into it.
    rig.frames (40, [&] { ++frame; });
    // 10 frames into each step of 0.55 s (about 16.5 frames).
    EXPECT_EQ (clickFrames, (std::vector<int> { 9, 26 }));
    EXPECT_EQ (rig.fake.overlayView.cursor, juce::Point<float> (40.0f, 22.0f));
}

TEST (ScriptCommands, ControllerRampsAndImmediateValues)
{
    FakeScriptRig rig;
    ASSERT_EQ (rig.load ("cc 1 0 1 127\ncc 7 200"), "");
    rig.frames (31);
    const auto& sent = rig.fake.controllerValues;
    ASSERT_EQ (sent.size(), 31u);
    // The ramp sends one value a frame for 30 frames. Going from 0 to 127 is about 4 a frame, so
    // whole numbers can still rise each time.
    for (size_t i = 0; i < 30; ++i)
    {
        EXPECT_EQ (sent[i].first, 1);
        if (i > 0)
            EXPECT_GT (sent[i].second, sent[i - 1].second);
    }
    EXPECT_EQ (sent[29].second, 127);
    // Controller values have seven bits, so 200 is sent as 200 - 128 = 72.
    EXPECT_EQ (sent[30], std::make_pair (7, 200 & 127));
}

TEST (ScriptCommands, NotesListsAndScales)
{
    FakeScriptRig rig;
    // A list entry is found whatever its case and by its beginning alone: "send a" picks "Send A"
    // and "Gro" picks "Group 1".
    ASSERT_EQ (rig.load ("play C4 0.5 0.5\nchoose fxbus send a\nchoose fxbus Gro\nscale 9/8 | 5/4 | 2/1\nhold on"), "");
    rig.frames (10);
    EXPECT_TRUE (rig.fake.keys.isNoteOn (1, 60));
    // 25 frames are 0.83 s: past the note's 0.5 s but still within the gap after it, so the key
    // must be up before the play step is over.
    rig.frames (15);
    EXPECT_FALSE (rig.fake.keys.isNoteOn (1, 60));
    rig.frames (17);
    EXPECT_EQ (rig.fake.bus.getText(), "Send A");
    rig.frames (17);
    EXPECT_EQ (rig.fake.bus.getText(), "Group 1");
    rig.frames (40);
    // The bars only separate the ratios; the log shows the three joined with slashes.
    EXPECT_EQ (rig.fake.log.joinIntoString (","), "scale 9/8/5/4/2/1,hold on");
    EXPECT_TRUE (rig.fake.hold.getToggleState());
}

TEST (ScriptCommands, FilesPluginsAndSavedNotes)
{
    FakeScriptRig rig;
    // Starts with unsaved changes so that the two checks around `save` must give different
    // answers; the second also shows that a command's case is ignored.
    rig.fake.dirty = true;
    ASSERT_EQ (rig.load ("checksaved first try\nsave song.sorvelin\ncheckSaved after\nload other.sorvelin\n"
                         "exportaudio out.wav\nexporttracks stems.wav\npluginscan plugs\nplugininstrument none\n"
                         "plugineffect Half Gain\npluginparam 1 2 0.5\ntempochange 0 500\nlibpick Warm Pad"),
               "");
    rig.frames (40);
    const auto out = rig.folder.getChildFile ("out.wav").getFullPathName();
    EXPECT_EQ (rig.folder.getChildFile ("saved.txt").loadFileAsString(), "first try: unsaved\r\nafter: saved\r\n");
    // The muted exports reached the host and failed, yet the commands after them still ran.
    EXPECT_EQ (rig.fake.log.joinIntoString (","),
               "save song.sorvelin,open other.sorvelin,export out.wav,tracks stems.wav,param 1 2 0.5,tempo 0 500");
    EXPECT_EQ (rig.problems.joinIntoString ("|"),
               "export failed: every track is muted (" + out + ")|export failed: every track is muted ("
                   + rig.folder.getChildFile ("stems.wav").getFullPathName()
                   + ")|plugins found: 2|plugin not put in: Half Gain|line 12: libpick did nothing: this window has no voice library panel yet");
}

TEST (ScriptCommands, ACommandWhosePartTheWindowLacksSaysSoOnceAndTheRunGoesOn)
{
    // The file commands name demo.txt, the script just written to the rig's folder, because a
    // missing file would already fail the load and never reach the absent part.
    const std::pair<const char*, const char*> cases[] = {
        { "draw 0.1 0 0 1 1", "draw did nothing: this window has no wave editor yet" },
        { "unknot 0.5 0", "unknot did nothing: this window has no wave editor yet" },
        { "lanedrag 1 2 up", "lanedrag did nothing: this window has no arrangement yet" },
        { "laneclick 1 2 3", "laneclick did nothing: this window has no arrangement yet" },
        { "addaudio 1 demo.txt", "addaudio did nothing: this window has no audio clips yet" },
        { "placeclip 1 5", "placeclip did nothing: this window has no arrangement yet" },
        { "splitat 2", "splitat did nothing: this window has no arrangement yet" },
        { "selectall", "selectall did nothing: this window has no arrangement yet" },
        { "stretchclip 1 off", "stretchclip did nothing: this window has no audio clips yet" },
        { "clipaction 1 0", "clipaction did nothing: this window has no pattern block actions yet" },
        { "rolldrag C4 1 E4 2", "rolldrag did nothing: this window has no piano roll yet" },
        { "addnote C4 1 1", "addnote did nothing: this window has no piano roll yet" },
        { "rowzoom 2", "rowzoom did nothing: this window has no piano roll yet" },
        { "arpeggiate up", "arpeggiate did nothing: this window has no piano roll yet" },
        { "step C2 1 5 9", "step did nothing: this window has no step grid yet" },
        { "rulerdrag 1 10 0.5", "rulerdrag did nothing: this window has no ruler yet" },
        { "setloop 1 4", "setloop did nothing: this window has no ruler yet" },
        { "bar loop 2", "bar did nothing: this window has no ruler yet" },
        { "autopoint cutoff 1 500", "autopoint did nothing: this window has no automation lanes yet" },
        { "soundpick tone", "soundpick did nothing: this window has no sounds panel yet" },
        { "soundadd Tones demo.txt", "soundadd did nothing: this window has no sounds panel yet" },
        { "renamegroup 1 Drums", "renamegroup did nothing: this window has no group buses to rename yet" },
        { "pickkey A4", "pickkey did nothing: this window has no Tuning page to pick a key on yet" },
        { "loadrecording demo.txt", "loadrecording did nothing: this window has no Capture page to load a recording into yet" },
        { "mark 1", "mark did nothing: this window has no Capture page recording to mark yet" },
        { "libsave Pad | Pads", "libsave did nothing: this window has no voice library yet" },
    };
    for (const auto& [line, message] : cases)
    {
        FakeScriptRig rig;
        ASSERT_EQ (rig.load (juce::String ("wait 0.1\n") + line + "\nwait 0.1\n"), "") << line;
        rig.frames (90);
        EXPECT_TRUE (rig.recorder->stepList.finished()) << line;
        // Comparing the whole list also catches a message repeated on later frames of the same
        // step.
        EXPECT_EQ (rig.problems, juce::StringArray ("line 2: " + juce::String (message))) << line;
    }

    // chopclip has no part to miss: it finds no clip to chop.
    FakeScriptRig rig;
    ASSERT_EQ (rig.load ("chopclip 3.5 hits"), "");
    rig.frames (2);
    // The beat is printed with six decimals, and this message carries no line number.
    EXPECT_EQ (rig.problems, juce::StringArray ("nothing to chop at 3.500000"));
}
