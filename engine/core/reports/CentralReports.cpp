// Preparation of value reports from devices of the central (interface kind
// 6000) by device family.
#include "engine/core/reports/CentralReports.h"

#include <string_view>

#include "common/DeviceCodes.h"
#include "engine/core/Queues.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/reports/ThermostatReports.h"
#include "engine/core/convert/ValueLists.h"
#include "engine/core/values/ValueSetter.h"

namespace {

using VT = TRtValueType;

void SetDevice(TRtVariable* var, const TRtValue& value) {
    SetVarValue(var, value, ChangeSource::Device, 0, ChangeOrigin::Device);
}

void SetPercent(TRtVariable* var, const TRtValue& value) {
    SetDevice(var, TRtValue::MakeInt(LevelPercent(NumericValue(value))));
}

// "LEVEL" (0.0 to 1.0) in the form of the object's value variable.
void ConvertLevel(TRtValue& value, const TRtObject& object) {
    // Relies on ValueVar being set; HandleDeviceValue drops reports of objects without one before
    // it gets here.
    const TRtVariable& var = *object.ValueVar;
    const double level = NumericValue(value);
    switch (var.Value.Type) {
    case VT::rvListItem:
        value = TRtValue::MakeInt(LevelToListIndex(level, &var), VT::rvListItem);
        break;
    case VT::rvInt:
        // A SignedLevel object keeps a negative level apart as -1, so -0.5 gives -1; for other
        // objects the level goes through LevelPercent whatever its sign.
        value = TRtValue::MakeInt(
            level < 0.0 && object.DevCode == DevCode::SignedLevel ? -1 : LevelPercent(level));
        break;
    case VT::rvDouble:
        value = TRtValue::MakeDouble(level);
        break;
    // Other variable types leave the reported value as it came; ApplyPreparedValue deals with the
    // type later.
    default:
        break;
    }
}

// Decides what PrepareThermostat does with a datapoint: pass it on, hand it to the room
// temperature logic, store it in a record variable as it is or as a percentage, or check it for a
// fault.
enum class TThermoRow { SetPoint, Temperature, Var, RoomTemp, Valve, Fault, Ignore };

struct TThermoDatapoint {
    int Code;
    std::string_view Datapoint;
    TThermoRow Row;
    // Set for Var and Valve rows only. PrepareThermostat leaves before using it for the other
    // rows, and a new kind of row without a member must do the same.
    int TRtThermostatData::*Var = nullptr;
};

// Searched by device code and datapoint together, because the same datapoint can mean different
// work: ACTUAL_TEMPERATURE drives the room temperature logic for 10011, 10012 and 10014, but is
// just stored in TempVar for 10016 and 10017.
constexpr TThermoDatapoint kThermoRows[] = {
    {10010, "SETPOINT", TThermoRow::SetPoint},
    {10010, "TEMPERATURE", TThermoRow::RoomTemp},
    {10010, "HUMIDITY", TThermoRow::Var, &TRtThermostatData::HumidityVar},
    {10011, "SET_TEMPERATURE", TThermoRow::SetPoint},
    {10011, "ACTUAL_TEMPERATURE", TThermoRow::RoomTemp},
    {10011, "ACTUAL_HUMIDITY", TThermoRow::Var, &TRtThermostatData::HumidityVar},
    {10011, "CONTROL_MODE", TThermoRow::Var, &TRtThermostatData::ModeVar},
    {10011, "BATTERY_STATE", TThermoRow::Var, &TRtThermostatData::BatteryVar},
    {10012, "SET_POINT_TEMPERATURE", TThermoRow::SetPoint},
    {10012, "ACTUAL_TEMPERATURE", TThermoRow::RoomTemp},
    {10012, "HUMIDITY", TThermoRow::Var, &TRtThermostatData::HumidityVar},
    {10012, "OPERATING_VOLTAGE", TThermoRow::Var, &TRtThermostatData::BatteryVar},
    {10012, "SET_POINT_MODE", TThermoRow::Var, &TRtThermostatData::ModeVar},
    {10014, "SET_POINT_TEMPERATURE", TThermoRow::SetPoint},
    {10014, "ACTUAL_TEMPERATURE", TThermoRow::RoomTemp},
    {10014, "HUMIDITY", TThermoRow::Var, &TRtThermostatData::HumidityVar},
    {10014, "STATE", TThermoRow::Var, &TRtThermostatData::StateVar},
    {10014, "SET_POINT_MODE", TThermoRow::Var, &TRtThermostatData::ModeVar},
    {10016, "SET_TEMPERATURE", TThermoRow::SetPoint},
    {10016, "ACTUAL_TEMPERATURE", TThermoRow::Var, &TRtThermostatData::TempVar},
    {10016, "VALVE_STATE", TThermoRow::Var, &TRtThermostatData::ValveVar},
    {10016, "CONTROL_MODE", TThermoRow::Var, &TRtThermostatData::ModeVar},
    {10016, "BATTERY_STATE", TThermoRow::Var, &TRtThermostatData::BatteryVar},
    {10016, "FAULT_REPORTING", TThermoRow::Fault},
    {10017, "SET_POINT_TEMPERATURE", TThermoRow::SetPoint},
    {10017, "ACTUAL_TEMPERATURE", TThermoRow::Var, &TRtThermostatData::TempVar},
    {10017, "LEVEL", TThermoRow::Valve, &TRtThermostatData::ValveVar},
    {10017, "SET_POINT_MODE", TThermoRow::Var, &TRtThermostatData::ModeVar},
    {10017, "OPERATING_VOLTAGE", TThermoRow::Var, &TRtThermostatData::BatteryVar},
};

// A code accepted here needs rows in kThermoRows, its set point included. Without them
// PrepareThermostat counts its reports as handled and the object's value is never written.
bool IsReportingThermostat(int dc) {
    return dc == DevCode::Thermostat || dc == DevCode::Thermostat11 || dc == DevCode::Thermostat12 ||
           dc == DevCode::Thermostat14 || dc == DevCode::Radiator16 || dc == DevCode::Radiator17;
}

// Thermostat classes: every datapoint but the set point is handled here.
bool PrepareThermostat(TQueueEntry& entry, TRtDevice& device, TRtObject& object) {
    const std::string_view dp = entry.Datapoint;
    const TThermoDatapoint* row = nullptr;
    for (const auto& r : kThermoRows)
        if (r.Code == object.DevCode && r.Datapoint == dp) {
            row = &r;
            break;
        }
    // A datapoint without a row counts as handled, so it can still reach mirror variables but not
    // the object's value.
    if (row == nullptr) return true;
    if (row->Row == TThermoRow::SetPoint) {
        // The report is noted first and then passed on with false, so that ApplyPreparedValue can
        // write the set point through ApplyThermostatValue.
        NoteSetPointReport(object, device, NumericValue(entry.Value));
        return false;
    }
    if (row->Row == TThermoRow::RoomTemp) {
        ApplyRoomTemperature(object, device, entry.Value);
        return true;
    }
    if (row->Row == TThermoRow::Fault) {
        // Only the value 6 leads to a low-battery status entry. ProcessInputQueue still holds the
        // queue's flag at this point, hence the call made for use during a drain.
        if (NumericValue(entry.Value) == 6.0 && object.Device != nullptr)
            PutStatusEntryDuringDrain(object.Device->InterfaceKind, object.Device->Address, dsLowBattery,
                                      object.Device->BT);
        return true;
    }
    // Only Var and Valve rows get this far, so row->Var below names a record member.
    TRtThermostatData* rec = ThermostatRecordOf(object, &device);
    if (rec == nullptr) return true;
    TRtVariable* var = ValidVariable(rec->*(row->Var));
    if (row->Row == TThermoRow::Valve)
        SetPercent(var, entry.Value);
    else
        SetDevice(var, entry.Value);
    return true;
}

bool PrepareCounterModule(TQueueEntry& entry, TRtObject& object) {
    const std::string_view dp = entry.Datapoint;
    if (dp == "ENERGY_COUNTER" || dp == "IEC_ENERGY_COUNTER") {
        // The length of the unit decides the scale: with "kWh" a count of 12345 becomes 12.345,
        // with "Wh" it stays 12345. The entry itself is changed, so mirror variables receive the
        // scaled number too.
        if (object.Unit.size() >= 3) entry.Value = TRtValue::MakeDouble(NumericValue(entry.Value) / 1000.0);
        SetDevice(object.ValueVar, entry.Value);
    } else if (dp == "GAS_ENERGY_COUNTER") {
        SetDevice(object.ValueVar, entry.Value);
    } else if (dp == "POWER" || dp == "GAS_POWER") {
        // Power goes to the object's companion variable, so the counter reading in ValueVar stays
        // untouched.
        SetDevice(SvVariable(object, 1), entry.Value);
    }
    // True for unknown datapoints as well: FindReportDevice lets every datapoint of this device
    // type through, and none of them may overwrite the counter by the common path.
    return true;
}

} // namespace

