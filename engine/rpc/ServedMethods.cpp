/*
 * Creates the methods that callers can reach over RPC and owns them for as long as the engine's
 * RPC side lives. Each one is built with the server and registers there under its name. Names that
 * the engine does not carry out are registered too, with an object that answers a fault. The
 * server must outlive this list, because the methods unregister as they are destroyed.
 */
#include "engine/rpc/ServedMethods.h"

#include "engine/rpc/ComDravix.h"
#include "engine/rpc/AppRequests.h"
#include "engine/rpc/CreateVarList.h"
#include "engine/rpc/NotifyAlert.h"
#include "engine/rpc/ObjectSetMethods.h"
#include "engine/rpc/SetMacro.h"
#include "engine/rpc/TimeTableMethods.h"
#include "engine/rpc/UnavailableMethod.h"
#include "engine/rpc/VarListMethods.h"
#include "engine/rpc/VarReadMethods.h"
#include "engine/rpc/VarSetMethods.h"
#include "engine/rpc/WorkFile.h"

namespace {

// The method object stays at one address on the heap, even if the vector that owns it has to move
// its elements.
template <typename Method> std::unique_ptr<XmlRpc::XmlRpcServerMethod> Make(XmlRpc::XmlRpcServer& server) {
    return std::make_unique<Method>(server);
}

// The implemented classes bring their own RPC name; here the caller gives it, so one class serves
// many names.
std::unique_ptr<XmlRpc::XmlRpcServerMethod> Unavailable(const char* name, XmlRpc::XmlRpcServer& server) {
    return std::make_unique<TUnavailableMethod>(name, server);
}

} // namespace

TServedMethods::TServedMethods(XmlRpc::XmlRpcServer& server) {
    // Only saves reallocations: a method added below without a matching name in that list still
    // gets in.
    methods_.reserve(kServedMethodNames.size());
    methods_.push_back(Make<xmlComGetVarValueI>(server));
    methods_.push_back(Make<xmlComSetVarValueI>(server));
    methods_.push_back(Make<xmlComSetObjValName>(server));
    methods_.push_back(Make<xmlGetObjIdx>(server));
    methods_.push_back(Make<xmlCreateVarList>(server));
    methods_.push_back(Make<xmlGetVarByIdx>(server));
    methods_.push_back(Make<xmlSetVarByIdx>(server));
    methods_.push_back(Make<xmlStartMacroIdx>(server));
    methods_.push_back(Make<xmlGetVarByName>(server));
    methods_.push_back(Make<xmlSetVarByName>(server));
    methods_.push_back(Make<xmlGetVarIdx>(server));
    methods_.push_back(Make<xmlgetTimeTable>(server));
    methods_.push_back(Make<xmlsetTimeTable>(server));
    methods_.push_back(Make<xmlsetMacro>(server));
    methods_.push_back(Make<xmlGetCfgVal>(server));
    methods_.push_back(Make<xmlAppReq>(server));
    methods_.push_back(Make<xmlWorkFile>(server));
    methods_.push_back(Unavailable("newhdwmsg", server));
    methods_.push_back(Make<ComDravix>(server));
    methods_.push_back(Unavailable("event", server));
    methods_.push_back(Unavailable("listDevices", server));
    methods_.push_back(Unavailable("newDevices", server));
    methods_.push_back(Unavailable("deleteDevices", server));
    methods_.push_back(Unavailable("updateDevices", server));
    methods_.push_back(Unavailable("replaceDevices", server));
    methods_.push_back(Unavailable("readdedDevices", server));
    methods_.push_back(Unavailable("enoevent", server));
    methods_.push_back(Unavailable("interfacestart", server));
    methods_.push_back(Unavailable("datetimerequest", server));
    methods_.push_back(Make<xmlNotifyAlert>(server));
    methods_.push_back(Unavailable("getinterfaces", server));
    methods_.push_back(Unavailable("getcentraltype", server));
}

TServedMethods::~TServedMethods() {
    // Takes the methods down in reverse order of creation, "getcentraltype" first; a vector's own
    // destructor promises no order.
    while (!methods_.empty())
        methods_.pop_back();
}

// Gives copies in order of creation, which stay valid after the methods are gone.
std::vector<std::string> TServedMethods::Names() const {
    std::vector<std::string> names;
    for (const auto& method : methods_)
        names.push_back(method->name());
    return names;
}
