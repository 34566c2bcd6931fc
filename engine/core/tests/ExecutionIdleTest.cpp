// The execution thread between cycles: while nothing is due it sleeps until
// the next second with something due or a wake; armed object timers still fire at their second,
// a yielding program keeps the ordinary pace, and work queued from other
// threads ends the sleep at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/schedule/EngineInit.h"
#include "common/DeviceCodes.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/start/EngineThreads.h"
#include "engine/core/schedule/Scheduler.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/devices/DeviceRecords.h"
#include "testsupport/engine/CycleTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Condition> bool Within(Condition condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The loop has gone to sleep: a stretch of 200 ms without a pass. An engine
// that cycles at its ordinary pace never shows one.
bool Sleeping() {
    return Within([] {
        const std::uint64_t before = ExecutionPassCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return ExecutionPassCount() == before;
    });
}

// Passes in a stretch of a second.
std::uint64_t PassesInASecond() {
    const std::uint64_t before = ExecutionPassCount();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return ExecutionPassCount() - before;
}

class ExecutionIdleTest : public CycleProject {
protected:
    void SetUp() override {
        CycleProject::SetUp();
        ResetEngineFlags();
        AllocInputQueue(QueueCapacity);
        yieldsLeft = 0;
        runSteps.Loop.RunProgram = [this](TRtObject& program) { return Run(program); };
    }
    void TearDown() override {
        RequestExecutionStop();
        JoinExecutionThread();
        CycleProject::TearDown();
        ResetEngineFlags();
    }

    // The programs' stand-ins, on the execution thread: the waiter leaves a
    // five-second wait the way the wait statement does, the yielder jumps
    // back (and so yields to the cycle) until its yields are used up.
    int Run(TRtObject& program) {
        const int n = ++runs[static_cast<std::size_t>(program.Index)];
        program.Resume = false; // as the runner does when it takes a program up
        if (program.Name == "WAITER" && n == 1) {
            std::lock_guard lock(ValueLock);
            program.WakeUpTime = NowLocal() + 5;
            program.Resume = true;
            std::atomic_ref<int>(program.WaitState).fetch_or(1);
        }
        if (program.Name == "EVERY_FIVE") {
            std::lock_guard lock(runMutex);
            fiveSecondRuns.push_back(NowLocal());
        }
        if (program.Name == "YIELDER" && yieldsLeft > 0) {
            --yieldsLeft;
            program.Resume = true;
        }
        return 0;
    }
    int Runs(const TRtObject& program) const { return runs[static_cast<std::size_t>(program.Index)].load(); }
    static int Value(const TRtObject& object) {
        std::lock_guard lock(ValueLock);
        return object.ValueVar->Value.Int();
    }
    // The SHUTSTATE steps queued for the hardware so far.
    static int ShutterSteps() {
        while (!OutputQueue.TakeBusy())
            std::this_thread::yield();
        int n = 0;
        for (int i = 0; i <= OutputQueue.LastIndex.load(); ++i) {
            const TQueueEntry& e = OutputQueue.Entries[static_cast<std::size_t>(i)];
            n += e.Datapoint == "SHUTSTATE" && e.ClientsOnly == 0 ? 1 : 0;
        }
        OutputQueue.ReleaseBusy();
        return n;
    }
    void SetSecond(int second) { SetTime(Hms(9, 0, second)); }

    std::array<std::atomic<int>, 8> runs{};
    std::atomic<int> yieldsLeft{0};
    std::mutex runMutex;
    std::vector<std::int64_t> fiveSecondRuns; // the seconds EVERY_FIVE ran at
    // The engine's own steps with Run as the program runner.
    TEngineRunSteps runSteps = EngineRunSteps();
};

