/*
 * Finds the record or climate link that belongs to an object, whichever of its devices carries it.
 * The typed lookups share FindRecord, which tries the likely devices first and scans DevTable
 * last; the variable helpers turn stored indices into pointers or null. Results point into live
 * devices and are not owned by the caller.
 */
#include "engine/core/devices/DeviceRecords.h"

#include "engine/core/Tables.h"

namespace {

template <typename T> T* RecordOn(TRtDevice* device) {
    // A record of another type also gives null, so the search goes on to the next device.
    return device != nullptr && device->Extra ? device->Extra->As<T>() : nullptr;
}

template <typename T> T* FindRecord(TRtObject& room, TRtDevice* preferred) {
    if (T* r = RecordOn<T>(preferred)) return r;
    if (T* r = RecordOn<T>(room.Device)) return r;
    for (const auto& device : DevTable)
        if (device && device->Owner == &room)
            if (T* r = RecordOn<T>(device.get())) return r;
    return nullptr;
}

} // namespace

TRtThermostatData* ThermostatRecordOf(TRtObject& room, TRtDevice* preferred) {
    return FindRecord<TRtThermostatData>(room, preferred);
}

TRtFhtData* FhtRecordOf(TRtObject& room, TRtDevice* preferred) {
    return FindRecord<TRtFhtData>(room, preferred);
}

TRtShutterRun* ShutterRunOf(TRtObject& room) {
    return FindRecord<TRtShutterRun>(room, nullptr);
}

const TRtClimateLink* ClimateLinkOf(const TRtObject& room) {
    if (room.Device != nullptr && room.Device->ClimateLink) return &*room.Device->ClimateLink;
    for (const auto& device : DevTable)
        if (device && device->Owner == &room && device->ClimateLink) return &*device->ClimateLink;
    return nullptr;
}

TRtVariable* ValidVariable(int index) {
    return VariableAt(index);
}

TRtObject* ValidValueObject(int index) {
    TRtObject* object = ObjectAt(index);
    return object != nullptr && object->ValueVar != nullptr ? object : nullptr;
}

TRtVariable* SvVariable(const TRtObject& object, int n) {
    // SV numbers start at 1: n = 1 reads element 0, and 0 is rejected before the subtraction could
    // wrap.
    if (n < 1 || n > static_cast<int>(object.ViewFields.get().SV.size())) return nullptr;
    return ValidVariable(object.ViewFields.get().SV[static_cast<std::size_t>(n - 1)]);
}
