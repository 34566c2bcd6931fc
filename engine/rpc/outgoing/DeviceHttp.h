#pragma once
// Output entries of web devices (interface kind and BT= 10000): an HTTP GET
// of the device's page, run by the job thread.

#include "engine/core/Queues.h"

#include <optional>
#include <string>

// The request URL for the entry's value: address "/" MD= "?" [PIN=pin "&"]
// VK= "=" value; none for a value type the device takes no text of.
std::optional<std::string> DeviceHttpUrl(const std::string& address, const std::string& page,
                                         const std::string& datapoint, const TRtValue& value);

// Queues the request as a device job (slots 0 to 29); nothing when NoHardware
// is set, the object has no device or address, or no slot is free.
void sendDeviceHttp(const TQueueEntry& entry);
