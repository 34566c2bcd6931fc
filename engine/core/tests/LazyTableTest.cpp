#include "engine/core/LazyTable.h"
#include "engine/core/Queues.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the entries alive.
struct TCounted {
    static inline int Alive = 0;
    TCounted() { ++Alive; }
    ~TCounted() { --Alive; }
    TCounted(const TCounted&) = delete;
    TCounted& operator=(const TCounted&) = delete;
    int Value = -1;
    std::string Text;
};

} // namespace

TEST(LazyTableTest, EntriesAreBuiltWhenFirstReachedAndKeepWhatWasWritten) {
    TCounted::Alive = 0;
    {
        TLazyTable<TCounted> table(1000);
        EXPECT_EQ(table.size(), 1000u);
        EXPECT_EQ(TCounted::Alive, 0);

        table[2].Value = 7;
        table[2].Text = std::string(40, 't'); // beyond the string's own room
        EXPECT_EQ(table.constructed(), 3u);   // entries 0 to 2, in order
        EXPECT_EQ(TCounted::Alive, 3);

        const TLazyTable<TCounted>& view = table;
        EXPECT_EQ(view[999].Value, -1); // a fresh entry reads as a default one
        EXPECT_EQ(view[1].Value, -1);
        EXPECT_EQ(view[2].Value, 7);
        EXPECT_EQ(view[2].Text, std::string(40, 't'));
        EXPECT_EQ(TCounted::Alive, 1000);

        table.Reset(4); // the old entries go, the new ones are not built yet
        EXPECT_EQ(TCounted::Alive, 0);
        EXPECT_EQ(table.size(), 4u);
        EXPECT_EQ(table[3].Value, -1);
        table.Reset(0);
        EXPECT_TRUE(table.empty());
        EXPECT_EQ(TCounted::Alive, 0);
    }
    EXPECT_EQ(TCounted::Alive, 0);
}

// Threads that reach new entries at the same time each build and keep their own.
TEST(LazyTableTest, ThreadsReachNewEntriesAtTheSameTime) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    TLazyTable<std::string> table(kThreads * kEach);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&table, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::size_t index = static_cast<std::size_t>(i * kThreads + t);
                table[index] = "entry " + std::to_string(index);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(table.constructed(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i], "entry " + std::to_string(i));
}

// A queue's slots are built as appends reach them (EngineArgsTest reads a fresh queue's entries).
TEST(LazyTableTest, QueuesBuildOnlyTheEntriesTheyReach) {
    AllocInputQueue(QueueCapacity);
    AllocOutputQueue(QueueCapacity);
    EXPECT_EQ(InputQueue.Capacity(), QueueCapacity);
    EXPECT_EQ(InputQueue.Entries.constructed(), 0u);
    EXPECT_EQ(OutputQueue.Entries.constructed(), 0u);
    FreeQueues();
    EXPECT_EQ(OutputQueue.Capacity(), 0);
}
