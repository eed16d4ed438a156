#include "recorder/RecordingFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
const char* const markerName = ".sorvelin-frames";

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
    if (! folder.getChildFile (markerName).existsAsFile())
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (isOurs (entry.getFile()))
            entry.getFile().deleteFile();
    if (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        folder.deleteFile();
}

juce::StringArray encoderArguments (const juce::String& program, int fps, const juce::File& framesFolder,
                                    const juce::File& video)
{
    // The image reader reads "%" as the start of a number pattern; "%%" is a plain one.
    const auto pattern = framesFolder.getFullPathName().replace ("%", "%%") + "/frame_%05d.png";
    return { program, "-nostdin", "-y", "-loglevel", "error", "-framerate", juce::String (fps), "-i", pattern, "-i",
             framesFolder.getChildFile ("audio.wav").getFullPathName(), "-c:v", "libx264", "-pix_fmt", "yuv420p",
             "-crf", "18", "-c:a", "aac", "-b:a", "192k", "-shortest", video.getFullPathName() };
}

bool runEncoderProgram (const juce::StringArray& arguments, int timeoutMs, juce::String& log, int& exitCode)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    juce::MemoryOutputStream output;
    char chunk[512];
    for (;;)
    {
        const int got = process.readProcessOutput (chunk, sizeof (chunk));
        if (got > 0)
        {
            output.write (chunk, (size_t) got);
            continue;
        }
        if (! process.isRunning())
            break;
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            process.kill();
            log << output.toString() << "the encoder took longer than " << timeoutMs / 1000 << " s and was stopped\n";
            exitCode = -1;
            return true;
        }
        juce::Thread::sleep (1);
    }
    log << output.toString();
    exitCode = (int) process.getExitCode();
    return true;
}

bool writeRecordingSound (const juce::File& file, const juce::AudioBuffer<float>& audio, juce::int64 length,
                          double sampleRate, juce::String& log)
{
    const int samples = (int) juce::jlimit<juce::int64> (0, audio.getNumSamples(), length);
    juce::AudioBuffer<float> sound (2, samples);
    sound.clear();
    for (int ch = 0; ch < juce::jmin (2, audio.getNumChannels()); ++ch)
        sound.copyFrom (ch, 0, audio, ch, 0, samples);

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
    writer.reset();
    return true;
}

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
    const double db = f.peak > 0.0f ? 20.0 * std::log10 ((double) f.peak) : -100.0;
    const double factor = f.audioMs > 0.0 ? seconds * 1000.0 / f.audioMs : 0.0;
    const double average = f.drawCount >= 1 ? f.drawMsTotal / f.drawCount : 0.0;
    return juce::String (f.ok ? "recorded " : "FAILED ") + juce::String (f.frames) + " frames, " + juce::String (seconds, 2)
           + " s, peak " + juce::String (db, 1) + " dB, sound made at " + juce::String (factor, 1) + "x real time\n"
           + "drawing the window: " + juce::String (average, 1) + " ms a frame on average, " + juce::String (f.drawMsWorst, 1)
           + " ms at worst\n";
}
