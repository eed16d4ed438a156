/*
 * Manages the files a recording leaves beside its video and joins frames and sound into that video
 * by running an outside encoder. A marker file ties the folder functions together:
 * prepareFramesFolder writes it, and neither it nor removeFramesFolder deletes from a folder
 * without it. encoderArguments points at the frames and audio.wav in that folder, so both must be
 * written before runEncoderProgram gets the list. That call blocks on the encoder's output while a
 * watchdog thread holds the time limit.
 */
#include "recorder/RecordingFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <optional>
#include <unistd.h>

namespace
{
const char* const markerName = ".sorvelin-frames";

// The limit of what both callers may delete: frame_00042.png counts as the recorder's,
// frame_notes.txt does not.
bool isOurs (const juce::File& file)
{
    const auto name = file.getFileName();
    return name == "audio.wav" || name == markerName
           || (name.startsWith ("frame_") && name.endsWith (".png") && file.existsAsFile());
}
} // namespace

juce::File framesFolderFor (const juce::File& video)
{
    return video.getParentDirectory().getChildFile (video.getFileNameWithoutExtension() + "_frames");
}

juce::String refusedOutputReason (const juce::File& video)
{
    const auto extension = video.getFileExtension().toLowerCase();
    if (extension == ".wav" || extension == ".log")
        return "the video may not end in " + extension + ": the sound copy and the log take the names ending in .wav and .log ("
               + video.getFullPathName() + ")";
    for (const auto& file : { video, video.withFileExtension ("wav"), video.withFileExtension ("log") })
        if (file.isDirectory())
            return file.getFullPathName() + " is a folder, which the recording would replace: choose another video name";
    return {};
}

bool prepareFramesFolder (const juce::File& folder, juce::String& error)
{
    const auto marker = folder.getChildFile (markerName);
    if (folder.exists())
    {
        if (! folder.isDirectory() || ! marker.existsAsFile())
        {
            error = "the frames folder " + folder.getFullPathName()
                    + " already exists and is not one the recorder made: move it away or choose another video name";
            return false;
        }
        // Stale frames match the encoder's pattern too: 100 frames written over an old take of 250
        // would leave 150 in its reach. The marker is passed over, or the next recording would
        // refuse the folder.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            if (entry.getFile() != marker && isOurs (entry.getFile()))
                entry.getFile().deleteFile();
        return true;
    }
    if (! folder.createDirectory() || ! marker.replaceWithText ("Frames of a Sorvelin demo recording.\n"))
    {
        error = "could not make the frames folder " + folder.getFullPathName();
        return false;
    }
    return true;
}

void removeFramesFolder (const juce::File& folder)
{
    const auto marker = folder.getChildFile (markerName);
    if (! marker.existsAsFile())
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile() != marker && isOurs (entry.getFile()))
            entry.getFile().deleteFile();
    // What the user put in the folder keeps it, and its marker for the next recording.
    if (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 1)
    {
        // The one entry left is the marker, as the count takes in hidden files. It goes first
        // because a folder must be empty to be deleted.
        marker.deleteFile();
        folder.deleteFile();
    }
}

juce::StringArray encoderArguments (const juce::String& program, int fps, const juce::File& framesFolder,
                                    const juce::File& video)
{
    // The image reader reads "%" as the start of a number pattern; "%%" is a plain one.
    const auto pattern = framesFolder.getFullPathName().replace ("%", "%%") + "/frame_%05d.png";
    // Each item reaches the program as one argument, so paths with spaces need no quotes.
    // -framerate belongs to the input after it and must stay before the first -i; -y replaces an
    // old video without asking; -shortest ends with the shorter of frames and sound. yuv420p needs
    // frames of even width and height.
    return { program, "-nostdin", "-y", "-loglevel", "error", "-framerate", juce::String (fps), "-i", pattern, "-i",
             framesFolder.getChildFile ("audio.wav").getFullPathName(), "-c:v", "libx264", "-pix_fmt", "yuv420p",
             "-crf", "18", "-c:a", "aac", "-b:a", "192k", "-shortest", video.getFullPathName() };
}

namespace
{
// The program a name starts: a path as it stands, else the first executable of that name
// along PATH, as the system would look it up. Nothing when there is none.
std::optional<juce::File> findProgram (const juce::String& name)
{
    const auto isProgram = [] (const juce::File& f) { return f.existsAsFile() && f.hasReadAccess() && access (f.getFullPathName().toRawUTF8(), X_OK) == 0; };
    if (name.isEmpty())
        return std::nullopt;
    // A name with a slash is not looked for along PATH: bin/enc is taken from the working
    // directory, and an absolute path stays as it is.
    if (name.containsChar ('/'))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        return isProgram (file) ? std::optional (file) : std::nullopt;
    }
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (folder.isNotEmpty() && isProgram (juce::File (folder).getChildFile (name)))
            return juce::File (folder).getChildFile (name);
    return std::nullopt;
}

