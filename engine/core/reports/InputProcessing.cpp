// The drain of InputQueue, the device search of value reports and the final
// write of a prepared report.
#include "engine/core/reports/InputProcessing.h"

#include "common/DeviceCodes.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/reports/CentralReports.h"
#include "engine/core/reports/OtherDeviceReports.h"
#include "engine/core/reports/DeviceStatusEntries.h"
#include "engine/core/reports/SetRequests.h"
#include "engine/core/values/CompositeValues.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/reports/ThermostatReports.h"
#include "engine/core/values/ClimateControl.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Thermostat channels (owner DC= 10001 to 10019): both addresses cut at the
// report's length minus 2, so a channel suffix ":n" is ignored. A report
// address of fewer than 3 characters has no base and matches by this rule
// nothing.
bool SameThermostatBase(std::string_view report, std::string_view device) {
    // Report "ABC:1" is cut to "ABC" and matches device "ABC:4". A device address shorter than the
    // cut is compared whole and fails on its length.
    if (report.size() < 3) return false;
    const std::size_t n = report.size() - 2;
    return report.substr(0, n) == device.substr(0, std::min(n, device.size()));
}

// DC= 10020: the device's address after its first ':' (from position 1).
bool SameFhtAddress(std::string_view report, std::string_view device) {
    // Device "20:1234" matches report "1234". Without a colon after the first character there is
    // no match.
    const std::size_t colon = device.size() > 1 ? device.find(':', 1) : std::string_view::npos;
    return colon != std::string_view::npos && device.substr(colon + 1) == report;
}

// A report reaches the device: its error bits are cleared.
void ClearErrorBits(TRtDevice& device) {
    const std::uint8_t status = device.StatusBits.load();
    if ((status & dsCommunicationError) != 0) {
        // ClearDeviceStatusBits goes by address instead of by this one record. For a communication
        // error that path is limited to central devices; the low-battery bit below takes it on any
        // interface kind.
        if (device.ND >= 2 && device.InterfaceKind == IfKind::Central) {
            ClearDeviceStatusBits(device.Address, dsCommunicationError);
        } else {
            // The atomic and-operation removes just this bit and keeps others that are set at the
            // same moment.
            device.StatusBits.fetch_and(static_cast<std::uint8_t>(~dsCommunicationError));
            device.StatusChanged.store(1);
        }
    }
    if ((status & dsLowBattery) != 0) {
        if (device.ND >= 2) {
            ClearDeviceStatusBits(device.Address, dsLowBattery);
        } else {
            device.StatusBits.fetch_and(static_cast<std::uint8_t>(~dsLowBattery));
            device.StatusChanged.store(1);
        }
    }
}

// Variables of the object that mirror a datapoint of its device.
void ApplyToMirrorVariables(const TQueueEntry& entry, const TRtObject& object) {
    for (const int index : object.ViewFields.get().SV) {
        TRtVariable* var = ValidVariable(index);
        // All three bits must be set; a variable with only some of them is passed over.
        if (var == nullptr || (var->VS & (2 | 4 | 16)) != (2 | 4 | 16)) continue;
        if (var->Datapoint && *var->Datapoint == entry.Datapoint)
            SetVarValue(var, entry.Value, ChangeSource::Device, 0, ChangeOrigin::Device);
    }
}

} // namespace

void ProcessInputQueue() {
    TEntryQueue& q = InputQueue;
    // If the queue is in use, nothing is drained and the entries wait for the next call.
    if (!q.TakeBusy()) return;
    // LastIndex is read anew each round, so entries that a handler appends during the drain are
    // still processed in this pass.
    for (int i = 0; i <= q.LastIndex.load(); ++i) {
        TQueueEntry& entry = q.Entries[static_cast<std::size_t>(i)];
        if (entry.EntryKind == qkDeviceValue)
            HandleDeviceValue(entry);
        else if (entry.EntryKind == qkDeviceStatus)
            HandleDeviceStatusEntry(entry);
        else if (entry.EntryKind >= qkSetValue && entry.Index >= 0 && entry.Index < ObjCount())
            HandleSetRequest(entry);
        // Comes after the handlers, which still read the entry's value.
        ReleaseLargeText(entry);
    }
    // Reset before the flag is released, so no entry added by the next holder can be wiped out.
    q.LastIndex.store(-1);
    q.ReleaseBusy();
}

