/*
 * The tests run RunEngine on a thread of its own, steer it through shared flags (quit, stop,
 * restart, interface restarted) and compare the events that the fixture's recorders noted. Events
 * are kept in two lists, one for the thread inside RunEngine and one for the others, so the order
 * is meaningful only within a list. Registrations go out on further threads beside the loops;
 * tests that depend on them wait for Registered before a stop or quit and compare them apart from
 * the rest, sorted. The fixture's load step builds the same small project each time, so its object
 * indices and interface list are known.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "engine/core/start/EngineThreads.h"
#include "engine/core/logs/InfoFiles.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/tests/EngineRunFixture.h"

namespace {

using Events = std::vector<std::string>;

// The events without the registrations ("init ..."), which go out on the
// keeper's threads beside the loops, and the registrations alone, sorted.
Events WithoutInits(const Events& events) {
    Events rest;
    for (const std::string& e : events)
        if (!e.starts_with("init ")) rest.push_back(e);
    return rest;
}
// Takes both lists because a registration is noted wherever its thread belongs: the interface
// restart further down sends its own from the main loop. Duplicates are kept, so a second
// registration after a restart shows up as a second entry.
Events InitsOf(const Events& a, const Events& b) {
    Events inits;
    for (const Events* list : {&a, &b})
        for (const std::string& e : *list)
            if (e.starts_with("init ")) inits.push_back(e);
    std::sort(inits.begin(), inits.end());
    return inits;
}

TEST_F(EngineRunTest, StartRunAndQuit) {
    StartRunning();
    ASSERT_TRUE(Registered());
    // The folder is the part of the project path up to and including its last slash.
    EXPECT_EQ(DataFolder, "/p/");
    QuitRequested = true;
    EXPECT_EQ(Finish(), EngineQuitResult);

    // The main thread's order is fixed: load, initialize, read the devices, then tell the module
    // with id 1001 that the engine is active. The second module, of id 7, gets no such message.
    EXPECT_EQ(WithoutInits(MainEvents()),
              (Events{"load /p/proj.QVP folder=/p/", "init-engine", "read-all", "controlinfo Ctl ULMOACTIVE 1"}));
    EXPECT_EQ(InitsOf(MainEvents(), ExecEvents()),
              (Events{"init default 2000", "init default 2001", "init default 2010"}));
    // The unregistrations go out at once, in any order among themselves.
    Events exec = WithoutInits(ExecEvents());
    const auto firstUnregister = std::find_if(exec.begin(), exec.end(),
                                              [](const std::string& e) { return e.starts_with("unregister"); });
    // Only the three unregistrations are sorted. Everything before and after stays in its recorded
    // order, so the test still proves that they fall between the INIT_ and the END_ program.
    std::sort(firstUnregister, std::min(firstUnregister + 3, exec.end()));
    // The shutdown order: the end is announced, the central is unregistered, the END_ programs
    // run, and one last scheduler and output step follow with Executing already off, so that what
    // those programs changed can still be sent.
    EXPECT_EQ(exec,
              (Events{"program INIT_LAMPS", "notify-ended", "unregister default 2000",
                      "unregister default 2001", "unregister default 2010", "program END_LAMPS",
                      "controlinfo Ctl ULMOACTIVE 0", "final-sched", "final-output", "sender"}));
    EXPECT_TRUE(serverEnded);
    EXPECT_EQ(LogMessages(),
              (Events{std::string(LogMsg::StartInitialization), std::string(LogMsg::StartExecution),
                      std::string(LogMsg::StopExecution), std::string(LogMsg::EndExecution)}));
    // The first 19 characters are the time stamp, which differs from run to run.
    EXPECT_EQ(ReadWhole(folder.Path() / "UlmoMsg.txt").substr(19), ": Ausf&uuml;hrung beendet<br>\n");
    EXPECT_TRUE(ReadWhole(folder.Path() / "UlmoInfo.txt").starts_with("Projekt: "));

    // The program's own state is released; the project's tables are gone.
    EXPECT_EQ(ObjCount(), 0);
    EXPECT_EQ(IfCount(), 0);
    EXPECT_TRUE(InputQueue.Entries.empty());
    EXPECT_TRUE(OutputQueue.Entries.empty());
    EXPECT_EQ(EngineFilePath, "");
    EXPECT_FALSE(DataFolder);
    EXPECT_EQ(SysLogPath(), "");
    // ALARM is the fourth object the fixture adds, hence index 3.
    EXPECT_EQ(SpecialObjects[SpecialObject::AlertObject], 3); // found by name, kept after the free
    EXPECT_EQ(SpecialObjects[SpecialObject::SysLogSwitch], -1);
    EXPECT_FALSE(Executing);
    EXPECT_EQ(CentralType, 1);
}

TEST_F(EngineRunTest, QueuesLiveWhileTheEngineRuns) {
    StartRunning();
    // Checked while the engine runs, because the queues are emptied at its end. The test does not
    // quit by itself; TearDown requests that and joins the thread.
    EXPECT_EQ(InputQueue.Capacity(), 1024);
    EXPECT_EQ(OutputQueue.Capacity(), 1024);
    EXPECT_EQ(OwnRpcPort, 2110);
    EXPECT_EQ(HistoryServiceHost, "127.0.0.1");
}

TEST_F(EngineRunTest, QuitFromAnInitProgramIsNotLost) {
    // The hook runs on the execution thread in the middle of the start, so the quit request can
    // come before the main loop has begun its passes. It has to be set before Start, as the INIT_
    // program runs only once.
    onProgram = [](TRtObject& object) {
        if (object.Name == "INIT_LAMPS") QuitRequested = true;
    };
    Start();
    EXPECT_EQ(Finish(), EngineQuitResult);
    EXPECT_TRUE(Happened("program END_LAMPS"));
}

TEST_F(EngineRunTest, QuitBeforeTheMainLoopIsNotLost) {
    // Set before RunEngine is even called, so nothing in the start-up may clear the flag.
    QuitRequested = true; // a signal or command during the start-up
    Start();
    EXPECT_EQ(Finish(), EngineQuitResult);
    // The early request does not cut the start short: the run begins, then ends with its regular
    // last steps.
    EXPECT_TRUE(Happened("program INIT_LAMPS"));
    EXPECT_TRUE(Happened("final-output"));
}

TEST_F(EngineRunTest, StopThenRestartReloadsTheProject) {
    StartRunning();
    ASSERT_TRUE(Registered());
    RequestExecutionStop(); // command 110
    // Waits until the last output step is done and the tables are empty, since the stop request
    // itself returns while the run is still ending.
    ASSERT_TRUE(WaitFor([this] { return RunEnded(); }));
    EXPECT_FALSE(Executing);
    const int before = cycles;
    // A running cycle sleeps about 2 ms in its scheduler step, so 120 ms would be enough for
    // dozens of cycles if the loop were still alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(cycles, before); // idle: no cycle, the server still runs
    EXPECT_FALSE(serverEnded);

    const int passes = mainLoopPasses;
    RestartRequested = true; // command 100
    ASSERT_TRUE(WaitFor([&] { return Loads() == 2 && mainLoopPasses > passes; }));
    // The counter goes on from the first run, so growth beyond the idle value proves that a new
    // execution thread is cycling.
    ASSERT_TRUE(WaitFor([&] { return cycles > before + 2; }));
    ASSERT_TRUE(Registered(2));
    QuitRequested = true;
    EXPECT_EQ(Finish(), EngineQuitResult);

    const Events main = WithoutInits(MainEvents());
    // The first four events belong to the first start, as listed in StartRunAndQuit; what follows
    // is the restart alone.
    const Events restart(main.begin() + 4, main.end());
    // No alert lookup and no ULMOACTIVE message at a restart.
    EXPECT_EQ(restart, (Events{"load /p/proj.QVP folder=/p/", "init-engine", "read-all"}));
    EXPECT_EQ(InitsOf(MainEvents(), ExecEvents()),
              (Events{"init default 2000", "init default 2000", "init default 2001", "init default 2001",
                      "init default 2010", "init default 2010"}));
    // The restart's level-2 line finds no switch object (the tables are gone),
    // so only level 1 passes.
    EXPECT_EQ(LogMessages(),
              (Events{std::string(LogMsg::StartInitialization), std::string(LogMsg::StartExecution),
                      std::string(LogMsg::StopExecution), std::string(LogMsg::StartExecution),
                      std::string(LogMsg::StopExecution), std::string(LogMsg::EndExecution)}));
}

TEST_F(EngineRunTest, QuitWhileStopped) {
    StartRunning();
    RequestExecutionStop();
    // The quit has to meet a main loop with no run left, otherwise this would be the ordinary quit
    // again.
    ASSERT_TRUE(WaitFor([this] { return RunEnded(); }));
    QuitRequested = true;
    EXPECT_EQ(Finish(), EngineQuitResult);
    // Quitting from the stopped state does not load the project another time.
    EXPECT_EQ(Loads(), 1);
    EXPECT_EQ(LogMessages().back(), LogMsg::EndExecution);
    EXPECT_TRUE(serverEnded);
}

TEST_F(EngineRunTest, RestartWhileExecutingHasNoEffect) {
    StartRunning();
    RestartRequested = true;
    // The main loop clears the flag when it handles the request, so from here on a reload would
    // already have been started.
    ASSERT_TRUE(WaitFor([] { return !RestartRequested; }));
    EXPECT_EQ(Loads(), 1);
    EXPECT_TRUE(Executing);
}

TEST_F(EngineRunTest, FailedReloadEndsTheProgram) {
    StartRunning();
    RequestExecutionStop();
    ASSERT_TRUE(WaitFor([this] { return RunEnded(); }));
    // Set while the engine is idle and before the restart is requested, because the load step
    // takes the first entry of this list when it runs. The first load found it empty and returned
    // 1.
    loadResults = {-3};
    RestartRequested = true;
    // A failed reload does not return to the idle state: RunEngine ends with the not-loaded
    // result, stops the server and releases its queues and paths.
    EXPECT_EQ(Finish(), EngineNotLoadedResult);
    EXPECT_TRUE(serverEnded);
    EXPECT_TRUE(InputQueue.Entries.empty());
    EXPECT_EQ(EngineFilePath, "");
}

TEST_F(EngineRunTest, FailedLoadAtStartLogsNothing) {
    loadResults = {-3};
    Start({"missing.QVP"});
    EXPECT_EQ(Finish(), EngineNotLoadedResult);
    // A path without a slash gives an empty folder, but a set one; otherwise the recorder would
    // have written "(none)".
    EXPECT_EQ(MainEvents(), (Events{"load missing.QVP folder="}));
    EXPECT_FALSE(serverEnded); // never started
    // The load step had already switched the syslog on and set its folder before it failed, so the
    // absence of both files comes from the engine's early exit.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "syslog.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "UlmoInfo.txt"));
    EXPECT_TRUE(InputQueue.Entries.empty());
    EXPECT_EQ(ObjCount(), 0); // what the failed load built is freed
}

// A signal runs the quit command's quit, and the exit value says it was a signal
// (128 + its number); a signal after a quit request leaves it a request (1).
TEST_F(EngineRunTest, StopSignalsQuitLikeTheQuitCommand) {
    for (const bool requestedFirst : {false, true})
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        SCOPED_TRACE(requestedFirst ? "quit requested before" : "the signal alone");
        // The framework prepares the fixture once per test, so each of the four combinations does
        // it by hand. The earlier engine thread is already joined by Finish, which Start needs
        // before it assigns a new one.
        TearDown();
        SetUp();
        // Without the handlers the default action of SIGTERM or SIGINT would end the whole test
        // program.
        InstallQuitSignals();
        StartRunning();
        if (requestedFirst) QuitRequested = true;
        // raise returns only after the handler has run, so the request is in place before Finish
        // starts to wait.
        std::raise(signal);
        // SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143, unless the quit request was
        // there first.
        EXPECT_EQ(Finish(), requestedFirst ? EngineQuitResult : EngineSignalResultBase + signal);
        EXPECT_TRUE(serverEnded);
        EXPECT_EQ(LogMessages().back(), LogMsg::EndExecution);
        // SetUp does not reset these members. A stale finished flag would let Finish stop waiting
        // at once, stale counters would let StartRunning return before the new run is up, and old
        // events would mix with new ones.
        finished = false;
        serverEnded = false;
        cycles = 0;
        mainLoopPasses = 0;
        mainEvents.clear();
        execEvents.clear();
    }
}

TEST_F(EngineRunTest, NoHardwareSendsNoInit) {
    const struct {
        std::vector<std::string> args;
        bool noCentral;
        bool inits;
    } cases[] = {
        {{"proj.QVP", "NOHDW"}, false, false},
        {{"proj.QVP", "nohdw"}, false, true}, // case matters
        {{"proj.QVP", "NOHDW", "x"}, false, false},
        {{"proj.QVP"}, true, false}, // NOHOMEMATIC in the project
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        TearDown();
        SetUp();
        // Stands for what a project file would set; it comes after SetUp and before the start, and
        // the fixture's load step leaves it alone.
        NoCentralRegistration = c.noCentral;
        StartRunning(c.args);
        // Waiting makes sense only where registrations are expected; in the other cases it would
        // use up the full ten seconds and fail.
        if (c.inits) {
            EXPECT_TRUE(Registered());
        }
        QuitRequested = true;
        EXPECT_EQ(Finish(), EngineQuitResult);
        // Looked at after the engine has ended, when a late registration can no longer turn up.
        // The unregistration must match it: nothing is taken back that was never sent.
        EXPECT_EQ(Happened("init default 2000"), c.inits);
        EXPECT_EQ(Happened("unregister default 2000"), c.inits);
        finished = false;
        cycles = 0;
        mainLoopPasses = 0;
        mainEvents.clear();
        execEvents.clear();
    }
}

TEST_F(EngineRunTest, InterfacesRegisterByTypeAndAgainAfterARestartOfTheInterface) {
    // Each entry is name, type and kind. The load step copies the list into the interface table,
    // so it has to be filled before the start.
    interfaces = {{"CCU", 10, 6000}, {"Wired", 20, 2000}, {"Lamp", 60, 10000}, {"EnO", 60, 14000}};
    StartRunning();
    // At start only the central (type 10) is registered, on its three ports
    // side by side beside the main loop ("rcvccudata" after port 2000); all
    // are marked.
    ASSERT_TRUE(WaitFor([this] {
        return Happened("init CCU 2000") && Happened("rcvccudata CCU") && Happened("init CCU 2001") &&
               Happened("init CCU 2010");
    }));
    // No registration appears here, which shows that the main thread did not send them itself.
    EXPECT_EQ(MainEvents(), (Events{"load /p/proj.QVP folder=/p/", "init-engine", "read-all",
                                    "controlinfo Ctl ULMOACTIVE 1"}));
    {
        const Events exec = ExecEvents();
        // Gives an event's position in the list. A missing event would get the list's size, but
        // the wait above has made sure that both are there.
        const auto at = [&exec](const char* e) { return std::find(exec.begin(), exec.end(), e) - exec.begin(); };
        EXPECT_LT(at("init CCU 2000"), at("rcvccudata CCU"));
    }
    {
        // The execution thread's first event (the registration's run beside it).
        const Events exec = ExecEvents();
        // Registration events can be noted ahead of the execution thread's own, so they are
        // skipped to find its real first step.
        const auto first = std::find_if(exec.begin(), exec.end(), [](const std::string& e) {
            return !e.starts_with("init ") && !e.starts_with("rcvccudata ");
        });
        ASSERT_NE(first, exec.end());
        EXPECT_EQ(*first, "START EnO");
    }
    {
        std::shared_lock lock(EngineLock);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(IfTable[i]->RegistrationState, 1);
        EXPECT_EQ(IfTable[0]->RegisteredOn[2], 1);
        // State 0 marks an interface as waiting for registration. The states are changed before
        // InterfaceRestarted is raised, so the main loop finds both when it reacts.
        IfTable[1]->RegistrationState = 0; // "interfacestart" for Wired
        IfTable[2]->RegistrationState = 0; // and for Lamp
    }
    InterfaceRestarted = 1;
    // Lamp comes after Wired in the table, so its message is the last one and the list is complete
    // once it is there.
    ASSERT_TRUE(WaitFor([this] { return Happened("setcentstate Lamp"); }));
    const Events main = MainEvents();
    // This time the main thread registers, port after port: Wired on 2001 and 2010 but not on
    // 2000, and Lamp with no port at all. CCU and EnO, still in state 1, are left alone.
    EXPECT_EQ(Events(main.begin() + 4, main.end()),
              (Events{"init Wired 2001", "init Wired 2010", "setcentstate Wired", "setcentstate Lamp"}));
    {
        std::shared_lock lock(EngineLock);
        // State 3 tells an interface registered again from one that was marked at the start, which
        // stays at 1 as CCU does.
        EXPECT_EQ(IfTable[1]->RegistrationState, 3);
        EXPECT_EQ(IfTable[2]->RegistrationState, 3);
        EXPECT_EQ(IfTable[0]->RegistrationState, 1);
    }
    QuitRequested = true;
    EXPECT_EQ(Finish(), EngineQuitResult);
    // Unregistered where "init" was accepted: the central on three ports,
    // Wired on two; the gateway hears STOP.
    const Events exec = ExecEvents();
    EXPECT_NE(std::find(exec.begin(), exec.end(), "STOP EnO"), exec.end());
    Events unregistered;
    for (const std::string& e : exec)
        if (e.starts_with("unregister")) unregistered.push_back(e);
    std::sort(unregistered.begin(), unregistered.end()); // all at once, in any order
    EXPECT_EQ(unregistered, (Events{"unregister CCU 2000", "unregister CCU 2001", "unregister CCU 2010",
                                    "unregister Wired 2001", "unregister Wired 2010"}));
}

TEST_F(EngineRunTest, RefusedInitIsNotUnregistered) {
    acceptInit = false;
    StartRunning();
    // Counts registrations that were sent, whatever the answer, so it is also reached when each
    // one is refused.
    ASSERT_TRUE(Registered());
    QuitRequested = true;
    EXPECT_EQ(Finish(), EngineQuitResult);
    EXPECT_TRUE(Happened("init default 2010"));
    EXPECT_FALSE(Happened("unregister default 2000"));
}

TEST_F(EngineRunTest, MainLoopServesRequestsWhileExecuting) {
    // A and B share type and kind, C differs in type only, so a request for kind 17000 and type 70
    // must reach the first two and not the third.
    interfaces = {{"A", 70, 17000}, {"B", 70, 17000}, {"C", 71, 17000}};
    StartRunning();
    ASSERT_TRUE(PostInterfaceListRequest({17000, 70, "127.0.0.1:4000"}));
    // The flag falls once the request is answered, so the missing message for C is a result and
    // not just a matter of timing.
    ASSERT_TRUE(WaitFor([] { return !InterfaceListRequested; }));
    EXPECT_TRUE(Happened("setinterface A for 127.0.0.1:4000"));
    EXPECT_TRUE(Happened("setinterface B for 127.0.0.1:4000"));
    EXPECT_FALSE(Happened("setinterface C for 127.0.0.1:4000"));

    // Output sender: only for a pending queue whose busy flag is clear.
    ASSERT_TRUE(OutputQueue.TakeBusy());
    // Index 0 marks one waiting entry, as -1 means empty. The busy flag is taken first, otherwise
    // the main loop could send between the two lines.
    OutputQueue.LastIndex = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(Happened("sender"));
    OutputQueue.ReleaseBusy();
    // With the flag released the same entry goes out. The recorder sets the index back to -1, as
    // the real sender would leave an empty queue.
    ASSERT_TRUE(WaitFor([this] { return Happened("sender"); }));

    // One client is enough to trigger a push; the recorder then sets the count back to 0.
    clients = 1;
    ASSERT_TRUE(WaitFor([this] { return Happened("push"); }));
}

TEST(InterfaceListRequest, SecondRequestIsBusyUntilAnswered) {
    // There is no fixture here, so the test clears the flags itself and leaves no pending request
    // behind at its end.
    ResetEngineFlags();
    EXPECT_FALSE(PendingInterfaceListRequest());
    EXPECT_TRUE(PostInterfaceListRequest({1, 2, "a"}));
    // The refused request must not overwrite the waiting one, whose address "a" is still there on
    // the next line.
    EXPECT_FALSE(PostInterfaceListRequest({3, 4, "b"}));
    EXPECT_EQ(PendingInterfaceListRequest()->Address, "a");
    ClearInterfaceListRequest();
    EXPECT_TRUE(PostInterfaceListRequest({3, 4, "b"}));
    EXPECT_EQ(PendingInterfaceListRequest()->Kind, 3);
    ClearInterfaceListRequest();
}

TEST_F(EngineRunTest, SavedValuesAndFirstReading) {
    // Without saved values the devices are read in full, unless NoHdwReq is 1. With them the state
    // file is restored first, and polling follows if NoHdwReq is 0 or the file is older than
    // LimStart: age 10 against 900 does not poll, 901 does.
    const struct {
        bool saveValues;
        int noHdwReq;
        int limStart;
        int stateFileAge;
        Events expected;
    } cases[] = {
        {false, 0, 900, 0, {"read-all"}},
        {false, 1, 900, 0, {}},
        {true, 0, 900, 10, {"restore", "polling"}},
        {true, 1, 900, 10, {"restore"}},
        {true, 1, 900, 901, {"restore", "polling"}},
        {true, 1, 900, 9002, {"restore", "polling"}}, // missing state file counts as old
        {true, 1, 1, 9002, {"restore"}},              // LIMSTART= 1 never reads
    };
    // No engine thread runs in this test. Naming the test's own thread as the main one makes the
    // recorders write to mainEvents, which the check reads.
    mainId = std::this_thread::get_id();
    const TEngineServicesInUse services(recorders);
    for (const auto& c : cases) {
        mainEvents.clear();
        SaveValues = c.saveValues;
        NoHdwReq = c.noHdwReq;
        LimStart = c.limStart;
        stateFileAge = c.stateFileAge;
        RestoreValuesAndReadDevices(steps);
        EXPECT_EQ(MainEvents(), c.expected) << c.saveValues << " " << c.noHdwReq << " " << c.stateFileAge;
    }
}

TEST_F(EngineRunTest, RestartReadsByTheAgeOfSavedValues) {
    SaveValues = true;
    stateFileAge = 1; // restored values younger than two seconds: poll
    StartRunning();
    ASSERT_TRUE(Registered());
    RequestExecutionStop();
    ASSERT_TRUE(WaitFor([this] { return RunEnded(); }));
    // With SaveValues on, the ending run writes the state file that the restart then restores.
    EXPECT_TRUE(Happened("write-state"));
    const int passes = mainLoopPasses;
    RestartRequested = true;
    ASSERT_TRUE(WaitFor([&] { return Loads() == 2 && mainLoopPasses > passes; }));
    ASSERT_TRUE(Registered(2));
    const Events main = WithoutInits(MainEvents());
    // Counted from the end, so the events of the first start, which include the ULMOACTIVE
    // message, stay out of the comparison.
    EXPECT_EQ(Events(main.end() - 4, main.end()),
              (Events{"load /p/proj.QVP folder=/p/", "init-engine", "restore", "polling"}));
}

// Works on one list, whereas the fixture's Times adds up both, so it can tell on which side an
// event happened.
int Count(const Events& events, const std::string& event) {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// A stop while the "INIT_" programs still run ends that run as any stop does;
// a restart after it starts a new one.
TEST_F(EngineRunTest, StopDuringTheStartEndsTheRunAndARestartFollows) {
    std::atomic<bool> stopped{false};
    onProgram = [&stopped](TRtObject& object) {
        // exchange returns the old value, so only the first INIT_ program asks for the stop and
        // the run after the restart is left to continue.
        if (object.Name == "INIT_LAMPS" && !stopped.exchange(true)) RequestExecutionStop();
    };
    // Start instead of StartRunning, since a run stopped this early may never reach the two cycles
    // that the latter waits for.
    Start();
    ASSERT_TRUE(WaitFor([this] { return RunEnded(); }));
    // The END_ program runs even though the stop came before the first regular cycle.
    EXPECT_EQ(Count(ExecEvents(), "program END_LAMPS"), 1);
    EXPECT_FALSE(Executing);

    RestartRequested = true;
    ASSERT_TRUE(WaitFor([&] { return Loads() == 2 && cycles.load() >= 2; }));
    EXPECT_TRUE(Executing);
    QuitRequested = true;
    EXPECT_EQ(Finish(), EngineQuitResult);
    EXPECT_EQ(Count(ExecEvents(), "program INIT_LAMPS"), 2);
    EXPECT_EQ(Count(ExecEvents(), "program END_LAMPS"), 2);
    EXPECT_TRUE(serverEnded);
}

// Stops and restarts in a row, each restart asked for once the run has ended
// or at once while it is still stopping (the main loop then joins the
// stopping run before it loads again): every run starts and ends once.
TEST_F(EngineRunTest, StopsAndRestartsInARowRunEachRunOnce) {
    StartRunning();
    constexpr int kRestarts = 6;
    for (int round = 1; round <= kRestarts; ++round) {
        const int cyclesBefore = cycles.load();
        RequestExecutionStop();
        // Rounds 2, 4 and 6 wait for the end of the run, while rounds 1, 3 and 5 ask for the
        // restart straight after the stop. Each finished run adds one final output, so the count
        // equals the round number.
        if (round % 2 == 0) {
            ASSERT_TRUE(WaitFor([&] { return Count(ExecEvents(), "final-output") == round; })) << round;
        }
        RestartRequested = true;
        // Round 1 brings the second load, hence round + 1.
        ASSERT_TRUE(WaitFor([&] { return Loads() == round + 1 && cycles.load() > cyclesBefore + 1; }))
            << round;
        // The next round's stop must meet a run that is really executing, or it would not end the
        // run it is meant for.
        ASSERT_TRUE(WaitFor([] { return Executing.load(); })) << round;
    }
    QuitRequested = true;
    EXPECT_EQ(Finish(), EngineQuitResult);
    const Events exec = ExecEvents();
    // Six restarts and the first start make seven runs, each with one INIT_ program, one END_
    // program and one final output.
    EXPECT_EQ(Count(exec, "program INIT_LAMPS"), kRestarts + 1);
    EXPECT_EQ(Count(exec, "program END_LAMPS"), kRestarts + 1);
    EXPECT_EQ(Count(exec, "final-output"), kRestarts + 1);
    EXPECT_EQ(ObjCount(), 0);
    EXPECT_TRUE(serverEnded);
}

} // namespace
