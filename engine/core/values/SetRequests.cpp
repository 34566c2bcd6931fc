// Set requests of RPC peers and visualisation clients (entry kinds 5 and up).
//
// Plain objects are written through the setter with the request's kind as
// change source and origin; composite values are split into their parts.
// Thermostats take the requested set point as their value.
#include <string>

#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/devices/DeviceMessages.h"
#include "engine/core/devices/DeviceRecords.h"
#include "common/NumberText.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"
#include "engine/core/devices/ThermostatReports.h"
#include "engine/core/values/ValueSetter.h"

namespace {

int IntField(std::string_view text, int n) {
    std::string field;
    CStrField(field, 7, n, text, '%');
    bool ok = false;
    return CStrToIntOk(field, ok);
}

bool IsPlainObject(const TRtObject& object) {
    const int dc = object.DevCode;
    return dc == 10020 || dc < 10001 || dc >= 10070 || object.Device == nullptr;
}

// The set point of a thermostat request: a number, or for "SETPOINT2" the
// first of its '/'-separated fields.
TRtValue RequestedSetPoint(const TQueueEntry& entry) {
    if (!entry.Value.Text) return entry.Value;
    std::string text = *entry.Value.Text;
    if (std::string_view(entry.Datapoint) == "SETPOINT2") CStrField(text, 14, 1, *entry.Value.Text, '/');
    bool ok = false;
    const double v = CStrToDouble(text, ok);
    return TRtValue::MakeDouble(ok ? v : 0.0);
}

} // namespace

void HandleSetRequest(TQueueEntry& entry) {
    TRtObject* object = ObjectAt(entry.Index);
    if (object == nullptr || object->ValueVar == nullptr) return;
    std::uint8_t k = entry.EntryKind;
    if (TRtDevice* device = object->Device;
        device != nullptr && (device->StatusBits.load() & dsCommunicationError)) {
        if (device->ND >= 2) {
            ClearDeviceStatusBits(device->Address, dsCommunicationError);
        } else {
            device->StatusBits.fetch_and(static_cast<std::uint8_t>(~dsCommunicationError));
            device->StatusChanged.store(1);
        }
    }

    const int dc = object->DevCode;
    if (!IsPlainObject(*object)) {
        const std::string_view dp = entry.Datapoint;
        if (dp == "SETPOINT" || dp == "SETPOINT2" || dp == "SET_TEMPERATURE" || k >= 11)
            SetVarValue(object->ValueVar, RequestedSetPoint(entry), ChangeSource::Program, 1, k);
        return;
    }
    if (dc == 1301) {
        const std::string_view text =
            entry.Value.Text ? std::string_view(*entry.Value.Text) : std::string_view();
        SetVarValue(object->ValueVar, TRtValue::MakeInt(IntField(text, 1)), k, 0, k);
        SetVarValue(SvVariable(*object, 1), TRtValue::MakeInt(IntField(text, 2)), k, 0, k);
        return;
    }
    if (ApplyCompositeValue(*object, entry.Value, k)) return;
    if (dc == 10020) {
        SetVarValue(object->ValueVar, RequestedSetPoint(entry), ChangeSource::Program, 1, k);
        return;
    }
    if (k == ChangeSource::RpcSetDevice) entry.EntryKind = k = ChangeSource::Device;
    SetVarValue(object->ValueVar, entry.Value, k, 0, k);
}
