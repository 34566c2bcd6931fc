// The execution queue of object programs and the list of changed objects.
//
// ExecQueue holds the indices of objects whose programs are to run, in the
// order they were queued; its busy flag guards it between the threads that
// queue programs (QueueObjectProgram) and the scheduler that drains it.
// ChangedList holds (object index, change source) of every object marked
// changed since the last output building; MarkObjectChanged appends to it
// under ValueLock, and its reader takes ValueLock as well. The lock order is
// in Tables.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/core/RtValue.h"

struct TExecQueue {
    std::vector<int> Entries; // object indices, capacity ObjCount + 1
    std::vector<int> RunList; // the drained entries of one scheduler step
    int Last = -1;            // last pending index, -1 = empty; written under Busy
    std::atomic<bool> Busy{false};

    // One atomic test-and-set.
    bool TryTake() { return !Busy.exchange(true, std::memory_order_acquire); }
    void Release() { Busy.store(false, std::memory_order_release); }
};

struct TChangedEntry {
    int Object = 0;
    std::uint8_t Source = 0;
};

// A change that another thread makes while a cycle's programs run (between
// their start and the cycle's output building) was not seen by them: its
// object is marked late and its output waits for the next cycle, after the
// programs that may refuse the value. The last four fields under ValueLock.
//
// An entry keeps the source of its object's first change. When that source
// sends nothing to the hardware (0 silent, 2 the device's own report) and a
// later change before the output building must reach it (a program that
// switches back what the device reported), the entry is built with that
// later change's source (HardwareSource), so the device gets the value.
// The value a device last had, kept when a set from outside first changes
// its object since the last output building: when a program sets it back in
// the same cycle (it refused the set), the device gets nothing.
struct TSetFrom {
    int Object = -1;
    TRtValue Before;
    bool Forced = false; // a forced write came since: the device gets the value
};
// Sets kept at once; beyond, a set's output goes out as it always did.
inline constexpr std::size_t kMaxSetFrom = 256;

struct TChangedList {
    std::vector<TChangedEntry> Entries;       // capacity ObjCount
    int Last = -1;                            // last used index, -1 = empty
    std::vector<std::uint8_t> Late;           // per object index: changed late (1)
    std::vector<std::uint8_t> HardwareSource; // per object index: first change for the hardware (0 none)
    std::vector<TSetFrom> SetFrom;            // at most kMaxSetFrom
    bool ProgramsRunning = false;             // from the start of a cycle's programs to its output building
    std::thread::id ProgramThread;            // the thread that runs them
};

extern TExecQueue ExecQueue;
extern TChangedList ChangedList;
// Number of objects whose in-changed-list flag is set.
extern int ChangedObjectCount;

// Sized for the loaded project at every engine initialisation.
void AllocExecQueue(int objCount);
void AllocChangedList(int objCount);
void FreeExecQueueAndChangedList();

// Copies the queued indices into ExecQueue.RunList in queue order, clears
// their queued flags and empties the queue. False (run list empty) when the
// queue is empty or busy; the scheduler then tries again next cycle.
bool DrainExecQueue();
