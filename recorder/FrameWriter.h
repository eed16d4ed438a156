#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Writes the recorder's frame pictures as PNG files on a few threads of its own, since
// compressing a large picture takes longer than painting it. At most a few frames wait at
// once, so a long recording never holds many pictures in memory. Each picture is handed
// over whole and never touched again by the message thread.
class FrameWriter
{
public:
    FrameWriter();
    ~FrameWriter();

    // Queues the picture for the file (a 16384-byte stream buffer; a file that cannot be
    // opened is skipped). Waits while the queue is full.
    void write (juce::Image image, const juce::File& file);

    // Returns once every queued picture is written.
    void waitUntilWritten();

private:
    juce::ThreadPool pool;
    JUCE_DECLARE_NON_COPYABLE (FrameWriter)
};
