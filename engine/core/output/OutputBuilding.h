// Output building: turns value changes into output-queue entries for the
// main thread's output sender.
//
// BuildOutputCommands walks ChangedList once per engine cycle. Every changed
// object gets an entry with its value in the form its device code needs
// (offered to the clients, and sent to the hardware when the change is to
// reach it), and, for a device, the follow-up entries that read a datapoint
// back, stop a motor or send FHT settings. Blinds on an FHZ interface send
// their run step by step; an FS20 timed switch-on sends one timer command.
//
// Entries are appended under OutputQueue's busy flag, ChangedList and the
// values are read under ValueLock (taken first). BuildOutputCommands never
// waits for the busy flag: while the sender holds it the run is skipped, and
// the changes wait in the list for the next cycle.
#pragma once

#include "engine/core/values/OutputValueQueue.h"

#include <atomic>

struct TRtVariable;

// Time of day (seconds) at which the last run of BuildOutputCommands ended; 0 at start.
extern std::atomic<int> LastOutputBuildTime;

// One run over the changed-object list (execution thread).
void BuildOutputCommands();

