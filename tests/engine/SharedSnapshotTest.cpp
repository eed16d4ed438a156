#include "engine/SharedSnapshot.h"
#include "tests/support/AllocationCounter.h"
#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace
{
// A published value that notes which thread destroyed it and checks that its contents
// were never seen half made.
struct Tracked
{
    static inline std::atomic<int> destroyed { 0 };
    static inline std::atomic<int> destroyedOffThread { 0 };
    static inline std::thread::id publisher;

    explicit Tracked (int v) : value (v) { contents.fill (v); }
    ~Tracked()
    {
        ++destroyed;
        if (std::this_thread::get_id() != publisher)
            ++destroyedOffThread;
    }

    bool isWhole() const noexcept
    {
        for (int c : contents)
            if (c != value)
                return false;
        return true;
    }

    int value;
    std::array<int, 64> contents {};
};

struct SharedSnapshotTest : ::testing::Test
{
    void SetUp() override
    {
        Tracked::destroyed = 0;
        Tracked::destroyedOffThread = 0;
        Tracked::publisher = std::this_thread::get_id();
    }
};
} // namespace

TEST_F (SharedSnapshotTest, AValueStillReadIsKeptUntilALaterPublishAfterTheReaderLetsGo)
{
    SharedSnapshot<Tracked> holder;
    EXPECT_EQ (holder.load(), nullptr);

    holder.publish (std::make_shared<Tracked> (1));
    EXPECT_EQ (holder.retiredCount(), 0u) << "publishing over an empty slot retires nothing";

    auto reading = holder.load(); // the audio thread's copy of value 1
    holder.publish (std::make_shared<Tracked> (2));
    holder.publish (std::make_shared<Tracked> (3));
    EXPECT_EQ (Tracked::destroyed, 0) << "value 1 is still read; value 2 was only just replaced";
    EXPECT_EQ (holder.load()->value, 3);

    reading.reset(); // the reader lets go: this must not free value 1
    EXPECT_EQ (Tracked::destroyed, 0);

    holder.publish (std::make_shared<Tracked> (4));
    EXPECT_EQ (Tracked::destroyed, 2) << "the next publish releases values 1 and 2";
    EXPECT_EQ (holder.retiredCount(), 1u);

    holder.publish (nullptr); // an empty value clears the slot
    EXPECT_EQ (holder.load(), nullptr);
    EXPECT_EQ (Tracked::destroyed, 3);
}

TEST_F (SharedSnapshotTest, AValueSharedByTwoHoldersLivesUntilNeitherKeepsIt)
{
    auto shared = std::make_shared<Tracked> (7);
    {
        SharedSnapshot<Tracked> source, duplicate;
        source.publish (shared);
        duplicate.publish (shared);
        shared.reset();

        duplicate.publish (std::make_shared<Tracked> (8));
        duplicate.publish (std::make_shared<Tracked> (9));
        EXPECT_EQ (Tracked::destroyed, 0) << "the source still holds value 7";
        EXPECT_EQ (source.load()->value, 7);

        source.publish (std::make_shared<Tracked> (10));
        source.publish (std::make_shared<Tracked> (11));
        duplicate.publish (std::make_shared<Tracked> (12));
        EXPECT_GE (Tracked::destroyed, 1);
    }
    EXPECT_EQ (Tracked::destroyed, 6) << "destroying the holders releases everything they kept";
}

// The audio side loads and drops values while the message side publishes new ones:
// the reader never sees a half-made value, never allocates, and never frees one.
TEST_F (SharedSnapshotTest, ReadingWhilePublishingNeverFreesOrAllocatesOnTheReader)
{
    constexpr int publishes = 20000;
    std::atomic<bool> done { false };
    std::atomic<int> loads { 0 }, broken { 0 };
    std::atomic<size_t> readerAllocations { 0 };

    {
        SharedSnapshot<Tracked> holder;
        holder.publish (std::make_shared<Tracked> (0));

        std::thread reader ([&]
        {
            AllocationCounter counter;
            std::shared_ptr<Tracked> held; // kept until the next "block", as the synthesiser does
            while (! done.load())
            {
                held = holder.load();
                if (held == nullptr || ! held->isWhole())
                    ++broken;
                ++loads;
            }
            held.reset();
            readerAllocations = counter.count();
        });

        for (int i = 1; i <= publishes; ++i)
        {
            holder.publish (std::make_shared<Tracked> (i));
            if (i % 64 == 0)
                std::this_thread::yield();
        }
        while (loads.load() < 1000)
            std::this_thread::yield();
        done = true;
        reader.join();

        // How long the list grows meanwhile depends on how the threads were scheduled;
        // what is certain is that once no reader holds or reaches a value, the next
        // publish releases every replaced one but the value it has just replaced.
        holder.publish (std::make_shared<Tracked> (publishes + 1));
        EXPECT_EQ (holder.retiredCount(), 1u);
        EXPECT_EQ (Tracked::destroyed, publishes);
    }

    EXPECT_EQ (broken, 0);
    EXPECT_EQ (readerAllocations, 0u);
    EXPECT_EQ (Tracked::destroyed, publishes + 2);
    EXPECT_EQ (Tracked::destroyedOffThread, 0) << "a value was freed on the reading thread";
}
