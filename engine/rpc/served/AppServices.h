#pragma once
// The app side's part in the life of a project: the reset of the connections
// and of the routed button device codes at every engine initialisation. Its
// services (the value setter's change entries, the minute sign-off of silent
// apps, the cycle's routed device codes) are TEngineRpc's (EngineServices.h).
// Installed by the RPC side before the engine threads start.

void InstallAppServices();
// Takes out what InstallAppServices installed.
void RemoveAppServices();

// What every engine initialisation does for the apps (then the reset
// installed before, if any).
void ResetAppState();
