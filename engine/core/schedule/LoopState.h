// The execution loop's state: one record, made by RunExecutionLoop
// (start/ExecutionLoop.h) on the execution thread and handed by reference to
// the parts that read or write it: NextCycle (when the next cycle is due), the
// scheduler step (the cycle's second, its notes for the idle sleep) and the
// object timers (CycleIdle.h). Only that thread touches it. Outside the loop
// (a test's cycles, the last step after the loop) there is none: every pass
// runs whole and nothing sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

struct TRtObject;

// Runs an object's program from its program counter, CurrentProgram set: the
// engine's RunObjectProgram (macro/ProgramRunner.h) or a test's stand-in.
using TRunProgram = std::function<int(TRtObject& object)>;

// The steps of a cycle, in the order RunCycle calls them (start/ExecutionLoop.h).
enum class TCycleStep {
    RoutedCodes,   // the button device codes the app data noted
    Input,         // the input queue
    Scheduler,     // the scheduler step of an ordinary cycle
    EarlyPrograms, // the queued programs of an early cycle
    Output,        // output building
};

// What the loop runs besides its own steps, handed to the execution thread
// when it starts (start/EngineRunSteps.h; the engine's own by default).
struct TLoopHooks {
    // The program runner of every program the thread runs.
    TRunProgram RunProgram;
    // Called right before each step of a cycle (and of the last pass after
    // the loop); the step runs when it returns true, as it always does in the
    // engine. A test looks at the order, changes what the step will see, or
    // stands in for the step and returns false.
    std::function<bool(TCycleStep step)> BeforeStep = [](TCycleStep) { return true; };
};

struct TLoopState {
    // What the loop runs besides its own steps.
    TLoopHooks Hooks;

    // --- The pace, clocked where an ordinary cycle begins (before its input) ---
    // TickMs() then: the next ordinary cycle is due SchedulerCycleMs later.
    std::int64_t CycleStartMs = 0;
    // NowLocal() then: the second the cycle's timer bits, tick and notes are for.
    std::int64_t CycleSecond = 0;

    // --- Wake counts (ExecutionWake.h) ---
    // At the start of the last ordinary cycle, and of the one before it (the
    // pass a sleep and a skipped timer pass are measured against); empty
    // before the first, and before the second.
    std::optional<std::uint64_t> PassWakes;
    std::optional<std::uint64_t> PreviousPassWakes;

    // --- Early cycles ---
    // An early cycle ran since the last ordinary one, for the sets that came
    // before EarlyWakes: another only for a set that came since, not for
    // changes the output queue had no room for.
    bool EarlyCycleRan = false;
    std::uint64_t EarlyWakes = 0;
    // TickMs() at the end of the last cycle of either kind.
    std::int64_t LastCycleEndMs = 0;

    // --- The idle sleep ---
    // Taken once after an ordinary cycle, measured against this wake count;
    // after it the ordinary cycle comes at its pace.
    std::optional<std::uint64_t> IdleSince;
    // The object timers' last whole pass: the wake count it stands for and
    // the earliest moment one of them is due.
    bool TimersValid = false;
    std::uint64_t TimersWakes = 0;
    std::int64_t TimersNextDue = 0;
    // The last scheduler cycle left nothing for the next one; it then wakes
    // at WakeSecond (local), unless the sleep would be shorter than a cycle.
    bool SchedulerQuiet = false;
    std::int64_t WakeSecond = 0;
    int ShortestCycleMs = 0;
};
