/*
 * Lets the user pick a scale, key, chord and tool, and keeps the combo boxes, the button text and
 * the stored values in step. A choice from the button's menu is passed to the matching box with a
 * notification, so both ways run the same onChange code. Scale and key are written to the song
 * between beforeScaleEdit and afterScaleEdit, while chord and tool go to the editor host.
 * updateScaleButton works the other way, from stored values to the boxes, and is needed after the
 * song changes elsewhere. The sequencer's key caption and help window are built here too.
 */
#include "pages/SequencerPickers.h"
#include "editors/EditorHost.h"
#include "model/ChordsAndScales.h"
#include "model/Song.h"

namespace
{
const char* const keyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
// First menu item id of each group; the index in the list is added to it. The groups must stay
// under 100 entries so their ids don't overlap, and 0 stays free for a dismissed menu.
constexpr int keyItems = 100, scaleItems = 200, chordItems = 300;
} // namespace

SequencerPickers::SequencerPickers (EditorHost& h)
    : host (h)
{
    // Box ids start at 1, since a ComboBox uses 0 for no selection. The stored values start at 0,
    // so every conversion in this class adds or takes 1.
    for (int i = 0; i < 12; ++i)
        scaleKeyBox.addItem (keyNames[i], i + 1);
    scaleKeyBox.setTooltip ("The scale's key");
    scaleTypeBox.addItemList (scaleTypeNames(), 1);
    scaleTypeBox.setTooltip ("A scale: its notes' rows in the piano roll are lit, the rest dark (saved with the song)");
    chordBox.addItemList (chordTypeNames(), 1);
    chordBox.setTooltip ("Chords: a note drawn in the piano roll becomes this chord on it. Single notes: just the note");
    chordBox.setSelectedId (1, juce::dontSendNotification);

    // The lists only notify a change of their selection, so choosing what is already
    // chosen makes no undo step.
    scaleKeyBox.onChange = [this] { changeScale (song().scaleRoot, scaleKeyBox); };
    scaleTypeBox.onChange = [this] { changeScale (song().scaleType, scaleTypeBox); };
    // The chord belongs to the host and not to the song, so it makes no undo step and doesn't go
    // through changeScale.
    chordBox.onChange = [this]
    {
        host.chordType = chordBox.getSelectedId() - 1;
        updateScaleButton();
    };

    toolBox.addItem ("Draw notes  (D)", 1);
    toolBox.addItem ("Select  (S)", 2);
    toolBox.addItem ("Velocity  (V)", 3);
    toolBox.addItem ("Erase  (E)", 4);
    toolBox.setSelectedId (1, juce::dontSendNotification);
    toolBox.onChange = [this] { setTool (toolBox.getSelectedId() - 1); };

    scaleButton.onClick = [this] { showScaleChordMenu(); };
    updateScaleButton();
}

// Writes the list's choice into a field of the song: D has id 3 and is stored as 2. The reference
// is taken before beforeScaleEdit runs, so that callback must not replace the song object. It must
// not call updateScaleButton either, as that would reset the box to the old value before it is
// read.
void SequencerPickers::changeScale (int& field, const juce::ComboBox& list)
{
    if (beforeScaleEdit)
        beforeScaleEdit();
    field = list.getSelectedId() - 1;
    updateScaleButton();
    if (afterScaleEdit)
        afterScaleEdit();
}

// Builds the menu afresh for each showing, so the ticks match the current values. Item ids are
// group base plus index, which applyScaleChordChoice takes apart again.
juce::PopupMenu SequencerPickers::scaleChordMenu() const
{
    juce::PopupMenu scales, keys, chords;
    const auto& scaleNames = scaleTypeNames();
    for (int i = 0; i < scaleNames.size(); ++i)
        scales.addItem (scaleItems + i, scaleNames[i], true, i == song().scaleType);
    for (int i = 0; i < scaleKeyBox.getNumItems(); ++i)
        keys.addItem (keyItems + i, scaleKeyBox.getItemText (i), true, i == song().scaleRoot);
    const auto& chordNames = chordTypeNames();
    for (int i = 0; i < chordNames.size(); ++i)
    {
        // The separators stand before the entries 1 and 12, so the first line sets entry 0, the
        // single note, apart from the chords.
        if (i == 1 || i == 12)
            chords.addSeparator();
        chords.addItem (chordItems + i, chordNames[i], true, i == host.chordType);
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Scale", scales);
    // The key means nothing without a scale, so its submenu is greyed out at scale type 0, just as
    // the key box is.
    menu.addSubMenu ("Key", keys, song().scaleType > 0);
    menu.addSubMenu ("Chord a drawn note makes", chords);
    return menu;
}

void SequencerPickers::showScaleChordMenu()
{
    // The callback captures a plain this. The button is a member and goes when the pickers go, so
    // checking it also tells whether this can still be used.
    juce::Component::SafePointer<juce::TextButton> safe (&scaleButton);
    scaleChordMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&scaleButton),
                                    [this, safe] (int item)
                                    {
                                        if (safe != nullptr)
                                            applyScaleChordChoice (item);
                                    });
}

