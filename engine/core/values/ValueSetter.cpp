#include "engine/core/values/ValueSetter.h"

#include "common/DeviceCodes.h"

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "engine/core/DateTime.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/LogSwitches.h"
#include "engine/core/values/SetterDeviceLinks.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/OutputDeferral.h"
#include "engine/core/values/OutputValueQueue.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"

TBiasedMutex ValueLock;

namespace {

bool IsValueVariable(const TRtVariable& var) {
    return var.IsObjectValue != 0 && var.Owner != nullptr;
}

// A value variable's change times, automatic reset and shutter run.
void PropagateValueVariable(TRtVariable& var, TRtObject& owner, std::uint8_t source, bool changed,
                            std::int32_t oldNumber) {
    if ((owner.ExecBits & 1) != 0 && source == ChangeSource::Device)
        QueueObjectProgram(owner.Index, 1);
    else if ((owner.ExecBits & 4) != 0 && source > 4)
        QueueObjectProgram(owner.Index, 1);

    if (TRtVariable* ic = owner.ChangeTimeVar) {
        const std::int64_t now = NowLocal();
        if (changed) {
            ic->Value.SetInt(static_cast<std::int32_t>(now));
            owner.ResetTimer = false;
        } else if (source != ChangeSource::Device) {
            owner.ResetTimer = false;
        }
        if (owner.DevCode < DevCode::FirstComposite) {
            if ((owner.OC < 15 || (owner.BI & 1) != 0) && owner.AV != 0.0) {
                owner.ResetTimer = true;
                owner.ResetDue = TruncToInt32(owner.AV) + now;
                owner.ResetValue = TRtValue::MakeInt(0, TRtValueType::rvListItem);
            }
        } else if (owner.HT == 1 && owner.Device != nullptr && owner.Device->InterfaceKind == IfKind::Fhz &&
                   owner.DevCode == DevCode::Blind && var.Value.Int() != oldNumber) {
            if (PlanShutterRun(owner, oldNumber, var.Value.Int())) owner.BlindState = 2;
        }
    }
    if (owner.IN != 0) ApplyLogSwitch(owner);
}

// A further variable of an object. True when the variable's own
// value is to go to its device datapoint.
bool PropagateOtherVariable(TRtVariable& var, TRtObject& owner, std::uint8_t source, std::uint8_t origin,
                            std::uint8_t noMark, bool changed) {
    if ((var.VS & (1 | 8 | 16)) != 0 && noMark == 0) {
        MarkObjectChanged(source, &owner, 0, 1);
        if ((var.VS & 16) != 0 && (owner.ExecBits & 1) != 0 && source == ChangeSource::Device)
            QueueObjectProgram(owner.Index, 1);
    }
    if (owner.DevCode == DevCode::Fht) {
        if (var.VS == 152 && changed && IsFhtLinkedVariable(owner, var)) {
            owner.ChangeFlags |= 4;
            owner.OutputPending = true;
        }
        return false;
    }
    return changed && origin != ChangeOrigin::Device && (var.VS & 8) != 0 && (var.VS & 32) != 0 &&
           var.Datapoint.has_value();
}

// Whether the change goes into the history.
bool HistoryWanted(const TRtObject& owner) {
    if (HistoryLevel.load() > 0 && owner.HI != 0) return true;
    const TRtObject* levelObject = ObjectAt(SpecialObjects[SpecialObject::HistoryLevel]);
    if (levelObject == nullptr || levelObject->ValueVar == nullptr) return false;
    const int level = GetVarValueAs(*levelObject->ValueVar, TRtValueType::rvInt).Int();
    return (level > 2 && (owner.IN & 2) == 0) || (level == 2 && owner.Device != nullptr) ||
           (level > 0 && owner.HI != 0);
}

} // namespace

void PassAppChangeEntry(const std::string& entry) {
    std::lock_guard lock(ValueLock);
    EngineServices().AppendAppChange(entry);
}