TEST_F(ExecutionIdleTest, ArmedTimersFireAtTheirSecondWhileTheLoopSleeps) {
    TRtObject& reset = AddList("RESET", 2);
    reset.AV = 3;
    reset.ChangeTimeVar = &AddVar("RESET.CHANGED", TRtValue::MakeInt(0));
    TRtObject& waiter = AddObject("WAITER", TRtValueType::rvBool, 0, 'M');
    TRtObject& yielder = AddObject("YIELDER", TRtValueType::rvBool, 0, 'M');
    TRtObject& blind = AddList("BLIND", 4, DevCode::Blind);
    blind.ViewFields.edit().ListText = "1Z:Auf;1V:B20;2Z:Halb;2V:B10;3Z:Viertel;3V:B5;4Z:Zu;4V:B30;";
    blind.HT = 1;
    blind.ChangeTimeVar = &AddVar("BLIND.CHANGED", TRtValue::MakeInt(0));
    TRtDevice& device = AddDevice(blind);
    device.InterfaceKind = IfKind::Fhz;
    device.Address = "1234AB";
    AttachRecord<TRtShutterRun>(device);
    blind.ValueVar->Value = ListItem(2);
    AllocLists();
    Start(Hms(9, 0, 0));
    StartExecutionThread(runSteps);
    ASSERT_TRUE(Sleeping());
    EXPECT_LT(PassesInASecond(), 3u) << "the clock stands still: no pass is due";

    // Armed from this thread: a reset due at 9:00:03, a shutter run whose
    // next steps end at 9:00:20 and 9:00:30; queued: a program that waits
    // until 9:00:05 and one that yields 10 times.
    SetVarValue(reset.ValueVar, ListItem(1), ChangeSource::Program, 0, ChangeOrigin::Program);
    SetVarValue(blind.ValueVar, ListItem(1), ChangeSource::Program, 0, ChangeOrigin::Program);
    yieldsLeft = 10;
    {
        std::shared_lock tables(EngineLock);
        ASSERT_TRUE(QueueObjectProgram(waiter.Index, 1));
        ASSERT_TRUE(QueueObjectProgram(yielder.Index, 1));
    }
    // Each yield waits for the next cycle, which a sleeping loop would hold back.
    EXPECT_TRUE(Within([&] { return Runs(yielder) == 11; }));
    ASSERT_TRUE(Sleeping());
    EXPECT_EQ(Value(reset), 1);
    EXPECT_EQ(Runs(waiter), 1);
    EXPECT_EQ(ShutterSteps(), 1);

    const struct {
        int second;
        int resetValue;
        int waiterRuns;
        int shutterSteps;
    } moments[] = {
        {2, 1, 1, 1}, {3, 0, 1, 1}, {4, 0, 1, 1}, {5, 0, 2, 1}, {19, 0, 2, 1}, {20, 0, 2, 2}, {30, 0, 2, 3},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE("9:00:" + std::to_string(m.second));
        SetSecond(m.second);
        EXPECT_TRUE(Within([&] {
            return Value(reset) == m.resetValue && Runs(waiter) == m.waiterRuns &&
                   ShutterSteps() == m.shutterSteps;
        }));
        // Nothing more comes while the loop sleeps on this second.
        ASSERT_TRUE(Sleeping());
        EXPECT_EQ(Value(reset), m.resetValue);
        EXPECT_EQ(Runs(waiter), m.waiterRuns);
        EXPECT_EQ(ShutterSteps(), m.shutterSteps);
    }
    std::lock_guard lock(ValueLock);
    EXPECT_EQ(blind.BlindState, 0);
}

// On the system clock the sleeping loop passes at most once a second, and a
// reset armed meanwhile comes at its second, not before.
TEST_F(ExecutionIdleTest, OnTheSystemClockTheLoopPassesRarelyAndAResetComesAtItsSecond) {
    TRtObject& reset = AddList("RESET", 2);
    reset.AV = 1;
    reset.ChangeTimeVar = &AddVar("RESET.CHANGED", TRtValue::MakeInt(0));
    AllocLists();
    SetUtcClock(nullptr);
    InitEngine();
    StartExecutionThread(runSteps);
    ASSERT_TRUE(Sleeping());
    EXPECT_LT(PassesInASecond(), 5u) << "far fewer than the 20 of a busy second";

    const std::int64_t armed = NowLocal();
    SetVarValue(reset.ValueVar, ListItem(1), ChangeSource::Program, 0, ChangeOrigin::Program);
    EXPECT_TRUE(Within([&] { return Value(reset) == 0; }));
    EXPECT_GE(NowLocal(), armed + 1);
}

