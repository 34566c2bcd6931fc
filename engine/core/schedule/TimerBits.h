// The scheduler's 5-second tick and the computing of the cycle's timer bits
// (CycleTimerBits.h).
//
// The tick is the time of day on the 5-second grid that switch points are
// compared with. It follows the clock; when cycles were so long that grid
// steps were missed, it visits up to two of them one cycle after another and
// then jumps to the clock.
//
// Everything here belongs to the execution thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/CycleTimerBits.h"

struct TSchedulerClock {
    int Tick = 0;                       // seconds of the day, a multiple of 5
    int PreviousTick = 0;               // the tick before the last step
    int CatchUp = 0;                    // missed grid steps visited since the tick last met the clock
    bool TickFresh = false;             // the tick was set by the engine initialisation and not evaluated yet
    int LastTimeOfDay = -1;             // time of day seen by the previous cycle
    bool NewSecond = false;             // the first cycle of the current second has run
    int CycleCount = 0;                 // cycles of the current second after its first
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
