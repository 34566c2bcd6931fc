#include "engine/core/schedule/TimerBits.h"

#include "engine/core/DateTime.h"
#include "engine/core/schedule/Holidays.h"

TSchedulerClock SchedulerClock;

namespace {

constexpr int kGrid = 5;
// The multiples of bits 0x20 to 0x1000, in bit order.
constexpr int kMultiples[] = {5, 10, 30, 60, 300, 600, 1800, 3600};

} // namespace

void ResetSchedulerClock(int timeOfDay) {
    TSchedulerClock& c = SchedulerClock;
    c.Tick = timeOfDay - timeOfDay % kGrid;
    c.PreviousTick = c.Tick;
    c.CatchUp = 0;
    c.TickFresh = true;
    c.LastTimeOfDay = -1;
    c.NewSecond = false;
    c.CycleCount = 0;
    c.LastCalendarHour = NowLocal() / 3600;
}

bool AlignTick5s(int timeOfDay) {
    TSchedulerClock& c = SchedulerClock;
    if (timeOfDay != c.LastTimeOfDay) {
        c.NewSecond = false;
        c.LastTimeOfDay = timeOfDay;
    }
    const int target = timeOfDay - timeOfDay % kGrid;
    if (c.TickFresh) {
        // The first cycle after the initialisation evaluates the tick it was
        // given when the clock stands exactly on it.
        c.TickFresh = false;
        if (target == c.Tick) return timeOfDay == target;
    }
    if (target == c.Tick) return false;
    c.PreviousTick = c.Tick;
    if (target < c.Tick || c.Tick + kGrid >= target || c.CatchUp > 1) {
        // The next grid step, a new day (or a clock set back), or too far behind.
        c.Tick = target;
        c.CatchUp = 0;
    } else {
        // Grid steps were missed: visit the next one now, the following in the next cycle.
        c.Tick += kGrid;
        ++c.CatchUp;
    }
    return true;
}

void RefreshCalendar() {
    TodayBit = TodayWeekdayBit();
    const TLocalDate date = SplitLocalDate(NowLocal());
    const int hour = NowTimeOfDay() / 3600;
    constexpr int kMarch = 2;
    constexpr int kOctober = 9;
    if (date.Weekday == 0 && (date.Month == kMarch || date.Month == kOctober) && (hour == 2 || hour == 3)) {
        UpdateLocalOffset();
        UpdateSummerTime();
    }
    if (date.Weekday != 0) CheckHolidayToday();
}

void ComputeTimerBits(int timeOfDay) {
    TSchedulerClock& c = SchedulerClock;
    if (c.NewSecond) {
        const int n = c.CycleCount++;
        int bits = TimerBit::Cycle;
        if ((n & 1) != 0) bits |= 0x2;
        if ((n & 3) == 3) bits |= 0x4;
        if ((n + 1) % 10 == 0) bits |= 0x4 | 0x8;
        TimerBits.store(bits, std::memory_order_relaxed);
        return;
    }
    c.NewSecond = true;
    c.CycleCount = 0;
    int bits = 0x1F;
    int bit = TimerBit::FiveSeconds;
    for (int multiple : kMultiples) {
        if (timeOfDay % multiple != 0) break;
        bits |= bit;
        bit <<= 1;
    }
    const std::int64_t hour = NowLocal() / 3600;
    if (timeOfDay % 3600 == 0 || hour != c.LastCalendarHour) {
        RefreshCalendar();
        c.LastCalendarHour = hour;
    }
    if (timeOfDay == 0) bits |= TimerBit::Midnight;
    TimerBits.store(bits, std::memory_order_relaxed);
}
