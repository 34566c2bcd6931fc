// Direct output of one variable to its owner's device, outside the output
// building of the cycle.
#pragma once

#include "engine/core/OutputDeferral.h"

struct TRtVariable;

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
