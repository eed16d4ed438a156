/*
 * Records the sound input into a WAV file and turns the finished file into a clip on a track.
 * syncSoundInRecording opens and closes takes. In between, the audio thread passes blocks through
 * writeSoundInBlock into the ring of a SoundInFileWriter, which the recording thread empties to
 * disk. takeRecording is raised last on opening and dropped first on closing, and takeLock covers
 * each exchange of the writer. The writer must be destroyed before the file is read back, and
 * placeTake then picks the part to keep.
 */
#include "engine/export/SoundInRecording.h"
#include "model/AudioData.h"
#include "model/SongEditing.h"
#include "model/TempoMap.h"
#include <algorithm>
#include <cmath>

// The ring takes its length from the fifo, so the fifo must stay declared before it. An
// AbstractFifo keeps one slot free: 1024 slots hold 1023 samples.
SoundInFileWriter::SoundInFileWriter (juce::AudioFormatWriter* writer, juce::TimeSliceThread& timeSliceThread,
                                      int bufferSamples)
    : file (writer), thread (timeSliceThread), fifo (juce::jmax (1024, bufferSamples)), ring (2, fifo.getTotalSize())
{
    ring.clear();
    // Comes last, as the thread may call useTimeSlice from here on.
    thread.addTimeSliceClient (this);
}

SoundInFileWriter::~SoundInFileWriter()
{
    // Once this returns, the recording thread no longer calls in, so this thread may empty the
    // ring itself.
    thread.removeTimeSliceClient (this);
    // One call writes at most 65536 samples, so a fuller ring takes several.
    while (writePending() > 0)
    {
    }
    file.reset();
}

// audio thread
bool SoundInFileWriter::write (const float* const* channels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return true;
    int start1, size1, start2, size2;
    // Free space may wrap round the ring's end: with 1024 slots, 100 samples at position 1000
    // split into 24 there and 76 at position 0.
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);
    if (size1 + size2 < numSamples)
        return false;   // all of the block or none of it
    for (int c = 0; c < 2; ++c)
    {
        if (size1 > 0)
            ring.copyFrom (c, start1, channels[c], size1);
        if (size2 > 0)
            ring.copyFrom (c, start2, channels[c] + size1, size2);
    }
    // Shows the samples to the reading thread, so it must follow the copies.
    fifo.finishedWrite (size1 + size2);
    return true;
}

int SoundInFileWriter::writePending()
{
    const int ready = juce::jmin (fifo.getNumReady(), 65536);
    if (ready <= 0)
        return 0;
    // The read position moves on only when this scope ends, after both parts are written, so the
    // audio thread cannot overwrite them earlier.
    const auto scope = fifo.read (ready);
    if (scope.blockSize1 > 0)
    {
        const float* part[2] = { ring.getReadPointer (0, scope.startIndex1), ring.getReadPointer (1, scope.startIndex1) };
        file->writeFromFloatArrays (part, 2, scope.blockSize1);
    }
    if (scope.blockSize2 > 0)
    {
        const float* part[2] = { ring.getReadPointer (0, scope.startIndex2), ring.getReadPointer (1, scope.startIndex2) };
        file->writeFromFloatArrays (part, 2, scope.blockSize2);
    }
    return ready;
}

int SoundInFileWriter::useTimeSlice()
{
    // 0 asks to be called again at once while there is data; 5 waits that many milliseconds.
    return writePending() > 0 ? 0 : 5;
}

SoundInTake::SoundInTake (const std::atomic<bool>& playing) : songPlaying (playing) {}

SoundInTake::~SoundInTake()
{
    takeRecording = false;
    {
        // The writer goes before the thread stops, because its destructor unregisters from that
        // thread.
        const juce::SpinLock::ScopedLockType lock (takeLock);
        writer.reset();
    }
    recordingThread.stopThread (4000);
}

