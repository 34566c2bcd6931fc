#pragma once
// The app side's hooks into the engine: the value setter's change sink, the
// minute sign-off of silent apps, the reset of the connections at every
// engine initialisation and the cycle's step before the input queue that
// applies the routed DC= 1 of button objects (ApplyRoutedDeviceCodes in
// EngineSteps.h). Installed by the RPC side before the engine threads start.

void InstallAppServices();
// Takes out what InstallAppServices installed.
void RemoveAppServices();

// What every engine initialisation does for the apps (then the reset
// installed before, if any).
void ResetAppState();
