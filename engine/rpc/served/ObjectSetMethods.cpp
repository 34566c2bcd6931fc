#include "engine/rpc/served/ObjectSetMethods.h"
#include "engine/rpc/served/CallerAccess.h"

#include "common/xmlrpc/XmlRpcMethodHost.h"

#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/VisuClientSlots.h"

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

constexpr int kHighestSource = 18;
// Sources below this one are device reports, not set requests: the engine cycle
// would skip them or read them as a device value, so they would change nothing.
constexpr int kLowestSetSource = 5;

// The queue check and the append are one step of the queue writer, which
// gives up after about 5 s of a busy or full queue.
int QueueSetRequest(int source, int objectIndex, const std::string& value, const std::string& datapoint) {
    const bool queued =
        PutSetRequest(static_cast<std::uint8_t>(source), objectIndex, datapoint, TRtValue::MakeText(value));
    return queued ? 1 : -1;
}

} // namespace

void xmlComSetVarValueI::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const int source = parameters[0].asInt();
    const int index = parameters[1].asInt();
    const std::string value = parameters[2].asString();
    if (source > kHighestSource || source < kLowestSetSource) {
        result[0] = -9;
        return;
    }
    // A client's slot (from its own address) wakes before its rights are read.
    const std::string caller = server() ? server()->currentPeerAddress() : std::string();
    if (source >= ChangeSource::FirstClient &&
        !WakeVisuClientSlot(source - ChangeSource::FirstClient, caller)) {
        result[0] = 0;
        return;
    }
    const TCallerAccess access = CurrentCallerAccess(*this);
    if (access.Kind != TCallerAccess::TKind::All) {
        TTableReadGuard guard(EngineLock);
        if (!MayUseObjectAt(access, index, true)) RefuseCaller(*this, access.Address);
    }
    if (value.empty()) return;
    result[0] = QueueSetRequest(source, index, value, "0");
}

void xmlComSetObjValName::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const int source = parameters[0].asInt();
    const std::string name = parameters[1].asString();
    const std::string value = parameters[2].asString();
    const std::string datapoint = parameters[3].asString();
    const TCallerAccess access = CurrentCallerAccess(*this);
    int index = -1;
    if (source >= kLowestSetSource) {
        TTableReadGuard guard(EngineLock);
        index = FindObjectByName(name);
        if (index >= 0 && !MayUseObjectAt(access, index, true)) RefuseCaller(*this, access.Address);
        if (index < 0 && access.Kind != TCallerAccess::TKind::All) RefuseCaller(*this, access.Address);
    }
    if (index < 0) {
        result[0] = -1;
        return;
    }
    if (value.empty()) return;
    result[0] = QueueSetRequest(source, index, value, datapoint);
}

void xmlStartMacroIdx::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const XmlRpcValue& target = parameters[0];
    TTableReadGuard guard(EngineLock);
    if (target.type() == XmlRpcValueType::Int) {
        const int index = target.getInt();
        if (index < 0 || index >= ObjCount()) {
            result[0] = -1;
            return;
        }
        QueueObjectProgram(index, 1);
        result[0] = 1;
    } else if (target.type() == XmlRpcValueType::String) {
        const int index = FindObjectByName(target.getString());
        if (index < 0) {
            result[0] = -1;
            return;
        }
        QueueObjectProgram(index, 1);
        result[0] = 0;
    } else {
        result[0] = 0;
    }
}
