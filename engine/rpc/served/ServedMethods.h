#pragma once
// The engine's served methods: created explicitly, in table order, with the
// server they register with; destroyed in reverse order, each unregistering
// its name.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <memory>
#include <vector>

class TServedMethods {
public:
    explicit TServedMethods(XmlRpc::XmlRpcServer& server);
    ~TServedMethods();
    TServedMethods(const TServedMethods&) = delete;
    TServedMethods& operator=(const TServedMethods&) = delete;

private:
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServerMethod>> methods_;
};
