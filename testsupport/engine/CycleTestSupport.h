// A small project for the engine-cycle tests: the value-test project with an
// allocated output queue, a clock the test sets in local time, programs that
// only note that they ran, and drivers for scheduler cycles.
#pragma once

#include <ctime>
#include <vector>

#include "engine/core/schedule/EngineInit.h"
#include "engine/core/output/OutputBuilding.h"
#include "engine/core/Queues.h"
#include "engine/core/schedule/Scheduler.h"
#include "engine/core/schedule/TimerBits.h"
#include "engine/core/start/EngineRunSteps.h"
#include "testsupport/engine/ValuesProject.h"

// UTC seconds of a local time in the process's zone (TZ=Europe/Berlin in the tests).
inline std::int64_t LocalToUtc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

inline int Hms(int hour, int minute, int second) {
    return hour * 3600 + minute * 60 + second;
}

class CycleProject : public ValuesProject {
protected:
    void SetUp() override {
        ValuesProject::SetUp();
        AllocOutputQueue(QueueCapacity);
        Runs().clear();
        SetDay(2025, 1, 13); // a Monday
    }
    void TearDown() override {
        FreeQueues();
        ValuesProject::TearDown();
    }

    // The day that SetTime and Start use.
    void SetDay(int year, int month, int day) {
        year_ = year;
        month_ = month;
        day_ = day;
    }
    void SetTime(int secondsOfDay) {
        clock.Set(
            LocalToUtc(year_, month_, day_, secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60));
    }
    // The engine initialisation at the given time of day, with the tables built so far.
    void Start(int secondsOfDay) {
        SetTime(secondsOfDay);
        InitEngine();
    }
    // Runs cycles within each second from..to (inclusive), perSecond per second.
    void RunSeconds(int from, int to, int perSecond = 20) {
        for (int t = from; t <= to; ++t) {
            SetTime(t);
            for (int i = 0; i < perSecond; ++i)
                RunSchedulerCycle(NoteRun);
        }
    }
    // The programs' stand-in: notes that the program ran.
    static int NoteRun(TRtObject& object) {
        Runs().push_back(object.Index);
        return -2;
    }
    // The engine's own steps with NoteRun as the program runner.
    static TEngineRunSteps NotingRunSteps() {
        TEngineRunSteps steps = EngineRunSteps();
        steps.Loop.RunProgram = NoteRun;
        return steps;
    }
    static int RunsOf(const TRtObject& object) {
        int n = 0;
        for (int index : Runs())
            n += index == object.Index ? 1 : 0;
        return n;
    }
    static std::vector<int>& Runs() {
        static std::vector<int> runs;
        return runs;
    }
    // The pending output entries.
    static std::vector<TQueueEntry> Outputs() {
        std::vector<TQueueEntry> out;
        for (int i = 0; i <= OutputQueue.LastIndex.load(); ++i)
            out.push_back(OutputQueue.Entries[static_cast<std::size_t>(i)]);
        return out;
    }
    static std::int32_t IntValue(const TRtObject& object) { return object.ValueVar->Value.Int(); }

    ScopedUtcClock clock{0};

private:
    int year_ = 2025;
    int month_ = 1;
    int day_ = 13;
};
