#include "engine/rpc/served/CentralEvents.h"
#include "common/DeviceCodes.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/DateTime.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/rpc/outgoing/DeviceCalls.h"
#include "engine/rpc/outgoing/FhtReportRequest.h"
#include "engine/rpc/outgoing/OutputSender.h"

#include <optional>
#include <shared_mutex>

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

constexpr int kRegisterPortBase = 1930;
constexpr std::int64_t kFs20RepeatMs = 300;

TRtValue ListItem(int n) {
    return TRtValue::MakeInt(n, TRtValueType::rvListItem);
}

// The value by its own type; none for a type without an engine form.
TRtValue ValueByType(const XmlRpcValue& value) {
    switch (value.type()) {
    case XmlRpcValueType::Boolean:
        return ListItem(value.getBool() ? 1 : 0);
    case XmlRpcValueType::Int:
        return TRtValue::MakeInt(value.getInt());
    case XmlRpcValueType::Double:
        return TRtValue::MakeDouble(value.getDouble());
    case XmlRpcValueType::String:
        return TRtValue::MakeText(value.getString());
    default:
        return TRtValue();
    }
}

// Boolean true/false as 1/0, Int as itself; none for other types.
std::optional<int> BoolOrInt(const XmlRpcValue& value) {
    if (value.type() == XmlRpcValueType::Boolean) return value.getBool() ? 1 : 0;
    if (value.type() == XmlRpcValueType::Int) return value.getInt();
    return std::nullopt;
}

bool OneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys)
        if (key == k) return true;
    return false;
}

} // namespace

TInterfaceOrigin DecodeInterfaceId(std::string_view id, int centralIfCount) {
    if (id.starts_with('*')) {
        id.remove_prefix(1);
        return {StringToInt(StrField(id, 1, '&')), StringToInt(StrField(id, 2, '&'))};
    }
    if (id.starts_with("Zeph")) return {1000, 100};
    if (centralIfCount > 0 && id.size() >= 4 && id[id.size() - 3] == '_') id = id.substr(id.size() - 2);
    TInterfaceOrigin origin{IfKind::Central, StringToInt(id) + kRegisterPortBase};
    if (origin.Port > 9999) origin.Kind = origin.Port == FhzPort::Fhz2000 ? IfKind::Fhz : origin.Port;
    return origin;
}

bool TFs20Filter::Accepts(std::string_view address, int value, std::int64_t tickMs) const {
    return !(address == lastAddress_ && value == lastValue_ && tickMs - lastTick_ <= kFs20RepeatMs &&
             !lastAddress_.empty());
}

void TFs20Filter::Queued(std::string_view address, int value, std::int64_t tickMs) {
    lastAddress_.assign(address);
    lastValue_ = value;
    lastTick_ = tickMs;
}

void HandleCentralEvent(const TInterfaceOrigin& origin, const std::string& address, const std::string& key,
                        const XmlRpcValue& value, TFs20Filter& fs20, std::int64_t tickMs) {
    const auto valueEvent = [&](std::string_view datapoint, TRtValue v) {
        return PutDeviceValueEvent(address, datapoint, std::move(v), origin.Port, origin.Kind);
    };
    const auto statusEvent = [&](int bits) { PutDeviceStatusEvent(origin.Kind, address, bits, origin.Port); };

    if (OneOf(key, {"PRESS_SHORT", "PRESS"})) {
        valueEvent("PRESS", ListItem(1));
    } else if (key == "PRESS_LONG") {
        valueEvent("PRESS", ListItem(2));
    } else if (key == "SENSOR") {
        valueEvent("SENSOR", ListItem(value.getBool() ? 1 : 0));
    } else if (OneOf(key, {"STATE", "STATE_UNCERTAIN", "RAINING", "SEQUENCE_OK", "MOTION"})) {
        const int n = value.type() == XmlRpcValueType::Boolean ? (value.getBool() ? 1 : 0) : value.getInt();
        valueEvent(key, ListItem(n));
    } else if (OneOf(key, {"UNREACH", "STICKY_UNREACH"})) {
        const std::optional<int> n = BoolOrInt(value);
        if (n == 1) statusEvent(dsCommunicationError);
        if (n == 0) {
            std::shared_lock tables(EngineLock); // the execution thread may free them
            ClearDeviceStatusBits(address, dsCommunicationError);
        }
    } else if (OneOf(key, {"LOWBAT", "LOW_BAT", "LOWBAT_REPORTING"})) {
        if (BoolOrInt(value) == 1) statusEvent(dsLowBattery);
    } else if (key == "ERROR") {
        if (value.getInt() == 7) statusEvent(dsSabotage);
    } else if (key == "ERROR_SABOTAGE") {
        if (value.getInt() == 1) statusEvent(dsSabotage);
    } else if (key == "SABOTAGE") {
        if (value.type() == XmlRpcValueType::Boolean && value.getBool()) statusEvent(dsSabotage);
    } else if (OneOf(key, {"ERROR_POWER", "ERROR_BATTERY"})) {
        valueEvent(key, ListItem(value.getInt()));
    } else if (key == "FS20") {
        const int n = value.getInt();
        if (fs20.Accepts(address, n, tickMs) && valueEvent("FS20", TRtValue::MakeInt(n)))
            fs20.Queued(address, n, tickMs);
    } else if (key == "WINOPEN") {
        valueEvent("WINOPEN", ListItem(value.getInt()));
    } else if (OneOf(key, {"INSTALL_TEST", "BOOT", "WORKING", "STICKY_SABOTAGE", "CONFIG_PENDING",
                           "ARM_STATE", "SECTION", "PROCESS", "ACTIVE_PROFILE"})) {
        // not mirrored
    } else if (key == "IFSIGNON") {
        PostFhtReportRequests();
    } else {
        TRtValue v = ValueByType(value);
        if (v.Type != TRtValueType::None) valueEvent(key, std::move(v));
    }
}

xmlEvent::xmlEvent(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("event", &server) {}

namespace {

// The answer to the registration keeper's "ping" (its token), no device's report.
bool IsPong(const XmlRpcValue& parameters) {
    return parameters.type() == XmlRpcValueType::Array && parameters.size() > 3 &&
           parameters.checkedAt(2).type() == XmlRpcValueType::String && parameters.checkedAt(2).getString() == "PONG" &&
           parameters.checkedAt(3).type() == XmlRpcValueType::String;
}

} // namespace

void xmlEvent::execute(XmlRpcValue& parameters, XmlRpcValue&) {
    const std::string& id = parameters.checkedAt(0).getString();
    const std::string& address = parameters.checkedAt(1).getString();
    const std::string& key = parameters.checkedAt(2).getString();
    const XmlRpcValue none;
    const XmlRpcValue& value = parameters.size() > 3 ? parameters.checkedAt(3) : none;
    if (IsPong(parameters)) {
        NotePong(value.getString(), server() ? server()->currentPeerAddress() : std::string());
        return;
    }
    NoteCentralReport(address, key, value);
    HandleCentralEvent(DecodeInterfaceId(id, CentralIfCount.load()), address, key, value, fs20_, TickMs());
}

bool xmlEvent::runsWhereParsed(const XmlRpcValue& parameters) const {
    return IsPong(parameters);
}
