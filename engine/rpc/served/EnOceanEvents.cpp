/*
 * Turns each gateway telegram into at most one queued device value event. The first parameter
 * yields the port, the second the device address, and the third the telegram type, which picks the
 * branch and doubles as the datapoint name. Which later parameter holds the value depends on that
 * type. The sign-on telegram carries no value and only posts the FHT report requests.
 */
#include "engine/rpc/served/EnOceanEvents.h"
#include "common/DeviceCodes.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/rpc/outgoing/FhtReportRequest.h"
#include "engine/rpc/served/CentralEvents.h"

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {


TRtValue ListItem(int n) {
    return TRtValue::MakeInt(n, TRtValueType::rvListItem);
}

} // namespace

xmlEnoEvent::xmlEnoEvent(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("enoevent", &server) {}

void xmlEnoEvent::execute(XmlRpcValue& parameters, XmlRpcValue&) {
    const std::string& id = parameters.checkedAt(0).getString();
    const std::string& sender = parameters.checkedAt(1).getString();
    const std::string& type = parameters.checkedAt(2).getString();
    const int port = StringToInt(StrField(id, 1, 'Q'));
    const auto report = [&](const std::string& address, std::string_view datapoint, TRtValue value) {
        PutDeviceValueEvent(address, datapoint, std::move(value), port, IfKind::EnOcean);
    };
    // Evaluated only in the branches that call it, so a sign-on telegram is handled without
    // reading a fourth parameter.
    const auto markerIsInt = [&] { return parameters.checkedAt(3).type() == XmlRpcValueType::Int; };

    if (type == "F6") {
        const int button = parameters.checkedAt(4).getInt();
        // The button becomes a channel suffix: sender "X" with button 3 reports list item 1 at
        // "X:3"; a button of 0 or less reports nothing.
        if (markerIsInt() && button > 0) report(sender + ":" + IntToString(button), "F6", ListItem(1));
    } else if (type == "D5") {
        if (markerIsInt()) report(sender, "D5", ListItem(parameters.checkedAt(4).getInt()));
    } else if (type == "A5") {
        if (markerIsInt()) report(sender, "A5", TRtValue::MakeInt(parameters.checkedAt(4).getInt()));
    } else if (type == "IFSIGNON") {
        PostFhtReportRequests();
    } else {
        // Here the value is the fourth parameter itself and its XML-RPC type picks the engine
        // form: true becomes list item 1, while an Int stays a plain integer.
        const XmlRpcValue& value = parameters.checkedAt(3);
        switch (value.type()) {
        case XmlRpcValueType::Boolean:
            report(sender, type, ListItem(value.getBool() ? 1 : 0));
            break;
        case XmlRpcValueType::Int:
            report(sender, type, TRtValue::MakeInt(value.getInt()));
            break;
        case XmlRpcValueType::Double:
            report(sender, type, TRtValue::MakeDouble(value.getDouble()));
            break;
        case XmlRpcValueType::String:
            report(sender, type, TRtValue::MakeText(value.getString()));
            break;
        default: // no engine form: nothing queued
            break;
        }
    }
}