namespace {

// A request from outside that sets a value: a set request (not one treated
// as the device's own report), or a write as a program's from another thread
// than the one that runs the cycle's programs (a script's "setvarbyname"),
// once that thread is known.
bool SetFromOutside(std::uint8_t source) {
    if (source == ChangeSource::Program)
        return ChangedList.ProgramThread != std::thread::id() &&
               std::this_thread::get_id() != ChangedList.ProgramThread;
    return source > ChangeSource::Device && source != ChangeSource::RpcSetDevice &&
           source != ChangeSource::Climate;
}

TSetFrom* FindSetFrom(int object) {
    for (TSetFrom& s : ChangedList.SetFrom)
        if (s.Object == object) return &s;
    return nullptr;
}

// Before a write of an object's value: keeps the value its device last had
// when a set from outside changes it first since the output building (not
// in the list: nothing else changed it meanwhile).
void NoteSetFrom(const TRtVariable& var, const TRtObject& owner) {
    if (owner.Device == nullptr || owner.InList || ChangedList.SetFrom.size() >= kMaxSetFrom) return;
    ChangedList.SetFrom.push_back({owner.Index, var.Value, false});
}

// A forced write of the value, a report of the device or a change of a
// further variable since the set: the device gets the object's output as before.
void SpendSetFrom(const TRtObject& owner) {
    if (ChangedList.SetFrom.empty()) return;
    if (TSetFrom* s = FindSetFrom(owner.Index)) s->Forced = true;
}

struct TWriteResult {
    bool Changed = false;
    bool SendOutput = false; // the variable's own value goes to its device
};

TWriteResult AssignLocked(TRtVariable* var, const TRtValue& value, std::uint8_t source, std::uint8_t force,
                          std::uint8_t origin, std::uint8_t noMark) {
    TRtObject* owner = var->Owner;
    const bool valueVar = IsValueVariable(*var);

    if (valueVar) {
        if (owner->SA != 0) force = 1;
        if (owner->DevCode >= DevCode::Thermostat && owner->DevCode <= DevCode::LastRoomThermostat &&
            owner->Device != nullptr)
            RememberPreviousSetPoint(*owner, GetVarValueAs(*var, TRtValueType::rvDouble).Double());
        owner->LastOrigin = origin;
    }

    const std::int32_t oldNumber = var->Value.Int();
    TStoreResult next = ConvertForStore(*var, value);
    if (valueVar && next.Value.Type == TRtValueType::rvListItem) {
        const int highest = owner->MaxValue - 1;
        if (next.Value.Int() > highest) {
            next.Value.SetInt(highest < 0 ? 0 : highest);
            next.Changed = next.Value.Int() != oldNumber;
        }
    }
    if (valueVar && noMark == 0 && var->Value.Type == TRtValueType::rvText && (owner->HC & 8) != 0 &&
        value.Type == TRtValueType::rvText && value.Text.has_value())
        MarkObjectChanged(source, owner, 1, 1);

    const bool changed = next.Changed || force != 0;
    if (owner != nullptr) {
        // A program's write leaves a set's record as it is; a report of the
        // device (changing or not) tells what it has now.
        const bool report = source == ChangeSource::Device || source == ChangeSource::RpcSetDevice;
        if (!valueVar || force != 0 || report || source == ChangeSource::Silent) {
            if (next.Changed || force != 0 || report) SpendSetFrom(*owner);
        } else if (next.Changed && noMark == 0 && SetFromOutside(source)) {
            NoteSetFrom(*var, *owner);
        }
    }
    if (changed) {
        var->Value = std::move(next.Value);
        if (valueVar && noMark == 0) MarkObjectChanged(source, owner, 0, 1);
    }

    TWriteResult result{changed, false};
    if (owner == nullptr || source == ChangeSource::Silent) return result;

    if (valueVar)
        PropagateValueVariable(*var, *owner, source, changed, oldNumber);
    else
        result.SendOutput = PropagateOtherVariable(*var, *owner, source, origin, noMark, changed);

    if (!changed) return result;
    if ((var->VS & 3) != 0 && HistoryWanted(*owner)) WriteHistory(*var, origin);
    if ((var->VS & 59) != 0) {
        const std::string entry = BuildAppChangeEntry(*var);
        if (!entry.empty()) EngineServices().AppendAppChange(entry);
    }
    return result;
}

} // namespace

