/*
 * Writes stereo exports to disk in the format that the target's extension asks for.
 * ExportFileWriter::create either hands the target to the MP3 encoder or opens a framework writer
 * on a temporary file; write then feeds it blocks, and finish closes it and, for the framework
 * formats, puts the temporary file in the target's place. A failed write is remembered and makes
 * finish fail. Destroying the writer without finish discards the temporary file.
 */
#include "engine/ExportFiles.h"
#include "platform/Mp3StreamEncoder.h"

// usedNames carries the lower-case names from call to call, so names that differ only in case do
// not collide on file systems that ignore it. With "Song.wav" chosen, tracks "Bass" and "bass"
// become "Song - Bass.wav" and "Song - bass 2.wav".
juce::File exportTrackFile (const juce::File& chosen, const juce::String& trackName, juce::StringArray& usedNames)
{
    auto candidate = juce::File::createLegalFileName (trackName);

    for (int number = 2; usedNames.contains (candidate.toLowerCase()); ++number)
        candidate = juce::File::createLegalFileName (trackName + " " + juce::String (number));

    usedNames.add (candidate.toLowerCase());
    return chosen.getParentDirectory().getChildFile (chosen.getFileNameWithoutExtension() + " - " + candidate
                                                     + chosen.getFileExtension());
}

std::unique_ptr<juce::AudioFormatWriter> createExportWriter (const juce::File& file, double sampleRate,
                                                              juce::String& error, const juce::File& writeTo)
{
    // Bytes go to writeTo when one is given, but the extension and the error texts still come from
    // file, as a temporary name would mean nothing to the user.
    const auto destination = writeTo == juce::File() ? file : writeTo;

    // The framework's stream appends to an existing file: start from an empty one.
    auto stream = std::make_unique<juce::FileOutputStream> (destination, 16384);
    if (stream->openedOk())
    {
        stream->setPosition (0);
        stream->truncate();
    }

    // The status is checked as well because truncating can fail after a good open.
    if (! stream->openedOk() || stream->getStatus().failed())
    {
        error = "could not write " + file.getFullPathName();
        return nullptr;
    }

    const auto extension = file.getFileExtension().toLowerCase();
    std::unique_ptr<juce::AudioFormat> format;
    int bits = 24;
    int quality = 0;

    if (extension == ".flac")
    {
        format = std::make_unique<juce::FlacAudioFormat>();
    }
    else if (extension == ".ogg")
    {
        format = std::make_unique<juce::OggVorbisAudioFormat>();
        bits = 16;
        // An index three quarters up the format's own quality list: 11 entries would give 33 / 4 =
        // 8.
        quality = format->getQualityOptions().size() * 3 / 4;
    }
    else
    {
        // Any other extension gets WAV data.
        format = std::make_unique<juce::WavAudioFormat>();
    }

    // The writer takes over the stream only on success. On failure the unique_ptr still owns it
    // and closes it on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, 2, bits, {}, quality));

    if (writer == nullptr)
    {
        error = "could not make a " + file.getFileExtension() + " file at " + juce::String (juce::roundToInt (sampleRate))
              + " Hz";
        return nullptr;
    }

    stream.release(); // the writer owns it now
    return writer;
}

ExportFileWriter::~ExportFileWriter()
{
    // Unfinished: the partial file goes with the temporary file; the target stays.
    writer.reset();
    mp3.reset();
    // Comes after the writer, whose stream holds the file open; some platforms refuse to delete an
    // open file.
    temporary.reset();
}

std::unique_ptr<ExportFileWriter> ExportFileWriter::create (const juce::File& target, double sampleRate,
                                                            juce::String& error)
{
    std::unique_ptr<ExportFileWriter> result (new ExportFileWriter());
    result->target = target;

    if (target.hasFileExtension ("mp3"))
    {
        result->mp3 = std::make_unique<Mp3StreamEncoder>();
        std::string message;
        if (! result->mp3->open (target, (int) sampleRate, message))
        {
            error = juce::String::fromUTF8 (message.c_str());
            return nullptr;
        }
        return result;
    }

    if (! target.getParentDirectory().isDirectory())
    {
        error = "could not write " + target.getFullPathName();
        return nullptr;
    }

    // The temporary file sits in the target's folder, which is why that folder has to exist, and
    // why the final replacement stays on one volume.
    result->temporary = std::make_unique<juce::TemporaryFile> (target);
    result->writer = createExportWriter (target, sampleRate, error, result->temporary->getFile());
    if (result->writer == nullptr)
        return nullptr;

    return result;
}

bool ExportFileWriter::write (const float* left, const float* right, int numFrames)
{
    if (mp3 != nullptr)
    {
        std::string message;
        if (mp3->write (left, right, numFrames, message))
            return true;
        // Kept for finish, so a caller that ignores this result still learns of the failure.
        writeError = juce::String::fromUTF8 (message.c_str());
        return false;
    }

    const float* channels[] = { left, right };
    if (writer != nullptr && writer->writeFromFloatArrays (channels, 2, numFrames))
        return true;

    writeError = "could not write " + target.getFullPathName();
    return false;
}

bool ExportFileWriter::finish (juce::String& error)
{
    // One failed block spoils the whole export, even if later blocks were written. The temporary
    // file is left for the destructor to discard.
    if (writeError.isNotEmpty())
    {
        error = writeError;
        return false;
    }

    if (mp3 != nullptr)
    {
        std::string message;
        const bool done = mp3->finish (message);
        mp3.reset();
        if (! done)
            error = juce::String::fromUTF8 (message.c_str());
        return done;
    }

    // Deleting the writer completes the header and closes the stream.
    writer.reset();

    // Must follow the writer's reset, or the file would be moved while incomplete. A second call
    // after success finds no temporary file and fails here.
    if (temporary == nullptr || ! temporary->getFile().existsAsFile() || ! temporary->overwriteTargetFileWithTemporary())
    {
        error = "could not write " + target.getFullPathName();
        return false;
    }

    temporary.reset();
    return true;
}
