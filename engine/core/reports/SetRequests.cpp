// Set requests of RPC peers and visualisation clients (entry kinds 5 and up).
//
// Plain objects are written through the setter with the request's kind as
// change source and origin; composite values are split into their parts.
// Thermostats keep the requested set point in their records (ThermostatRequests.cpp).
#include "engine/core/reports/SetRequests.h"

#include <string>

#include "common/DeviceCodes.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/values/ThermostatRequests.h"
#include "engine/core/values/CompositeValues.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/reports/ThermostatReports.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// Plain means that the request skips the thermostat handler. FHT objects count as plain whatever
// their code's place in the range, and so does a thermostat object without a device.
bool IsPlainObject(const TRtObject& object) {
    const int dc = object.DevCode;
    return dc == DevCode::Fht || dc < DevCode::FirstThermostat || dc > DevCode::LastThermostat ||
           object.Device == nullptr;
}

} // namespace

void HandleSetRequest(TQueueEntry& entry) {
    TRtObject* object = ObjectAt(entry.Index);
    if (object == nullptr || object->ValueVar == nullptr) return;
    std::uint8_t k = entry.EntryKind;
    if (TRtDevice* device = object->Device;
        device != nullptr && (device->StatusBits.load() & dsCommunicationError)) {
        // With ND of 2 or more the bit is cleared by address instead of on this record alone.
        if (device->ND >= 2) {
            ClearDeviceStatusBits(device->Address, dsCommunicationError);
        } else {
            // The atomic AND removes just this bit, so other status bits set at the same moment
            // survive.
            device->StatusBits.fetch_and(static_cast<std::uint8_t>(~dsCommunicationError));
            device->StatusChanged.store(1);
        }
    }

    const int dc = object->DevCode;
    if (!IsPlainObject(*object)) {
        // Requests below the client kinds must name one of these datapoints, otherwise they are
        // dropped without a write. A client's request passes with any datapoint.
        const std::string_view dp = entry.Datapoint;
        if (dp == "SETPOINT" || dp == "SETPOINT2" || dp == "SET_TEMPERATURE" || k >= ChangeSource::FirstClient)
            HandleThermostatRequest(entry, *object);
        return;
    }
    if (dc == DevCode::SlatBlind) {
        const std::string_view text =
            entry.Value.Text ? std::string_view(*entry.Value.Text) : std::string_view();
        // The joined text carries two numbers: field 1 goes to the object's value, field 2 to its
        // side variable 1. A value without text is read as an empty string.
        SetVarValue(object->ValueVar, TRtValue::MakeInt(JoinedValueIntField(text, 1)), k, 0, k);
        SetVarValue(SvVariable(*object, 1), TRtValue::MakeInt(JoinedValueIntField(text, 2)), k, 0, k);
        return;
    }
    // Composite values are tried before the FHT and plain paths; once one has been applied,
    // nothing more is written.
    if (ApplyCompositeValue(*object, entry.Value, k)) return;
    if (dc == DevCode::Fht) {
        HandleFhtRequest(entry, *object);
        return;
    }
    // Changing both the entry and k makes source and origin of the write below read as a device
    // change. The branches above have already used the original kind.
    if (k == ChangeSource::RpcSetDevice) entry.EntryKind = k = ChangeSource::Device;
    SetVarValue(object->ValueVar, entry.Value, k, 0, k);
}
