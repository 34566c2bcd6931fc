#pragma once
// "enoevent": a telegram the EnOcean gateway process received, turned into a
// device value report of interface kind 14000.

#include "common/xmlrpc/XmlRpcServerMethod.h"

class xmlEnoEvent : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlEnoEvent(XmlRpc::XmlRpcMethodHost& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
