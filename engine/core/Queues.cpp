#include "engine/core/Queues.h"

TEntryQueue InputQueue;
TEntryQueue OutputQueue;

namespace {

void Allocate(TEntryQueue& queue, int n) {
    // Texts start empty: the usual address and datapoint fit into the string
    // itself, and an entry keeps the room a longer one once took.
    queue.Entries.Reset(n > 0 ? static_cast<size_t>(n) : 0);
    queue.LastIndex = -1;
    queue.ReleaseBusy();
}

void Release(TEntryQueue& queue) {
    queue.Entries.Reset(0);
    queue.LastIndex = -1;
    queue.ReleaseBusy();
}

} // namespace

void AllocInputQueue(int n) {
    Allocate(InputQueue, n);
}

void AllocOutputQueue(int n) {
    Allocate(OutputQueue, n); // an entry starts with InterfaceIndex -1
}

void FreeQueues() {
    Release(InputQueue);
    Release(OutputQueue);
}