// On the system clock a timer program of every second still runs each
// second and one of every 5 s on its multiples, while the loop sleeps between.
TEST_F(ExecutionIdleTest, TimerProgramsRunAtTheirSecondsWhileTheLoopSleeps) {
    TRtObject& eachSecond = AddObject("EACH_SECOND", TRtValueType::rvBool, 0, 'M');
    TRtObject& everyFive = AddObject("EVERY_FIVE", TRtValueType::rvBool, 0, 'M');
    EventBitList.push_back({&eachSecond, 0x10});
    EventBitList.push_back({&everyFive, 0x20});
    AllocLists();
    SetUtcClock(nullptr);
    InitEngine();
    StartExecutionThread(runSteps);
    // Four runs take four seconds; a loop that slept to the next multiple of
    // 5 s would need twenty.
    const int first = Runs(eachSecond);
    EXPECT_TRUE(Within([&] { return Runs(eachSecond) >= first + 4; }));
    EXPECT_LT(PassesInASecond(), 10u) << "a few passes for each run, not 20";
    EXPECT_TRUE(Within([&] { return Runs(everyFive) >= 1; }));
    std::lock_guard lock(runMutex);
    for (std::int64_t second : fiveSecondRuns)
        EXPECT_EQ(FloorMod(second, 5), 0) << second;
}

