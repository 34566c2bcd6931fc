// Services of other parts of the engine that the scheduler and the engine
// initialisation call: the statistics jobs of counter and rain devices, the
// mail thread, the app connections and the state of the RPC side that every
// engine start resets. Each is a plain function pointer, null (nothing
// happens) until its owner installs it, before the execution thread starts.
#pragma once

struct TPeriodicDeviceJob;

struct TSchedulerServices {
    // Runs one periodic device job whose timer mask is due (rain counter,
    // counter statistics); TimerBits tells the period boundaries.
    void (*RunPeriodicDeviceJob)(const TPeriodicDeviceJob& job) = nullptr;
    // Every 5 s: starts the mail thread for the oldest queued mail when mail
    // is queued and no mail thread runs.
    void (*StartMailThreadIfQueued)() = nullptr;
    // Every minute: signs off the app connections silent for 31 s or more
    // and counts the signed-on ones anew.
    void (*SignOffSilentApps)() = nullptr;
    // At every engine initialisation: empties the mail result ring, the
    // client slots and their count, the client visibility and text queues,
    // the app connections and the job slots.
    void (*ResetClientState)() = nullptr;
};

// Installs the services (a copy is kept).
void SetSchedulerServices(const TSchedulerServices& services);
TSchedulerServices InstalledSchedulerServices();
