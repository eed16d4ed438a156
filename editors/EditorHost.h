#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>
#include "model/Song.h"
#include "model/Tuning.h"

// One entry of the note clipboard shared by the piano roll and the arrangement: the
// track the note came from and the note, its start relative to the earliest copied note.
struct ClipboardNote
{
    int track = 0;
    Note note;
};

// The one record through which the song editors reach the song and the rest of the
// program. The editors never see the window that owns them: they read and write the song
// here and ask for undo, publishing, the current track and the rest through callbacks
// that the owner fills in once. A plain record, used on the message thread only.
struct EditorHost
{
    EditorHost (Song& s, Tuning& t) : song (&s), tuning (&t) {}

    Song* song;
    Tuning* tuning;
    double gridStep = 0.25;        // beats: snapping, quantising, grid lines, arrow keys, arpeggio step
    double nextNoteLength = 0.25;  // beats: a note drawn by a plain click
    int chordType = 0;             // 0 single notes, else the chord table's entry on every drawn note
    int openPatternId = 0;         // 0, or an id no pattern has: the current track's own notes
    int patternToPlace = 0;

    std::function<void (int patternId, int track)> openPatternOnTrack;
    std::function<void()> patternsChanged;
    std::function<bool (int track)> isDrumTrack;
    std::function<void()> beforeEdit;  // pushes a song undo step; once before each edit
    std::function<void()> afterEdit;   // publishes the song; after each step of an edit
    std::function<std::vector<int>()> trackOrder;
    std::function<juce::String (int track)> trackName;
    std::function<int()> currentTrack;
    std::function<void (int track)> selectTrack;
    std::function<void (int track)> editTrack;
    std::function<double()> playheadBeat;
    std::function<bool()> isPlaying;
    std::function<void (double beat)> setPlayhead;
    std::function<void (int track, int pitch, bool on)> auditionNote;
    std::function<void (int index)> setGridChoice;
    std::function<void()> refreshTransport;
    std::function<bool (int track, int which)> trackFlag;
    std::function<void (int track, int which)> toggleTrackFlag;
    std::function<float (int track, int which)> trackMix;
    std::function<void (int track, int which, float value)> setTrackMix;

    std::vector<ClipboardNote> clipboard;
    int tool = 0;                  // the piano roll's left button: 0 draw, 1 select, 2 velocity, 3 erase

    std::function<void (int tool)> setTool;
    std::function<void (int track, int blockIndex, juce::Point<int> screenPosition)> showBlockMenu;
    std::function<void (int patternId)> openPattern;
    std::function<void (int track, double beat)> addSoundFileAt;
    std::function<void (int track, int clipIndex, int mode)> chopClipToTrack;
    std::function<void (juce::File& file, int track, double beat)> addFileAt;
};
