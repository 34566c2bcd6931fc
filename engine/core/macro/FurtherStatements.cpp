// Control statements on objects, devices, engine settings, thermostats and
// history dead bands; files, mail and client texts have files of their own.
#include "engine/core/macro/FurtherStatements.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "common/ByteCode.h"
#include "common/DeviceCodes.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/Expressions.h"
#include "engine/core/macro/FurtherStatementParts.h"
#include "engine/core/macro/MacroArgs.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/output/Encoders.h"
#include "engine/core/output/OutputBuilding.h"
#include "engine/core/values/OutputEntries.h"
#include "engine/core/DateTime.h"
#include "engine/core/values/ClimateControl.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

using T = TRtValueType;
using bytecode::Control;

namespace {

// With 5 ms between tries, the waits for the output queue add up to about 50 * 5 = 250 ms.
constexpr int kOutputPolls = 50;
constexpr auto kPause = std::chrono::milliseconds(5);

// The object of a reference. A negative index gives the statement's error
// code in result; an index past the table (or an empty slot) does nothing.
TRtObject* RefObject(int errorCode, int& result) {
    // An error code of 0 turns the reporting off. Callers must test the pointer and not the
    // result, since null can come with GoOn: index -1 with code -9048 gives -9048, but with code 0
    // it gives GoOn.
    const int index = ReadVarIndexRef();
    TRtObject* object = ObjectAt(index);
    result = object ? RunResult::GoOn : index < 0 && errorCode != 0 ? errorCode : RunResult::GoOn;
    return object;
}

// Change marks and object flags go under ValueLock, as every writer's do.
int Mark(int flags, int errorCode) {
    // Needs no start value, as RefObject sets it whether or not it finds an object.
    int result;
    if (TRtObject* object = RefObject(errorCode, result)) {
        std::lock_guard lock(ValueLock);
        MarkObjectChanged(1, object, 1, flags);
        // Only flag 1, which Resend passes, also marks an output as pending; ReadBack passes 2,
        // and Poll and SendStop pass 16.
        if (flags == 1) object->OutputPending = true;
    }
    return result;
}

// Writes the local time straight into the value under ValueLock, without going through
// SetVarValue.
int StampNow() {
    StepCode();
    TRtVariable* var = ReadValueRef();
    if (!var) return -9032;
    std::lock_guard lock(ValueLock);
    var->Value.SetInt(static_cast<std::int32_t>(NowLocal()));
    return RunResult::GoOn;
}

int StopWait() {
    int result;
    if (TRtObject* object = RefObject(-9053, result)) {
        object->WakeUpTime = 0;
        object->Resume = false;
        // Clears bit 0 alone, so a state of 3 becomes 2. The atomic step keeps changes that other
        // threads make to the remaining bits at the same time.
        std::atomic_ref<int>(object->WaitState).fetch_and(~1);
    }
    return result;
}

// Takes OutputQueue's flag with room for one entry, pausing between tries.
bool TakeOutputQueueWithRoom() {
    // On true the caller holds the queue's flag and must give it back with ReleaseBusy; on false
    // there is nothing to release.
    return OutputQueue.TakeBusyWithin(kOutputPolls + 1, static_cast<int>(kPause.count()), [] {
        return OutputQueue.LastIndex.load() <= 1022 && OutputQueueHasRoom();
    });
}

// Queues one datapoint value for the object's device. The name is resolved first because its type
// decides how the value expression is evaluated.
int SetDatapoint() {
    TRtObject* object = ObjectAt(ReadVarIndexRef());
    std::optional<std::string> name = ReadTextArg();
    T type = T::None;
    if (name) {
        CStrUpper(*name);
        // The first pass turns an alias into its key, and the second finds the type by key, so a
        // name given in either form gets the same type.
        for (const TValueKey& key : ValueKeyTable)
            if (key.Alias == *name) {
                *name = key.Key;
                break;
            }
        for (const TValueKey& key : ValueKeyTable)
            if (key.Key == *name) {
                // A name that is not in the table, or one of another kind, leaves None, and the
                // expression then takes the type of its first operand.
                type = key.Kind == 'B'   ? T::rvBool
                       : key.Kind == 'F' ? T::rvDouble
                       : key.Kind == 'I' ? T::rvInt
                       : key.Kind == 'S' ? T::rvText
                                         : T::None;
                break;
            }
    }
    StepCode(); // the separator
    bool ok = false;
    TRtValue value = EvalExpression(type, ok);
    if (value.Type == T::rvText && !value.Text) return RunResult::Stop;
    // Without a known type, a text that reads as a number other than 0 is sent as a double: "21"
    // becomes 21.0, while "0" and "abc" stay texts.
    if (type == T::None && value.Type == T::rvText) {
        bool number = false;
        const double d = CStrToDouble(*value.Text, number);
        if (number && d != 0.0) value = TRtValue::MakeDouble(d);
    }
    if (!name || name->empty() || !object || !object->Device) return RunResult::Stop;
    // For these modes the given value is dropped and true is sent; the expression above was still
    // read to move the counter past it.
    if (*name == "LOWERING_MODE" || *name == "COMFORT_MODE" || *name == "BOOST_MODE" ||
        *name == "AUTO_MODE") {
        value = TRtValue::MakeBool(true);
    } else if (*name == "MANU_MODE") {
        ConvertValue(T::rvDouble, value, nullptr);
    } else if (*name == "DISPLAYSTATE1") {
        // The text is encoded for the display and sent under the datapoint SUBMIT instead of the
        // given name.
        TRtValue text = value;
        ConvertValue(T::rvText, text, nullptr);
        value = TRtValue::MakeText(EncodeDisplayText(1, text.Text.value_or(std::string())));
        *name = "SUBMIT";
    }
    // The capacity is tested first, so a queue without any space stops the program at once instead
    // of after the full wait.
    if (OutputQueue.Capacity() == 0 || !TakeOutputQueueWithRoom()) return RunResult::Stop;
    // The queue's flag is held from here to ReleaseBusy, so a return added in between would leave
    // the queue blocked for others.
    TQueueEntry& entry = AppendOutputEntry(-1, 1);
    FillDeviceFields(entry, *object->Device, false);
    SetEntryDatapoint(entry, *name);
    entry.Value = std::move(value);
    OutputQueue.ReleaseBusy();
    return RunResult::GoOn;
}

// Sets one value on all objects of a device code ('D') or a group ('G'). Only the selector's first
// character counts, and in upper case; other selectors change nothing and the program goes on. The
// error codes -511 to -513 tell which argument is missing.
int SetByClass() {
    StepCode();
    ArgListOpen();
    std::optional<std::string> selector = ReadTextArg();
    ArgNext();
    const std::optional<TRtValue> key = ReadArg(T::rvText);
    ArgNext();
    const std::optional<TRtValue> value = ReadArg(T::None);
    ArgListClose();
    if (!selector || selector->empty()) return -511;
    if (!key || !key->Text) return -512;
    if (!value) return -513;
    const char kind = (*selector)[0];
    if (kind == 'D') {
        // A copy, because ConvertValue changes its argument in place and the key is const.
        TRtValue code = *key;
        if (!ConvertValue(T::rvInt, code, nullptr)) return -514;
        // SetVarValue is called without ValueLock, here and in the other statements of this file.
        for (const auto& object : ObjTable)
            if (object && object->DevCode == code.Int()) SetVarValue(object->ValueVar, *value, 1, 0, 1);
    } else if (kind == 'G') {
        // Both sides go through StrUpperDe, so group names match whatever their case.
        const std::string group = StrUpperDe(*key->Text);
        for (const auto& object : ObjTable) {
            if (!object) continue;
            for (const std::string& cell : object->ViewFields.get().GTable)
                if (StrUpperDe(cell) == group) {
                    SetVarValue(object->ValueVar, *value, 1, 0, 1);
                    // One matching cell is enough; an object that lists the group twice is still
                    // set once.
                    break;
                }
        }
    }
    return RunResult::GoOn;
}

int EngineCommand() {
    StepCode();
    SkipParen();
    const std::optional<std::string> text = ReadTextArg();
    SkipParen();
    if (!text || text->empty()) return -511;
    const std::size_t eq = text->find('=');
    // Without a '=' the whole text is the key and the value is empty. Key and value are each cut
    // to 15 characters.
    std::string key = text->substr(0, eq).substr(0, 15);
    const std::string value = eq == std::string::npos ? std::string() : text->substr(eq + 1, 15);
    CStrUpper(key);
    if (key == "SETZEDT")
        UseDecimalPoint = value.empty() || value[0] != ',';
    else if (key == "BEENDEN" || key == "ENDPROGRAM")
        QuitRequested = true;
    return RunResult::GoOn;
}

// Null for objects that are not variable groups or have no group record. The record belongs to the
// object's device, so callers use the pointer and don't keep it.
const TRtVarGroup* VarGroupOf(const TRtObject& object) {
    if (object.DevCode != DevCode::VarGroup || !object.Device || !object.Device->Extra) return nullptr;
    return object.Device->Extra->As<TRtVarGroup>();
}

int SendChannels() {
    const int index = ReadVarIndexRef();
    TRtObject* object = ObjectAt(index);
    if (!object) return -9048;
    // The entries are built from the values under ValueLock and appended to
    // the output queue when the deferral ends, after the lock is released.
    TOutputDeferral deferral;
    // Must stay below the deferral: locals are destroyed in reverse order, so the lock is released
    // before the deferral ends and appends the entries.
    std::lock_guard lock(ValueLock);
    // The object's own value is queued whether or not it is a group.
    QueueOutputValue(object->ValueVar, OutputValueMode::DeviceText);
    if (const TRtVarGroup* group = VarGroupOf(*object)) {
        TRtVariable* first = nullptr;
        for (int v : group->Vars) {
            TRtVariable* var = VariableAt(v);
            if (!var) continue;
            // The first variable that exists, on or off, carries the closing Submit. With the
            // values 0, 1, 0 the second variable is queued with its own datapoint, then the first
            // one as Submit.
            if (!first) first = var;
            // On means above zero for numbers, so -1 counts as off.
            const bool on = var->Value.Type == T::rvBool     ? var->Value.Bool()
                            : var->Value.Type == T::rvDouble ? var->Value.Double() > 0.0
                                                             : var->Value.Int() > 0;
            if (on) QueueOutputValue(var, OutputValueMode::OwnDatapoint);
        }
        if (first) QueueOutputValue(first, OutputValueMode::Submit);
    }
    return RunResult::GoOn;
}

// Sets the group's variables to zero or false directly, so nothing is queued for output here. An
// object that is not a group is left alone and the program goes on.
int ClearChannels() {
    const int index = ReadVarIndexRef();
    TRtObject* object = ObjectAt(index);
    if (!object) return -9047;
    if (const TRtVarGroup* group = VarGroupOf(*object)) {
        std::lock_guard lock(ValueLock);
        for (int v : group->Vars)
            if (TRtVariable* var = VariableAt(v)) {
                if (var->Value.Type == T::rvDouble)
                    var->Value.SetDouble(0.0);
                else if (var->Value.Type == T::rvBool)
                    var->Value.SetBool(false);
                else if (var->Value.Type != T::rvText)
                    var->Value.SetInt(0);
            }
    }
    return RunResult::GoOn;
}

// The upper bound is inclusive and chosen by the caller. SeasonDefaults relies on the device check
// when it looks up the thermostat record.
bool IsRoomThermostat(const TRtObject& object, int last) {
    return object.Device && object.DevCode >= DevCode::FirstThermostat && object.DevCode <= last;
}

int SetPoint() {
    TRtObject* object = ObjectAt(ReadVarIndexRef());
    const std::optional<TRtValue> value = ReadArg(T::rvDouble);
    // A failed check is no error: the statement does nothing and the program goes on, its operands
    // already read.
    if (!object || !value || !object->ValueVar || !IsRoomThermostat(*object, 10199) ||
        object->ViewFields.get().SITable.empty())
        return RunResult::GoOn;
    double present;
    {
        // The lock covers only the read of the present value and is released before
        // ThermostatControl is called.
        std::lock_guard lock(ValueLock);
        present = GetVarValueAs(*object->ValueVar, T::rvDouble).Double();
    }
    // Only a value not above the present one is passed on: with 21 present, 19 goes through and 23
    // is ignored. It goes in as the second number, where SeasonDefaults uses the first.
    if (value->Double() <= present) ThermostatControl(1, *object, -1.0, value->Double(), 0.0, 0, 1);
    return RunResult::GoOn;
}

// A season whose object or variable is missing counts as off, and so does a value other than
// exactly 1.
bool SeasonOn(SpecialObject which) {
    const TRtObject* season = ObjectAt(SpecialObjects[which]);
    if (!season || !season->ValueVar) return false;
    std::lock_guard lock(ValueLock);
    return GetVarValueAs(*season->ValueVar, T::rvInt).Int() == 1;
}

int SeasonDefaults() {
    StepCode();
    const bool heating = SeasonOn(SpecialObject::HeatingSeason);
    // Heating wins when both seasons are switched on.
    const bool cooling = !heating && SeasonOn(SpecialObject::CoolingSeason);
    for (const auto& object : ObjTable) {
        if (!object || !IsRoomThermostat(*object, DevCode::LastRoomThermostat) || !object->ValueVar) continue;
        // Stays 0.0 when neither season is on or the thermostat has no record, and that 0.0 is
        // then written like any other set point.
        double setPoint = 0.0;
        if (const TRtThermostatData* record = ThermostatRecordOf(*object, object->Device))
            setPoint = heating ? record->LoweredSetPoint : cooling ? record->SavedSetPoint : 0.0;
        SetVarValue(object->ValueVar, TRtValue::MakeDouble(setPoint), 1, 0, 1);
        // The variable is set for each thermostat found, but the control call is made only for
        // those with entries in SITable.
        if (!object->ViewFields.get().SITable.empty()) ThermostatControl(1, *object, setPoint, -1.0, 0.0, 0, 1);
    }
    return RunResult::GoOn;
}

int DeadBand() {
    StepCode();
    ArgListOpen();
    std::optional<std::string> name = ReadTextArg();
    ArgNext();
    std::optional<TRtValue> value = ReadArg(T::None);
    ArgListClose();
    if (!name || !value) return RunResult::GoOn;
    CStrUpper(*name);
    // A name without a dot stands for the variable of the same name: "temp" becomes "TEMP" and
    // then "TEMP.TEMP". Upper-casing comes first because the comparison with the variable names is
    // exact.
    if (name->find('.') == std::string::npos) *name = *name + "." + *name;
    for (const auto& var : VarTable) {
        if (!var || var->Name != *name) continue;
        // The band is converted to the variable's own type, so an integer variable gets a
        // whole-number band. If that fails, the old band stays.
        if (!ConvertValue(var->Value.Type, *value, var.get())) return RunResult::GoOn;
        const double band = value->Type == T::rvDouble ? value->Double() : value->Int();
        std::lock_guard lock(ValueLock);
        // Created on first use only, so a later call changes the band and keeps the rest of the
        // record.
        if (!var->HistoryDeadBand) var->HistoryDeadBand = THistoryDeadBand{};
        var->HistoryDeadBand->Band = band;
        break;
    }
    return RunResult::GoOn;
}

} // namespace