// Tests the groups from the highest base down, as each test only looks at the lower bound. Item
// 204 is below 300 and at least 200, so it is scale 4 and selects box id 5. A dismissed menu gives
// 0, which matches no group.
void SequencerPickers::applyScaleChordChoice (int item)
{
    if (item >= chordItems)
        chordBox.setSelectedId (item - chordItems + 1, juce::sendNotificationSync);
    else if (item >= scaleItems)
        scaleTypeBox.setSelectedId (item - scaleItems + 1, juce::sendNotificationSync);
    else if (item >= keyItems)
        scaleKeyBox.setSelectedId (item - keyItems + 1, juce::sendNotificationSync);
    updateScaleButton();
}

// Copies the song's scale and key into the boxes, then builds the button's text from them. The
// values are limited first, so an out-of-range number in a song still selects an entry. The boxes
// are set silently, because a notification would count as a user's edit and begin an undo step.
void SequencerPickers::updateScaleButton()
{
    scaleKeyBox.setSelectedId (juce::jlimit (0, 11, song().scaleRoot) + 1, juce::dontSendNotification);
    scaleTypeBox.setSelectedId (juce::jlimit (0, 11, song().scaleType) + 1, juce::dontSendNotification);
    scaleKeyBox.setEnabled (song().scaleType > 0);

    const auto scaleName = scaleTypeNames()[juce::jlimit (0, 11, song().scaleType)];
    const auto chordName = chordTypeNames()[juce::jlimit (0, 13, host.chordType)];
    // Reads the key's name from the box, so the box must have been set above. With key D and a
    // scale named Dorian the button shows "D dor", and "D dor +" when a chord is chosen as well.
    auto text = song().scaleType == 0 ? juce::String ("Scale") : scaleKeyBox.getText() + " " + scaleName.substring (0, 3).toLowerCase();
    if (host.chordType > 0)
        text << " +";
    scaleButton.setButtonText (text);
    scaleButton.setTooltip ("Scale: " + (song().scaleType == 0 ? juce::String ("none") : scaleKeyBox.getText() + " " + scaleName)
                            + ".  Chords: " + chordName
                            + ".  Click to pick a scale (its rows lit in the piano roll) and the chord a drawn note makes");
}

// Used by the tool list and open to other callers, so the number is limited to 0 to 3. The box is
// set silently, since its onChange calls this method. afterToolChange runs even if the tool stays
// the same.
void SequencerPickers::setTool (int tool)
{
    host.tool = juce::jlimit (0, 3, tool);
    toolBox.setSelectedId (host.tool + 1, juce::dontSendNotification);
    if (afterToolChange)
        afterToolChange();
}

KeyPlayTexts keyPlayTexts (bool keysThisTrack, int activeLayers, const juce::String& editedLayerName)
{
    KeyPlayTexts texts;
    texts.button = keysThisTrack ? "Keys play: this track" : "Keys play: all layers";
    // The caption stays empty when the keys play one track, or when fewer than two layers are
    // active, since "every layer" would then make no difference.
    if (! keysThisTrack && activeLayers >= 2)
        texts.caption = "Keys play every layer  (click: only " + editedLayerName + ")";
    return texts;
}

