#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <memory>
#include "engine/SharedSnapshot.h"
#include "model/Automation.h"
#include "model/Song.h"
#include "model/TempoMap.h"

// One note message captured while recording, for the message thread to turn into notes.
struct RecordedMidiEvent
{
    int note = 0;            // MIDI key (the message's second byte)
    float velocity = 0.0f;   // the message's third byte / 127
    double beat = 0.0;       // song position of the message
    bool noteOn = false;     // a note-on with a velocity above 0
    int track = 0;           // the record track when it was captured
};

// The notes of a published song in time order, made on the message thread beside the
// song so that the player finds a block's notes by binary search instead of scanning
// every note of every track for every segment, and the song's automation lanes with
// their keys already resolved to the settings they move. It holds the song it was made
// for, so the player uses it only with that very song.
struct PlaybackIndex
{
    // A note as the player reads it, kept in the index's own order so that a block reads
    // its notes from consecutive memory.
    struct Entry
    {
        double start = 0.0, length = 0.0;
        int pitch = 0;
        bool slide = false;
        juce::uint8 velocity = 0;   // the note-on's velocity byte
        bool struckAgain = false;   // its key is struck again before it ends (noteIsStruckAgain)
    };

    std::shared_ptr<const Song> song;
    std::array<std::vector<Entry>, Song::numTracks> byStart; // each track's notes by start (stable)
    std::array<std::vector<Entry>, Song::numTracks> byEnd;   // and by start + length (stable)
    std::array<std::vector<double>, Song::numTracks> starts; // the starts, in byStart order
    std::array<std::vector<double>, Song::numTracks> ends;   // the ends, in byEnd order
    std::array<std::vector<LaneTarget>, Song::numTracks> lanes; // the lanes that move a setting
    TempoTable tempo;                                           // the song's tempo, for the clips
};

// Whether another note of the same key (not a slide) starts after the note (by more than
// sameTimeTolerance) and before it ends. The later note then takes the key over, so the
// earlier one sends no note-off that would cut it: a key sounds once, to the end of the
// note struck last. Scans the track.
bool noteIsStruckAgain (const std::vector<Note>& notes, const Note& note) noexcept;

// Message thread: the index of a song's notes.
std::shared_ptr<const PlaybackIndex> makePlaybackIndex (std::shared_ptr<const Song> song);

// The audio thread's sequencer. Each block it takes the published playback copy of the
// song, splits the block where the tempo changes, at the loop end and at the song end,
// and turns the notes of the 16 tracks that fall into the block into MIDI for the 16
// layers. It also captures played notes while recording, marks where the metronome
// clicks, and keeps the block's segments for the audio clips of the tracks.
//
// The transport (message thread) writes playing, recording, metronome, startBeat and
// recordTrack with atomic stores and reads playhead and tempoNow; everything else
// belongs to the thread that renders.
class SongPlayer
{
public:
    static constexpr int numTracks = 16;
    static constexpr int maxSegments = 64;
    static constexpr int maxMarks = 32;
    static constexpr int recordQueueSize = 2048;
    // The bytes each track buffer must have reserved: the player never writes more, so
    // however many notes a block holds (a loop a few samples long repeats its notes on
    // every sample) the buffers never grow. Note-ons give way first, keeping room for
    // the note-off of every key that sounds.
    static constexpr int trackMidiBytes = 8192;

    SongPlayer() = default;

    // The playback copy, published after every song edit and by the export, and the
    // index of its notes (publishPlaybackSong sets both; a song published without its
    // index plays the same, scanning its notes).
    SharedSnapshot<Song> song;
    SharedSnapshot<const PlaybackIndex> songIndex;

    std::atomic<bool> playing { false };
    std::atomic<bool> recording { false };
    std::atomic<bool> metronome { false };
    std::atomic<double> playhead { 0.0 };    // beat after the last rendered block
    std::atomic<double> startBeat { 0.0 };   // where the next start begins
    std::atomic<double> tempoNow { 120.0 };  // tempo at the start of the last block
    std::atomic<int> recordTrack { 0 };

    // Live notes captured by the audio thread for the message thread (one writer,
    // one reader).
    juce::AbstractFifo recordQueue { recordQueueSize };
    std::array<RecordedMidiEvent, recordQueueSize> recordEvents {};

    // Notes switched on and not yet off, per track and key; anySounding[t] is false
    // when no key of track t can be sounding, so switching all off can pass it by.
    bool sounding[numTracks][128] {};
    bool anySounding[numTracks] {};
    // The latest time of a message in each track buffer this block (-1: none yet), so
    // that a message in time order is appended rather than searched into place.
    int lastEventOffset[numTracks] {};
    // Where each track's note times were found last in the index (a hint only).
    size_t startCursor[numTracks] {};
    size_t endCursor[numTracks] {};
    double position = 0.0;      // beat of the next sample to render
    double windowStart = 0.0;   // beat where the next note-on window begins
    bool started = false;       // the current run has begun

    int markOffsets[maxMarks] {};
    bool markIsBar[maxMarks] {};
    int markCount = 0;
    int clickRemaining = 0;
    double clickPhase = 0.0;
    double clickFrequency = 1000.0;

    struct Segment
    {
        int offset = 0;
        int length = 0;
        double startBeat = 0.0;
        double beatsPerSample = 0.0;
    };
    Segment segments[maxSegments] {};
    int segmentCount = 0;

    double beatsPerSample = 0.0;
    double sampleRate = 44100.0;
    std::shared_ptr<Song> songPlaying;   // the song of the last block, for the clips
    std::shared_ptr<const PlaybackIndex> indexPlaying;   // its index; empty when it was published without one

    SongPlayer (const SongPlayer&) = delete;
    SongPlayer& operator= (const SongPlayer&) = delete;
};

// Message thread: publishes a playback copy of a song (pattern blocks already expanded)
// with the index of its notes. The one way the program hands the player a song.
void publishPlaybackSong (SongPlayer& player, Song song);
void publishPlaybackSong (SongPlayer& player, std::shared_ptr<Song> song);

// audio thread (or the one offline renderer): empties the 16 track buffers, fills
// them with this block's note messages and advances the position. `tracks` points at
// 16 buffers each with at least SongPlayer::trackMidiBytes reserved.
void renderSongBlock (SongPlayer& player, const juce::MidiBuffer& live, juce::MidiBuffer* tracks,
                      int numSamples, double sampleRate) noexcept;

// audio thread: adds this block's clicks into every channel of the output from
// `start` for `numSamples` samples (after the mix: no master chain, no soft clip).
void renderMetronome (SongPlayer& player, juce::AudioBuffer<float>& output, int start, int numSamples,
                      double sampleRate) noexcept;

// audio thread: adds the track's audio clips for the part of the block from
// chunkStart for chunkLength samples into the layer's two channels.
void renderAudioClips (SongPlayer& player, int track, float* left, float* right, int chunkStart,
                       int chunkLength) noexcept;

// audio thread: a note-off at the offset for every note the player has sounding, into
// the track buffers of the block being rendered.
void allNotesOff (SongPlayer& player, juce::MidiBuffer* tracks, int sampleOffset) noexcept;

// Message thread: moves up to `maxEvents` captured events out of the queue, in order;
// returns how many.
int readRecordedEvents (SongPlayer& player, RecordedMidiEvent* out, int maxEvents) noexcept;
