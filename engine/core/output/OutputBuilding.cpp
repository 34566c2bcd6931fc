#include "engine/core/output/OutputBuilding.h"

#include <algorithm>
#include <mutex>

#include "engine/core/DateTime.h"
#include "engine/core/RtValue.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/values/OutputEntries.h"
#include "engine/core/output/OutputRows.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"

std::atomic<int> LastOutputBuildTime{0};

namespace {

// The value entry of one changed object and what the device needs besides.
void BuildValueEntry(TRtObject& object, std::uint8_t source) {
    TQueueEntry& entry = AppendOutputEntry(object.Index, source);
    TRowResult row = FillPayloadRow(object, entry, source);
    ApplyFhzRows(object, row);
    FillHardwareFields(object, row);
}

bool SameValue(const TRtValue& a, const TRtValue& b) {
    return a.Type == b.Type && a.Payload == b.Payload && a.Text == b.Text;
}

// A set from outside that the cycle's programs set back: the object holds
// the value its device last had, nothing else of it changed and nothing
// forced a write. The set's record is used up either way.
bool SetBackBeforeOutput(const TRtObject& object) {
    auto& kept = ChangedList.SetFrom;
    for (auto s = kept.begin(); s != kept.end(); ++s) {
        if (s->Object != object.Index) continue;
        const bool back = !s->Forced && object.ChangeFlags == 1 && object.ValueVar != nullptr &&
                          SameValue(object.ValueVar->Value, s->Before);
        kept.erase(s);
        return back;
    }
    return false;
}

} // namespace

void BuildOutputCommands() {
    std::lock_guard lock(ValueLock);
    ChangedList.ProgramsRunning = false;
    if (ChangedList.Last < 0 || OutputQueue.Capacity() == 0) return;
    // The sender holds the flag for its whole pass and always releases it:
    // the changes simply wait for a later cycle.
    if (!OutputQueue.TakeBusy()) return;
    if (OutputQueue.LastIndex.load() >= OutputQueue.Capacity() - 2) {
        OutputQueue.ReleaseBusy();
        return;
    }
    auto& entries = ChangedList.Entries;
    const int last = std::min(ChangedList.Last, static_cast<int>(entries.size()) - 1);
    int kept = 0; // entries left for the next run, moved to the front in their order
    for (int i = 0; i <= last; ++i) {
        const TChangedEntry changed = entries[static_cast<std::size_t>(i)];
        TRtObject* object = ObjectAt(changed.Object);
        if (object == nullptr || !object->InList) continue;
        const auto at = static_cast<std::size_t>(object->Index);
        if (at < ChangedList.Late.size() && ChangedList.Late[at] != 0) {
            // The cycle's programs have not seen this value yet.
            ChangedList.Late[at] = 0;
            entries[static_cast<std::size_t>(kept++)] = changed;
            continue;
        }
        const bool sendValue = (object->ChangeFlags & 1) != 0 && object->ValueVar != nullptr;
        if (sendValue && !OutputQueueHasRoom()) {
            std::move(entries.begin() + i, entries.begin() + last + 1, entries.begin() + kept);
            ChangedList.Last = kept + last - i;
            OutputQueue.ReleaseBusy();
            return;
        }
        object->InList = false;
        --ChangedObjectCount;
        std::uint8_t source = changed.Source;
        if (at < ChangedList.HardwareSource.size()) {
            if (source == ChangeSource::Silent || source == ChangeSource::Device)
                source = ChangedList.HardwareSource[at] != 0 ? ChangedList.HardwareSource[at] : source;
            ChangedList.HardwareSource[at] = 0;
        }
        // The device keeps what it has: the clients alone get the value back.
        if (!ChangedList.SetFrom.empty() && SetBackBeforeOutput(*object)) object->OutputPending = false;
        if (sendValue) BuildValueEntry(*object, source);
        AppendFollowUpEntries(*object);
        object->OutputPending = false;
        object->ChangeFlags = 0;
    }
    ChangedList.Last = kept - 1;
    // A set's record lives as long as its object waits for the output.
    if (!ChangedList.SetFrom.empty())
        std::erase_if(ChangedList.SetFrom, [](const TSetFrom& s) {
            const TRtObject* o = ObjectAt(s.Object);
            return o == nullptr || !o->InList;
        });
    OutputQueue.ReleaseBusy();
    LastOutputBuildTime.store(NowTimeOfDay());
    if (kept == 0 && ChangedObjectCount != 0) {
        for (const auto& object : ObjTable)
            if (object) object->InList = false;
        std::fill(ChangedList.HardwareSource.begin(), ChangedList.HardwareSource.end(), 0);
        ChangedList.SetFrom.clear();
        ChangedObjectCount = 0;
    }
}
