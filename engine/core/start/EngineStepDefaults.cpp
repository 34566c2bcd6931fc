// The registry's defaults: the engine's own steps, "nothing happens" for the
// services of other libraries, empty entries for services that are absent
// until installed.
#include "engine/core/EngineSteps.h"

#include <cstdio>

#include "engine/core/reports/CounterStatistics.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/file/StateFile.h"
#include "engine/core/logs/HistoryService.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/output/OutputBuilding.h"
#include "engine/core/output/OutputValueQueue.h"
#include "engine/core/schedule/EngineInit.h"
#include "engine/core/schedule/Scheduler.h"
#include "engine/core/reports/InputProcessing.h"

// Returns the table by value with its entries filled in one pass. The engine's own functions go in
// directly or through a thin lambda, and the entries for other libraries get bodies that do
// nothing or give a fixed answer, so a caller can invoke these without testing them first.
TEngineSteps DefaultEngineSteps() {
    TEngineSteps s;
    s.LoadEngineFile = [](const std::string& path) { return ::LoadEngineFile(path); };
    // SysLogOn is read at each notice, not once here, so a notice goes to stderr while the system
    // log is off and to the log as soon as it is on.
    s.HistoryNotice = [](const std::string& detail) {
        if (SysLogOn.load())
            WriteSysLog(1, "History service: ", detail);
        else
            std::fprintf(stderr, "Dravix: history service: %s\n", detail.c_str());
    };
    // Unlike HistoryNotice, this one does not look at SysLogOn and has no stderr fallback;
    // WriteSysLog gets the line either way.
    s.HistorySysLog = [](const std::string& message, const std::string& detail) {
        WriteSysLog(1, message, detail, true);
    };
    s.InitializeEngine = ::InitializeEngine;
    s.RestoreStateFile = ::RestoreStateFile;
    s.StartPollingThread = [] {};
    s.ReadAllDatapoints = [] {};
    s.ReadDeferredDatapoints = [] {};
    s.StopPollingThread = [] {};
    s.ServerThread = IdleServerThread;
    s.RunObjectProgram = ::RunObjectProgram;
    s.ProcessInputQueue = ::ProcessInputQueue;
    s.SchedulerStep = ::RunSchedulerCycle;
    s.BuildOutputCommands = ::BuildOutputCommands;
    s.WriteStateFile = ::WriteStateFile;
    s.RunOutputSender = [] {};
    // A count of 0 is the answer for which the main loop skips the client pushes and chooses its
    // longer wait.
    s.VisuClientCount = [] { return 0; };
    s.PushClientChanges = [] {};
    s.NotifyExecutionEnded = [] {};
    s.CentralInit = [](const TInterfaceInfo*, int) { return 0; };
    s.CentralUnregister = [](const TInterfaceInfo*, int) { return false; };
    s.SendRcvCcuData = [](const TInterfaceInfo&) {};
    s.SendSetCentState = [](const TInterfaceInfo&) {};
    s.SendSetInterface = [](const TInterfaceInfo&, const TInterfaceRequest&) {};
    s.SendGatewayCommand = [](const TInterfaceInfo&, const std::string&) {};
    s.SendControlInfo = [](const TModule&, const std::string&, int) {};
    s.RunPeriodicDeviceJob = ::RunPeriodicDeviceJob;
    s.StartMailThreadIfQueued = [] {};
    s.SignOffSilentApps = [] {};
    s.QueueOutputValue = ::QueueOutputValue;
    return s;
}
