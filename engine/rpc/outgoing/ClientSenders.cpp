/*
 * Gives each client slot a sender thread of its own and hands a push to the thread of its target's
 * slot. Both constructors pass MergePush down as the rule for folding value pushes; what is
 * dropped all the same adds up in dropped_.
 */
#include "engine/rpc/outgoing/ClientSenders.h"

#include "engine/rpc/served/VisuClientSlots.h"

// The header writes the count out; with more slots than senders, Post would refuse the pushes of
// the added ones.
static_assert(TClientSenders::SlotCount == VisuClientSlotCount);

namespace {

bool SameTarget(const TClientTarget& a, const TClientTarget& b) {
    return a.Slot == b.Slot && a.Address == b.Address && a.Port == b.Port;
}

bool MergePush(TClientPush& waiting, TClientPush& incoming) {
    if (incoming.MergeKey.empty() || waiting.MergeKey != incoming.MergeKey ||
        !SameTarget(waiting.Target, incoming.Target) || waiting.AfterRelease != incoming.AfterRelease)
        return false;
    waiting = std::move(incoming);
    return true;
}

} // namespace

TClientSenders::TClientSenders(TSend send, std::size_t capacity, std::chrono::milliseconds stopDrainLimit) {
    // The same callable serves all slots, so calls for different slots can overlap.
    for (auto& thread : threads_)
        thread = std::make_unique<TThread>(send, capacity, stopDrainLimit, MergePush);
}

TClientSenders::TClientSenders(TSendBatch sendBatch, TThread::TBatching batching, std::size_t capacity,
                               std::chrono::milliseconds stopDrainLimit) {
    for (auto& thread : threads_)
        thread = std::make_unique<TThread>(sendBatch, batching, capacity, stopDrainLimit, MergePush);
}

TClientSenders::~TClientSenders() {
    Stop();
}

bool TClientSenders::Post(TClientPush push) {
    // A slot outside 0 to 7 is refused without adding to the dropped count.
    if (push.Target.Slot < 0 || push.Target.Slot >= SlotCount) return false;
    TThread& thread = *threads_[static_cast<std::size_t>(push.Target.Slot)];
    const TThread::TPostCounts counts = thread.Post(std::move(push));
    dropped_.fetch_add(counts.Dropped);
    return counts.Dropped == 0;
}

bool TClientSenders::WaitIdle(std::chrono::milliseconds timeout) {
    // One deadline covers all slots: of 200 ms, a first slot that takes 150 leaves 50 for the
    // others together.
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (auto& thread : threads_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (!thread->WaitIdle(std::max(left, std::chrono::milliseconds(0)))) return false;
    }
    return true;
}

void TClientSenders::Stop() {
    for (auto& thread : threads_)
        thread->Stop();
}