// Puts from several threads into a sleeping loop: each one is taken up. The
// clock stands still, so a lost wake leaves the loop asleep for a minute.
TEST_F(ExecutionIdleTest, WorkFromOtherThreadsEndsTheSleep) {
    TRtObject& requested = AddValueObject("REQUESTED", TRtValueType::rvInt);
    TRtObject& direct = AddValueObject("DIRECT", TRtValueType::rvInt);
    TRtObject& program = AddObject("PROGRAM", TRtValueType::rvBool, 0, 'M');
    AllocLists();
    Start(Hms(9, 0, 0));
    StartExecutionThread(runSteps);
    ASSERT_TRUE(Sleeping());

    constexpr int kRounds = 12;
    std::atomic<int> queued{0};
    std::vector<std::thread> writers;
    const auto pace = [](int round) {
        // Every third round after a pause long enough for the loop to fall asleep.
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    writers.emplace_back([&] {
        for (int i = 1; i <= kRounds; ++i) {
            pace(i);
            EXPECT_TRUE(
                PutSetRequest(qkSetValue, requested.Index, "0", TRtValue::MakeText(std::to_string(i))));
        }
    });
    writers.emplace_back([&] {
        for (int i = 1; i <= kRounds; ++i) {
            pace(i + 1);
            SetVarValue(direct.ValueVar, TRtValue::MakeInt(i), ChangeSource::Program, 0,
                        ChangeOrigin::Program);
        }
    });
    writers.emplace_back([&] {
        for (int i = 1; i <= kRounds; ++i) {
            pace(i + 2);
            std::shared_lock tables(EngineLock);
            if (QueueObjectProgram(program.Index, 1)) ++queued;
        }
    });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_TRUE(Within([&] { return Value(requested) == kRounds; }));
    EXPECT_TRUE(Within([&] {
        std::lock_guard lock(ValueLock);
        return ChangedList.Last < 0;
    })) << "the direct sets went out";
    EXPECT_GE(queued.load(), 1);
    EXPECT_TRUE(Within([&] { return Runs(program) >= 1; }));

    // Once more into a loop that is surely asleep.
    ASSERT_TRUE(Sleeping());
    const int runsBefore = Runs(program);
    {
        std::shared_lock tables(EngineLock);
        ASSERT_TRUE(QueueObjectProgram(program.Index, 1));
    }
    EXPECT_TRUE(Within([&] { return Runs(program) == runsBefore + 1; }));
    ASSERT_TRUE(Sleeping());
    EXPECT_TRUE(PutSetRequest(qkSetValue, requested.Index, "0", TRtValue::MakeText("99")));
    EXPECT_TRUE(Within([&] { return Value(requested) == 99; }));
}

// What the execution loop did, step by step: "routed" (the button device
// codes), "input", "sched" (the scheduler step of an ordinary cycle), "build"
// (with "+" when the watched object was among the changes built), and the
// programs named by the test.
class LoopSteps {
public:
    // The execution thread calls the steps installed here: it ends before they go.
    ~LoopSteps() {
        RequestExecutionStop();
        JoinExecutionThread();
    }
    void Install(TEngineRunSteps& steps, const TRtObject* watched) {
        watched_ = watched;
        steps.Loop.BeforeStep = [this](TCycleStep step) {
            switch (step) {
            case TCycleStep::RoutedCodes:
                Note("routed");
                break;
            case TCycleStep::Input:
                Note("input");
                break;
            case TCycleStep::Scheduler:
                Note("sched");
                break;
            case TCycleStep::EarlyPrograms:
                break;
            case TCycleStep::Output: {
                bool watchedChanged = false;
                {
                    std::lock_guard lock(ValueLock);
                    watchedChanged = watched_ != nullptr && watched_->InList;
                }
                Note(watchedChanged ? "build+" : "build");
                break;
            }
            }
            return true;
        };
    }
    void Note(const char* what) {
        if (!recording_) return;
        std::lock_guard lock(mutex_);
        steps_.emplace_back(what);
    }
    void Record(bool on) { recording_ = on; }
    std::vector<std::string> Steps() {
        std::lock_guard lock(mutex_);
        return steps_;
    }
    // The cycles noted: early ones (a build without a scheduler step since
    // the last build) and ordinary ones.
    struct TCounts {
        int early = 0;
        int ordinary = 0;
    };
    TCounts Cycles() {
        TCounts counts;
        bool sched = false;
        for (const std::string& step : Steps()) {
            if (step == "sched") sched = true;
            if (step.starts_with("build")) {
                (sched ? counts.ordinary : counts.early) += 1;
                sched = false;
            }
        }
        return counts;
    }

private:
    const TRtObject* watched_ = nullptr;
    std::atomic<bool> recording_{false};
    std::mutex mutex_;
    std::vector<std::string> steps_;
};

// In a project without an active program of every cycle (the one there has
// AS= 0), a set between cycles brings an early cycle in the cycle's order:
// input, the program run on the set's change, output; never an output of the
// set before its program. A flood of sets adds at most one early cycle per gap
// and leaves the ordinary pace, the count within the second and the 5 s
// programs as they were.
TEST_F(ExecutionIdleTest, ASetBetweenCyclesBringsAnEarlyCycleInTheCycleOrder) {
    TRtObject& direct = AddValueObject("DIRECT", TRtValueType::rvInt);
    TRtObject& requested = AddValueObject("REQUESTED", TRtValueType::rvInt);
    requested.ExecBits = 2; // its program runs on every change of its value
    TRtObject& inactive = AddObject("EVERY_CYCLE", TRtValueType::rvBool, 0, 'M');
    inactive.AS = 0;
    TRtObject& everyOther = AddObject("EVERY_OTHER", TRtValueType::rvBool, 0, 'M');
    TRtObject& everyFive = AddObject("EVERY_FIVE", TRtValueType::rvBool, 0, 'M');
    EventBitList.push_back({&inactive, 0x1});
    EventBitList.push_back({&everyOther, 0x2});
    EventBitList.push_back({&everyFive, 0x20});
    AllocLists();
    SetUtcClock(nullptr);
    InitEngine();

    LoopSteps loop;
    loop.Install(runSteps, &requested);
    runSteps.Loop.RunProgram = [this, &loop, &requested](TRtObject& program) {
        if (&program == &requested) loop.Note("on-change");
        return Run(program);
    };
    StartExecutionThread(runSteps);
    ASSERT_TRUE(Within([&] { return Runs(everyOther) >= 3; }));
    loop.Record(true);

    auto built = [] {
        std::lock_guard lock(ValueLock);
        return ChangedList.Last < 0;
    };
    for (int i = 1; i <= 8; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + 5 * i));
        EXPECT_TRUE(PutSetRequest(qkSetValue, requested.Index, "0", TRtValue::MakeText(std::to_string(i))));
        ASSERT_TRUE(Within([&] { return Value(requested) == i && Runs(requested) >= i && built(); }));
    }
    {
        // Every output of the set: after its input and its program. Every
        // cycle, early or ordinary, begins with the routed device codes and
        // then the input (the first one recorded may have begun before).
        std::vector<std::string> cycle;
        bool whole = false;
        LoopSteps::TCounts begun;
        for (const std::string& step : loop.Steps()) {
            if (step == "build+") {
                const auto input = std::find(cycle.begin(), cycle.end(), "input");
                ASSERT_NE(input, cycle.end()) << "an output built without its input";
                EXPECT_NE(std::find(input, cycle.end(), "on-change"), cycle.end())
                    << "the set's output built before its program ran";
            }
            if (!step.starts_with("build")) {
                cycle.push_back(step);
                continue;
            }
            if (whole) {
                const bool ordinary = std::find(cycle.begin(), cycle.end(), "sched") != cycle.end();
                ASSERT_GE(cycle.size(), 2u);
                EXPECT_EQ(cycle[0], "routed") << (ordinary ? "ordinary" : "early");
                EXPECT_EQ(cycle[1], "input") << (ordinary ? "ordinary" : "early");
                (ordinary ? begun.ordinary : begun.early) += 1;
            }
            whole = true;
            cycle.clear();
        }
        EXPECT_GE(begun.early, 1);
        EXPECT_GE(begun.ordinary, 1);
        // Most of the sets come between cycles (40 of every 50 ms); a set just
        // before the ordinary cycle is left to it.
        EXPECT_GE(loop.Cycles().early, 2);
    }
    EXPECT_EQ(Runs(inactive), 0);

    // A flood of sets for a second.
    std::atomic<bool> setting{true};
    std::thread setter([&] {
        for (int i = 0; setting; ++i) {
            SetVarValue(direct.ValueVar, TRtValue::MakeInt(100 + i), ChangeSource::Program, 0,
                        ChangeOrigin::Program);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const LoopSteps::TCounts before = loop.Cycles();
    const int otherBefore = Runs(everyOther);
    const std::uint64_t passes = PassesInASecond();
    const int otherRuns = Runs(everyOther) - otherBefore;
    const int earlyCycles = loop.Cycles().early - before.early;
    // On through a multiple of 5 s.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    setting = false;
    setter.join();
    // The ordinary pace: at most 20 cycles a second (fewer on a busy machine).
    EXPECT_LE(passes, 21u);
    EXPECT_GE(passes, 5u);
    // At most one early cycle per gap after the end of the last one.
    EXPECT_LE(earlyCycles, 1000 / EarlyCycleGapMs + 1);
    EXPECT_GE(earlyCycles, 5) << "sets between cycles brought cycles forward";
    // Timer bit 0x2 counts the ordinary cycles of the second: about 10 a second.
    EXPECT_LE(otherRuns, 11);
    // The 5 s program ran once on each multiple of 5 it saw, never twice.
    std::lock_guard lock(runMutex);
    EXPECT_FALSE(fiveSecondRuns.empty());
    for (std::size_t k = 0; k < fiveSecondRuns.size(); ++k) {
        EXPECT_EQ(FloorMod(fiveSecondRuns[k], 5), 0) << fiveSecondRuns[k];
        if (k > 0) {
            EXPECT_GE(fiveSecondRuns[k] - fiveSecondRuns[k - 1], 5);
        }
    }
}

// An ordinary cycle is for the second it began in: when the clock turns while
// the cycle takes its input, its timer bits stay those of the old second and
// the next cycle is the first of the new one. So a long input never fits a
// cycle more into a second, nor lets a second's first cycle come twice.
TEST_F(ExecutionIdleTest, ACycleIsForTheSecondItBeganIn) {
    TRtObject& permanent = AddObject("PERMANENT", TRtValueType::rvBool, 0, 'M'); // keeps the pace
    EventBitList.push_back({&permanent, TimerBit::Cycle});
    AllocLists();
    Start(Hms(9, 0, 4));
    const std::int64_t turned = LocalToUtc(2025, 1, 13, 9, 0, 5); // the fixture's day

    // Per scheduler step: the timer bits it computed, and whether the clock
    // turned during its cycle's input.
    struct TStep {
        bool turnedInInput;
        int bits;
    };
    std::mutex mutex;
    std::vector<TStep> steps;
    std::atomic<bool> turnInNextInput{false};
    bool turnedNow = false; // execution thread only
    // The scheduler step is noted when it is done, before the output.
    bool schedulerRan = false; // execution thread only
    runSteps.Loop.BeforeStep = [&](TCycleStep step) {
        if (step == TCycleStep::Input && turnInNextInput.exchange(false)) {
            clock.Set(turned);
            turnedNow = true;
        }
        if (step == TCycleStep::Scheduler) schedulerRan = true;
        if (step == TCycleStep::Output && std::exchange(schedulerRan, false)) {
            std::lock_guard lock(mutex);
            steps.push_back({std::exchange(turnedNow, false), TimerBits.load()});
        }
        return true;
    };
    auto recorded = [&] {
        std::lock_guard lock(mutex);
        return steps;
    };
    // The steps above use this test's locals: the thread ends before they go.
    struct TStopFirst {
        ~TStopFirst() {
            RequestExecutionStop();
            JoinExecutionThread();
        }
    } stopFirst;
    StartExecutionThread(runSteps);
    ASSERT_TRUE(Within([&] { return recorded().size() >= 3; }));
    turnInNextInput = true;
    ASSERT_TRUE(Within([&] {
        const std::vector<TStep> now = recorded();
        return !now.empty() && !now.back().turnedInInput &&
               std::any_of(now.begin(), now.end(), [](const TStep& s) { return s.turnedInInput; });
    }));
    const std::vector<TStep> all = recorded();
    const auto turning = std::find_if(all.begin(), all.end(), [](const TStep& s) { return s.turnedInInput; });
    ASSERT_TRUE(turning != all.end() && turning + 1 != all.end());
    EXPECT_EQ(turning->bits & TimerBit::Second, 0)
        << "the cycle that began at 9:00:04 is not 9:00:05's first";
    EXPECT_EQ((turning + 1)->bits & (TimerBit::Second | TimerBit::FiveSeconds),
              TimerBit::Second | TimerBit::FiveSeconds)
        << "the next one is";
}

// A permanent program (timer bit 0x1, AS= set) runs once per ordinary cycle
// whatever the traffic: while one is active no early cycle runs, so each set
// waits for the ordinary cycle, where that program runs before the output.
TEST_F(ExecutionIdleTest, APermanentProgramRunsOncePerOrdinaryCycleWhateverTheTraffic) {
    TRtObject& direct = AddValueObject("DIRECT", TRtValueType::rvInt);
    TRtObject& requested = AddValueObject("REQUESTED", TRtValueType::rvInt);
    TRtObject& permanent = AddObject("PERMANENT", TRtValueType::rvBool, 0, 'M');
    EventBitList.push_back({&permanent, 0x1});
    AllocLists();
    SetUtcClock(nullptr);
    InitEngine();

    LoopSteps loop;
    loop.Install(runSteps, &direct);
    runSteps.Loop.RunProgram = [this, &loop, &permanent](TRtObject& program) {
        if (&program == &permanent) loop.Note("permanent");
        return Run(program);
    };
    StartExecutionThread(runSteps);
    ASSERT_TRUE(Within([&] { return Runs(permanent) >= 3; }));
    loop.Record(true);

    // Sets every millisecond, directly and by request, for a second.
    std::atomic<bool> setting{true};
    std::thread setter([&] {
        for (int i = 0; setting; ++i) {
            SetVarValue(direct.ValueVar, TRtValue::MakeInt(i), ChangeSource::Program, 0,
                        ChangeOrigin::Program);
            PutSetRequest(qkSetValue, requested.Index, "0", TRtValue::MakeText(std::to_string(i)));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const int runsBefore = Runs(permanent);
    const std::uint64_t passes = PassesInASecond();
    const int runs = Runs(permanent) - runsBefore;
    setting = false;
    setter.join();
    loop.Record(false);

    // Each ordinary cycle ran it once (a pass may end just before or after
    // the count is read), however many sets came.
    EXPECT_NEAR(runs, static_cast<int>(passes), 1);
    EXPECT_LE(passes, 21u);
    const LoopSteps::TCounts cycles = loop.Cycles();
    EXPECT_EQ(cycles.early, 0);
    EXPECT_GE(cycles.ordinary, 5);
    // Every output of a set came after the permanent program of its cycle.
    bool ranSinceLastBuild = false;
    for (const std::string& step : loop.Steps()) {
        if (step == "permanent") ranSinceLastBuild = true;
        if (step == "build+") {
            EXPECT_TRUE(ranSinceLastBuild) << "an output before the permanent program";
        }
        if (step.starts_with("build")) ranSinceLastBuild = false;
    }
}

} // namespace
