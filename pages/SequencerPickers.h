#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

#include "editors/EditorHost.h"

// The scale and chord button in the piano roll's corner with the lists behind its menu,
// the tool list, and the key-play button's texts. The song scale (key and type) is a song
// edit with its undo step; the chord a drawn note makes and the tool are the editor host's
// and have none. Message thread.
class SequencerPickers
{
public:
    explicit SequencerPickers (EditorHost& host);

    // The song's scale key or type is about to change (one song undo step), and has changed
    // (the piano roll lights other rows).
    std::function<void()> beforeScaleEdit, afterScaleEdit;
    // The tool changed (the piano roll repaints).
    std::function<void()> afterToolChange;

    // The button's menu: "Scale", "Key" (only with a scale) and "Chord a drawn note makes".
    juce::PopupMenu scaleChordMenu() const;
    void showScaleChordMenu();
    // A menu result: 300 and up a chord, 200 to 299 a scale, 100 to 199 a key; any result
    // (0 for a dismissed menu) ends with the button brought up to date.
    void applyScaleChordChoice (int item);
    // The hidden lists follow the song, and the button gets its text and tooltip.
    void updateScaleButton();

    // The tool clamped to 0..3 (draw, select, velocity, erase), shown in the tool list.
    void setTool (int tool);

    juce::TextButton scaleButton;
    juce::ComboBox scaleKeyBox, scaleTypeBox, chordBox, toolBox;

private:
    EditorHost& host;
    Song& song() const noexcept { return *host.song; }
    // The song's scale key or type takes the list's choice, as a song edit.
    void changeScale (int& field, const juce::ComboBox& list);
};

// The key-play button's text and the keyboard caption: every layer plays the keys, or
// only the edited one; the caption asks to narrow it while two or more layers are active.
struct KeyPlayTexts
{
    juce::String button, caption;
};
KeyPlayTexts keyPlayTexts (bool keysThisTrack, int activeLayers, const juce::String& editedLayerName);

// The help window's text: the mouse, the patterns and the keys of the Sequencer page.
juce::String sequencerHelpText();

// Opens the "Sequencer shortcuts" window (not modal to the caller's code: it returns at
// once); the window owns its text and closes with Escape.
void showSequencerHelp();