void SoundInTake::writeSoundInBlock (const float* const* channels, int channelCount, int numSamples,
                                     double beat) noexcept
{
    // audio thread
    if (! takeRecording.load() || channelCount < 1 || numSamples <= 0 || ! songPlaying.load())
        return;

    // Only tries the lock, so the audio thread never waits for the message thread.
    const juce::SpinLock::ScopedTryLockType lock (takeLock);
    if (! lock.isLocked() || writer == nullptr)
        return;

    if (takeStartBeat.load() < 0.0)
    {
        takeStartBeat = beat;
    }
    else if (beat < lastBeat - 0.001)
    {
        // The song jumped back: a loop wrap, or the wrap to beat 0 at the song's end.
        const int used = jumpCount.load();
        // Jumps beyond maxJumps are not noted. The entry is filled in before jumpCount is raised
        // to include it.
        if (used < maxJumps)
        {
            jumps[used] = { samplesWritten, beat };
            jumpCount = used + 1;
        }
    }

    lastBeat = beat;

    const float* pair[2] = { channels[0], channelCount > 1 ? channels[1] : channels[0] };
    writer->write (pair, numSamples); // a full buffer loses these samples; positions still advance
    samplesWritten += numSamples;
}

juce::String soundInButtonText (const SoundInTake& take)
{
    return take.takeRecording.load() ? "Sound in: REC" : "Sound in";
}

void syncSoundInRecording (SoundInHost& host)
{
    auto& take = host.soundInTake();
    const bool wanted = take.soundInOn.load() && host.songRecording() && host.songPlaying();

    if (wanted && ! take.takeRecording.load())
        startSoundInRecording (host);
    else if (! wanted && take.takeRecording.load())
        stopSoundInRecording (host);
}

juce::File takeFolderFor (const juce::File& projectFile, const juce::File& userFolder)
{
    if (projectFile != juce::File() && projectFile.existsAsFile())
        return songAudioFolder (projectFile);
    return userFolder.getChildFile ("Recordings");
}

juce::File takeFileFor (const juce::File& folder, juce::Time now)
{
    return folder.getNonexistentChildFile ("Recording " + now.formatted ("%Y-%m-%d %H-%M-%S"), ".wav", true);
}

