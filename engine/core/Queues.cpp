#include "engine/core/Queues.h"

TEntryQueue InputQueue;
TEntryQueue OutputQueue;

namespace {

void Allocate(TEntryQueue& queue, int n) {
    std::vector<TQueueEntry> entries(n > 0 ? static_cast<size_t>(n) : 0);
    for (TQueueEntry& entry : entries) {
        // Room for the longest address and datapoint: writers never allocate.
        entry.Address.reserve(MaxAddressLength);
        entry.Datapoint.reserve(MaxDatapointLength);
    }
    queue.Entries = std::move(entries);
    queue.LastIndex = -1;
    queue.ReleaseBusy();
}

void Release(TEntryQueue& queue) {
    std::vector<TQueueEntry>().swap(queue.Entries);
    queue.LastIndex = -1;
    queue.ReleaseBusy();
}

} // namespace

void AllocInputQueue(int n) {
    Allocate(InputQueue, n);
}

void AllocOutputQueue(int n) {
    Allocate(OutputQueue, n);
    for (TQueueEntry& entry : OutputQueue.Entries)
        entry.InterfaceIndex = -1;
}

void FreeQueues() {
    Release(InputQueue);
    Release(OutputQueue);
}
