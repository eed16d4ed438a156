/*
 * Encodes each picture as a pool job and polls the pool's job count, both to limit the queue and
 * to wait for its end.
 */
#include "recorder/FrameWriter.h"

namespace
{
int writerThreads()
{
    // Two processors give 1 thread, four give 3, five or more give 4.
    return juce::jlimit (1, 4, juce::SystemStats::getNumCpus() - 1);
}
constexpr int mostWaiting = 8;
} // namespace

FrameWriter::FrameWriter() : pool (writerThreads()) {}

FrameWriter::~FrameWriter()
{
    // The pool's own destructor would drop jobs not yet started.
    waitUntilWritten();
}

void FrameWriter::write (juce::Image image, const juce::File& file)
{
    while (pool.getNumJobs() >= mostWaiting)
        juce::Thread::sleep (1);
    pool.addJob ([image, file]
    {
        // The stream would otherwise append to an existing file.
        file.deleteFile();
        juce::FileOutputStream stream (file, 16384);
        if (stream.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, stream);
    });
}

void FrameWriter::waitUntilWritten()
{
    while (pool.getNumJobs() > 0)
        juce::Thread::sleep (1);
}
