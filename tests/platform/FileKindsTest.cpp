#include "platform/FileKinds.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>

// A reader of whole files takes regular files only, and only up to its size: a FIFO (whose
// open would wait for a writer forever), /dev/zero behind a link (which never ends), a
// folder, a file larger than the reader allows (a sparse one of 3 GB here) and nothing at
// all are each told apart at once, without a byte read; a file of exactly the size allowed,
// an empty one and one behind a link read whole.
TEST (FileKinds, WholeFilesAreReadOnlyWhenRegularAndSmallEnough)
{
    testsound::ScratchFolder scratch;
    const auto text = scratch.file ("text.txt");
    ASSERT_TRUE (text.replaceWithText ("twelve bytes"));
    ASSERT_TRUE (scratch.file ("empty.txt").create());
    ASSERT_TRUE (text.createSymbolicLink (scratch.file ("link.txt"), true));
    ASSERT_TRUE (hostile::makeFifo (scratch.file ("fifo.txt")));
    ASSERT_TRUE (hostile::linkToZeros (scratch.file ("zeros.txt")));
    ASSERT_TRUE (hostile::makeSparse (scratch.file ("huge.txt"), (juce::int64) 3 << 30));
    ASSERT_TRUE (scratch.file ("folder.txt").createDirectory());

    struct Case { const char* name; size_t largest; FileRead result; size_t size; };
    const Case cases[] = {
        { "text.txt", 12, FileRead::done, 12 },
        { "text.txt", 11, FileRead::tooLarge, 0 },
        { "link.txt", 100, FileRead::done, 12 },
        { "empty.txt", 100, FileRead::done, 0 },
        { "fifo.txt", 100, FileRead::notRegular, 0 },
        { "zeros.txt", (size_t) 1 << 30, FileRead::notRegular, 0 },
        { "huge.txt", (size_t) 1 << 30, FileRead::tooLarge, 0 },
        { "folder.txt", 100, FileRead::notRegular, 0 },
        { "missing.txt", 100, FileRead::notThere, 0 },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes;
        EXPECT_EQ (readRegularFile (scratch.file (c.name), c.largest, bytes), c.result) << c.name;
        EXPECT_EQ (bytes.getSize(), c.size) << c.name;
    }
    juce::MemoryBlock none;
    EXPECT_EQ (readRegularFile (juce::File(), 100, none), FileRead::notThere);
}
