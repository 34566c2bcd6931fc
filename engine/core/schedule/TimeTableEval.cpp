// The time-table statement: applies an object's latest switch point.
#include "engine/core/schedule/TimeTableEval.h"

#include <cstdint>

#include "engine/core/DateTime.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/schedule/SunTimes.h"
#include "engine/core/schedule/TimeTableClimate.h"
#include "engine/core/schedule/TimeTables.h"
#include "engine/core/values/ValueSetter.h"

namespace {

constexpr std::int64_t kDay = 86400;
// Six days back plus today visit each weekday exactly once, so an entry enabled for any weekday is
// considered.
constexpr int kDaysBack = 6;
constexpr int kResetGrid = 5;

// Sunrise and sunset entries hold a marker instead of a time, and their moment is worked out anew
// for the day asked about.
std::int64_t SwitchMoment(const TTimeTableEntry& entry, std::int64_t dayStart) {
    if (entry.Time == SunriseTime)
        return dayStart + SunEventTimeFor(SunEvent::Sunrise, dayStart);
    if (entry.Time == SunsetTime)
        return dayStart + SunEventTimeFor(SunEvent::Sunset, dayStart);
    return dayStart + entry.Time;
}

} // namespace

void EvalTimeTable(TRtObject& object) {
    // The snapshot keeps the table alive to the end of the call, since winner points into its
    // entries while a reload may publish another table.
    const std::shared_ptr<TObjTimeTable> table = TimeTableOf(object);
    if (!table || !object.ValueVar)
        return;
    const std::int64_t now = NowLocal();
    const std::int64_t today = TodayStart();
    const TTimeTableEntry* winner = nullptr;
    std::int64_t winnerMoment = 0;
    for (int back = kDaysBack; back >= 0; --back) {
        const std::int64_t dayStart = today - back * kDay;
        const int dayBit = WeekdayBit(SplitLocalDate(dayStart).Weekday);
        for (const TTimeTableEntry& entry : table->Entries) {
            if (!(entry.WeekdayBits & dayBit))
                continue;
            const std::int64_t moment = SwitchMoment(entry, dayStart);
            // A moment equal to now does not count yet. Among equal moments the first one found
            // stays, because a later one must be strictly greater.
            if (moment < now && (!winner || moment > winnerMoment)) {
                winner = &entry;
                winnerMoment = moment;
            }
        }
    }
    if (!winner)
        return;
    const bool timed = winner->Duration >= 1;
    if (timed) {
        // The value to return to has to be saved before SetVarValue overwrites it.
        object.ResetValue = object.ValueVar->Value;
        // The duration is cut down to a multiple of 5 and counted from the switch moment, not from
        // now: 17 gives 15, and 3 gives 0.
        const std::int64_t due = winnerMoment + winner->Duration / kResetGrid * kResetGrid;
        object.ResetDue = due;
    }
    SetVarValue(object.ValueVar, winner->Value, ChangeSource::Program, 0, ChangeOrigin::TimeTable);
    ApplyTimeTableClimate(object);
    // Set last, when value and due time are in place; an entry without a duration switches off a
    // reset that was still armed.
    object.ResetTimer = timed;
}
