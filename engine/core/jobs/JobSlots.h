// The job slots: web requests, SMS and the central's system variables that
// programs and device requests hand to the job thread.
//
// A slot is free, taken (a writer fills it), ready (filled; the job thread
// of its lane may take it) or running. Taking a free slot is one compare-and-swap, so
// writers on the execution, main and polling threads never pick the same
// slot; the writer's fields are published by the store that makes the slot
// ready, and the job thread frees the slot last when it is done.
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "engine/core/RtValue.h"

struct TRtObject;

enum class TJobKind : int { HttpRequest = 17, SendSms = 32, SetCentralSysVar = 241, GetCentralSysVar = 242 };

enum TJobSlotState : int { JobSlotFree = 0, JobSlotTaken, JobSlotReady, JobSlotRunning };

// Each kind of job runs on a lane of its own, so one kind's slow peer never
// holds another kind; within a lane the jobs run one at a time, in slot order.
enum TJobLane : int { JobLaneWeb = 0, JobLaneSms, JobLaneDevice, JobLaneCentral, JobLaneCount };
TJobLane JobLaneOf(int kind, char origin);

struct TJobSlot {
    std::atomic<int> State{JobSlotFree};
    // Set by PublishJobSlot before the slot is ready; read by the lanes to pick their slots.
    std::atomic<int> Lane{JobLaneWeb};
    // Written while taken, read by the job thread once ready.
    TRtObject* Owner = nullptr; // the program's object, or the device's object
    int OwnerIndex = -1;
    unsigned Generation = 0; // TablesGeneration when filled: the owner is valid only in it
    TRtValue A;              // the URL, or the system variable's name
    TRtValue B;              // the port, the value to write, or the result variable's index
    TRtValue C;              // the result variable's index (-1 none), or the central's host
    int Kind = 0;
    char Origin = ' '; // 'H' web request of a program, 'S' SMS, 'C' device request
    char Second = ' '; // 'V': the reply carries the device state
};

inline constexpr int kJobSlotCount = 32;
// Slots the job statement and the job thread use; the output sender uses up to 29.
inline constexpr int kLastStatementSlot = 30;
inline constexpr int kLastSenderSlot = 29;

extern std::array<TJobSlot, kJobSlotCount> JobSlots;

// Takes the first free slot among 0..last (one atomic step); -1 when all are busy.
int TakeJobSlot(int last);
// Makes a taken slot ready for the job thread.
void PublishJobSlot(int slot);
// Frees a slot (its values are dropped).
void FreeJobSlot(int slot);
// Notes the owner in a taken slot: the object, its index and the tables' generation.
void SetJobOwner(TJobSlot& slot, TRtObject& owner);

// At every engine initialisation: frees every slot whose job is not running.
// A running job finishes and frees its slot itself; it writes nothing into
// tables released since it was filled.
void ResetJobSlotsForNewRun();

// Wakes the job threads of every lane when a slot became ready (or they are to end).
void NotifyJobReady();
// Waits up to ms for NotifyJobReady on the lane's behalf.
void WaitForReadyJob(int lane, int ms);
