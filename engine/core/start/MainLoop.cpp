// The main thread's loop. One pass every MainLoopPassMs: quit, restart, and
// while the project runs, the answers to "getinterfaces", the output sender,
// the client pushes and the re-registration of restarted interfaces. The
// pass does no work unless a flag or a queue asks for it. Between passes the
// loop waits on its wake-up descriptor (MainLoopWake.h): a quit wakes it at
// once; the other flags are taken up within one pass, the time the client
// pushes and the output sender are allowed to lag. While the project runs and
// no client is signed on, the loop waits longer and the execution thread
// wakes it after a cycle that left it work.
#include <cstdio>

#include "engine/core/EngineArgs.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/HeldUntilReady.h"
#include "engine/core/ListenFailure.h"
#include "engine/core/start/EngineMain.h"
#include "engine/core/EngineServices.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/file/EngineFileCheck.h"
#include "engine/core/start/EngineThreads.h"
#include "engine/core/MainLoopWake.h"
#include "engine/core/logs/History.h"
#include "engine/core/Queues.h"
#include "engine/core/output/Registration.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/Tables.h"

namespace {

// Both threads ended, files closed, queues and paths released: what is left
// for the program to do is to return.
void ShutDown() {
    RequestExecutionStop();
    JoinExecutionThread(); // "END_" programs and the last output pass run first
    JoinServerThread();
}

int Quit() {
    EngineServices().BeginQuit();
    ShutDown();
    WriteSysLog(1, LogMsg::EndExecution);
    ReleaseProgramState();
    const int listenFailure = ListenFailure.load();
    if (listenFailure != 0) return listenFailure;
    const int signal = QuitSignal.load();
    return signal != 0 ? EngineSignalResultBase + signal : EngineQuitResult;
}

// Reloads the engine file and starts a new run. False when it did not load.
bool Restart(const TEngineRunSteps& steps) {
    TEngineServices& services = EngineServices();
    if (ExecutionThreadStarted()) {
        // A run still in its cycle ignores the request; one that is stopping
        // finishes (and frees its tables) before the new load.
        if (!StopExecution.load()) {
            RestartRequested = false;
            return true;
        }
        JoinExecutionThread();
    }
    WriteSysLog(2, LogMsg::StartExecution);
    StopExecution = false;
    if (const std::string line = NotEngineFileLine(EngineFilePath, ExamineEngineFile(EngineFilePath));
        !line.empty()) {
        std::fprintf(stderr, "Dravix: %s\n", line.c_str());
        return false;
    }
    ForgetEngineFileCounts();
    ProjectNotReady();
    if (steps.LoadEngineFile(EngineFilePath) < 1) return false;
    if (!EngineFileHeldItsCounts()) {
        std::fprintf(stderr, "Dravix: %s\n", NotEngineFileLine(EngineFilePath, TEngineFileKind::Truncated).c_str());
        return false;
    }
    ReturnFreedMemory();
    steps.InitializeEngine();
    ProjectReady();
    const int stateFileAge = SaveValues.load() ? steps.RestoreStateFile() : 2;
    if (NoHdwReq.load() < 1) {
        if (stateFileAge >= 2)
            services.RunOnDeviceCallThread([s = &services] { s->ReadAllDatapoints(); });
        else
            services.StartPollingThread();
    }
    StartExecutionThread(steps);
    RegisterInterfaces();
    services.RunOnDeviceCallThread([s = &services] {
        s->ReadDeferredDatapoints();
    });
    RestartRequested = false;
    return true;
}

void RunProjectSteps() {
    TEngineServices& services = EngineServices();
    if (InterfaceListRequested.load()) AnswerInterfaceListRequest();
    if (!OutputQueue.Empty() && !OutputQueue.IsBusy()) services.RunOutputSender();
    services.RetryDeviceCalls();
    if (services.VisuClientCount() > 0) services.PushClientChanges();
    if (InterfaceRestarted.exchange(0) != 0)
        services.RunOnDeviceCallThread([s = &services] {
            s->ResolveCallbackPeers();
            ReRegisterInterfaces();
        });
}

} // namespace

void ReleaseProgramState() {
    JoinRegistrationKeeper();
    CloseHistoryFile();
    CloseSysLog();
    FreeQueues();
    EngineFilePath.clear();
    DataFolder.reset();
    ReleaseLogPaths();
}

int RunMainLoop(const TEngineRunSteps& steps) {
    for (;;) {
        if (QuitRequested.load()) return Quit();
        if (RestartRequested.load() && !Restart(steps)) {
            ShutDown();
            FreeEngineTables(); // whatever the failed load left
            ReleaseProgramState();
            return EngineNotLoadedResult;
        }
        if (Executing.load() && EngineServices().VisuClientCount() == 0)
            WaitMainLoopIdle(MainLoopIdleWaitMs);
        else
            WaitMainLoopWake(MainLoopPassMs);
        if (QuitRequested.load()) return Quit();
        if (!Executing.load()) continue;
        RunProjectSteps();
    }
}
