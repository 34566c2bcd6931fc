// Statistics jobs that rain and counter devices register while the engine
// file loads; the scheduler runs each when its timer mask is due.
//
// Filled by the loader before the execution thread starts and emptied when
// the tables are freed, so the scheduler reads it without a guard.
#pragma once

#include <array>

struct TRtObject;

enum class TPeriodicJobKind {
    RainStats = 55,       // TRtRainData
    FhzCounterStats = 70, // TRtFhzCounterData
    CounterStats = 71,    // TRtCounterData
};

struct TPeriodicDeviceJob {
    TRtObject* JobObject = nullptr;
    int TimerMask = 0; // TimerBits mask at which the job runs
    TPeriodicJobKind PeriodicJobKind = TPeriodicJobKind::RainStats;
};

constexpr int PeriodicDeviceJobCapacity = 20;
// Every five minutes.
constexpr int PeriodicJobTimerMask = 0x200;

extern std::array<TPeriodicDeviceJob, PeriodicDeviceJobCapacity> PeriodicDeviceJobs;
// Last used index; -1 = empty.
extern int PeriodicDeviceJobLast;

// Appends {object, 0x200, kind}; a full table drops the job (false).
bool RegisterPeriodicDeviceJob(TRtObject* object, TPeriodicJobKind kind);
// Empties the table: at every load and when the tables are freed.
void ClearPeriodicDeviceJobs();
