// MarkObjectChanged, QueueObjectProgram and the app change entries.
#include <thread>

#include "engine/core/ExecQueue.h"
#include "common/NumberText.h"
#include "engine/core/Tables.h"
#include "engine/core/ExecutionWake.h"
#include "common/TextUtils.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

// Enters a changed object in ChangedList once, wakes the execution thread and marks the follow-up
// work: output and the object's own program. False means a null object or a full list. With a full
// list the change flags are already merged, but neither output nor program is requested.
bool MarkObjectChanged(std::uint8_t source, TRtObject* object, std::uint8_t forceOutput, int flags) {
    if (object == nullptr) return false;
    object->ChangeFlags |= flags;
    // Notes a change that another thread makes while programs run. The cast turns a negative index
    // into a huge number, so the size check rejects it too.
    if (ChangedList.ProgramsRunning && std::this_thread::get_id() != ChangedList.ProgramThread &&
        static_cast<std::size_t>(object->Index) < ChangedList.Late.size())
        ChangedList.Late[static_cast<std::size_t>(object->Index)] = 1;
    // A Last below 0 means the list is empty, so an InList mark left on the object does not keep
    // it out.
    if (!object->InList || ChangedList.Last < 0) {
        const int next = ChangedList.Last + 1;
        if (next >= static_cast<int>(ChangedList.Entries.size())) return false; // list full
        ChangedList.Last = next;
        ChangedList.Entries[static_cast<std::size_t>(next)] = {object->Index, source};
        object->InList = true;
        ++ChangedObjectCount;
    }
    WakeExecutionThread();
    const bool hardwareSource = source != ChangeSource::Silent && source != ChangeSource::Device;
    // A value reported by the device itself is not sent back to it unless output is forced.
    if (forceOutput != 0 ||
        (object->Device != nullptr && ((object->HT & 1) != 0 || object->DevCode < 4) && hardwareSource)) {
        object->OutputPending = true;
        const auto at = static_cast<std::size_t>(object->Index);
        // The first hardware source is kept; later changes do not replace it while the slot is
        // nonzero.
        if (hardwareSource && at < ChangedList.HardwareSource.size() && ChangedList.HardwareSource[at] == 0)
            ChangedList.HardwareSource[at] = source;
    }
    if ((flags & 1) != 0) {
        object->ValueChanged = true;
        // A program's write to its own object runs it no second time; a write as a
        // program's from another thread (a script's set) while that program runs does.
        if ((object->ExecBits & 2) != 0 && source != ChangeSource::Silent &&
            !(source == ChangeSource::Program && CurrentProgram.load() == object &&
              std::this_thread::get_id() == ChangedList.ProgramThread))
            QueueObjectProgram(object->Index, 1);
    }
    return true;
}

bool QueueObjectProgram(int objectIndex, std::uint8_t restart) {
    TRtObject* object = ObjectAt(objectIndex);
    if (object == nullptr) return false;
    // Spin without sleeping; give up rather than write a queue another thread holds.
    const long polls = 100L * (ObjCount() > 0 ? ObjCount() : 1);
    bool taken = ExecQueue.TryTake();
    for (long i = 0; !taken && i < polls; ++i) {
        std::this_thread::yield();
        taken = ExecQueue.TryTake();
    }
    if (!taken) return false;
    // A restart of 1 cancels a pending resume, even for an object already queued; 0 keeps it.
    if (object->Resume) object->Resume = restart == 0;
    bool ok = true;
    // An object already queued takes no second place and counts as success.
    if (!object->Queued) {
        const int next = ExecQueue.Last + 1;
        if (next >= static_cast<int>(ExecQueue.Entries.size())) { // full
            ok = false;
        } else {
            ExecQueue.Last = next;
            ExecQueue.Entries[static_cast<std::size_t>(next)] = objectIndex;
            object->Queued = true;
        }
    }
    ExecQueue.Release();
    WakeExecutionThread();
    return ok;
}

std::string BuildAppChangeEntry(const TRtVariable& var) {
    const std::string& name = var.IsObjectValue != 0 && var.Owner != nullptr ? var.Owner->Name : var.Name;
    switch (var.Value.Type) {
    case TRtValueType::rvListItem:
    case TRtValueType::rvInt:
        return name + "=" + IntToCStr(var.Value.Int()) + "%06";
    case TRtValueType::rvDouble:
        return name + "=" + DoubleToCStr(var.Value.Double(), 6) + "%06";
    default:
        break;
    }
    const TRtValue text = GetVarValueAs(var, TRtValueType::rvText);
    if (!text.Text) return {};
    std::string t = *text.Text;
    // A text of 600 characters keeps 509 and gains three dots, which makes 512. The replacement
    // below swaps two characters for two, so that length holds.
    if (t.size() > 512) t = t.substr(0, 509) + "...";
    if (t.find('<') != std::string::npos) t = CStrReplaceAll(t, "<<", "\r\n");
    return name + "=\"" + t + "\"%06";
}
