/*
 * Hooks the app support into the scheduler and the engine's input step. Installing saves the reset
 * function and input step it finds, and its own versions call those after their work. Removing
 * hands the saved ones back, so the two calls belong in pairs.
 */
#include "engine/rpc/AppServices.h"

#include "engine/core/EngineSteps.h"
#include "engine/core/schedule/SchedulerSeams.h"
#include "engine/core/values/SetterSeams.h"
#include "engine/rpc/AppButtonCodes.h"
#include "engine/rpc/AppConnections.h"
#include "engine/rpc/AppRequests.h"

#include <functional>

namespace {

// The client-state reset another part installed before; it still runs.
void (*previousReset)() = nullptr;
std::function<void()> previousInputStep;

} // namespace

void ResetAppState() {
    ResetAppConnections();
    ClearRoutedButtonDeviceCodes();
    ResetAppSignOnNote();
    if (previousReset != nullptr) previousReset();
}

void InstallAppServices() {
    SetAppChangeSink(&AppendAppChange);

    // A copy is changed and set back whole, which keeps the services other parts installed.
    TSchedulerServices services = InstalledSchedulerServices();
    services.SignOffSilentApps = &SignOffSilentApps;
    // Without this test a second install would save ResetAppState as its own predecessor, and it
    // would call itself without end.
    if (services.ResetClientState != &ResetAppState) previousReset = services.ResetClientState;
    services.ResetClientState = &ResetAppState;
    SetSchedulerServices(services);

    TEngineSteps& steps = EngineSteps();
    previousInputStep = steps.ProcessInputQueue;
    steps.ProcessInputQueue = [] {
        ApplyRoutedButtonDeviceCodes();
        if (previousInputStep) previousInputStep();
    };
}

void RemoveAppServices() {
    SetAppChangeSink(nullptr);
    TSchedulerServices services = InstalledSchedulerServices();
    services.SignOffSilentApps = nullptr;
    services.ResetClientState = previousReset;
    SetSchedulerServices(services);
    previousReset = nullptr;
    if (previousInputStep) EngineSteps().ProcessInputQueue = previousInputStep;
    previousInputStep = nullptr;
}