juce::String sequencerHelpText()
{
    // Every key stands in a column 21 characters wide.
    auto row = [] (const juce::String& label, const juce::String& text)
    {
        // Padding counts characters, so the columns line up only in a monospaced font, which
        // showSequencerHelp sets.
        return label.paddedRight (' ', 21) + text + "\n";
    };
    // An empty string padded to the column width: continuation lines start with it to stand under
    // the text of the row above.
    const juce::String indent = juce::String().paddedRight (' ', 21);

    juce::String t;
    t << "MOUSE (the Tool list, keys D S V E, picks what a left drag does)\n"
      << row ("Draw:", "click an empty place for a note (a chord when one is chosen);")
      << indent << "drag to set its length\n"
      << row ("Select:", "drag a box around notes; click one to pick it")
      << row ("Velocity:", "drag up or down over notes to set how hard they play")
      << row ("Erase:", "click or drag over notes to delete them")
      << row ("Any tool:", "drag a note to move it, its end to resize it, its top edge")
      << indent << "for velocity; Shift + click adds to the selection;" << "\n"
      << indent << "Alt + drag moves without snapping\n"
      << row ("Right-click:", "the note menu: copy, cut, paste here, move, velocity,")
      << indent << "make a pattern, delete\n"
      << "Shift + right-click: delete at once.  Right-drag: erase everything it passes\n"
      << row ("Ruler:", "click moves the playhead, drag sets the loop,")
      << indent << "right-click for duplicate / insert / delete bar\n"
      << row ("Wheel:", "pitches; Shift along the song; Ctrl zoom")
      << "Alt + wheel, or Height + / -: taller or shorter rows and lanes\n"
      << row ("Arrangement:", "every track at once; double-click a lane opens its notes;")
      << indent << "the header has mute, solo, volume and pan\n"
      << "\n"
      << "PATTERNS (a beat or riff made once and placed many times)\n"
      << row ("New:", "an empty pattern, open in the piano roll")
      << row ("Make pattern", "(Ctrl + P): the selected notes become a pattern")
      << row ("Bars:", "+ and - go a whole bar")
      << row ("Place:", "a switch: while it is on, click a track's lane in the")
      << indent << "arrangement to put the open pattern there; drag repeats it\n"
      << row ("Arrangement:", "click a block to open its pattern, drag to move,")
      << indent << "Ctrl + drag to copy, double-click to open, Ctrl + D repeats\n"
      << indent << "the selected blocks, right-click for the block menu\n"
      << row ("... (beside the list):", "the pattern menu: rename, copy, dissolve, delete")
      << row ("Steps:", "click on / off, drag paints, Shift + click accent,")
      << indent << "right-click clears\n"
      << "With a pattern open in the piano roll or the steps, Play loops just the pattern\n"
      << "\n"
      << "KEYS\n"
      << row ("Space", "play / stop")
      << row ("Ctrl + C / X / V", "copy / cut / paste (at the mouse, else the playhead)")
      << row ("Ctrl + D", "duplicate the selection right after itself")
      << row ("Ctrl + A", "select every note in the track (every track in Arrangement)")
      << row ("Delete", "delete the selection")
      << row ("Ctrl + Z / Ctrl + Y", "undo / redo (Ctrl + Shift + Z redoes too)")
      << row ("Up / Down", "a semitone.  Shift + Up / Down: an octave")
      << row ("Left / Right", "nudge the selection a grid step; with nothing selected")
      << indent << "(or Ctrl held) move along the song a bar, Shift: a screen\n"
      << row ("Home / End", "the start / the end of the song")
      << row ("Q", "quantise the selection")
      << row ("Ctrl + P", "make the selected notes a pattern")
      << row ("D / S / V / E", "tool: draw, select, velocity, erase")
      << row ("1 to 6", "grid: 1/1, 1/2, 1/4, 1/8, 1/16, 1/32");
    // Takes off the line break that the last row adds.
    return t.trimEnd();
}

void showSequencerHelp()
{
    auto editor = std::make_unique<juce::TextEditor>();
    editor->setMultiLine (true, true);
    editor->setReadOnly (true);
    editor->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    editor->setText ("THE SEQUENCER\n\n" + sequencerHelpText(), false);
    editor->setSize (660, 640);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Sequencer shortcuts";
    options.dialogBackgroundColour = juce::Colour (0xff1c1f25);
    // The dialog takes over the editor here and deletes it with the window. launchAsync returns at
    // once, so nothing in this function may be needed after it.
    options.content.setOwned (editor.release());
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.escapeKeyTriggersCloseButton = true;
    options.launchAsync();
}