void startSoundInRecording (SoundInHost& host)
{
    auto& take = host.soundInTake();
    const double rate = host.deviceSampleRate();

    const auto folder = takeFolderFor (host.projectFile(), host.userFolder());
    folder.createDirectory();
    const auto file = takeFileFor (folder, juce::Time::getCurrentTime());

    auto stream = std::make_unique<juce::FileOutputStream> (file, 16384);
    if (! stream->openedOk())
    {
        // Switches Sound in off, or the next timer tick would try to open a take again.
        take.soundInOn = false;
        host.soundInChanged();
        if (host.isInteractive())
            host.showWarning ("Not recording", "Could not write a recording in " + folder.getFullPathName());
        return;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> wavWriter (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (wavWriter == nullptr)
    {
        // A failed createWriterFor leaves the stream with the caller; it is closed first so that
        // the empty file can be deleted.
        stream.reset();
        file.deleteFile();
        return;
    }
    stream.release(); // the WAV writer owns it

    if (! take.recordingThread.isThreadRunning())
        take.recordingThread.startThread();

    take.takeFile = file;
    take.takeTrack = host.editedLayer();
    take.latency = 0.0;

    if (host.isInteractive())
    {
        const int latencySamples = host.deviceLatencySamples();
        // For example, 960 samples at 48000 give 0.02 s.
        if (latencySamples >= 0)
            take.latency = latencySamples / (rate > 1.0 ? rate : 1.0);
    }

    // The ring holds ten seconds, 480000 samples at 48000, to ride out a slow disk.
    auto threaded = std::make_unique<SoundInFileWriter> (wavWriter.release(), take.recordingThread, (int) (rate * 10.0));
    std::unique_ptr<SoundInFileWriter> previous;
    {
        const juce::SpinLock::ScopedLockType lock (take.takeLock);
        previous = std::move (take.writer);
        take.writer = std::move (threaded);
        // -1 makes the next written block set the start beat instead of being compared with
        // lastBeat.
        take.takeStartBeat = -1.0;
        take.lastBeat = 0.0;
        take.samplesWritten = 0;
        take.jumpCount = 0;
    }
    previous.reset(); // finishing an older file happens outside the lock

    take.takeRecording = true;
    host.soundInChanged();
}

// Example with an 8 s loop, latency 0.02 and jumps at 8 s and 16 s: a take of 20 s has 4 s after
// the last jump, under 7.2, so the pass from 8 to 16 is kept, with offset 8.02 and length 8. A
// take of 24 s keeps its last pass, with offset 16.02 and length 7.98.
TakePlacement placeTake (const Song& song, double duration, double latency, double startBeat,
                         const SoundInTake::Jump* jumps, int jumpCount, double sampleRate)
{
    TakePlacement p;
    p.start = startBeat;
    // A take shorter than the latency gets length 0, which stopSoundInRecording then deletes.
    p.offset = std::min (duration, latency);
    p.length = duration - p.offset;

    if (jumpCount <= 0)
        return p;

    const double rate = sampleRate > 1.0 ? sampleRate : 1.0;
    const auto& last = jumps[jumpCount - 1];
    const double lastSeconds = (double) last.samples / rate;
    const double since = duration - lastSeconds;
    const double loop = secondsAtBeat (song, song.loopEnd) - secondsAtBeat (song, song.loopStart);

    // The kept part, from one position of the take to a time in seconds of the file.
    double fromBeat = last.beat, fromSeconds = lastSeconds, to = duration;

    if (since < 0.9 * loop)
    {
        if (jumpCount >= 2)
        {
            const auto& before = jumps[jumpCount - 2];
            fromBeat = before.beat;
            fromSeconds = (double) before.samples / rate;
            to = lastSeconds;
        }
        else if (lastSeconds > since)
        {
            // One jump: the pass ran from the take's start to the jump, and is kept
            // unless less was recorded before the jump than after it.
            fromBeat = startBeat;
            fromSeconds = 0.0;
            to = lastSeconds;
        }
    }

    p.start = fromBeat;
    // The input lies later in the file by the latency, so both ends of the kept part shift by it,
    // held within the file.
    p.offset = std::min (duration, latency + fromSeconds);
    p.length = std::max (std::min (duration, latency + to) - p.offset, 0.0);
    return p;
}

void stopSoundInRecording (SoundInHost& host)
{
    auto& take = host.soundInTake();
    // Dropped first, so that syncSoundInRecording sees the take as closed and new blocks are
    // turned away.
    take.takeRecording = false;

    std::unique_ptr<SoundInFileWriter> finished;
    {
        const juce::SpinLock::ScopedLockType lock (take.takeLock);
        finished = std::move (take.writer);
    }
    // The threaded writer hands the rest of its buffer to the file and closes it.
    finished.reset();
    host.soundInChanged();

    const double startBeat = take.takeStartBeat.load();
    if (startBeat < 0.0)
    {
        take.takeFile.deleteFile();
        return;
    }

    const auto path = take.takeFile.getFullPathName();
    // Makes the cache load the finished file, not a sound kept earlier under this path.
    host.forgetCachedAudio (path);
    juce::String error;
    auto sound = host.getCachedAudio (path, error);
    // Without a readable sound no clip is made, but the file stays on disk.
    if (sound == nullptr || sound->sampleRate <= 0.0)
        return;

    const double duration = sound->buffer.getNumSamples() / sound->sampleRate;
    auto& song = host.editedSong();
    const auto placed = placeTake (song, duration, take.latency, startBeat, take.jumps,
                                   std::min (take.jumpCount.load(), SoundInTake::maxJumps), host.deviceSampleRate());

    if (placed.length < 0.05)
    {
        host.forgetCachedAudio (path);
        take.takeFile.deleteFile();
        return;
    }

    AudioClip clip;
    clip.path = path;
    clip.start = placed.start;
    clip.offset = placed.offset;
    clip.length = placed.length;
    clip.gain = 1.0f;
    clip.stretch = false;
    clip.sourceBpm = 0.0;
    clip.sound = sound;

    const int track = juce::jlimit (0, Song::numTracks - 1, take.takeTrack);
    song.audioClips[(size_t) track].push_back (clip);
    // The length is in seconds, so the end beat is found through the tempo map: at a steady 120
    // BPM, 8 s from beat 8 end at beat 24.
    growBarsToCover (song, beatAtSeconds (song, secondsAtBeat (song, placed.start) + placed.length));
    host.songChanged();
}
