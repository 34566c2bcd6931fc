#pragma once
// The central's and the interface processes' other callbacks: the device
// list methods, "interfacestart", "datetimerequest", "getinterfaces",
// "getcentraltype" and "newhdwmsg". Each is taken only from a callback peer
// (CallbackPeers.h).

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>

// "listDevices": an empty Array (the engine mirrors no device list).
class xmlListDevices : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlListDevices(XmlRpc::XmlRpcMethodHost& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "newDevices", "deleteDevices", "updateDevices", "replaceDevices",
// "readdedDevices": no effect, no result.
class xmlDeviceListChange : public XmlRpc::XmlRpcServerMethod {
public:
    xmlDeviceListChange(std::string name, XmlRpc::XmlRpcMethodHost& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "interfacestart"(name): the first interface of that name goes back to
// registration state 0 and the main loop registers it again. Answers [1].
class xmlInterfaceStart : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlInterfaceStart(XmlRpc::XmlRpcMethodHost& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "datetimerequest": [local seconds since 1970].
class xmlDateTimeRequest : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlDateTimeRequest(XmlRpc::XmlRpcMethodHost& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "getinterfaces"(kind, type, address): the main loop sends "setinterface"
// for every interface of kind and type. Answers the one-character text of
// code 1, or code 9 while an earlier request waits.
class xmlGetInterfaces : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetInterfaces(XmlRpc::XmlRpcMethodHost& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "getcentraltype": the one-character text whose code is CentralType.
class xmlGetCentralType : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlGetCentralType(XmlRpc::XmlRpcMethodHost& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};

// "newhdwmsg"(interface kind, entry kind, object index, datapoint, value):
// "COMERR" marks the object's device with a communication error; anything
// else becomes a set request entry. Answers [1], or [-1] when the input
// queue stays busy or full for about 5 s.
class xmlNewHdwMsg : public XmlRpc::XmlRpcServerMethod {
public:
    explicit xmlNewHdwMsg(XmlRpc::XmlRpcMethodHost& server);
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override;
};
