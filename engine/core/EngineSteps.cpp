#include "engine/core/EngineSteps.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/file/EngineFile.h"
#include "engine/core/logs/HistoryService.h"
#include "engine/core/output/OutputBuilding.h"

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
    s.RunPeriodicDeviceJob = [](const TPeriodicDeviceJob&) {};
    s.StartMailThreadIfQueued = [] {};
    s.SignOffSilentApps = [] {};
    s.QueueOutputValue = ::QueueOutputValue;
    return s;
}

TEngineSteps& Steps() {
    static TEngineSteps steps = DefaultSteps();
    return steps;
}

std::vector<TProjectStateHooks>& Hooks() {
    static std::vector<TProjectStateHooks> hooks = CoreProjectStateHooks();
    return hooks;
}

template <typename Member> void RunEach(Member member) {
    for (const TProjectStateHooks& hooks : Hooks())
        if (const std::function<void()>& hook = hooks.*member) hook();
}

} // namespace

TEngineSteps& EngineSteps() {
    return Steps();
}

void ResetEngineSteps() {
    Steps() = DefaultSteps();
}

void AddProjectStateHooks(TProjectStateHooks hooks) {
    std::vector<TProjectStateHooks>& all = Hooks();
    auto same = std::find_if(all.begin(), all.end(), [&](const auto& h) { return h.Name == hooks.Name; });
    if (same != all.end())
        *same = std::move(hooks);
    else
        all.push_back(std::move(hooks));
}

void RemoveProjectStateHooks(std::string_view name) {
    std::erase_if(Hooks(), [&](const TProjectStateHooks& h) { return h.Name == name; });
}

void RunProjectResetHooks() {
    RunEach(&TProjectStateHooks::Reset);
}

void RunProjectInitHooks() {
    RunEach(&TProjectStateHooks::Init);
}

void RunProjectReleaseHooks() {
    RunEach(&TProjectStateHooks::Release);
}

void IdleServerThread() {
    while (!ServerStop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
