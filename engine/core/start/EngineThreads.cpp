#include "engine/core/start/EngineThreads.h"

#include <mutex>
#include <thread>

#include "common/WorkerThread.h"

#include "engine/core/file/AddOnFile.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/start/ExecutionLoop.h"
#include "engine/core/output/OutputBuilding.h"
#include "engine/core/schedule/Scheduler.h"
#include "engine/core/MainLoopWake.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/HistorySender.h"
#include "engine/core/logs/InfoFiles.h"
#include "engine/core/output/Registration.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// Both end on stop signals of their own (StopExecution, ServerStop), which the
// rest of the engine reads too; the workers only start and join them.
TWorkerThread executionThread;
TWorkerThread serverThread;

// Runs the program of every object whose name begins with prefix, in index
// order. The tables stay put: only this thread frees them.
void RunProgramsNamed(std::string_view prefix, const TRunProgram& run) {
    for (int i = 0; i < ObjCount(); ++i) {
        TRtObject* object = ObjectAt(i);
        if (!object || !object->Name.starts_with(prefix)) continue;
        CurrentProgram.store(object);
        run(*object);
        CurrentProgram.store(nullptr);
    }
}

} // namespace

int StartExecutionThread(const TEngineRunSteps& steps) {
    // A run not joined yet keeps its stop request.
    if (executionThread.Running()) return 0;
    OpenExecutionWake();
    RestartRequested = false;
    StopExecution = false;
    return executionThread.Start([steps](TWorkerRun&) { ExecutionThread(steps); }) ? 1 : 0;
}

void RequestExecutionStop() {
    StopExecution = true;
    WakeExecutionThread();
}

void JoinExecutionThread() {
    executionThread.Join();
}

bool ExecutionThreadStarted() {
    return executionThread.Started();
}

int ExecutionThread(const TEngineRunSteps& steps) {
    // Programs run here, holding ValueLock once per pass of a loop: the lock
    // favours this thread (common/BiasedMutex.h).
    const TBiasClaim valueLockBias(ValueLock);
    {
        // The programs' thread from the first "INIT_" program on: writes as a
        // program's from other threads are sets from outside (ValueSetter.h).
        std::lock_guard lock(ValueLock);
        ChangedList.ProgramThread = std::this_thread::get_id();
    }
    TEngineServices& services = EngineServices();
    Executing = true;
    TakeAddOnMergesOnExecutionThread(true);
    WriteSysLog(1, LogMsg::StartExecution);
    WriteInfoFile();
    SendGatewayCommands("START");
    RunProgramsNamed("INIT_", steps.Loop.RunProgram);

    RunExecutionLoop(steps.Loop);

    PollStop = true;
    Executing = false;
    WakeMainLoop(); // the main loop leaves its long wait
    if (SaveValues.load()) steps.WriteStateFile();
    WriteSysLog(1, LogMsg::StopExecution);
    services.NotifyExecutionEnded();
    SendGatewayCommands("STOP");
    UnregisterInterfaces();
    RunProgramsNamed("END_", steps.Loop.RunProgram);
    SendUlmoActive(0);
    // The outputs of the "END_" programs still leave.
    if (steps.Loop.BeforeStep(TCycleStep::Scheduler)) RunSchedulerCycle(steps.Loop.RunProgram);
    if (steps.Loop.BeforeStep(TCycleStep::Output)) BuildOutputCommands();
    services.RunOutputSender();
    WriteMessageFile(ExecutionEndedMessage, 1);

    services.NoteDeviceCallsDroppedByQuit();
    TakeAddOnMergesOnExecutionThread(false);
    services.StopPollingThread(); // it reads the tables
    FreeEngineTables();
    CloseSysLog();
    StopHistorySender();
    CloseHistoryFile();
    return 1;
}

void StartServerThread() {
    serverThread.Start([&services = EngineServices()](TWorkerRun&) { services.ServeUntilStopped(); });
}

void JoinServerThread() {
    RequestServerStop();
    serverThread.Join();
}
