// The two client queues: objects whose visibility changed and info texts,
// both filled by macro statements on the execution thread and drained by the
// client push of the main thread.
//
// Each queue has a busy flag (one atomic test-and-set). A writer takes it,
// appends and releases; the push takes it, copies the pending entries out,
// empties the queue and releases it before it sends anything, so a writer
// waits at most for the copy. The pending counts are atomic so the main loop
// can look at them without the flag.
//
// Both queues are sized at every engine initialisation (InitEngine) and
// released with the tables (FreeEngineTables).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/BusyFlag.h"

struct TRtObject;

// Bit 0 of TRtObject::ClientFlags: the object waits in VisuChangeQueue.
inline constexpr int cfVisuQueued = 1;
// The text queue holds at most this many waiting texts.
inline constexpr int VisuTextCapacity = 32;

struct TVisuChangeQueue {
    std::vector<int> Entries;  // object indices, ActiveObjectCount + 1 places
    std::atomic<int> Last{-1}; // last pending index, -1 = empty; raised under Busy
    TBusyFlag Busy;

    bool TryTake() { return Busy.TryTake(); }
    void Release() { Busy.Release(); }
};

struct TVisuTextQueue {
    std::vector<std::string> Texts; // VisuTextCapacity + 1 places
    std::atomic<int> Last{-1};
    TBusyFlag Busy;

    bool TryTake() { return Busy.TryTake(); }
    void Release() { Busy.Release(); }
};

extern TVisuChangeQueue VisuChangeQueue;
extern TVisuTextQueue VisuTextQueue;

// Sizes the visibility queue for activeObjectCount objects and the text queue
// for its texts; both empty. Each takes the queues' flags first (waiting for
// a push's copy or a writer's append to end), so it may run while a push or a
// statement is under way on another thread.
void AllocVisuQueues(int activeObjectCount);
void FreeVisuQueues();

// --- Writers (macro statements) ---

enum class TVisuAppend {
    Queued,        // appended (the object is marked queued)
    AlreadyQueued, // the object waits already; nothing appended
    Full,          // no place left: dropped
    Busy,          // the flag stayed taken for the whole wait: nothing appended
};

// The object's VI= (0 hidden, 1 shown), read and written across threads.
void SetObjectVisibility(TRtObject& object, std::uint8_t shown);
std::uint8_t ObjectVisibility(const TRtObject& object);

// Appends the object's index to VisuChangeQueue unless it is queued already.
// Waits for the busy flag with one 5 ms pause. The caller tests first that a
// client is signed on.
TVisuAppend QueueVisibilityChange(TRtObject& object);

// Appends an info text ("PL=", "SW=" or "SA=" and the text) unless
// VisuTextCapacity texts wait already. Waits for the busy flag at most 50
// times 5 ms. The caller tests first that a client is signed on.
TVisuAppend QueueVisuText(std::string text);

// --- Drain (client push, main thread) ---

bool VisibilityChangesPending();
bool VisuTextsPending();

// Takes the flag, copies the pending object indices to out (in queue order),
// empties the queue and releases the flag. False when the flag was taken.
bool TakeVisibilityChanges(std::vector<int>& out);
// The same for the info texts.
bool TakeVisuTexts(std::vector<std::string>& out);

// Returns the object's client flag word and sets it to 0.
int TakeClientFlags(TRtObject& object);
