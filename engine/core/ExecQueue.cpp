/*
 * Sizes, frees and drains the program queue and the changed list. Draining moves the queued
 * indices to RunList under the busy flag, so the queue takes new entries again before the caller
 * walks the list.
 */
#include "engine/core/ExecQueue.h"

#include "engine/core/Tables.h"

TExecQueue ExecQueue;
TChangedList ChangedList;
int ChangedObjectCount = 0;

void AllocExecQueue(int objCount) {
    // One slot more than there are objects: 5 objects give 6 entries, and a negative count still
    // gives 1.
    const auto n = static_cast<std::size_t>(objCount < 0 ? 1 : objCount + 1);
    ExecQueue.Entries.assign(n, 0);
    ExecQueue.RunList.clear();
    ExecQueue.RunList.reserve(n);
    ExecQueue.Last = -1;
    ExecQueue.Release();
}

void AllocChangedList(int objCount) {
    ChangedList.Entries.assign(static_cast<std::size_t>(objCount < 0 ? 0 : objCount), TChangedEntry{});
    ChangedList.Late.assign(ChangedList.Entries.size(), 0);
    ChangedList.HardwareSource.assign(ChangedList.Entries.size(), 0);
    ChangedList.SetFrom.clear();
    ChangedList.Last = -1;
    ChangedList.ProgramsRunning = false;
    ChangedObjectCount = 0;
}

void FreeExecQueueAndChangedList() {
    ExecQueue.Entries = {};
    ExecQueue.RunList = {};
    ExecQueue.Last = -1;
    ExecQueue.Release();
    ChangedList.Entries = {};
    ChangedList.Late = {};
    ChangedList.HardwareSource = {};
    ChangedList.SetFrom = {};
    ChangedList.Last = -1;
    ChangedList.ProgramsRunning = false;
    ChangedObjectCount = 0;
}

bool DrainExecQueue() {
    ExecQueue.RunList.clear();
    // With the flag taken elsewhere the entries stay queued, and the run list cleared above keeps
    // the last batch from running twice.
    if (!ExecQueue.TryTake()) return false;
    for (int i = 0; i <= ExecQueue.Last; ++i) {
        const int index = ExecQueue.Entries[static_cast<std::size_t>(i)];
        ExecQueue.RunList.push_back(index);
        if (TRtObject* object = ObjectAt(index)) object->Queued = false;
    }
    ExecQueue.Last = -1;
    ExecQueue.Release();
    return !ExecQueue.RunList.empty();
}
