#include "engine/core/start/EngineMain.h"

#include "engine/core/HeldUntilReady.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "engine/core/DateTime.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/ListenFailure.h"
#include "engine/core/EngineServices.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/file/EngineFileCheck.h"
#include "engine/core/file/StateFile.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/start/EngineThreads.h"
#include "engine/core/logs/History.h"
#include "engine/core/MainLoopWake.h"
#include "engine/core/Queues.h"
#include "engine/core/output/Registration.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/Tables.h"

namespace {

// Why the engine file did not load, for standard error: the system log has
// no path yet.
void ReportLoadFailure(int result, const std::string& path) {
    if (path.empty()) return; // the choice of the file said why
    if (result == -3) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> probe(std::fopen(path.c_str(), "rb"), std::fclose);
        const char* reason = probe ? "cannot be read" : std::strerror(errno);
        std::fprintf(stderr, "Dravix: cannot open the engine file %s: %s\n", path.c_str(), reason);
    } else
        std::fprintf(stderr, "Dravix: the engine file %s could not be loaded (result %d)\n", path.c_str(),
                     result);
}

void FindAlertObject() {
    std::shared_lock lock(EngineLock);
    const int index = FindObjectByName(AlarmObjectName);
    if (index >= 0) SpecialObjects.Set(SpecialObject::AlertObject, index);
}

extern "C" void OnQuitSignal(int signal) {
    // A quit asked for before (the quit command) stays a request.
    if (!QuitRequested.exchange(true)) QuitSignal.store(signal);
    WakeMainLoop();
}

} // namespace

void RestoreValuesAndReadDevices(const TEngineRunSteps& steps) {
    TEngineServices& services = EngineServices();
    if (SaveValues.load()) {
        const int stateFileAge = steps.RestoreStateFile();
        const int limit = LimStart.load();
        if (NoHdwReq.load() <= 0 || (stateFileAge > limit && limit > 1)) services.StartPollingThread();
    } else if (NoHdwReq.load() < 1) {
        services.RunOnDeviceCallThread([s = &services] { s->ReadAllDatapoints(); });
    }
}

void InitQueues() {
    AllocInputQueue(QueueCapacity);
    AllocOutputQueue(QueueCapacity);
    UpdateLocalOffset();
    CentralAddress.clear();
    OwnAddress.clear();
    OwnRpcPort = 2110;
    HistoryServiceHost = "127.0.0.1";
}

void InstallQuitSignals() {
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
    OpenMainLoopWake();
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Every signal that would end the program runs the orderly quit. A
    // second SIGINT, SIGTERM or SIGQUIT (a person insisting) ends it at
    // once; a hang-up may come twice (from the terminal and from its shell)
    // and so may a user signal, and neither cuts the quit short.
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT})
        sigaction(signal, &action, nullptr);
    action.sa_flags = 0;
    for (const int signal : {SIGHUP, SIGUSR1, SIGUSR2})
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int RunEngine(const std::vector<std::string>& args, TEngineServices& services,
              const TEngineRunSteps& steps) {
    const TEngineServicesInUse inUse(services);

    CentralType = 1;
    ListenFailure = 0;
    for (auto& flag : HdwCentralRegistered)
        flag = 0;
    {
        std::unique_lock lock(EngineLock);
        IfTable.clear();
    }

    TEngineFileChoice choice = ChooseEngineFile(args);
    if (!choice.Note.empty())
        std::fprintf(stderr, "Dravix: %s\n", choice.Note.c_str());
    else if (choice.Path.empty())
        std::fprintf(stderr, "Dravix: no engine file given\n");
    EngineFilePath = choice.Path;
    DataFolder = choice.DataFolder;
    if (choice.NoHardware) NoHardware = true;

    // A file that is no engine file would run as an empty project.
    if (const std::string line = NotEngineFileLine(EngineFilePath, ExamineEngineFile(EngineFilePath));
        !line.empty()) {
        std::fprintf(stderr, "Dravix: %s\n", line.c_str()); // the path as the system gave it
        EngineFilePath.clear();
        DataFolder.reset();
        return NotEngineFileResult;
    }
    InitQueues();
    HoldTimeTableFileBack();
    ForgetEngineFileCounts();
    const int loaded = steps.LoadEngineFile(EngineFilePath);
    if (loaded >= 1 && !EngineFileHeldItsCounts()) {
        // Refused as the framing check refuses it, before any port or file.
        std::fprintf(stderr, "Dravix: %s\n",
                     NotEngineFileLine(EngineFilePath, TEngineFileKind::Truncated).c_str());
        FreeEngineTables();
        FreeQueues();
        EngineFilePath.clear();
        DataFolder.reset();
        return NotEngineFileResult;
    }
    if (loaded < 1) {
        WriteHeldTimeTableFile();
        ReportLoadFailure(loaded, EngineFilePath);
        FreeEngineTables(); // whatever the failed load left
        FreeQueues();
        EngineFilePath.clear();
        DataFolder.reset();
        return EngineNotLoadedResult;
    }
    InitLogPaths();
    WriteEngineFileNotes();
    // What a write of the state file cut short by a kill left (nothing writes it yet).
    RemoveStateFileLeftovers();

    StartServerThread();
    WriteHeldTimeTableFile(); // while the server binds its port
    ReturnFreedMemory();
    // The server settles before the initialisation; a quit cuts the wait short.
    WaitMainLoopWake(250);
    if (const int failure = ListenFailure.load(); failure != 0) {
        // The server said why; nothing has started that needs an end.
        JoinServerThread();
        FreeEngineTables();
        ReleaseProgramState();
        return failure;
    }

    WriteSysLog(2, LogMsg::StartInitialization);
    steps.InitializeEngine();
    RestoreValuesAndReadDevices(steps);
    FindAlertObject();
    ProjectReady(); // alarms that came while the project loaded set its object now
    // A quit asked for from here on (by an "INIT_" program, a command or a
    // signal) stays set: the main loop takes it on its first pass.
    StartExecutionThread(steps);
    // The registration goes out at once, side by side with the first reads,
    // on the keeper's thread; behind the first reads, on the device-call
    // thread, the rest. The main loop serves clients at once, however long
    // a silent central takes.
    RegisterInterfaces();
    services.RunOnDeviceCallThread([s = &services] {
        SendUlmoActive(1);
        s->ReadDeferredDatapoints();
    });
    return RunMainLoop(steps);
}
