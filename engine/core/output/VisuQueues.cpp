/*
 * Hands object indices and info texts from the macro statements to the client push through two
 * bounded buffers, each under its own busy flag. A writer stores behind Last and then raises it; a
 * drain takes everything up to Last and sets it back to -1 while it still holds the flag. Before
 * AllocVisuQueues has sized the buffers, an append finds no place and answers Full. Draining the
 * indices leaves the queued mark on the objects, so an object can be queued again only after
 * TakeClientFlags has cleared its flag word.
 */
#include "engine/core/output/VisuQueues.h"

#include <atomic>
#include <chrono>
#include <limits>

#include "engine/core/Records.h"

TVisuChangeQueue VisuChangeQueue;
TVisuTextQueue VisuTextQueue;

namespace {

constexpr auto kBusyPause = std::chrono::milliseconds(5);
constexpr int kChangeQueuePolls = 1; // one pause, then the statement yields
constexpr int kTextQueuePolls = 50;

template <typename Queue> bool TakeWaiting(Queue& queue, int pauses) {
    return queue.Busy.TakeWithin(pauses + 1, kBusyPause);
}

// Sizing and freeing take the flags like every other user, so a push that
// is copying entries out (on the main thread, while a stop frees the tables)
// never reads a vector being swapped. Holders keep a flag only for a copy.
template <typename Queue> void TakeForResize(Queue& queue) {
    // Returns only with the flag held, however long that takes, so each caller must release it
    // afterwards.
    while (!queue.Busy.TakeWithin(std::numeric_limits<int>::max(), kBusyPause)) {
    }
}

} // namespace

void AllocVisuQueues(int activeObjectCount) {
    // One place more than there are objects: 10 objects give 11 places, and a negative count still
    // gives 1.
    const auto places = static_cast<size_t>(activeObjectCount < 0 ? 1 : activeObjectCount + 1);
    TakeForResize(VisuChangeQueue);
    VisuChangeQueue.Entries.assign(places, 0);
    VisuChangeQueue.Last.store(-1);
    VisuChangeQueue.Release();
    TakeForResize(VisuTextQueue);
    VisuTextQueue.Texts.assign(VisuTextCapacity + 1, std::string());
    VisuTextQueue.Last.store(-1);
    VisuTextQueue.Release();
}

void FreeVisuQueues() {
    TakeForResize(VisuChangeQueue);
    // Swapping with an empty temporary gives the memory back, which clear() would not do. With
    // size 0, later appends answer Full.
    std::vector<int>().swap(VisuChangeQueue.Entries);
    VisuChangeQueue.Last.store(-1);
    VisuChangeQueue.Release();
    TakeForResize(VisuTextQueue);
    std::vector<std::string>().swap(VisuTextQueue.Texts);
    VisuTextQueue.Last.store(-1);
    VisuTextQueue.Release();
}

void SetObjectVisibility(TRtObject& object, std::uint8_t shown) {
    std::atomic_ref<std::uint8_t>(object.VI).store(shown, std::memory_order_relaxed);
}

std::uint8_t ObjectVisibility(const TRtObject& object) {
    // atomic_ref needs a non-const byte; the cast serves only this load and nothing is written.
    return std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(object.VI))
        .load(std::memory_order_relaxed);
}

TVisuAppend QueueVisibilityChange(TRtObject& object) {
    std::atomic_ref<int> flags(object.ClientFlags);
    // Tested before the flag is taken, so an object that already waits costs no pause.
    if (flags.load() & cfVisuQueued) return TVisuAppend::AlreadyQueued;
    if (!TakeWaiting(VisuChangeQueue, kChangeQueuePolls)) return TVisuAppend::Busy;
    TVisuAppend result = TVisuAppend::Full;
    const int last = VisuChangeQueue.Last.load();
    // With 11 places, Last at 9 still allows index 10; Last at 10 ends in Full.
    if (last + 1 < static_cast<int>(VisuChangeQueue.Entries.size())) {
        VisuChangeQueue.Entries[last + 1] = object.Index;
        VisuChangeQueue.Last.store(last + 1);
        // Marked only once the index is stored, so after Full or Busy a later change can try
        // again. It happens before Release, so a drain that finds the index also finds the mark.
        flags.fetch_or(cfVisuQueued);
        result = TVisuAppend::Queued;
    }
    VisuChangeQueue.Release();
    return result;
}

TVisuAppend QueueVisuText(std::string text) {
    if (!TakeWaiting(VisuTextQueue, kTextQueuePolls)) return TVisuAppend::Busy;
    TVisuAppend result = TVisuAppend::Full;
    const int last = VisuTextQueue.Last.load();
    // Last at 30 lets the 32nd text in at index 31; at 31 the queue is full. The size test covers
    // a queue that has not been sized or was freed.
    if (last + 1 < VisuTextCapacity && last + 1 < static_cast<int>(VisuTextQueue.Texts.size())) {
        VisuTextQueue.Texts[last + 1] = std::move(text);
        VisuTextQueue.Last.store(last + 1);
        result = TVisuAppend::Queued;
    }
    VisuTextQueue.Release();
    return result;
}

bool VisibilityChangesPending() {
    return VisuChangeQueue.Last.load() >= 0;
}

bool VisuTextsPending() {
    return VisuTextQueue.Last.load() >= 0;
}

bool TakeVisibilityChanges(std::vector<int>& out) {
    // Emptied before the flag is tried, so on false the caller holds no entries from an earlier
    // round.
    out.clear();
    if (!VisuChangeQueue.TryTake()) return false;
    const int last = VisuChangeQueue.Last.load();
    // With Last at -1 the range is empty, so an empty queue still returns true.
    out.assign(VisuChangeQueue.Entries.begin(), VisuChangeQueue.Entries.begin() + (last + 1));
    VisuChangeQueue.Last.store(-1);
    VisuChangeQueue.Release();
    return true;
}

bool TakeVisuTexts(std::vector<std::string>& out) {
    out.clear();
    if (!VisuTextQueue.TryTake()) return false;
    const int last = VisuTextQueue.Last.load();
    for (int i = 0; i <= last; ++i) {
        out.push_back(std::move(VisuTextQueue.Texts[i]));
        // A moved-from string has unspecified content; clearing leaves the place empty for the
        // next text.
        VisuTextQueue.Texts[i].clear();
    }
    VisuTextQueue.Last.store(-1);
    VisuTextQueue.Release();
    return true;
}

int TakeClientFlags(TRtObject& object) {
    // Reading and zeroing in one step keeps a bit that another thread sets in between from being
    // lost.
    return std::atomic_ref<int>(object.ClientFlags).exchange(0);
}
