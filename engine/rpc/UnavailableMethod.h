#pragma once
// A served method the engine does not carry out: registered under its name, it
// answers the fault "<name>: not available" (code -1), so that callers see
// the call failed instead of an empty answer.

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>

class TUnavailableMethod : public XmlRpc::XmlRpcServerMethod {
public:
    TUnavailableMethod(std::string name, XmlRpc::XmlRpcServer& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
