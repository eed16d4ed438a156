/*
 * Turns rendered stereo blocks into a sound file whose format follows the target's extension. WAV,
 * FLAC and Ogg go through a framework writer on the caller's thread into a temporary file, while
 * MP3 blocks are copied into a ring that a worker thread encodes. Failures below the writers land
 * in one sticky flag or in the queue's failure text, which write() turns into an error that
 * finish() repeats. The calls run create(), write() for each block, then finish(); destroying the
 * object earlier abandons the file.
 */
#include "engine/export/ExportFiles.h"
#include "platform/Mp3StreamEncoder.h"
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

juce::File exportTrackFile (const juce::File& chosen, const juce::String& trackName, juce::StringArray& usedNames)
{
    auto candidate = juce::File::createLegalFileName (trackName);

    // Clashes are judged on the legalised name: "A/B" and "AB" both become "AB", so the second
    // gets "AB 2". Both sides are lower-cased because the set compares case-sensitively.
    for (int number = 2; usedNames.contains (candidate.toLowerCase()); ++number)
        candidate = juce::File::createLegalFileName (trackName + " " + juce::String (number));

    usedNames.add (candidate.toLowerCase());
    return chosen.getParentDirectory().getChildFile (chosen.getFileNameWithoutExtension() + " - " + candidate
                                                     + chosen.getFileExtension());
}

namespace
{
// The file's stream, keeping its first failure where the export can see it after the stream
// has gone: the framework's Ogg writer never looks at what its writes return, and it flushes
// and deletes the stream itself when it closes.
class FailureKeepingStream final : public juce::OutputStream
{
public:
    FailureKeepingStream (std::unique_ptr<juce::FileOutputStream> s, bool* f) : file (std::move (s)), failed (f) {}
    // Pushes out the last buffered bytes while the result can still be recorded; the file stream's
    // own destructor would have nowhere to report a failure.
    ~FailureKeepingStream() override { flush(); }

    void flush() override
    {
        file->flush();
        // A flush returns nothing, so passing true leaves the stream's status to decide.
        keep (true);
    }
    bool setPosition (juce::int64 position) override { return keep (file->setPosition (position)); }
    juce::int64 getPosition() override { return file->getPosition(); }
    bool write (const void* data, size_t size) override { return keep (file->write (data, size)); }

private:
    std::unique_ptr<juce::FileOutputStream> file;
    bool* failed;

    // The flag is only ever raised: a later successful write does not hide an earlier failure.
    bool keep (bool ok)
    {
        ok = ok && file->getStatus().wasOk();
        if (! ok && failed != nullptr)
            *failed = true;
        return ok;
    }
};
} // namespace

std::unique_ptr<juce::AudioFormatWriter> createExportWriter (const juce::File& file, double sampleRate,
                                                              juce::String& error, const juce::File& writeTo,
                                                              bool* writeFailed)
{
    const auto destination = writeTo == juce::File() ? file : writeTo;

    // The framework's stream appends to an existing file: start from an empty one.
    auto fileStream = std::make_unique<juce::FileOutputStream> (destination, 16384);
    if (fileStream->openedOk())
    {
        fileStream->setPosition (0);
        fileStream->truncate();
    }

    // Asked again after emptying, to catch a failure recorded in those steps too. The message
    // names the target, not the temporary file the user never chose.
    if (! fileStream->openedOk() || fileStream->getStatus().failed())
    {
        error = "could not write " + file.getFullPathName();
        return nullptr;
    }
    auto stream = std::make_unique<FailureKeepingStream> (std::move (fileStream), writeFailed);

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
        // An index by integer division: ten options would give 30 / 4 = 7.
        quality = format->getQualityOptions().size() * 3 / 4;
    }
    else
    {
        format = std::make_unique<juce::WavAudioFormat>();
    }

    // The stream is only lent here. A format that cannot make the writer returns null and leaves
    // the stream alone, so `stream` still frees it on the error path.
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

// Blocks handed from the render to an encoding thread. The render waits only when the
// encoder has fallen a whole queue behind.
class ExportFileWriter::Mp3Queue
{
public:
    explicit Mp3Queue (std::unique_ptr<Mp3StreamEncoder> e) : encoder (std::move (e)), slots (queueLength)
    {
        // Started in the constructor's body, once the mutex, conditions and slots that run() uses
        // exist.
        worker = std::thread ([this] { run(); });
    }

    // Unfinished: the queued blocks are dropped and the encoder goes with its temporary file.
    ~Mp3Queue()
    {
        stop (true);
    }

    bool push (const float* left, const float* right, int numFrames)
    {
        std::unique_lock lock (mutex);
        // A failure also ends the wait, so the render hears of it without waiting for a free slot.
        spaceFree.wait (lock, [this] { return count < queueLength || failed; });
        if (failed)
            return false;

        // The first free slot after the queued ones: head 30 with 5 queued gives 35 % 32 = 3. The
        // samples are copied, so the caller may reuse its buffers on return.
        auto& slot = slots[(head + count) % queueLength];
        slot.left.assign (left, left + numFrames);
        slot.right.assign (right, right + numFrames);
        ++count;
        lock.unlock();
        dataReady.notify_one();
        return true;
    }

