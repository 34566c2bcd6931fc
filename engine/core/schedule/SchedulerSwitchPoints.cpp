// The switch points of the scheduler: object time tables, manual set points
// that expire, macro times and the presence simulation.
#include <algorithm>
#include <mutex>

#include "common/DeviceCodes.h"
#include "common/NumberText.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/DateTime.h"
#include "engine/core/schedule/Scheduler.h"
#include "engine/core/schedule/SunTimes.h"
#include "engine/core/schedule/TimeTableClimate.h"
#include "engine/core/schedule/TimeTables.h"
#include "engine/core/schedule/TimerBits.h"
#include "engine/core/values/ClimateControl.h"
#include "engine/core/values/ClimateSettings.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

constexpr int kGrid = 5;
constexpr int kLastTick = 86400 - kGrid;
constexpr int kShortestOffset = 9; // seconds after a presence window's start

int RoundDown(std::int64_t seconds) {
    return static_cast<int>(seconds - seconds % kGrid);
}

// Times of day of today's entries: a time as it stands, sunrise and sunset
// computed once per pass.
class TTodayTimes {
public:
    int Resolve(int time) {
        if (time == SunriseTime) return Sun(rise_, SunEvent::Sunrise);
        if (time == SunsetTime) return Sun(set_, SunEvent::Sunset);
        return time;
    }

private:
    static int Sun(int& cached, SunEvent event) {
        if (cached < 0) cached = SunEventTimeFor(event, TodayStart());
        return cached;
    }
    int rise_ = -1;
    int set_ = -1;
};

bool NonZero(const TRtValue& value) {
    return std::any_of(value.Payload.begin(), value.Payload.end(), [](std::uint8_t b) { return b != 0; });
}

// Writes a switch point's value; with a duration the present value returns at due.
void SwitchObject(TRtObject& object, const TRtValue& value, std::int64_t due, bool timed) {
    if (timed) {
        std::lock_guard lock(ValueLock);
        object.ResetValue = object.ValueVar->Value;
        object.ResetDue = due;
    }
    SetVarValue(object.ValueVar, value, ChangeSource::Program, 0, ChangeOrigin::TimeTable);
}

void SetResetTimer(TRtObject& object, bool timed) {
    {
        std::lock_guard lock(ValueLock);
        object.ResetTimer = timed;
    }
    WakeExecutionThread(); // the object-timer pass looks again
}

void ApplyTimeTable(TRtObject& object, int tick, int today, TTodayTimes& times) {
    const TRtVariable* enable = VariableAt(object.TV);
    if (enable == nullptr) return;
    {
        std::lock_guard lock(ValueLock);
        if (!NonZero(enable->Value)) return;
    }
    const std::shared_ptr<TObjTimeTable> table = TimeTableOf(object);
    if (!table) return;
    for (const TTimeTableEntry& entry : table->Entries) {
        if ((entry.WeekdayBits & today) == 0 || times.Resolve(entry.Time) != tick) continue;
        if (object.Kind == 'M') {
            QueueObjectProgram(object.Index, 1);
            continue;
        }
        if (object.ValueVar == nullptr) continue;
        const bool timed = entry.Duration > 0;
        SwitchObject(object, entry.Value, RoundDown(NowLocal() + entry.Duration), timed);
        ApplyTimeTableClimate(object);
        SetResetTimer(object, timed);
    }
}

// A set point chosen at the thermostat holds for CCMANTD= seconds after the
// object's last change; then the requested set point (kept in the variable
// that SetPointVar names) comes back. The record's LastMode is the manual
// mark (1), Mode the mode of the request that was held back.
void ExpireManualSetPoint(TRtObject& object) {
    TRtThermostatData* record = ThermostatRecordOf(object, object.Device);
    if (record == nullptr || record->LastMode != 1 || record->Mode <= 1 || object.ValueVar == nullptr) return;
    std::int64_t changed = 0;
    TRtValue requested;
    const TRtVariable* setPoint = VariableAt(record->SetPointVar);
    {
        std::lock_guard lock(ValueLock);
        if (object.ChangeTimeVar != nullptr) changed = object.ChangeTimeVar->Value.Int();
        if (setPoint != nullptr) requested = setPoint->Value;
    }
    if (NowLocal() - changed <= ClimateManualHoldSeconds()) return;
    if (setPoint != nullptr) {
        if (object.ViewFields.get().SITable.empty()) {
            SetVarValue(object.ValueVar, requested, ChangeSource::Program, 0, ChangeOrigin::TimeTable);
        } else {
            TRtValue asDouble = requested;
            if (ConvertValue(TRtValueType::rvDouble, asDouble, setPoint))
                ThermostatControl(1, object, asDouble.Double(), -1.0, 0.0, 0, 1);
        }
    }
    record->LastMode = record->Mode;
    record->ReportedSetPoint = record->PreviousReportedSetPoint;
}

