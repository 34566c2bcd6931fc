#pragma once
// The senders of the client pushes: one thread per client slot, started with
// its first push, so a client that accepts and never answers holds up only
// its own pushes. Each slot's pushes go out in the order they were posted.
// When a slot's queue is full, a value push folds into the waiting one of the
// same object (the newest value wins); anything else is dropped and counted.
// Senders in batches get what waits for their slot at once, paced as
// TSenderThread's batches are.

#include "common/SenderThread.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A client slot as a push sees it.
struct TClientTarget {
    int Slot = 0;
    std::string Address;
    int Port = 0;
    char Kind = 'V';
    std::string Path; // the request path of its pushes; empty: the default
    // The objects its user may read (by index); null: every object.
    std::shared_ptr<const std::vector<bool>> Objects;

    // A push about the object (its index) may go to this client.
    bool MaySee(int objectIndex) const {
        if (!Objects) return true;
        return objectIndex >= 0 && static_cast<std::size_t>(objectIndex) < Objects->size() &&
               (*Objects)[static_cast<std::size_t>(objectIndex)];
    }
};

struct TClientPush {
    TClientTarget Target;
    std::string Method;
    XmlRpc::XmlRpcValue Params;
    // Sent even when the slot was released after the post (the end of execution).
    bool AfterRelease = false;
    // Not empty for a value push: pushes of one key fold into each other when
    // the queue is full.
    std::string MergeKey;
};

class TClientSenders {
public:
    using TSend = std::function<void(TClientPush&&)>;
    using TThread = TSenderThread<TClientPush>;
    using TSendBatch = TThread::TSendBatch;
    static constexpr int SlotCount = 8;

    // send runs on the slot's thread with no lock held. capacity: pushes that
    // may wait per slot; stopDrainLimit: how long Stop may go on sending.
    TClientSenders(TSend send, std::size_t capacity, std::chrono::milliseconds stopDrainLimit);
    // sendBatch runs on the slot's thread with no lock held and gets the
    // slot's pushes of one send in their order.
    TClientSenders(TSendBatch sendBatch, TThread::TBatching batching, std::size_t capacity,
                   std::chrono::milliseconds stopDrainLimit);
    ~TClientSenders();
    TClientSenders(const TClientSenders&) = delete;
    TClientSenders& operator=(const TClientSenders&) = delete;

    // Queues the push on its slot's thread; false when it was dropped.
    bool Post(TClientPush push);
    // Waits until no slot has a push waiting or going out; false on timeout.
    bool WaitIdle(std::chrono::milliseconds timeout);
    // Sends what waits (within the drain limit), drops the rest and ends the
    // threads; the next push starts its thread again.
    void Stop();
    // Pushes dropped since the last call.
    std::size_t TakeDropped() { return dropped_.exchange(0); }

private:
    std::array<std::unique_ptr<TThread>, SlotCount> threads_;
    std::atomic<std::size_t> dropped_{0};
};