bool AssignVarValue(TRtVariable* var, const TRtValue& value, std::uint8_t source, std::uint8_t force,
                    std::uint8_t origin, std::uint8_t noMark) {
    if (var == nullptr) return false;
    // Wakes the execution thread last, once the output entry is queued: a set
    // may arm a reset timer or a shutter run, or leave output for the main loop.
    struct TWakeOnReturn {
        ~TWakeOnReturn() { WakeExecutionThread(); }
    } wake;
    // The output entry is built under ValueLock; the wait for the output
    // queue comes when the deferral ends, after ValueLock (and, with the
    // caller's own deferral, the caller's locks) are released.
    TOutputDeferral deferral;
    std::lock_guard lock(ValueLock);
    const TWriteResult result = AssignLocked(var, value, source, force, origin, noMark);
    if (result.SendOutput) QueueOutputValue(var, OutputValueMode::OwnDatapoint);
    return result.Changed;
}

namespace {

// True when a program's write of the variable propagates nothing: no owner,
// or a further variable without the flags that mark the owner (1, 8, 16),
// write history (1, 2), app change entries or output (8, 32).
bool Unwatched(const TRtVariable& var) {
    constexpr std::uint8_t kWatchedBits = 1 | 2 | 8 | 16 | 32;
    return var.Owner == nullptr ||
           (!IsValueVariable(var) && (var.VS & kWatchedBits) == 0 && var.Owner->DevCode != DevCode::Fht);
}

} // namespace

bool StoreUnwatchedIntLocked(TRtVariable& var, std::int32_t n) {
    if (var.Value.Type != TRtValueType::rvInt || !Unwatched(var)) return false;
    StoreIntPayload(var.Value, n);
    return true;
}

bool StoreUnwatchedSumLocked(TRtVariable& var, double sum) {
    if (!Unwatched(var)) return false;
    TRtValue& present = var.Value;
    if (present.Type == TRtValueType::rvInt) {
        StoreIntPayload(present, TruncToInt32(sum));
        return true;
    }
    if (present.Type == TRtValueType::rvDouble) {
        if (sum != present.Double()) {
            present.Text.reset();
            present.SetDouble(sum);
        }
        return true;
    }
    return false;
}

bool StoreUnwatchedTextLocked(TRtVariable& var, std::string&& text) {
    if (var.Value.Type != TRtValueType::rvText || !Unwatched(var)) return false;
    std::optional<std::string>& present = var.Value.Text;
    if (!present || *present != text) present = std::move(text);
    return true;
}

bool StoreUnwatchedLocked(TRtVariable& var, const TRtValue& value) {
    if (!Unwatched(var)) return false;
    TRtValue& present = var.Value;
    if (value.Type == present.Type) {
        switch (present.Type) {
        case TRtValueType::rvListItem:
        case TRtValueType::rvInt:
        case TRtValueType::rvTime:
        case TRtValueType::rvDate:
        case TRtValueType::rvDateTime:
            if (value.Int() != present.Int()) {
                present.Text.reset();
                present.SetInt(value.Int());
            }
            return true;
        case TRtValueType::rvDouble:
            if (value.Double() != present.Double()) {
                present.Text.reset();
                present.SetDouble(value.Double());
            }
            return true;
        default:
            break;
        }
    }
    TStoreResult next = ConvertForStore(var, value);
    if (next.Changed) present = std::move(next.Value);
    return true;
}

bool SetVarValue(TRtVariable* var, const TRtValue& value, std::uint8_t source, std::uint8_t force,
                 std::uint8_t origin) {
    return AssignVarValue(var, value, source, force, origin, 0);
}

bool SetVarValueBySource(TRtVariable* var, const TRtValue& value, std::uint8_t source, std::uint8_t force) {
    return AssignVarValue(var, value, source, force, source, 0);
}
