#pragma once
#include "model/Song.h"

// Operations on a whole song shared by the editors, the sequencer page and the file code.
// Bars are numbered from 0; bar N covers beats N*B to (N+1)*B with B = beatsPerBar.
// An item starting up to 1e-9 beat before a bar start belongs to that bar.

// Removes the material starting in bar N on every track and pulls later material,
// tempo points and a later loop one bar to the left; bars shrink by one (at least 1).
void deleteBar (Song& song, int bar);

// Pushes everything from bar N on one bar to the right; bars grow by one (at most 999).
void insertEmptyBar (Song& song, int bar);

// Copies bar N into a new bar N + 1 (notes, blocks, clips and lane points; not tempo
// points); later material moves right by one bar; bars grow by one (at most 999).
void duplicateBar (Song& song, int bar);

// The bar menu: 0 duplicate, 1 insert an empty bar, 2 delete, any other loops the bar.
void applyBarCommand (Song& song, int bar, int command);

// Switches the song's loop on between the two beats, in either order.
void setSongLoop (Song& song, double a, double b);

// Grows `bars` so that the song reaches the beat; never shrinks it.
void growBarsToCover (Song& song, double beat);

// "Pattern " followed by the lowest number no pattern is named with.
juce::String freePatternName (const Song& song);

// Appends a new empty pattern (at least a quarter bar long) and returns its id.
int addPattern (Song& song, const juce::String& name, double length);

// Moves the chosen notes of a track into a new pattern of whole bars, placed by a new
// block at the bar of the first note. Returns the pattern id, 0 for no notes.
int makePatternFromNotes (Song& song, int track, const std::vector<int>& noteIndices);

// Dissolves a block into plain notes on its track (without swing); the pattern stays.
void flattenPatternBlock (Song& song, int track, int blockIndex);

// Dissolves every block of the pattern, then removes the pattern.
void removePattern (Song& song, int patternId);

// Gives the block a pattern of its own: a copy of its pattern named "<name> copy" with the
// same length, notes and loop (swing 0). Returns the new pattern's id, 0 when nothing was done.
int copyPatternForBlock (Song& song, int track, int blockIndex);

// A pattern of its own with the pattern's notes and length, named "<name> copy", its loop
// and swing those of a new pattern. Returns the copy's id, 0 when no pattern has the id.
int copyPattern (Song& song, int patternId);

// Removes every block of the pattern from every track, then the pattern.
void deletePatternAndBlocks (Song& song, int patternId);

// The number of blocks of the pattern over the 16 tracks.
int patternUseCount (const Song& song, int patternId);

// The block menu's editing actions: 3 copy the pattern for this block, 4 dissolve this
// block, 5 dissolve every block of its pattern and remove the pattern, 6 remove this block
// (the pattern stays), 7 remove the pattern and every block of it. Returns the id of a
// pattern made by action 3 (which the caller opens), else 0.
int applyPatternBlockEdit (Song& song, int track, int blockIndex, int action);

// The beats a block shows: its pattern from its offset, cut to its length when that is
// above 1e-9, never past the pattern's end; 0 when the pattern is missing.
double patternBlockLength (const Song& song, const PatternBlock& block);
double patternBlockEnd (const Song& song, const PatternBlock& block);

// The song with every block expanded into plain notes (swing applied, notes cut at the
// block's window end) and no blocks or patterns left: what playback and export read.
Song buildPlaybackSong (const Song& song);

// The beat a pattern note at beat t sounds at: off-beat sixteenths delayed by swing / 8.
double applySwing (const Pattern& pattern, double t) noexcept;

// The tempo at which a clip of that many seconds spans a power-of-two number of beats,
// within 60..200 and nearest to the song tempo by ratio; the song tempo when none fits.
double suggestTempoForLength (double lengthSeconds, double songBpm);

// The folder beside a project file holding its audio: "<name without extension> audio".
juce::File songAudioFolder (const juce::File& projectFile);
