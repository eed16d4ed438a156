#pragma once
#include "model/Song.h"

// The song as a JSON object (juce::var) inside project and instrument files, and the
// small forms it is built from, which the layer objects use too. Keys are added in a fixed
// order and optional keys are left out at their default, so equal songs give equal text.
// The readers never fail: missing keys take their defaults, values are clamped into range
// and elements of the wrong kind are skipped.

juce::var songToJson (const Song& song);

// Replaces the song with a default one whose audioFolder is the folder given, then reads it.
void songFromJson (Song& song, const juce::var& value, const juce::File& audioFolder);

// [pitch, start, length, velocity] per note, with a fifth element 1 for a slide.
juce::var notesToJson (const std::vector<Note>& notes);
void readNoteArray (const juce::var& value, std::vector<Note>& notes);

// [patternId, start] or [patternId, start, offset, length].
juce::var patternBlockToJson (const PatternBlock& block);
bool patternBlockFromJson (const juce::var& value, PatternBlock& block);

// A clip writes its full "path" and, when it lies inside the audio folder, its "file"
// relative to that folder. Reading takes a relative "file" only when it names an existing
// file inside the audio folder (never outside it); otherwise "path", which is only taken as
// text and never opened here. Returns whether the clip is acceptable (a path, length above 0).
juce::var audioClipToJson (const AudioClip& clip, const juce::File& audioFolder);
bool audioClipFromJson (const juce::var& value, const juce::File& audioFolder, AudioClip& clip);

juce::var automationLanesToJson (const std::vector<AutomationLane>& lanes);
std::vector<AutomationLane> automationLanesFromJson (const juce::var& value);

// The text of a JSON value exactly as juce::JSON::toString writes it in its default
// multi-line layout (same characters, CR LF line ends), built many times faster: number
// formatting goes through std::to_chars instead of a stream per number. The window
// compares the whole project text every few seconds, so this is the writer to use.
juce::String jsonText (const juce::var& value);
