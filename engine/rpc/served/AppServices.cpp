/*
 * Clears the apps' connections, routed button device codes and sign-on note through one hook that
 * runs at every engine initialisation.
 */
#include "engine/rpc/served/AppServices.h"

#include "engine/core/ProjectStateHooks.h"
#include "engine/rpc/served/AppButtonCodes.h"
#include "engine/rpc/served/AppConnections.h"
#include "engine/rpc/served/AppRequests.h"

namespace {

// Removal finds the hook by this same name.
constexpr const char* kAppHooks = "app connections";

} // namespace

void ResetAppState() {
    ResetAppConnections();
    ClearRoutedButtonDeviceCodes();
    ResetAppSignOnNote();
}

void InstallAppServices() {
    AddProjectStateHooks({.Name = kAppHooks, .Init = ResetAppState});
}

void RemoveAppServices() {
    RemoveProjectStateHooks(kAppHooks);
}
