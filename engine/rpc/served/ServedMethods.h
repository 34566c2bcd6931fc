#pragma once
// The engine's served methods: created explicitly, in table order, each
// behind its door (DoorTable.h) registered with the server; destroyed in
// reverse order, each unregistering its name.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "engine/rpc/served/DoorTable.h"

#include <memory>
#include <vector>

class TServedMethods {
public:
    explicit TServedMethods(XmlRpc::XmlRpcServer& server);
    ~TServedMethods();
    TServedMethods(const TServedMethods&) = delete;
    TServedMethods& operator=(const TServedMethods&) = delete;

private:
    TDoorHost doors_; // before the methods: they unregister with it
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServerMethod>> methods_;
};