// Stops the process when it has not ended in time, so that reading its output ends.
class EncoderWatchdog : public juce::Thread
{
public:
    EncoderWatchdog (juce::ChildProcess& p, int ms) : juce::Thread ("Sorvelin encoder watchdog"), process (p), timeoutMs (ms)
    {
        startThread();
    }
    ~EncoderWatchdog() override
    {
        // run() waits on this event and not on the thread's own exit signal, so without it
        // stopThread could sit out its 5 s.
        done.signal();
        stopThread (5000);
    }
    void run() override
    {
        if (! done.wait (timeoutMs))
        {
            // Set before the kill, because the kill lets the blocked read in runEncoderProgram go
            // on to test this flag.
            fired = true;
            process.kill();
        }
    }
    void finished() { done.signal(); }
    std::atomic<bool> fired { false };

private:
    juce::ChildProcess& process;
    const int timeoutMs;
    juce::WaitableEvent done;
};
} // namespace

bool runEncoderProgram (const juce::StringArray& arguments, int timeoutMs, juce::String& log, int& exitCode)
{
    // Starting a program that does not exist "succeeds" (the copy of this process fails
    // afterwards), so the program is looked for first.
    juce::ChildProcess process;
    // An empty list gives an empty name, which findProgram turns down. On false neither the log
    // nor exitCode has been touched.
    if (! findProgram (arguments[0]) || ! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    EncoderWatchdog watchdog (process, timeoutMs);
    log << process.readAllProcessOutput();
    // The output can close before the program has ended, and only an ended one has a code to read.
    process.waitForProcessToFinish (10000);
    watchdog.finished();
    exitCode = (int) process.getExitCode();
    if (watchdog.fired)
    {
        log << "the encoder took longer than " << juce::String (timeoutMs / 1000.0, 1) << " s and was stopped\n";
        exitCode = -1;
    }
    return true;
}

bool writeRecordingSound (const juce::File& file, const juce::AudioBuffer<float>& audio, juce::int64 length,
                          double sampleRate, juce::String& log)
{
    // Limited before the cast, so a huge length cannot wrap: with 48000 samples of audio, 60000
    // gives 48000 and -5 gives 0.
    const int samples = (int) juce::jlimit<juce::int64> (0, audio.getNumSamples(), length);
    juce::AudioBuffer<float> sound (2, samples);
    sound.clear();
    for (int ch = 0; ch < juce::jmin (2, audio.getNumChannels()); ++ch)
        sound.copyFrom (ch, 0, audio, ch, 0, samples);

    // FileOutputStream adds to the end of a file that exists, so an old take has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file, 32768));
    if (! static_cast<juce::FileOutputStream*> (stream.get())->openedOk())
    {
        log << "could not write " << file.getFullPathName() << "\n";
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, juce::AudioChannelSet::stereo(),
                                                                          24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();   // the writer owns the stream now
    writer->writeFromAudioSampleBuffer (sound, 0, samples);
    // Destroying the writer completes the WAV header and closes the file before the caller hears
    // of success.
    writer.reset();
    return true;
}

// Takes the same channels and clamped length as writeRecordingSound, so it measures what that
// writes; no samples give 0.
float recordingPeak (const juce::AudioBuffer<float>& audio, juce::int64 length)
{
    const int samples = (int) juce::jlimit<juce::int64> (0, audio.getNumSamples(), length);
    float peak = 0.0f;
    for (int ch = 0; ch < juce::jmin (2, audio.getNumChannels()); ++ch)
        if (samples > 0)
            peak = juce::jmax (peak, audio.getMagnitude (ch, 0, samples));
    return peak;
}

juce::String recordingReport (const RecordingFigures& f)
{
    const double seconds = (double) f.samples / f.sampleRate;
    // A peak of 0.5 gives -6.0 dB; silence is set to -100, as the logarithm of 0 is minus
    // infinity.
    const double db = f.peak > 0.0f ? 20.0 * std::log10 ((double) f.peak) : -100.0;
    // Above 1 is faster than playback: 96000 samples at 48000 Hz are 2 s, and made in 100 ms they
    // give 20.0.
    const double factor = f.audioMs > 0.0 ? seconds * 1000.0 / f.audioMs : 0.0;
    const double average = f.drawCount >= 1 ? f.drawMsTotal / f.drawCount : 0.0;
    return juce::String (f.ok ? "recorded " : "FAILED ") + juce::String (f.frames) + " frames, " + juce::String (seconds, 2)
           + " s, peak " + juce::String (db, 1) + " dB, sound made at " + juce::String (factor, 1) + "x real time\n"
           + "drawing the window"
           + (f.sizeNote.isEmpty() ? juce::String()
                                   : " at " + juce::String (f.width) + " x " + juce::String (f.height) + " (" + f.sizeNote + ")")
           + ": " + juce::String (average, 1) + " ms a frame on average, " + juce::String (f.drawMsWorst, 1)
           + " ms at worst\n";
}
