/*
 * Queues one variable's value for its owner's device. The entry is built completely before the
 * busy flag is taken, so the flag is held only for the append. While a deferral is open, the
 * finished entry waits in a callback and is appended when the deferral ends.
 */
#include "engine/core/values/OutputValueQueue.h"

#include <chrono>
#include <optional>
#include <vector>

#include "engine/core/values/OutputEntries.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"

namespace {

constexpr int kPolls = 50;
constexpr auto kPause = std::chrono::milliseconds(5);

// Takes the busy flag with room for one entry, pausing between tries.
bool TakeOutputQueue() {
    // Makes up to 51 tries with 5 ms pauses, so a caller can be held for about a quarter of a
    // second.
    return OutputQueue.TakeBusyWithin(kPolls + 1, static_cast<int>(kPause.count()), OutputQueueHasRoom);
}

} // namespace

namespace {

std::optional<TQueueEntry> MakeEntry(const TRtVariable* var, int mode) {
    if (var == nullptr || var->Owner == nullptr || var->Owner->Device == nullptr) return std::nullopt;
    const TRtDevice& device = *var->Owner->Device;
    TQueueEntry entry;
    PresetOutputEntry(entry, -1, 1);
    if (mode == OutputValueMode::OwnDatapoint) {
        entry.Value = var->Value;
        SetEntryDatapoint(entry, var->Datapoint.value_or(std::string()));
    } else if (mode == OutputValueMode::Submit) {
        entry.Index = -99;
        SetEntryDatapoint(entry, "SUBMIT");
    } else {
        // The text by item names, with the value it was made from.
        entry.Value = ValueToText(*var, 1, true);
        SetEntryDatapoint(entry, device.Datapoint);
    }
    FillDeviceFields(entry, device, false);
    return entry;
}

int AppendEntry(TQueueEntry& entry) {
    if (OutputQueue.Capacity() == 0 || !TakeOutputQueue()) return 0;
    // The preset slot is overwritten as a whole while the flag is still held.
    AppendOutputEntry(-1, 1) = std::move(entry);
    OutputQueue.ReleaseBusy();
    return 1;
}

} // namespace

int QueueOutputValue(TRtVariable* var, int mode) {
    std::optional<TQueueEntry> entry = MakeEntry(var, mode);
    if (!entry || OutputQueue.Capacity() == 0) return 0;
    if (OutputDeferralOpen()) {
        // The entry is moved into the callback, so later changes to the variable do not affect it.
        // The 1 returned means accepted; the result of the later append is not reported.
        DeferUntilDeferralEnds([held = std::move(*entry)]() mutable { AppendEntry(held); });
        return 1;
    }
    return AppendEntry(*entry);
}
