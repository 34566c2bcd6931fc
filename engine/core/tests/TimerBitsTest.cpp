// Timer bits per cycle, the 5-second tick with its catch-up, and the
// calendar refresh at full hours.
#include <gtest/gtest.h>

#include "engine/core/DateTime.h"
#include "engine/core/schedule/Holidays.h"
#include "testsupport/engine/CycleTestSupport.h"

namespace {

using TimerBitsTest = CycleProject;

// Within a second the cycle number, counted from 0, picks the bits: even cycles give at least 0x3,
// multiples of 4 at least 0x7, multiples of 10 give 0xF. The masks are cumulative, so cycle 10
// carries 0x4 although 10 is no multiple of 4. Bit 0x10 comes with the first cycle of the second
// alone.
TEST_F(TimerBitsTest, CyclesWithinOneSecondFollowTheCounter) {
    Start(Hms(12, 0, 0) + 1);
    SetTime(Hms(12, 0, 1) + 1);
    const int expected[] = {0x1F, 0x1, 0x3, 0x1, 0x7, 0x1, 0x3, 0x1, 0x7, 0x1, 0xF,
                            0x1,  0x7, 0x1, 0x3, 0x1, 0x7, 0x1, 0x3, 0x1, 0xF};
    for (int i = 0; i < 21; ++i) {
        RunSchedulerCycle(NoteRun);
        EXPECT_EQ(TimerBits.load(), expected[i]) << "cycle " << i;
    }
    // Had the count gone on, this would be cycle 21, an odd one with 0x1.
    SetTime(Hms(12, 0, 3));
    RunSchedulerCycle(NoteRun);
    EXPECT_EQ(TimerBits.load(), 0x1F) << "the next second starts afresh";
}

// Each longer period that divides the time of day adds a higher bit: 0x20 for 5 seconds, 0x40 for
// 10, 0x80 for 30, 0x100 for a minute, up to 0x1000 for the full hour. 12:00:15 is a multiple of 5
// but not of 10 and stays at 0x3F; 12:02:30 gives 0xFF, as it is no full minute.
TEST_F(TimerBitsTest, FirstCycleOfASecondCarriesTheMultiplesOfTheTimeOfDay) {
    const struct {
        int time;
        int bits;
    } cases[] = {
        {Hms(12, 0, 1), 0x1F},
        {Hms(12, 0, 5), 0x3F},
        {Hms(12, 0, 15), 0x3F},
        {Hms(12, 0, 10), 0x7F},
        {Hms(12, 0, 30), 0xFF},
        {Hms(12, 1, 0), 0x1FF},
        {Hms(12, 5, 0), 0x3FF},
        {Hms(12, 10, 0), 0x7FF},
        {Hms(12, 30, 0), 0xFFF},
        {Hms(12, 0, 0), 0x1FFF},
        {0, 0x5FFF},
        {Hms(12, 2, 30), 0x1FF & ~0x100},
    };
    for (const auto& c : cases) {
        Start(c.time);
        RunSchedulerCycle(NoteRun);
        EXPECT_EQ(TimerBits.load(), c.bits) << c.time;
    }
}

// Each step: the time of day of one cycle, the tick afterwards and whether
// its switch points were due in that cycle.
struct TickStep {
    int time;
    int tick;
    bool due;
};

// The tick moves on a 5-second grid. When it lags, it visits up to two missed grid points in
// successive cycles and then jumps to the latest one. At base + 16 it goes to base, base + 5 and
// base + 15, so switch points at base + 10 are not visited. Once it has caught up, two single
// visits are available again.
TEST_F(TimerBitsTest, TickFollowsTheClockAndCatchesUpOnMissedSteps) {
    const int base = Hms(7, 0, 0);
    const struct {
        const char* name;
        int start;
        std::vector<TickStep> steps;
    } cases[] = {
        {"steady seconds",
         base - 7,
         {{base - 6, base - 10, false},
          {base - 5, base - 5, true},
          {base - 5, base - 5, false},
          {base - 1, base - 5, false},
          {base, base, true},
          {base + 4, base, false}}},
        {"start on a grid second evaluates it", base, {{base, base, true}, {base, base, false}}},
        {"one step missed in a long cycle",
         base - 2,
         {{base + 1, base, true}, {base + 2, base, false}, {base + 5, base + 5, true}}},
        {"two steps missed: visited one cycle after another",
         base - 2,
         {{base + 6, base, true},
          {base + 6, base + 5, true},
          {base + 6, base + 5, false},
          {base + 10, base + 10, true}}},
        {"three steps missed: two visited, then a jump",
         base - 2,
         {{base + 11, base, true},
          {base + 11, base + 5, true},
          {base + 11, base + 10, true},
          {base + 12, base + 10, false}}},
        {"four steps missed: the last one is skipped",
         base - 2,
         {{base + 16, base, true},
          {base + 16, base + 5, true},
          {base + 16, base + 15, true},
          {base + 20, base + 20, true}}},
        {"a later single miss visits again after catching up",
         base - 2,
         {{base + 6, base, true},
          {base + 6, base + 5, true},
          {base + 21, base + 10, true},
          {base + 21, base + 15, true},
          {base + 21, base + 20, true}}},
        {"midnight",
         Hms(23, 59, 58),
         {{Hms(23, 59, 59), Hms(23, 59, 55), false}, {0, 0, true}, {4, 0, false}}},
    };
    for (const auto& c : cases) {
        Start(c.start);
        // The steps of a case build on each other, because SchedulerClock carries the tick from
        // one to the next.
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const TickStep& s = c.steps[i];
            SetTime(s.time);
            EXPECT_EQ(AlignTick5s(s.time), s.due) << c.name << ", step " << i;
            ComputeTimerBits(s.time);
            EXPECT_EQ(SchedulerClock.Tick, s.tick) << c.name << ", step " << i;
        }
    }
}

TEST_F(TimerBitsTest, FullHourRefreshesTheWeekdayBitAndTheHolidays) {
    HolidaySettings = {"NJ;W1;W2", ""};
    SetDay(2025, 12, 25); // a Thursday, Christmas Day
    Start(Hms(10, 59, 58));
    EXPECT_EQ(TodayBit.load(), 64) << "a holiday runs the Sunday entries";
    // Cleared by hand as a marker: a value other than 0 later on proves that a refresh has run.
    TodayBit = 0;
    RunSeconds(Hms(10, 59, 58), Hms(10, 59, 59), 2);
    EXPECT_EQ(TodayBit.load(), 0) << "no refresh within the hour";
    RunSeconds(Hms(11, 0, 0), Hms(11, 0, 0), 2);
    EXPECT_EQ(TodayBit.load(), 64);

    // 11:59:59 is no full hour, so the change of date alone has to trigger this refresh. Monday
    // has bit 32, Sunday 64.
    SetDay(2025, 12, 29); // a Monday
    TodayBit = 0;
    RunSeconds(Hms(11, 59, 59), Hms(11, 59, 59), 1);
    EXPECT_EQ(TodayBit.load(), 32) << "a new day seen for the first time";
    TodayBit = 0;
    // The full-hour second itself fell inside a long cycle.
    RunSeconds(Hms(13, 0, 2), Hms(13, 0, 2), 1);
    EXPECT_EQ(TodayBit.load(), 32);
    // The settings are global and would otherwise reach the tests that follow.
    HolidaySettings = {};
}

} // namespace
