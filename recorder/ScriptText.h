#pragma once
#include <juce_core/juce_core.h>

// The text rules of demo scripts: comments, tokens, numbers and note names.

// The longest script read: a demo of many minutes takes some ten kilobytes.
constexpr size_t largestScriptFile = (size_t) 4 << 20;

// The line with its comment cut: a "#" that starts the line or follows white space starts
// one; a "#" after any other character (F#4) stays.
juce::String cutScriptComment (const juce::String& line);

// The tokens of one line (comment cut, trimmed): split at spaces, tabs and commas, double
// quotes group and stay in the token, empty tokens are dropped.
juce::StringArray scriptLineTokens (const juce::String& line);

// The least number of tokens (the command included) the command needs; 0 for a word that
// is no command.
int minimumScriptTokens (const juce::String& command);

// A MIDI note from a name (C4 = 60, F#4, Bb3, C-1 = 0) or from digits; -1 when it is
// neither. Not limited: G#9 gives 128.
int parseNoteName (const juce::String& token);

// Optional white space and sign, then digits up to the first other character; 0 otherwise.
int scriptWholeNumber (const juce::String& token);

// The tokens from `first` on, joined with one space.
juce::String scriptRestOfLine (const juce::StringArray& tokens, int first);
