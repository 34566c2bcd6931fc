// The per-cycle pass over the objects: resets due, shutter steps due and
// waiting programs due; skipped while nothing changed and none is due
// (CycleIdle.h).
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <vector>

#include "engine/core/DateTime.h"
#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/values/OutputEntries.h"
#include "engine/core/schedule/CycleIdle.h"
#include "engine/core/schedule/Scheduler.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// The next step of a running shutter plan once the current one has ended.
// Called with ValueLock held.
void ContinueShutterRun(TRtObject& object, std::int64_t now) {
    TRtShutterRun* run = ShutterRunOf(object);
    if (run == nullptr) {
        object.BlindState = 0;
        return;
    }
    std::array<int, 6>& w = run->Words;
    const int k = w[0];
    if (k < 0 || k > 1) { // no step left in the plan
        object.BlindState = 0;
        return;
    }
    if (w[static_cast<std::size_t>(k + 4)] > now) return;
    if (OutputQueue.Capacity() == 0 || !OutputQueue.TakeBusy()) return;
    if (OutputQueue.LastIndex.load() >= OutputQueue.Capacity() - 2) {
        OutputQueue.ReleaseBusy();
        return;
    }
    TQueueEntry& entry = AppendOutputEntry(object.Index, 1);
    SetEntryDatapoint(entry, "SHUTSTATE");
    entry.Value = TRtValue::MakeInt(w[static_cast<std::size_t>(k + 1)]);
    FillDeviceFields(entry, *object.Device, false);
    OutputQueue.ReleaseBusy();
    w[0] = k - 1;
    if (k - 1 < 0)
        object.BlindState = 0;
    else
        w[static_cast<std::size_t>(k + 3)] +=
            static_cast<int>(now); // the next step's run time becomes its end
}

// A yielded program runs on; a waiting one once its wake-up time has come.
// Called with ValueLock held.
void ResumeProgram(TRtObject& object, std::int64_t now) {
    std::atomic_ref<int> wait(object.WaitState);
    if (wait.load() == 0) {
        QueueObjectProgram(object.Index, 0);
        return;
    }
    if (object.WakeUpTime > now) return;
    if ((wait.fetch_and(~1) & ~1) == 0) {
        QueueObjectProgram(object.Index, 0);
        object.WakeUpTime = 0;
    }
}

// When the running shutter plan's current step ends: now while the step
// could not be queued or the plan is to be dropped.
// Called with ValueLock held.
std::int64_t ShutterStepDue(TRtObject& object, std::int64_t now) {
    if (object.BlindState != 1) return std::numeric_limits<std::int64_t>::max();
    const TRtShutterRun* run = ShutterRunOf(object);
    if (run == nullptr) return now;
    const int k = run->Words[0];
    if (k < 0 || k > 1) return now;
    return run->Words[static_cast<std::size_t>(k + 4)];
}

// When a program with Resume set is next to be looked at: at once when it
// yielded, at its wake-up time while it waits for one; never while it waits
// only for a job (the job thread wakes the loop when it clears the wait).
// Called with ValueLock held.
std::int64_t ResumeDue(TRtObject& object, std::int64_t now) {
    if (!object.Resume) return std::numeric_limits<std::int64_t>::max();
    const int wait = std::atomic_ref<int>(object.WaitState).load();
    if (wait == 0) return now;
    if ((wait & 1) != 0) return object.WakeUpTime;
    return std::numeric_limits<std::int64_t>::max();
}

// Source of a reset write: silent unless the object reaches the hardware or
// the clients by its kind.
std::uint8_t ResetSource(const TRtObject& object) {
    const bool loud = object.HT == 1 || object.DevCode >= DevCode::FirstComposite ||
                      (object.OC > 9 && (object.BI & 1) == 0);
    return loud ? ChangeSource::Program : ChangeSource::Silent;
}

void ResetObject(TRtObject& object) {
    TRtValue value;
    {
        std::lock_guard lock(ValueLock);
        if (!object.ResetTimer) return;
        if (!object.ResetValue || object.ValueVar == nullptr) {
            object.ResetTimer = false;
            return;
        }
        value = *object.ResetValue;
    }
    SetVarValueBySource(object.ValueVar, value, ResetSource(object), 0);
    std::lock_guard lock(ValueLock);
    object.ResetTimer = false;
}

} // namespace

void RunObjectTimers(TLoopState* loop) {
    static std::vector<TRtObject*> resets; // execution thread only
    resets.clear();
    const std::int64_t now = NowLocal();
    if (loop != nullptr && ObjectTimersQuiet(*loop, now)) return;
    std::int64_t nextDue = std::numeric_limits<std::int64_t>::max();
    {
        std::lock_guard lock(ValueLock);
        for (const auto& slot : ObjTable) {
            TRtObject* object = slot.get();
            if (object == nullptr) continue;
            if (object->ResetTimer) {
                if (object->ResetDue <= now)
                    resets.push_back(object);
                else
                    nextDue = std::min(nextDue, object->ResetDue);
            }
            if (object->BlindState == 1 && object->DevCode == DevCode::Blind && object->Device != nullptr &&
                object->Device->InterfaceKind == IfKind::Fhz) {
                ContinueShutterRun(*object, now);
                nextDue = std::min(nextDue, ShutterStepDue(*object, now));
            }
            if (object->Resume) {
                ResumeProgram(*object, now);
                nextDue = std::min(nextDue, ResumeDue(*object, now));
            }
        }
    }
    for (TRtObject* object : resets)
        ResetObject(*object);
    // A reset sets a value, which wakes the loop for another pass.
    if (loop != nullptr) NoteObjectTimers(*loop, nextDue);
}
