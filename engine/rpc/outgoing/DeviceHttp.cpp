/*
 * Turns an output entry for a web device into a GET URL and hands it to the job queue. The URL
 * builder works from its arguments alone, while the sender reads address, page and datapoint name
 * from the object table and takes only the value from the entry.
 */
#include "engine/rpc/outgoing/DeviceHttp.h"

#include "common/NumberText.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"
#include "engine/core/jobs/Jobs.h"
#include "engine/net/HttpsRequest.h"

#include <shared_mutex>

std::optional<std::string> DeviceHttpUrl(const std::string& address, const std::string& page,
                                         const std::string& datapoint, const TRtValue& value) {
    std::string valueText;
    switch (value.Type) {
    case TRtValueType::rvText:
        // A text value must not end the request line.
        valueText = EncodeRequestBreaks(value.Text.value_or(std::string()));
        break;
    case TRtValueType::rvListItem:
    case TRtValueType::rvInt:
        valueText = IntToString(value.Int());
        break;
    case TRtValueType::rvDouble:
        valueText = DoubleToString(value.Double(), 2);
        break;
    default:
        // Booleans end up here as well, so they queue no request.
        return std::nullopt;
    }
    // The part after '#' becomes the PIN: host#77 with page set, datapoint V and integer 5 gives
    // host/set?PIN=77&V=5.
    const size_t hash = address.find('#');
    const std::string url = hash == std::string::npos
                                ? address + "/" + page + "?"
                                : address.substr(0, hash) + "/" + page + "?PIN=" + address.substr(hash + 1) + "&";
    return url + datapoint + "=" + valueText;
}

void sendDeviceHttp(const TQueueEntry& entry) {
    if (NoHardware.load()) return;
    // Held until the job is queued, because object and device refer to table data.
    std::shared_lock lock(EngineLock);
    TRtObject* object = ObjectAt(entry.Index);
    if (!object || !object->Device) return;
    const TRtDevice& device = *object->Device;
    if (device.Address.size() <= 1) return;
    const std::optional<std::string> url = DeviceHttpUrl(device.Address, device.MD, device.Datapoint, entry.Value);
    if (url) queueDeviceHttpJob(kLastSenderSlot, *object, *url);
}
