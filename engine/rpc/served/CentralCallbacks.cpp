#include "engine/rpc/served/CentralCallbacks.h"

#include "engine/core/DateTime.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/rpc/served/CentralEvents.h"

#include <chrono>
#include <shared_mutex>
#include <thread>

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

constexpr char kAccepted = 1;
constexpr char kBusy = 9;

void AnswerOne(XmlRpcValue& result, XmlRpcValue value) {
    result.ensureArraySize(1);
    result[0] = std::move(value);
}

// The input queue can take an entry now or within its retries (the flag is
// given back at once).
bool InputQueueTakes(const TQueueRetry& retry) {
    if (!InputQueue.TakeBusyWithin(retry.Checks, retry.PauseMs,
                                   [] { return InputQueue.LastIndex.load() < InputQueue.Capacity() - 1; }))
        return false;
    InputQueue.GiveBackBusy();
    return true;
}

} // namespace

xmlListDevices::xmlListDevices(XmlRpc::XmlRpcMethodHost& server)
    : XmlRpcServerMethod("listDevices", &server) {}

void xmlListDevices::execute(XmlRpcValue&, XmlRpcValue& result) {
    result.asArray().clear(); // the engine lists no devices of its own: an empty array
}

xmlDeviceListChange::xmlDeviceListChange(std::string name, XmlRpc::XmlRpcMethodHost& server)
    : XmlRpcServerMethod(std::move(name), &server) {}

void xmlDeviceListChange::execute(XmlRpcValue&, XmlRpcValue&) {}

xmlInterfaceStart::xmlInterfaceStart(XmlRpc::XmlRpcMethodHost& server)
    : XmlRpcServerMethod("interfacestart", &server) {}

void xmlInterfaceStart::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const std::string& name = parameters.checkedAt(0).getString();
    {
        std::shared_lock lock(EngineLock);
        for (const auto& iface : IfTable) {
            if (!iface || iface->Name != name) continue;
            iface->RegistrationState = 0;
            InterfaceRestarted = 1;
            WakeExecutionThread(); // its next cycle wakes the main loop
            break;
        }
    }
    AnswerOne(result, 1);
}

xmlDateTimeRequest::xmlDateTimeRequest(XmlRpc::XmlRpcMethodHost& server)
    : XmlRpcServerMethod("datetimerequest", &server) {}

void xmlDateTimeRequest::execute(XmlRpcValue&, XmlRpcValue& result) {
    AnswerOne(result, static_cast<int>(NowLocal()));
}

xmlGetInterfaces::xmlGetInterfaces(XmlRpc::XmlRpcMethodHost& server)
    : XmlRpcServerMethod("getinterfaces", &server) {}

void xmlGetInterfaces::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    if (InterfaceListRequested.load()) {
        AnswerOne(result, std::string(1, kBusy));
        return;
    }
    TInterfaceRequest request;
    request.Kind = parameters.checkedAt(0).getInt();
    request.Type = parameters.checkedAt(1).getInt();
    request.Address = parameters.checkedAt(2).getString();
    AnswerOne(result, std::string(1, PostInterfaceListRequest(request) ? kAccepted : kBusy));
}

xmlGetCentralType::xmlGetCentralType(XmlRpc::XmlRpcMethodHost& server)
    : XmlRpcServerMethod("getcentraltype", &server) {}

void xmlGetCentralType::execute(XmlRpcValue&, XmlRpcValue& result) {
    AnswerOne(result, std::string(1, static_cast<char>(CentralType.load())));
}

xmlNewHdwMsg::xmlNewHdwMsg(XmlRpc::XmlRpcMethodHost& server) : XmlRpcServerMethod("newhdwmsg", &server) {}

void xmlNewHdwMsg::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const int interfaceKind = parameters.checkedAt(0).getInt();
    const auto entryKind = static_cast<std::uint8_t>(parameters.checkedAt(1).getInt() & 0xFF);
    const int objectIndex = parameters.checkedAt(2).getInt();
    const std::string& datapoint = parameters.checkedAt(3).getString();
    const XmlRpcValue& value = parameters.checkedAt(4);

    if (datapoint == "COMERR") {
        if (!InputQueueTakes(kSetRequestRetry)) {
            AnswerOne(result, -1);
            return;
        }
        AnswerOne(result, 1);
        std::string name;
        {
            std::shared_lock lock(EngineLock);
            const TRtObject* object = ObjectAt(objectIndex);
            if (!object) return;
            SetDeviceEventBits(objectIndex, dsCommunicationError);
            name = object->Name;
        }
        WriteSysLog(2, LogMsg::CommunicationError, name);
        return;
    }

    TRtValue v;
    switch (value.type()) {
    case XmlRpcValueType::String:
        v = TRtValue::MakeText(value.getString());
        break;
    case XmlRpcValueType::Int:
        v = TRtValue::MakeInt(value.getInt());
        break;
    case XmlRpcValueType::Double:
        v = TRtValue::MakeDouble(value.getDouble());
        break;
    case XmlRpcValueType::Boolean:
        v = TRtValue::MakeInt(value.getBool() ? 1 : 0, TRtValueType::rvListItem);
        break;
    default:
        break;
    }
    // Only set requests: a device value or status entry would need an address.
    if (entryKind < qkSetValue || v.Type == TRtValueType::None) {
        AnswerOne(result, InputQueueTakes(kSetRequestRetry) ? 1 : -1);
        return;
    }
    const bool queued = AppendEntry(InputQueue, kSetRequestRetry, [&](TQueueEntry& e) {
        e.EntryKind = entryKind;
        e.Index = objectIndex;
        e.Value = std::move(v);
        e.Datapoint.assign(datapoint.substr(0, MaxDatapointLength));
        e.Address.clear();
        e.InterfaceKind = interfaceKind;
        e.Port = 0;
    });
    AnswerOne(result, queued ? 1 : -1);
}
