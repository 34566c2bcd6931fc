#include "engine/rpc/served/ServedMethods.h"

#include "engine/rpc/served/AppRequests.h"
#include "engine/rpc/served/CentralCallbacks.h"
#include "engine/rpc/served/CentralEvents.h"
#include "engine/rpc/served/ComDravix.h"
#include "engine/rpc/served/CreateVarList.h"
#include "engine/rpc/served/EnOceanEvents.h"
#include "engine/rpc/served/NotifyAlert.h"
#include "engine/rpc/served/ObjectSetMethods.h"
#include "engine/rpc/served/SetMacro.h"
#include "engine/rpc/served/TimeTableMethods.h"
#include "engine/rpc/served/VarListMethods.h"
#include "engine/rpc/served/VarReadMethods.h"
#include "engine/rpc/served/VarSetMethods.h"
#include "engine/rpc/served/WorkFile.h"

namespace {

template <typename Method>
std::unique_ptr<XmlRpc::XmlRpcServerMethod> Make(XmlRpc::XmlRpcMethodHost& server) {
    return std::make_unique<Method>(server);
}

} // namespace

TServedMethods::TServedMethods(TDoorHost& server) {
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
    methods_.push_back(Make<xmlNewHdwMsg>(server));
    methods_.push_back(Make<ComDravix>(server));
    methods_.push_back(Make<xmlEvent>(server));
    methods_.push_back(Make<xmlListDevices>(server));
    methods_.push_back(std::make_unique<xmlDeviceListChange>("newDevices", server));
    methods_.push_back(std::make_unique<xmlDeviceListChange>("deleteDevices", server));
    methods_.push_back(std::make_unique<xmlDeviceListChange>("updateDevices", server));
    methods_.push_back(std::make_unique<xmlDeviceListChange>("replaceDevices", server));
    methods_.push_back(std::make_unique<xmlDeviceListChange>("readdedDevices", server));
    methods_.push_back(Make<xmlEnoEvent>(server));
    methods_.push_back(Make<xmlInterfaceStart>(server));
    methods_.push_back(Make<xmlDateTimeRequest>(server));
    methods_.push_back(Make<xmlNotifyAlert>(server));
    methods_.push_back(Make<xmlGetInterfaces>(server));
    methods_.push_back(Make<xmlGetCentralType>(server));
}

TServedMethods::~TServedMethods() {
    while (!methods_.empty())
        methods_.pop_back();
}
