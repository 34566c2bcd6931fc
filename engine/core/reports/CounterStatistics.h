// Period values of energy, gas and rain counters: the last full hour, today
// and yesterday (and the FHZ counters' rate), advanced at the full hour and
// at midnight as TimerBits tells. Run by the scheduler on the execution
// thread for the jobs the loader registered (PeriodicDeviceJobs.h).
//
// Results that clients see go through the value setter; the bases and the
// hour's start are overwritten in place (no change, no history). Record
// fields left unset name no variable and are skipped.
#pragma once

struct TRtObject;
struct TPeriodicDeviceJob;

// Counter module (device type 6901).
void CounterPeriodStats(TRtObject& object);
// Energy and gas counters on FHZ interfaces.
void FhzCounterPeriodStats(TRtObject& object);
// Rain sensors.
void RainPeriodStats(TRtObject& object);

// The scheduler's periodic device job: the job's statistics by its kind.
void RunPeriodicDeviceJob(const TPeriodicDeviceJob& job);
