#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// A key of the "key" command ("ctrl+shift+z", "space", "shift+up"): the key press, the
// caption that spells it ("Ctrl + Shift + Z") or the error.
struct ScriptKey
{
    juce::KeyPress key;
    juce::String caption;
    juce::String error;
};

// `text` is lower-cased and split at "+": modifiers first, the key last.
ScriptKey parseScriptKey (const juce::String& text);
