#include "engine/rpc/served/AppServices.h"

#include "engine/core/EngineSteps.h"
#include "engine/core/ProjectStateHooks.h"
#include "engine/rpc/served/AppButtonCodes.h"
#include "engine/rpc/served/AppConnections.h"
#include "engine/rpc/served/AppRequests.h"

namespace {

constexpr const char* kAppHooks = "app connections";

} // namespace

void ResetAppState() {
    ResetAppConnections();
    ClearRoutedButtonDeviceCodes();
    ResetAppSignOnNote();
}

void InstallAppServices() {
    TEngineSteps& steps = EngineSteps();
    steps.AppChangeSink = AppendAppChange;
    steps.SignOffSilentApps = SignOffSilentApps;
    AddProjectStateHooks({.Name = kAppHooks, .Init = ResetAppState});
    steps.ApplyRoutedDeviceCodes = ApplyRoutedButtonDeviceCodes;
}

void RemoveAppServices() {
    TEngineSteps& steps = EngineSteps();
    steps.AppChangeSink = nullptr;
    steps.SignOffSilentApps = nullptr;
    RemoveProjectStateHooks(kAppHooks);
    steps.ApplyRoutedDeviceCodes = nullptr;
}
