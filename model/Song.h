#pragma once
#include "model/AudioData.h"
#include "model/SharedList.h"
#include <juce_core/juce_core.h>
#include <array>
#include <memory>
#include <vector>

// A note of a track (start from the song start) or of a pattern (start from the
// pattern start). Times are beats.
struct Note
{
    int pitch = 60;          // MIDI key 0..127
    double start = 0.0;      // beats
    double length = 1.0;     // beats, at least 0.01
    float velocity = 0.8f;   // 0..1
    bool slide = false;      // glides the sounding voice instead of starting a note

    bool operator== (const Note&) const = default;
};

// A named, reusable run of notes that pattern blocks place on tracks.
struct Pattern
{
    int id = 1;
    juce::String name;
    double length = 4.0;
    std::vector<Note> notes;     // times relative to the pattern start
    bool loop = true;            // the pattern's own loop when it plays alone
    double loopStart = 0.0;
    double loopEnd = 0.0;        // not above loopStart + 1e-6 means the whole pattern
    double swing = 0.0;          // 0..1, delay of the off-beat sixteenths

    bool operator== (const Pattern&) const = default;
};

// A pattern placed on a track: it shows the pattern from `offset` for `length`
// beats (0 = up to the pattern's end), never past the pattern's end.
struct PatternBlock
{
    int patternId = 0;
    double start = 0.0;
    double offset = 0.0;
    double length = 0.0;

    bool operator== (const PatternBlock&) const = default;
};

// A sound file placed on a track. Copies share the decoded sound.
struct AudioClip
{
    juce::String path;           // full path of the sound file
    double start = 0.0;          // beats
    double offset = 0.0;         // seconds into the file
    double length = 0.0;         // seconds of the file that play
    float gain = 1.0f;
    float fadeIn = 0.0f;         // seconds
    float fadeOut = 0.0f;        // seconds
    bool stretch = false;        // follows the song tempo from its start
    double sourceBpm = 0.0;      // 0 = not known

    // Run-time members, never saved.
    std::shared_ptr<AudioData> sound;
    std::shared_ptr<AudioData> stretched;
    double stretchedRatio = 1.0;
};

// A change of tempo at a beat after the song start.
struct TempoPoint
{
    double beat = 0.0;
    double bpm = 120.0;

    bool operator== (const TempoPoint&) const = default;
};

struct AutomationPoint
{
    double time = 0.0;   // beats
    float value = 0.0f;  // in the setting's own units

    bool operator== (const AutomationPoint&) const = default;
};

// How one automatable setting of a track's layer changes along the song.
struct AutomationLane
{
    juce::String param;                   // a key of the automatable settings table
    std::vector<AutomationPoint> points;  // sorted by time

    bool operator== (const AutomationLane&) const = default;
};

// A MIDI controller bound to a setting of a track's layer or of a bus.
struct MidiLink
{
    int cc = 0;               // 0..127
    int track = 0;            // 0..15 a track; -1 - bus index for a bus (-1 master, -2..-5 sends, -6..-9 groups)
    juce::String param;       // setting key
    bool effect = false;      // for a track: the key addresses its effect chain

    bool operator== (const MidiLink&) const = default;
};

// Everything that is played over time. Track w is index w of the four per-track
// arrays and belongs to layer slot w.
struct Song
{
    static constexpr int numTracks = 16;

    // Each track's notes, shared with copies of the song until a copy changes them.
    std::array<SharedList<Note>, numTracks> notes;
    std::array<std::vector<PatternBlock>, numTracks> blocks;
    std::array<std::vector<AudioClip>, numTracks> audioClips;
    std::array<std::vector<AutomationLane>, numTracks> lanes;
    std::vector<Pattern> patterns;
    double bpm = 120.0;                 // 20..400, tempo from beat 0
    std::vector<TempoPoint> tempos;     // later tempo changes, in normal form
    int beatsPerBar = 4;                // 1..16
    int bars = 4;                       // 1..999
    bool loop = false;
    double loopStart = 0.0;
    double loopEnd = 16.0;
    double playLength = 0.0;            // run time only: above 0 it ends playback instead of the bars
    int scaleType = 0;                  // 0..11, 0 = no scale
    int scaleRoot = 0;                  // pitch class 0..11
    std::vector<MidiLink> midiLinks;
    juce::File audioFolder;             // run time only: clip names are written against it

    Song() = default;
};

// Beat tolerances: at boundaries, and for two times that count as one.
constexpr double boundaryTolerance = 1e-9;
constexpr double sameTimeTolerance = 1e-6;

// The first pattern with that id, or nullptr.
const Pattern* findPattern (const Song& song, int id);
Pattern* findPattern (Song& song, int id);

// The number of plain notes over the 16 tracks.
int noteCount (const Song& song);

// Earlier start first; then lower pitch; then the longer note (starts compared exactly).
bool noteOrder (const Note& a, const Note& b);

// Same pitch and starts less than 1e-6 beat apart.
bool sameNote (const Note& a, const Note& b);
