/*
 * Exercises the two visualization queues, one holding object indexes whose visibility changed and
 * one holding texts, from sizing through append and take to free. Appends answer with a
 * TVisuAppend result, and takes move the entries into a vector the caller supplies. An object's
 * cfVisuQueued mark links the two sides of the change queue: the append sets it, and the object
 * can be queued again only after TakeClientFlags has cleared it. The last tests run appends, takes
 * and resizes on several threads at once.
 */
#include "engine/core/output/VisuQueues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Records.h"
#include "engine/core/Tables.h"

namespace {

class VisuQueuesTest : public ::testing::Test {
protected:
    void SetUp() override { AllocVisuQueues(2); }
    // This also runs after tests that have already freed the queues, so a second free must do no
    // harm.
    void TearDown() override { FreeVisuQueues(); }

    static TRtObject MakeObject(int index) {
        TRtObject object;
        object.Index = index;
        return object;
    }
};

TEST_F(VisuQueuesTest, ChangeQueueTakesEachObjectOnceUpToItsPlaces) {
    // Two active objects give three places.
    std::vector<TRtObject> objects;
    for (int i = 0; i < 5; ++i)
        objects.push_back(MakeObject(i));
    // The order of the cases matters, as each one builds on the places used before it. The
    // repeated 0 uses no place, so 0, 1 and 2 fill the three places and 3 finds none, however
    // often it is tried.
    const struct {
        int object;
        TVisuAppend expected;
    } cases[] = {
        {0, TVisuAppend::Queued}, {0, TVisuAppend::AlreadyQueued}, {1, TVisuAppend::Queued},
        {2, TVisuAppend::Queued}, {3, TVisuAppend::Full},          {3, TVisuAppend::Full},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueueVisibilityChange(objects[c.object]), c.expected) << c.object;
    EXPECT_EQ(objects[3].ClientFlags & cfVisuQueued, 0); // a dropped object is not marked

    ASSERT_TRUE(VisibilityChangesPending());
    std::vector<int> taken;
    ASSERT_TRUE(TakeVisibilityChanges(taken));
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(VisibilityChangesPending());
    // Taking the index out of the queue leaves the mark on the object. Only reading the flag word
    // returns and clears it.
    EXPECT_EQ(TakeClientFlags(objects[0]), cfVisuQueued);
    EXPECT_EQ(objects[0].ClientFlags, 0);
    // Once its flag word is taken the object can be queued again.
    EXPECT_EQ(QueueVisibilityChange(objects[0]), TVisuAppend::Queued);
}

TEST_F(VisuQueuesTest, TextQueueHoldsThirtyTwoTextsInOrder) {
    for (int i = 0; i < VisuTextCapacity; ++i)
        ASSERT_EQ(QueueVisuText("PL=" + std::to_string(i)), TVisuAppend::Queued);
    EXPECT_EQ(QueueVisuText("SW=dropped"), TVisuAppend::Full);
    std::vector<std::string> texts;
    ASSERT_TRUE(TakeVisuTexts(texts));
    ASSERT_EQ(texts.size(), static_cast<size_t>(VisuTextCapacity));
    EXPECT_EQ(texts.front(), "PL=0");
    EXPECT_EQ(texts.back(), "PL=31");
    EXPECT_FALSE(VisuTextsPending());
    EXPECT_EQ(QueueVisuText("SA=again"), TVisuAppend::Queued);
}

TEST_F(VisuQueuesTest, BusyFlagMakesWritersGiveUpAndTheDrainSkip) {
    TRtObject object = MakeObject(0);
    // Holding both flags by hand plays the part of another thread in the middle of an access.
    ASSERT_TRUE(VisuChangeQueue.TryTake());
    ASSERT_TRUE(VisuTextQueue.TryTake());
    EXPECT_EQ(QueueVisibilityChange(object), TVisuAppend::Busy);
    EXPECT_EQ(QueueVisuText("PL=x"), TVisuAppend::Busy);
    // The vectors start with old content to show that a failed take still empties them, so a
    // caller cannot handle the previous batch twice.
    std::vector<int> taken{7};
    std::vector<std::string> texts{"old"};
    EXPECT_FALSE(TakeVisibilityChanges(taken));
    EXPECT_FALSE(TakeVisuTexts(texts));
    EXPECT_TRUE(taken.empty());
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(object.ClientFlags, 0);
    // The flags go back before TearDown, because its resize waits for them.
    VisuChangeQueue.Release();
    VisuTextQueue.Release();
}

TEST_F(VisuQueuesTest, FreedQueuesTakeNothing) {
    FreeVisuQueues();
    TRtObject object = MakeObject(0);
    EXPECT_EQ(QueueVisibilityChange(object), TVisuAppend::Full);
    EXPECT_EQ(QueueVisuText("PL=x"), TVisuAppend::Full);
    EXPECT_FALSE(VisibilityChangesPending());
    EXPECT_FALSE(VisuTextsPending());
}

// A statement thread appends while the push thread drains: every text and
// every visibility change arrives exactly once, in order.
TEST_F(VisuQueuesTest, WriterAndPushOnTwoThreadsLoseNothing) {
    constexpr int kTexts = 400;
    AllocVisuQueues(1);
    TRtObject object = MakeObject(0);
    std::atomic<bool> writerDone{false};
    int changesQueued = 0;
    std::thread writer([&] {
        for (int i = 0; i < kTexts; ++i) {
            // Full and Busy both lead to another try, so no text is dropped. A visibility change
            // gets one try per round and is only counted when it was queued.
            while (QueueVisuText("PL=" + std::to_string(i)) != TVisuAppend::Queued)
                std::this_thread::yield();
            SetObjectVisibility(object, static_cast<std::uint8_t>(i & 1));
            if (QueueVisibilityChange(object) == TVisuAppend::Queued) ++changesQueued;
        }
        writerDone = true;
    });
    std::vector<std::string> received;
    int changesTaken = 0;
    std::vector<std::string> texts;
    std::vector<int> changes;
    for (;;) {
        // The done flag is read before the takes. Read after them, it could turn true just after a
        // last append that this round had missed, and the loop would end with entries left.
        const bool done = writerDone.load();
        if (TakeVisuTexts(texts)) received.insert(received.end(), texts.begin(), texts.end());
        if (TakeVisibilityChanges(changes)) {
            for (int index : changes) {
                EXPECT_EQ(index, 0);
                // The mark must still be set when the index arrives. Clearing it here lets the
                // writer queue the object again.
                EXPECT_EQ(TakeClientFlags(object) & cfVisuQueued, cfVisuQueued);
                EXPECT_LE(ObjectVisibility(object), 1);
                ++changesTaken;
            }
        }
        if (done && !VisuTextsPending() && !VisibilityChangesPending()) break;
    }
    // The join comes before changesQueued is read, since that counter is a plain int written by
    // the other thread.
    writer.join();
    ASSERT_EQ(received.size(), static_cast<size_t>(kTexts));
    for (int i = 0; i < kTexts; ++i)
        EXPECT_EQ(received[i], "PL=" + std::to_string(i));
    EXPECT_EQ(changesTaken, changesQueued);
}

TEST_F(VisuQueuesTest, FreeingTheTablesEmptiesTheQueues) {
    ASSERT_EQ(QueueVisuText("PL=x"), TVisuAppend::Queued);
    FreeEngineTables();
    EXPECT_FALSE(VisuTextsPending());
    EXPECT_TRUE(VisuTextQueue.Texts.empty());
}

// A stop frees and a start sizes the queues while the main thread's push
// copies entries out and a program appends: the resizes wait for the flags,
// so neither side reads a vector being swapped (ThreadSanitizer, ASan).
TEST_F(VisuQueuesTest, FreeAndSizeWhileAPushTakesAndAProgramWrites) {
    TRtObject object = MakeObject(0);
    std::atomic<bool> done{false};
    std::thread push([&] {
        std::vector<std::string> texts;
        std::vector<int> changes;
        while (!done.load()) {
            TakeVisuTexts(texts);
            TakeVisibilityChanges(changes);
            // A text copied while its vector was being swapped could show up here as one without
            // its prefix.
            for (const std::string& text : texts)
                EXPECT_EQ(text.rfind("PL=", 0), 0U);
        }
    });
    std::thread program([&] {
        for (int i = 0; !done.load(); ++i) {
            QueueVisuText("PL=" + std::to_string(i));
            TakeClientFlags(object);
            QueueVisibilityChange(object);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        FreeVisuQueues();
        // The sizes cycle through 1, 2 and 3, so the threads meet a different size after each
        // free.
        AllocVisuQueues(1 + i % 3);
    }
    done = true;
    push.join();
    program.join();
}

} // namespace