// The first device that fits by address and datapoint wins, so the order of DevTable matters.
// byRule is written only on a hit and tells whether a rule, not the device's own datapoint,
// decided it.
TRtDevice* FindReportDevice(const TQueueEntry& entry, bool* byRule) {
    const std::string_view address = entry.Address;
    const std::string_view datapoint = entry.Datapoint;
    for (const auto& slot : DevTable) {
        TRtDevice* device = slot.get();
        if (device == nullptr || device->Address.empty()) continue;
        // A device without an owner gets code 0 and so takes no part in the rules that depend on
        // the owner's code.
        const int dc = device->Owner != nullptr ? device->Owner->DevCode : 0;
        bool mark = false;
        // For this class only reports from channels 1 and 8 count; other channels are turned away
        // before the looser base comparison could accept them.
        if (dc == DevCode::Thermostat14 && !EndsWith(address, ":1") && !EndsWith(address, ":8")) continue;
        if (dc >= DevCode::FirstThermostat && dc <= DevCode::LastRoomThermostat)
            mark = SameThermostatBase(address, device->Address);
        else if (dc == DevCode::Fht)
            mark = SameFhtAddress(address, device->Address);
        if (!mark && device->Address != address) continue;

        // Runs before the datapoint is compared, so a report with a different datapoint also
        // clears the errors of each device passed on the way.
        ClearErrorBits(*device);

        if (dc == DevCode::SlatBlind)
            mark = mark || datapoint == (device->BT == 2001 ? "LEVEL_SLATS" : "LEVEL_2");
        // These types accept every datapoint; for central devices of type 6901
        // PrepareCounterModule sorts them out afterwards.
        if (device->DeviceType == 6901 || device->DeviceType == 6851) mark = true;
        if (device->InterfaceKind == IfKind::Fhz &&
            (datapoint == "FS20" || dc == DevCode::Energy || dc == DevCode::Gas))
            mark = true;
        // A thermostat matched by its address base carries mark along and so takes any datapoint,
        // which PrepareThermostat then looks up in its table.
        if (mark || device->Datapoint == datapoint) {
            if (byRule != nullptr) *byRule = mark;
            return device;
        }
    }
    return nullptr;
}

void HandleDeviceValue(TQueueEntry& entry) {
    bool byRule = false;
    TRtDevice* device = FindReportDevice(entry, &byRule);
    // The preparation and write steps dereference the owner and its ValueVar without a further
    // check, so this line has to come first.
    if (device == nullptr || device->Owner == nullptr || device->Owner->ValueVar == nullptr) return;
    const bool handled = device->InterfaceKind == IfKind::Central
                             ? PrepareCentralReport(entry, *device)
                             : PrepareOtherReport(entry, *device, byRule);
    ApplyPreparedValue(entry, *device, handled);
}

void ApplyPreparedValue(TQueueEntry& entry, TRtDevice& device, bool handled) {
    TRtObject& object = *device.Owner;
    // The object's value is written only for an unhandled report of the device's own datapoint.
    // Anything else can reach only the mirror variables, such as a humidity report that was
    // already stored in its record variable.
    if (handled || device.Datapoint != std::string_view(entry.Datapoint)) {
        ApplyToMirrorVariables(entry, object);
        return;
    }
    TRtVariable* valueVar = object.ValueVar;
    TRtValue& value = entry.Value;
    // Conversion happens before the branches below so that they see the variable's type. The three
    // excepted interface kinds pass their value on as it was reported.
    if (value.Type != valueVar->Value.Type && entry.InterfaceKind != IfKind::EnOcean &&
        entry.InterfaceKind != IfKind::LocalProcess && entry.InterfaceKind != IfKind::LocalProcess2)
        ConvertValue(valueVar->Value.Type, value, valueVar); // the setter converts what is left

    const int dc = object.DevCode;
    // Composite values get the first chance; if one takes the report, the choice by device code is
    // skipped.
    if (ApplyCompositeValue(object, value, entry.EntryKind)) return;
    switch (dc) {
    case 10010:
    case 10011:
    case 10012:
    case 10014:
    case 10016:
    case 10017:
    case 10020:
        ApplyThermostatValue(object, device, value);
        return;
    case 10060:
    case 10065:
        ApplyByteSetPoint(object, value);
        return;
    default:
        SetVarValue(valueVar, value, ChangeSource::Device, 0, ChangeOrigin::Device);
        return;
    }
}
