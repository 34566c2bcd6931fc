#pragma once
// The engine's served methods: created explicitly, each
// registered with the door host (DoorTable.h), which registers its door with
// the server; destroyed in reverse order, each unregistering its name. The
// methods never see the server itself, so none can be served without its door.
// Each name registered here has its row in the door table (DoorTable.cpp), the
// one list of the served methods; the DoorTable tests fail for a name without one.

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
