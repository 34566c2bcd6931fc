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

#include <atomic>

struct TRtVariable;

// Time of day (seconds) at which the last run of BuildOutputCommands ended; 0 at start.
extern std::atomic<int> LastOutputBuildTime;

// One run over the changed-object list (execution thread).
void BuildOutputCommands();

// Modes of QueueOutputValue.
namespace OutputValueMode {
inline constexpr int OwnDatapoint = 0; // the variable's value under its VY= datapoint
inline constexpr int DeviceText = 1;   // the variable's text under the device's VK= datapoint
inline constexpr int Submit = 2;       // the command "SUBMIT"
} // namespace OutputValueMode

// Appends one entry for a variable whose owner object has a device. The
// entry is built at once; appending it waits for the busy flag or room up to
// 50 pauses of 5 ms, so while a TOutputDeferral lives on the calling thread
// the entry is kept and appended when the outermost deferral ends (1 is then
// returned at once). Returns 1 when the entry was appended or kept, 0 when
// nothing was queued.
int QueueOutputValue(TRtVariable* var, int mode);

// Holds back the appending of QueueOutputValue on this thread until the
// outermost deferral ends: declare one before taking a lock under which
// values are set, so the wait for the output queue runs after the lock is
// released.
class TOutputDeferral {
public:
    TOutputDeferral();
    ~TOutputDeferral();
    TOutputDeferral(const TOutputDeferral&) = delete;
    TOutputDeferral& operator=(const TOutputDeferral&) = delete;
};
