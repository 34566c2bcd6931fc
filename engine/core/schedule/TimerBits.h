// The engine cycle's timer bits and the scheduler's 5-second tick.
//
// TimerBits is computed once per cycle from the time of day:
//   0x1     every cycle
//   0x2     every second cycle within a second
//   0x4     every fourth cycle within a second and every tenth
//   0x8     every tenth cycle within a second
//   0x10    the first cycle of each second (which also has 0x1 to 0x8)
//   0x20 .. 0x1000  the first cycle of a second whose time of day is a
//           multiple of 5, 10, 30, 60, 300, 600, 1800, 3600 s; cumulative, so
//           a full hour has 0x1FFF
//   0x4000  midnight (with 0x1FFF)
// Bit 13 is never set.
//
// The tick is the time of day on the 5-second grid that switch points are
// compared with. It follows the clock; when cycles were so long that grid
// steps were missed, it visits up to two of them one cycle after another and
// then jumps to the clock.
//
// Everything here belongs to the execution thread; TimerBits is atomic only
// so that other threads may read it.
#pragma once

#include <atomic>
#include <cstdint>

namespace TimerBit {
inline constexpr int Cycle = 0x1;
inline constexpr int Second = 0x10;
inline constexpr int FiveSeconds = 0x20;
inline constexpr int Minute = 0x100;
inline constexpr int FiveMinutes = 0x200;
inline constexpr int Hour = 0x1000;
inline constexpr int Midnight = 0x4000;
} // namespace TimerBit

extern std::atomic<int> TimerBits;

struct TSchedulerClock {
    int Tick = 0;                       // seconds of the day, a multiple of 5
    int PreviousTick = 0;               // the tick before the last step
    int CatchUp = 0;                    // missed grid steps visited since the tick last met the clock
    bool TickFresh = false;             // the tick was set by the engine initialisation and not evaluated yet
    int LastTimeOfDay = -1;             // time of day seen by the previous cycle
    bool NewSecond = false;             // the first cycle of the current second has run
    int CycleCount = 0;                 // cycles of the current second after its first
    std::int64_t CycleStartMs = 0;      // TickMs() when the cycle's work began
    std::int64_t LastCalendarHour = -1; // NowLocal() / 3600 at the last calendar refresh
};

extern TSchedulerClock SchedulerClock;

// Sets the tick to the time of day rounded down to 5 and starts counting
// cycles afresh: at every engine initialisation.
void ResetSchedulerClock(int timeOfDay);

// The scheduler's clock step: notes a new second (clearing the new-second flag)
// and moves the tick towards the clock. True when the tick took a new value
// whose switch points are due in this cycle.
bool AlignTick5s(int timeOfDay);

// Sets TimerBits for this cycle. In the first cycle of a second it also
// refreshes the calendar at a full hour (and in the first second after an
// hour whose full-hour second fell into a long cycle): today's weekday bit,
// the summer-time offset on the changeover Sundays, the holiday check.
void ComputeTimerBits(int timeOfDay);

// Today's weekday bit, the summer-time state on changeover Sundays and the
// holiday check, as at a full hour.
void RefreshCalendar();
