// Device status entries (kind 3): the reported bits reach the devices of the
// reported address, the system log notes them and the project's alarm
// objects receive the reporting object. Sabotage (bit 8) is never stored in
// the status bits.
#include "engine/core/reports/DeviceStatusEntries.h"
#include "common/DeviceCodes.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/DateTime.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// A low-battery message repeats for an object at most once in this time.
constexpr std::int64_t kLowBatteryRepeatSeconds = 86400;

// The device's address in the form the report uses: central devices (6000)
// without their channel (cut at the first ':' from position 8), FHZ devices
// (2000) without their family prefix (up to the first ':' from position 1).
std::string_view ComparisonAddress(std::string_view address, int interfaceKind) {
    if (interfaceKind == IfKind::Central && address.size() > 8) {
        const std::size_t colon = address.find(':', 8);
        if (colon != std::string_view::npos) return address.substr(0, colon);
    } else if (interfaceKind == IfKind::Fhz && address.size() > 1) {
        const std::size_t colon = address.find(':', 1);
        if (colon != std::string_view::npos) return address.substr(colon + 1);
    }
    return address;
}

// The alarm object receives the reporting object: its name when the alarm's
// value is a text, else its index; then the alarm's program is queued.
void FillAlarmObject(SpecialObject which, const TRtObject& reporter) {
    TRtObject* alarm = ObjectAt(SpecialObjects[which]);
    if (alarm == nullptr || alarm->ValueVar == nullptr) return;
    const TRtValue value = alarm->ValueVar->Value.Type == TRtValueType::rvText
                               ? TRtValue::MakeText(reporter.Name)
                               : TRtValue::MakeInt(reporter.Index);
    SetVarValue(alarm->ValueVar, value, ChangeSource::Device, 0, ChangeOrigin::MailFailure);
    QueueObjectProgram(alarm->Index, 1);
}

void ReportStatusBits(TRtDevice& device, TRtObject& owner, int bits) {
    device.StatusBits.fetch_or(static_cast<std::uint8_t>(bits & 0xFF));
    device.StatusChanged.store(1);
    if (bits == dsCommunicationError) {
        WriteSysLog(3, LogMsg::CommunicationError, owner.Name);
        FillAlarmObject(SpecialObject::CommErrorAlarm, owner);
    } else if (bits == dsLowBattery) {
        const std::int64_t now = NowLocal();
        if (now - owner.LastLowBatteryMessage < kLowBatteryRepeatSeconds) return;
        owner.LastLowBatteryMessage = now;
        WriteSysLog(2, LogMsg::LowBattery, owner.Name);
        FillAlarmObject(SpecialObject::LowBatteryAlarm, owner);
    }
}

void ReportSabotage(TRtObject& owner) {
    WriteSysLog(2, LogMsg::Sabotage, owner.Name);
    FillAlarmObject(SpecialObject::SabotageAlarm, owner);
    if (TRtVariable* when = SvVariable(owner, 1))
        SetVarValue(when, TRtValue::MakeInt(static_cast<std::int32_t>(NowLocal()), TRtValueType::rvDateTime),
                    ChangeSource::Device, 0, ChangeOrigin::MailFailure);
}

} // namespace

void HandleDeviceStatusEntry(TQueueEntry& entry) {
    DeviceStatusChanged.store(true);
    const std::string_view reported = entry.Address;
    for (const auto& device : DevTable) {
        if (device == nullptr || device->Address.empty()) continue;
        if (ComparisonAddress(device->Address, entry.InterfaceKind) != reported) continue;
        TRtObject* owner = device->Owner;
        if (entry.Index == dsSabotage) {
            if (owner != nullptr) ReportSabotage(*owner);
            continue;
        }
        if (owner != nullptr) {
            ReportStatusBits(*device, *owner, entry.Index);
        } else {
            device->StatusBits.fetch_or(static_cast<std::uint8_t>(entry.Index & 0xFF));
            device->StatusChanged.store(1);
        }
    }
    DeviceStatusChanged.store(true);
}
