/*
 * Runs the climate control that fits a thermostat object, reading the object's current value. The
 * caller must therefore have stored the switch point's value first.
 */
#include "engine/core/schedule/TimeTableClimate.h"

#include "engine/core/values/ClimateControl.h"
#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/Records.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"

namespace {

bool HeatingClass(int devCode) {
    return devCode == DevCode::Thermostat || devCode == DevCode::Thermostat11 || devCode == DevCode::Thermostat12 ||
           devCode == DevCode::Thermostat14;
}

// A missing variable counts as 0.0, so callers need no null test.
double AsDouble(const TRtVariable* var) {
    return var ? GetVarValueAs(*var, TRtValueType::rvDouble).Double() : 0.0;
}

} // namespace

void ApplyTimeTableClimate(TRtObject& object) {
    if (object.DevCode < DevCode::FirstThermostat || object.DevCode > DevCode::LastRoomThermostat ||
        !object.Device)
        return;
    if (!object.ViewFields.get().SITable.empty()) {
        ThermostatControl(1, object, AsDouble(object.ValueVar), -1.0, 0.0, 0, 1);
        return;
    }
    // The flag and Extra are tested before Extra is dereferenced below; an Extra that yields no
    // thermostat record ends the call without any control.
    if (!HeatingClass(object.DevCode) || !object.ClimateControlFlag || !object.Device->Extra)
        return;
    if (TRtThermostatData* record = object.Device->Extra->As<TRtThermostatData>())
        HeatingControl(object, *record, AsDouble(VariableAt(record->TempVar)), 0.0);
}
