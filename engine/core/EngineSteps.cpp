#include "engine/core/EngineSteps.h"

#include <chrono>
#include <thread>

#include "engine/core/file/EngineFile.h"

namespace {

TEngineSteps DefaultSteps() {
    TEngineSteps s;
    s.LoadEngineFile = [](const std::string& path) { return ::LoadEngineFile(path); };
    s.InitializeEngine = ::InitializeEngine;
    s.RestoreStateFile = ::RestoreStateFile;
    s.StartPollingThread = [] {};
    s.ReadAllDatapoints = [] {};
    s.ServerThread = IdleServerThread;
    s.RunObjectProgram = ::RunObjectProgram;
    s.ProcessInputQueue = ::ProcessInputQueue;
    s.SchedulerStep = ::SchedulerStep;
    s.BuildOutputCommands = ::BuildOutputCommands;
    s.WriteStateFile = ::WriteStateFile;
    s.RunOutputSender = [] {};
    s.VisuClientCount = [] { return 0; };
    s.PushClientChanges = [] {};
    s.NotifyExecutionEnded = [] {};
    s.CentralInit = [](const TInterfaceInfo*, int) { return false; };
    s.CentralUnregister = [](const TInterfaceInfo*, int) { return false; };
    s.SendRcvCcuData = [](const TInterfaceInfo&) {};
    s.SendSetCentState = [](const TInterfaceInfo&) {};
    s.SendSetInterface = [](const TInterfaceInfo&, const TInterfaceRequest&) {};
    s.SendGatewayCommand = [](const TInterfaceInfo&, const std::string&) {};
    s.SendControlInfo = [](const TModule&, const std::string&, int) {};
    return s;
}

TEngineSteps& Steps() {
    static TEngineSteps steps = DefaultSteps();
    return steps;
}

} // namespace

TEngineSteps& EngineSteps() {
    return Steps();
}

void ResetEngineSteps() {
    Steps() = DefaultSteps();
}

void IdleServerThread() {
    while (!ServerStop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
