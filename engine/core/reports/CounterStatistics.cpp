/*
 * Turns running totals into amounts per hour and per day by subtracting remembered base readings.
 * RunPeriodicDeviceJob picks the routine for a job, and that routine reads the timer bits and the
 * total once, so the closing amount and the next base come from the same reading and no
 * consumption falls between two periods. The hour is closed before the day. Counter bases live in
 * variables named by the device record, while rain bases sit in the record itself, where -1 means
 * that none has been taken yet.
 */
#include "engine/core/reports/CounterStatistics.h"

#include "common/DeviceCodes.h"

#include <mutex>

#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/DateTime.h"
#include "engine/core/CycleTimerBits.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// The rain total of a rain sensor on the central (interface kind 6000) wraps here.
constexpr double kRainTotalWrap = 9666.265;

// A missing variable reads as 0. The lock covers the conversion, so the value cannot change
// halfway through it.
double Read(const TRtVariable* var) {
    if (var == nullptr) return 0.0;
    std::lock_guard lock(ValueLock);
    return GetVarValueAs(*var, TRtValueType::rvDouble).Double();
}

// Through the setter: change detection, mark, history, clients.
void Publish(int varIndex, double value) {
    SetVarValueBySource(ValidVariable(varIndex), TRtValue::MakeDouble(value), ChangeSource::Device, 0);
}

// In place: the payload only, type unchanged, nothing propagated.
void Overwrite(int varIndex, double value) {
    TRtVariable* var = ValidVariable(varIndex);
    if (var == nullptr) return;
    std::lock_guard lock(ValueLock);
    var->Value.SetDouble(value);
}

void OverwriteInt(int varIndex, std::int32_t value) {
    TRtVariable* var = ValidVariable(varIndex);
    if (var == nullptr) return;
    std::lock_guard lock(ValueLock);
    var->Value.SetInt(value);
}

double Base(int varIndex) {
    return Read(ValidVariable(varIndex));
}

// Gives null for an object without a device or extra record, and the period routines then leave
// without touching anything.
template <typename Record> Record* RecordOf(TRtObject& object) {
    TRtDevice* device = object.Device;
    if (device == nullptr || device->Extra == nullptr) return nullptr;
    return device->Extra->As<Record>();
}

// The amount since a base, with the wrap of an FHZ rain sensor's total.
double RainSince(double value, double base, bool wraps) {
    // With wrapping, base 9660 and value 3 give 9666.265 - 9660 + 3 = 9.265. Without it the plain
    // difference is returned, even a negative one.
    return wraps && value < base ? kRainTotalWrap - base + value : value - base;
}

// At the full hour: the last hour's amount and the new hour base.
template <typename Record> void CloseHour(const Record& r, double value) {
    // The amount must be taken before the base is replaced, or it would be 0. With base 120 and
    // total 123.5 it publishes 3.5 and the new base is 123.5. Without a base variable nothing is
    // published.
    if (ValidVariable(r.HourBaseVar) != nullptr) Publish(r.LastHourVar, value - Base(r.HourBaseVar));
    Overwrite(r.HourBaseVar, value);
}

// At midnight: yesterday's amount, the new day base, today from 0.
template <typename Record> void CloseDay(const Record& r, double value) {
    // Same order as in CloseHour: yesterday's amount needs the old base.
    if (ValidVariable(r.DayBaseVar) != nullptr) Publish(r.YesterdayVar, value - Base(r.DayBaseVar));
    Overwrite(r.DayBaseVar, value);
    Overwrite(r.TodayVar, 0.0);
}

} // namespace

void CounterPeriodStats(TRtObject& object) {
    const TRtCounterData* r = RecordOf<TRtCounterData>(object);
    if (r == nullptr) return;
    const int bits = TimerBits.load(std::memory_order_relaxed);
    const double value = Read(object.ValueVar);
    if ((bits & TimerBit::Hour) != 0) {
        CloseHour(*r, value);
        // Today's amount moves on only at the full hour. If the midnight bit is set too, CloseDay
        // below still sees the old day base and then resets today to 0.
        if (ValidVariable(r->DayBaseVar) != nullptr) Overwrite(r->TodayVar, value - Base(r->DayBaseVar));
        OverwriteInt(r->HourStartVar, NowTimeOfDay());
    }
    if ((bits & TimerBit::Midnight) != 0) CloseDay(*r, value);
}

void FhzCounterPeriodStats(TRtObject& object) {
    const TRtFhzCounterData* r = RecordOf<TRtFhzCounterData>(object);
    if (r == nullptr) return;
    const int bits = TimerBits.load(std::memory_order_relaxed);
    const double value = Read(object.ValueVar);
    if ((bits & TimerBit::Hour) != 0) {
        CloseHour(*r, value);
        // The rate is the last hour's amount, read back after CloseHour published it. If there was
        // no hour base to publish from, the earlier amount is used again.
        if (const TRtVariable* lastHour = ValidVariable(r->LastHourVar)) {
            double amount = 0.0;
            {
                // The inner block ends this lock before Overwrite takes ValueLock itself.
                std::lock_guard lock(ValueLock);
                amount = lastHour->Value.Double();
            }
            Overwrite(r->HourRateVar, amount);
        }
        OverwriteInt(r->HourStartVar, NowTimeOfDay());
    }
    if ((bits & TimerBit::Midnight) != 0) CloseDay(*r, value);
}

void RainPeriodStats(TRtObject& object) {
    TRtRainData* r = RecordOf<TRtRainData>(object);
    if (r == nullptr) return;
    const int bits = TimerBits.load(std::memory_order_relaxed);
    const double value = Read(object.ValueVar);
    // Device is not null here, since RecordOf found the record through it.
    const bool wraps = object.Device->InterfaceKind == IfKind::Central;
    // Also entered on the first run, when the base is still -1. The finished hour is copied to
    // LastHourVar before the Publish below overwrites HourVar, which then starts again at 0.
    if ((bits & TimerBit::Hour) != 0 || r->HourBase == -1.0) {
        r->HourBase = value;
        Publish(r->LastHourVar, Base(r->HourVar));
    }
    // Runs on each call, so the current hour grows between full hours: base 100 and total 104 show
    // 4.
    Publish(r->HourVar, RainSince(value, r->HourBase, wraps));
    // The day follows the same pattern: keep today's amount as yesterday's, then count from the
    // new base.
    if ((bits & TimerBit::Midnight) != 0 || r->DayBase == -1.0) {
        r->DayBase = value;
        Publish(r->YesterdayVar, Base(r->TodayVar));
    }
    Publish(r->TodayVar, RainSince(value, r->DayBase, wraps));
}

void RunPeriodicDeviceJob(const TPeriodicDeviceJob& job) {
    if (job.JobObject == nullptr) return;
    switch (job.PeriodicJobKind) {
    case TPeriodicJobKind::RainStats: RainPeriodStats(*job.JobObject); break;
    case TPeriodicJobKind::FhzCounterStats: FhzCounterPeriodStats(*job.JobObject); break;
    case TPeriodicJobKind::CounterStats: CounterPeriodStats(*job.JobObject); break;
    }
}