bool IsRoomThermostat(const TRtObject& object) {
    return object.DevCode >= DevCode::FirstThermostat && object.DevCode <= DevCode::LastRoomThermostat &&
           object.Device != nullptr;
}

} // namespace

void RunObjectSwitchPoints(bool tickDue, bool minute) {
    const int tick = SchedulerClock.Tick;
    const int today = TodayBit.load();
    const bool manual = minute && ClimateManualHoldSeconds() > 0;
    TTodayTimes times;
    for (int i = 0; i < ObjCount(); ++i) {
        TRtObject* object = ObjectAt(i);
        if (object == nullptr) continue;
        if (tickDue && object->TV >= 0) ApplyTimeTable(*object, tick, today, times);
        if (manual && IsRoomThermostat(*object)) ExpireManualSetPoint(*object);
    }
}

void RunMacroTimes() {
    const std::shared_ptr<TMacroTimeTable> table = MacroTimeTable.Load();
    if (!table) return;
    const int tick = SchedulerClock.Tick;
    const int today = TodayBit.load();
    TTodayTimes times;
    for (const TMacroTimeEntry& entry : table->Entries)
        if (entry.Object != nullptr && (entry.WeekdayBits & today) != 0 && times.Resolve(entry.Time) == tick)
            QueueObjectProgram(entry.Object->Index, 1);
}

void RunPresenceSimulation() {
    const TRtObject* presence = ObjectAt(SpecialObjects[SpecialObject::PresenceSwitch]);
    if (presence == nullptr || presence->ValueVar == nullptr) return;
    {
        std::lock_guard lock(ValueLock);
        if (GetVarValueAs(*presence->ValueVar, TRtValueType::rvInt).Int() != 1) return;
    }
    const std::shared_ptr<TPresenceTable> table = PresenceTable.Load();
    if (!table) return;
    const int tick = SchedulerClock.Tick;
    const int today = TodayBit.load();
    TTodayTimes times;
    for (TPresenceEntry& entry : table->Entries) {
        if (entry.Object == nullptr || entry.Object->ValueVar == nullptr || (entry.WeekdayBits & today) == 0)
            continue;
        if (entry.PlannedTime == 0) {
            // The switch-on time for today: a random point of the window.
            const int start = times.Resolve(entry.TimeFrom);
            if (start != tick) continue;
            int offset = kShortestOffset;
            if (entry.TimeTo >= 0) {
                const int end = times.Resolve(entry.TimeTo);
                if (start >= end) continue;
                offset = std::max(RandomBetween(0, end - start), kShortestOffset);
            }
            // Within today, so that the planned time is met or passed before midnight.
            entry.PlannedTime = std::min(RoundDown(start + offset), kLastTick);
        } else if (entry.PlannedTime == tick && entry.Done == 0) {
            entry.Done = 1;
            const int shortest = std::max(entry.DurationFrom, 0);
            // The kept time lies between the shortest and the longest duration.
            const int extra = entry.DurationTo >= 0 ? std::max(entry.DurationTo - shortest, 0) : 0;
            const bool timed = shortest > 0 || extra > 0;
            TRtObject& object = *entry.Object;
            const std::int64_t due = RoundDown(NowLocal() + shortest + RandomBetween(0, extra)) + kGrid;
            SwitchObject(object, entry.Value, due, timed);
            SetResetTimer(object, timed);
        } else if (entry.PlannedTime < tick) {
            entry.PlannedTime = 0;
            entry.Done = 0;
        }
    }
}
