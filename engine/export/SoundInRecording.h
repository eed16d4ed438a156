#pragma once
#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include "model/Song.h"

struct AudioData;

// Writes a take's samples into its file on the recording thread. The audio thread only
// copies a block into a ring: no lock and no wake-up call (the recording thread looks
// every few milliseconds), so writing a block never waits. Destroying it (message
// thread) writes what is left and closes the file.
class SoundInFileWriter : private juce::TimeSliceClient
{
public:
    // Takes ownership of `writer`; the ring holds `bufferSamples` stereo samples.
    SoundInFileWriter (juce::AudioFormatWriter* writer, juce::TimeSliceThread& thread, int bufferSamples);
    ~SoundInFileWriter() override;

    // audio thread: queues one stereo block; false (the block is lost) when the ring is full.
    bool write (const float* const* channels, int numSamples) noexcept;

    SoundInFileWriter (const SoundInFileWriter&) = delete;
    SoundInFileWriter& operator= (const SoundInFileWriter&) = delete;

private:
    int useTimeSlice() override;
    int writePending();

    std::unique_ptr<juce::AudioFormatWriter> file;
    juce::TimeSliceThread& thread;
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> ring;
};

// A recording of the sound input onto a track: while Sound in is on and the song plays
// in record mode, the raw input goes block by block into a 24-bit stereo WAV file,
// written by a background thread; when the take ends, the file becomes an audio clip on
// the track at the beat where the take began. When the song looped during the take,
// one pass of the loop is kept.
class SoundInTake
{
public:
    static constexpr int maxJumps = 256;

    // `playing` is the song player's playing flag: only blocks of a playing song are
    // recorded.
    explicit SoundInTake (const std::atomic<bool>& playing);
    ~SoundInTake();

    // One place where the song position jumped back during the take.
    struct Jump
    {
        int64_t samples = 0;   // samples written before the jump
        double beat = 0.0;     // the beat it jumped to
    };

    std::atomic<bool> soundInOn { false };       // the Sound in switch
    std::atomic<bool> takeRecording { false };   // a take is open and the audio thread may write
    std::atomic<double> takeStartBeat { -1.0 };  // beat of the first block written; -1 until then
    double lastBeat = 0.0;                       // beat of the last block written
    int64_t samplesWritten = 0;                  // samples handed to the writer so far
    Jump jumps[maxJumps] {};
    std::atomic<int> jumpCount { 0 };
    juce::SpinLock takeLock;                     // guards the writer between the two threads
    std::unique_ptr<SoundInFileWriter> writer;
    juce::TimeSliceThread recordingThread { "Sorvelin sound recording" };
    juce::File takeFile;                         // the file of the current or last take
    int takeTrack = 0;                           // the track that receives the clip
    double latency = 0.0;                        // seconds skipped at the file's start

    // audio thread: appends one input block (channel 0 twice for a mono input) to the
    // open take, when the song plays; skipped when the message thread holds the lock.
    void writeSoundInBlock (const float* const* channels, int channelCount, int numSamples, double beat) noexcept;

    SoundInTake (const SoundInTake&) = delete;
    SoundInTake& operator= (const SoundInTake&) = delete;

private:
    const std::atomic<bool>& songPlaying;
};

// What a take needs of the main component. Message thread, except where marked.
class SoundInHost
{
public:
    virtual ~SoundInHost() = default;

    virtual SoundInTake& soundInTake() = 0;
    virtual Song& editedSong() = 0;
    // The song player's playing and MIDI-recording flags.
    virtual bool songPlaying() const = 0;
    virtual bool songRecording() const = 0;
    // The rate of the last prepare call (48000 before any).
    virtual double deviceSampleRate() const = 0;
    // The edited layer: the track a new take goes to.
    virtual int editedLayer() const = 0;
    // The open project's file; empty for an unsaved song.
    virtual juce::File projectFile() const = 0;
    // The user folder (its "Recordings" folder takes takes of unsaved songs).
    virtual juce::File userFolder() const = 0;
    virtual bool isInteractive() const = 0;
    // The open device's input plus output latency in samples, or -1 with no device.
    virtual int deviceLatencySamples() const = 0;
    // The sound cache of the main component: the kept sound of a path, else loaded and kept.
    virtual std::shared_ptr<AudioData> getCachedAudio (const juce::String& path, juce::String& error) = 0;
    virtual void forgetCachedAudio (const juce::String& path) = 0;
    // After the take's clip went into the song: publish it, refresh the transport, repaint.
    virtual void songChanged() = 0;
    // soundInOn or takeRecording changed: refresh the Sound in button.
    virtual void soundInChanged() = 0;
    // A warning box (shown only by an interactive main component).
    virtual void showWarning (const juce::String& title, const juce::String& text) = 0;
};

// The Sound in button's text: "Sound in: REC" while a take records, else "Sound in".
juce::String soundInButtonText (const SoundInTake& take);

// Every timer tick: opens a take when Sound in, record and play are all on and none is
// open; otherwise closes the open take.
void syncSoundInRecording (SoundInHost& host);

// Opens a new take in the project's audio folder (or "Recordings" in the user folder),
// named "Recording " + the local time, a number in parentheses added on a clash.
void startSoundInRecording (SoundInHost& host);

// Closes the take and places it as a clip on its track; a take during which the song
// never played, or whose kept part is shorter than 0.05 s, is deleted.
void stopSoundInRecording (SoundInHost& host);

// Where a finished take plays: the clip's start beat, and the offset and length in
// seconds of the file.
struct TakePlacement
{
    double start = 0.0;
    double offset = 0.0;
    double length = 0.0;
};

// The part of a take of `duration` seconds that becomes the clip. Without loop jumps:
// everything after the latency. With jumps (J the last): the part after J when it holds
// at least 90 % of a loop pass; else the pass between the two last jumps; with a single
// jump, the longer of the part before it (from the take's start) and the part after it.
TakePlacement placeTake (const Song& song, double duration, double latency, double startBeat,
                         const SoundInTake::Jump* jumps, int jumpCount, double sampleRate);

// The folder and free file name of a take begun at `now`.
juce::File takeFolderFor (const juce::File& projectFile, const juce::File& userFolder);
juce::File takeFileFor (const juce::File& folder, juce::Time now);
