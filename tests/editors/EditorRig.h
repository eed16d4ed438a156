#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <tuple>
#include <vector>
#include "editors/EditorHost.h"
#include "editors/PianoRoll.h"

// A stand-in for the window that owns the editors: it keeps a song and a tuning, counts
// the before-edit and after-edit calls, keeps every before-edit copy as an undo stack and
// records what the editors ask of it.
struct FakeHost
{
    Song song;
    Tuning tuning;
    EditorHost host { song, tuning };

    int befores = 0;
    int afters = 0;
    std::vector<Song> undo;
    double playhead = 0.0;
    bool playing = false;
    int track = 0;
    bool drums = false;
    std::vector<double> playheadSets;
    std::vector<std::tuple<int, int, bool>> auditions;   // track, pitch, on
    std::vector<std::pair<int, int>> openedPatterns;     // pattern id, track
    int patternListRefreshes = 0;
    int transportRefreshes = 0;
    std::vector<int> gridChoices;

    FakeHost()
    {
        host.beforeEdit = [this] { ++befores; undo.push_back (song); };
        host.afterEdit = [this] { ++afters; };
        host.currentTrack = [this] { return track; };
        host.playheadBeat = [this] { return playhead; };
        host.isPlaying = [this] { return playing; };
        host.setPlayhead = [this] (double b) { playheadSets.push_back (b); playhead = b; };
        host.auditionNote = [this] (int t, int p, bool on) { auditions.emplace_back (t, p, on); };
        host.isDrumTrack = [this] (int) { return drums; };
        host.trackOrder = [] { std::vector<int> order; for (int t = 0; t < Song::numTracks; ++t) order.push_back (t); return order; };
        host.refreshTransport = [this] { ++transportRefreshes; };
        host.patternsChanged = [this] { ++patternListRefreshes; };
        host.openPatternOnTrack = [this] (int id, int t) { openedPatterns.emplace_back (id, t); host.openPatternId = id; };
        host.setTool = [this] (int t) { host.tool = juce::jlimit (0, 3, t); };
        host.setGridChoice = [this] (int i) { gridChoices.push_back (i); };
    }

    // Takes back the last edit as the song undo would.
    void undoLast()
    {
        song = undo.back();
        undo.pop_back();
    }

    // Every note-on has had its note-off.
    bool auditionsBalanced() const
    {
        int held = 0;
        for (const auto& [t, p, on] : auditions)
            held += on ? 1 : -1;
        return held == 0;
    }
};

// Mouse events from the framework's main mouse source, as a press, drags and a release.
struct MouseDriver
{
    explicit MouseDriver (juce::Component& c) : component (c) {}

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, now, downAt, now, 1, p != downAt);
    }

    void press (juce::Point<float> p, juce::ModifierKeys m = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = p;
        mods = m;
        component.mouseDown (event (p, mods));
    }
    void drag (juce::Point<float> p) { component.mouseDrag (event (p, mods)); }
    void release (juce::Point<float> p) { component.mouseUp (event (p, mods)); }
    void click (juce::Point<float> p, juce::ModifierKeys m = juce::ModifierKeys::leftButtonModifier)
    {
        press (p, m);
        release (p);
    }
    void move (juce::Point<float> p) { component.mouseMove (event (p, {})); }

    juce::Component& component;
    juce::Point<float> downAt;
    juce::ModifierKeys mods;
};

// A piano roll of 800 x 400 px on a fake host, as the tests drive it.
struct RollRig
{
    FakeHost fake;
    PianoRoll roll { &fake.host };
    MouseDriver mouse { roll };

    RollRig() { roll.setSize (800, 400); }

    Song& song() { return fake.song; }
    std::vector<Note>& notes() { return fake.song.notes[(size_t) fake.track].edit(); }
    int addNote (int pitch, double start, double length, float velocity = 0.8f)
    {
        Note n;
        n.pitch = pitch;
        n.start = start;
        n.length = length;
        n.velocity = velocity;
        roll.editedNotes().push_back (n);
        return (int) roll.editedNotes().size() - 1;
    }
    void selectAll() { roll.selection = roll.allEditedNotes(); }
    bool key (int code, juce::ModifierKeys mods = {}) { return roll.keyPressed (juce::KeyPress (code, mods, 0)); }
    static juce::ModifierKeys ctrl() { return juce::ModifierKeys::ctrlModifier; }
};