    bool finish (std::string& error)
    {
        // Drains the queue and joins the worker; after that this thread can read `failed` and use
        // the encoder without the lock.
        stop (false);
        if (failed)
        {
            error = failure;
            return false;
        }
        return encoder->finish (error);
    }

    // The first encoding failure, once the render has been told.
    std::string failureText()
    {
        const std::lock_guard lock (mutex);
        return failure;
    }

private:
    // At 1024 frames a block, 32 blocks hold 32768 frames, about 0.7 seconds at 48 kHz.
    static constexpr size_t queueLength = 32;

    struct Block
    {
        std::vector<float> left, right;
    };

    // May run twice, from finish() and then the destructor: the second call finds no joinable
    // thread.
    void stop (bool abandon)
    {
        {
            const std::lock_guard lock (mutex);
            closing = true;
            abandoned = abandon;
        }
        dataReady.notify_all();
        if (worker.joinable())
            worker.join();
    }

    void run()
    {
        std::unique_lock lock (mutex);
        for (;;)
        {
            dataReady.wait (lock, [this] { return count > 0 || closing; });
            // Abandoning leaves at once with blocks still queued; plain closing leaves only when
            // the queue is empty.
            if (abandoned || (closing && count == 0))
                return;

            // The producer never writes the slot at `head` while it is counted.
            auto& slot = slots[head];
            // Encoding runs unlocked so the render can go on queueing. The block stays counted
            // until it is encoded, which keeps its slot from being refilled.
            lock.unlock();
            std::string error;
            // After a failure, blocks are counted off without being encoded. Only this thread sets
            // `failed`, so it can read it here without the lock.
            const bool ok = failed || encoder->write (slot.left.data(), slot.right.data(), (int) slot.left.size(), error);
            lock.lock();

            head = (head + 1) % queueLength;
            --count;
            if (! ok && ! failed)
            {
                failed = true;
                failure = error;
            }
            spaceFree.notify_one();
        }
    }

    std::unique_ptr<Mp3StreamEncoder> encoder;
    std::vector<Block> slots;
    // `head` is the oldest block and `count` includes the one being encoded; both change only
    // under the mutex.
    size_t head = 0, count = 0;
    bool closing = false, abandoned = false, failed = false;
    std::string failure;
    std::mutex mutex;
    std::condition_variable dataReady, spaceFree;
    std::thread worker;
};

// The order matters: the closing writer still writes to the temporary file and may set
// `streamFailed` in this object, so it goes before the file is deleted.
ExportFileWriter::~ExportFileWriter()
{
    // Unfinished: the partial file goes with the temporary file; the target stays.
    writer.reset();
    mp3.reset();
    temporary.reset();
}

std::unique_ptr<ExportFileWriter> ExportFileWriter::create (const juce::File& target, double sampleRate,
                                                            juce::String& error)
{
    std::unique_ptr<ExportFileWriter> result (new ExportFileWriter());
    result->target = target;

    if (! target.getParentDirectory().isDirectory() || target.isDirectory())
    {
        error = "could not write " + target.getFullPathName();
        return nullptr;
    }

    if (target.hasFileExtension ("mp3"))
    {
        auto encoder = std::make_unique<Mp3StreamEncoder>();
        std::string message;
        if (! encoder->open (target, (int) sampleRate, message))
        {
            error = juce::String::fromUTF8 (message.c_str());
            return nullptr;
        }
        result->mp3 = std::make_unique<Mp3Queue> (std::move (encoder));
        return result;
    }

    result->temporary = std::make_unique<juce::TemporaryFile> (target);
    // The target gives the format and error text, the temporary file takes the bytes. The flag's
    // address stays valid because the object lives on the heap and cannot be copied.
    result->writer = createExportWriter (target, sampleRate, error, result->temporary->getFile(), &result->streamFailed);
    if (result->writer == nullptr)
        return nullptr;

    return result;
}

bool ExportFileWriter::write (const float* left, const float* right, int numFrames)
{
    if (mp3 != nullptr)
    {
        if (mp3->push (left, right, numFrames))
            return true;
        // The failure belongs to a block queued earlier, since encoding lags behind push().
        writeError = juce::String::fromUTF8 (mp3->failureText().c_str());
        return false;
    }

    const float* channels[] = { left, right };
    // The flag is read after the write, so a failure during this block counts at once.
    if (writer != nullptr && writer->writeFromFloatArrays (channels, 2, numFrames) && ! streamFailed)
        return true;

    writeError = "could not write " + target.getFullPathName();
    return false;
}

bool ExportFileWriter::finish (juce::String& error)
{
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

    // Deleting the writer completes the header and closes the stream; what the file could
    // not take on the way (a full disk) drops the partial file.
    writer.reset();

    // The target is replaced last, only if every check before it passed. A repeated finish() finds
    // no temporary file and fails here.
    if (streamFailed || temporary == nullptr || ! temporary->getFile().existsAsFile()
        || ! temporary->overwriteTargetFileWithTemporary())
    {
        temporary.reset();
        error = "could not write " + target.getFullPathName();
        return false;
    }

    temporary.reset();
    return true;
}