// Runs the statement for one code byte and passes its run result back; a code without a case stops
// the program.
int ExecFurtherControlStatement(std::uint8_t code) {
    int result = RunResult::GoOn;
    switch (static_cast<Control>(code)) {
    case Control::AutoStartOff:
    case Control::AutoStartOn:
        // Error code 0 means that a bad reference is passed over and the program goes on.
        if (TRtObject* object = RefObject(0, result)) {
            std::lock_guard lock(ValueLock);
            object->AS = code == std::uint8_t(Control::AutoStartOn) ? 1 : 0;
        }
        return result;
    case Control::Hide:
    case Control::Show:
    case Control::ClientPlay:
    case Control::ClientLaunch:
    case Control::ClientSay:
        return ExecClientStatement(code);
    case Control::ClearChanged:
        if (TRtObject* object = RefObject(-9031, result)) {
            std::lock_guard lock(ValueLock);
            object->ValueChanged = false;
        }
        return result;
    case Control::StampNow:
        return StampNow();
    case Control::Resend:
        return Mark(1, -9048);
    case Control::ReadBack:
        return Mark(2, -9049);
    case Control::Poll:
        // Started before the reference is read, so it is called even when no object is found.
        // SendStop sets the same mark without this call.
        EngineServices().StartPollingThread();
        return Mark(16, -9053);
    case Control::SendStop:
        return Mark(16, -9053);
    case Control::StopWait:
        return StopWait();
    case Control::SetDatapoint:
        return SetDatapoint();
    case Control::SetByClass:
        return SetByClass();
    case Control::EngineCommand:
        return EngineCommand();
    case Control::Mail:
    case Control::MailAlt:
        return ExecMailStatement();
    case Control::WriteLine:
    case Control::DeleteFile:
    case Control::CloseFile:
    case Control::ReadValues:
    case Control::Exec:
        return ExecFileStatement(code);
    case Control::SendChannels:
        return SendChannels();
    case Control::ClearChannels:
        return ClearChannels();
    case Control::SetPoint:
        return SetPoint();
    case Control::SeasonDefaults:
        return SeasonDefaults();
    case Control::DeadBand:
        return DeadBand();
    default:
        return RunResult::Stop;
    }
}
