#pragma once
// The engine's served methods: created explicitly, in table order, each
// registered with the door host (DoorTable.h), which registers its door with
// the server; destroyed in reverse order, each unregistering its name. The
// methods never see the server itself, so none can be served without its door.

#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "engine/rpc/served/DoorTable.h"

#include <memory>
#include <vector>

class TServedMethods {
public:
    explicit TServedMethods(TDoorHost& doors);
    ~TServedMethods();
    TServedMethods(const TServedMethods&) = delete;
    TServedMethods& operator=(const TServedMethods&) = delete;

private:
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServerMethod>> methods_;
};
