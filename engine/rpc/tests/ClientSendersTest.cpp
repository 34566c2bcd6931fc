// The per-client sender threads: order per client, one client waiting for
// nobody else, and the fold of value pushes when a client's queue is full.
#include "engine/rpc/outgoing/ClientSenders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records what each slot's thread sends; slot 0 blocks until released.
class Recorder {
public:
    void Send(TClientPush&& push) {
        std::unique_lock lock(mutex_);
        if (push.Target.Slot == 0) {
            entered_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
        }
        sent_[push.Target.Slot].push_back(push.Params[1].getString());
        changed_.notify_all();
    }
    bool WaitEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return entered_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> Sent(int slot) {
        std::lock_guard lock(mutex_);
        return sent_[slot];
    }
    bool WaitSent(int slot, std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return sent_[slot].size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool entered_ = false;
    std::vector<std::string> sent_[TClientSenders::SlotCount];
};

TClientPush Value(int slot, int object, const std::string& text) {
    TClientPush push;
    push.Target = {slot, "127.0.0.1", 4000 + slot, 'V', {}, {}};
    push.Method = "setvisuval";
    push.Params[0] = object;
    push.Params[1] = text;
    push.MergeKey = "D" + std::to_string(object);
    return push;
}

TEST(ClientSenders, ABlockedClientHoldsUpNoOtherAndItsFullQueueKeepsTheNewestValues) {
    Recorder recorder;
    TClientSenders senders([&](TClientPush&& p) { recorder.Send(std::move(p)); }, 3, 1000ms);
    // Whatever fails, slot 0's thread is let go before the senders end.
    const std::unique_ptr<Recorder, void (*)(Recorder*)> release(&recorder, [](Recorder* r) { r->Release(); });
    // Slot 0: the first push is taken and blocks; three wait, the queue is full.
    ASSERT_TRUE(senders.Post(Value(0, 1, "D1")));
    ASSERT_TRUE(recorder.WaitEntered());
    ASSERT_TRUE(senders.Post(Value(0, 2, "first")));
    ASSERT_TRUE(senders.Post(Value(0, 3, "A1")));
    ASSERT_TRUE(senders.Post(Value(0, 4, "B1")));
    // Full: values fold into the waiting push of their object, others drop.
    EXPECT_TRUE(senders.Post(Value(0, 3, "A2")));
    EXPECT_TRUE(senders.Post(Value(0, 4, "B2")));
    TClientPush text = Value(0, -1, "Itext");
    text.MergeKey.clear();
    EXPECT_FALSE(senders.Post(text));
    EXPECT_EQ(senders.TakeDropped(), 1u);

    // Slot 1 goes on while slot 0 waits, in order.
    constexpr int kValues = 10;
    for (int i = 0; i < kValues; ++i) {
        ASSERT_TRUE(senders.Post(Value(1, 7, "D" + std::to_string(i))));
        ASSERT_TRUE(recorder.WaitSent(1, static_cast<std::size_t>(i + 1)));
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kValues; ++i)
        expected.push_back("D" + std::to_string(i));
    EXPECT_EQ(recorder.Sent(1), expected);
    EXPECT_TRUE(recorder.Sent(0).empty());

    recorder.Release();
    ASSERT_TRUE(senders.WaitIdle(10s));
    EXPECT_EQ(recorder.Sent(0), (std::vector<std::string>{"D1", "first", "A2", "B2"}));
}

TEST(ClientSenders, AStopEndsTheThreadsAndTheNextPushStartsItsThreadAgain) {
    Recorder recorder;
    recorder.Release();
    TClientSenders senders([&](TClientPush&& p) { recorder.Send(std::move(p)); }, 16, 1000ms);
    ASSERT_TRUE(senders.Post(Value(2, 1, "D1")));
    senders.Stop();
    ASSERT_TRUE(senders.Post(Value(2, 1, "D2")));
    ASSERT_TRUE(senders.WaitIdle(10s));
    EXPECT_EQ(recorder.Sent(2), (std::vector<std::string>{"D1", "D2"}));
    EXPECT_FALSE(senders.Post(Value(8, 1, "D1"))); // no such slot
}

// In batches, what waits for a slot while its send is out goes in one send,
// in order, and a slot whose send hangs still holds up no other.
TEST(ClientSenders, InBatchesWhatWaitsForASlotGoesInOneSendAndNoSlotWaitsForAnother) {
    Recorder recorder;
    std::mutex sizesMutex;
    std::vector<std::size_t> sizes[TClientSenders::SlotCount];
    TClientSenders senders(
        [&](std::vector<TClientPush>& batch) {
            {
                std::lock_guard lock(sizesMutex);
                sizes[batch.front().Target.Slot].push_back(batch.size());
            }
            for (TClientPush& push : batch)
                recorder.Send(std::move(push));
        },
        {64, 8, 0ms}, 100, 1000ms);
    const std::unique_ptr<Recorder, void (*)(Recorder*)> release(&recorder, [](Recorder* r) { r->Release(); });
    ASSERT_TRUE(senders.Post(Value(0, 1, "D0")));
    ASSERT_TRUE(recorder.WaitEntered());
    std::vector<std::string> expected0 = {"D0"}, expected1;
    for (int i = 1; i <= 5; ++i) {
        expected0.push_back("D" + std::to_string(i));
        ASSERT_TRUE(senders.Post(Value(0, 1, expected0.back())));
    }
    for (int i = 0; i < 3; ++i) {
        expected1.push_back("E" + std::to_string(i));
        ASSERT_TRUE(senders.Post(Value(1, 2, expected1.back())));
    }
    ASSERT_TRUE(recorder.WaitSent(1, 3)); // while slot 0 still hangs
    EXPECT_EQ(recorder.Sent(1), expected1);
    recorder.Release();
    ASSERT_TRUE(senders.WaitIdle(10s));
    EXPECT_EQ(recorder.Sent(0), expected0);
    std::lock_guard lock(sizesMutex);
    EXPECT_EQ(sizes[0], (std::vector<std::size_t>{1, 5}));
}

} // namespace