bool PrepareCentralReport(TQueueEntry& entry, TRtDevice& device) {
    // Owner must not be null; HandleDeviceValue has checked it.
    TRtObject& object = *device.Owner;
    const std::string_view dp = entry.Datapoint;
    const int dc = object.DevCode;
    // Done ahead of the branches below, so each of them sees a LEVEL already in the form of the
    // object's variable.
    if (dp == "LEVEL") ConvertLevel(entry.Value, object);

    if (dc == DevCode::SlatBlind && (dp == "LEVEL_SLATS" || dp == "LEVEL_2")) {
        // Without a companion variable for the slats the report falls through and is treated like
        // an ordinary value.
        if (TRtVariable* slats = SvVariable(object, 1)) {
            SetPercent(slats, entry.Value);
            return true;
        }
    }
    if (IsReportingThermostat(dc)) return PrepareThermostat(entry, device, object);
    const int type = device.DeviceType;
    if ((dc == DevCode::Energy || dc == DevCode::PowerMeter) &&
        (type == 6003 || type == 6023 || type == 6027 || type == 6028)) {
        // Scaled here but written by the common path, hence false: 2500 becomes 2.5.
        entry.Value = TRtValue::MakeDouble(NumericValue(entry.Value) / 1000.0);
        return false;
    }
    if (type == 6901) return PrepareCounterModule(entry, object);
    if (dc == DevCode::PassageCounter && dp == "PASSAGE_COUNTER_VALUE") {
        if (TRtVariable* counter = SvVariable(object, 1)) {
            // A copy is retyped so that entry.Value keeps its reported type for the mirror
            // variables, which are served after this returns true.
            TRtValue v = entry.Value;
            v.Type = VT::rvInt;
            v.Text.reset();
            SetDevice(counter, v);
            return true;
        }
    }
    // Swaps 0 and 1 in the reported state, keeping a bool a bool and making anything else an
    // integer. Passage counters are left out because their value is a count.
    if (dc != DevCode::PassageCounter && type == 6350 && device.Datapoint == "STATE") {
        TRtValue& v = entry.Value;
        const int state = v.Type == VT::rvBool ? v.Payload[0] : static_cast<int>(NumericValue(v));
        if (v.Type == VT::rvBool)
            v.SetBool(1 - state != 0);
        else
            v = TRtValue::MakeInt(1 - state);
    }
    // Not handled yet: ApplyPreparedValue writes the value if the datapoint is the device's own.
    return false;
}
