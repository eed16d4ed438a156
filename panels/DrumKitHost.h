#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

class DrumKitEditor;
struct Layer;

// What the drum kit editor needs of the main window: the edited layer, the sound undo
// stack and the keyboard state through which a piece is heard.
class DrumKitHost
{
public:
    virtual ~DrumKitHost() = default;
    virtual Layer& editedLayer() = 0;
    // A sound undo step of this name; steps of one name within 1500 ms merge.
    virtual void pushSoundUndo (const juce::String& stepName) = 0;
    virtual juce::MidiKeyboardState& keyboardState() = 0;
};

// How long a heard piece's key is held.
constexpr int drumHearMilliseconds = 200;

// Fills the editor's callbacks: a kit choice or an edit is stored in the layer, whose kit
// is rebuilt and published; a change is the undo step "drumkit"; hearing plays the key on
// MIDI channel 16 at velocity 0.85 for 200 ms.
void bindDrumKitEditor (DrumKitEditor& editor, DrumKitHost& host);

// Loads the editor from the layer's kit setting and edits.
void loadDrumKitEditor (DrumKitEditor& editor, const Layer& layer);
