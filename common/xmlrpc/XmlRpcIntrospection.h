/*
 * Two served methods without data of their own: each hands its fixed name and the host to the base
 * class and answers from that host's table when executed.
 */
#pragma once
// The built-in methods "system.listMethods" and "system.methodHelp", and the names the
// server answers itself.

#include "common/xmlrpc/XmlRpcServerMethod.h"

namespace XmlRpc {

inline constexpr const char* kListMethodsName = "system.listMethods";
inline constexpr const char* kMethodHelpName = "system.methodHelp";
// No class here serves this name: the server runs it itself after its method table has no entry
// for it.
inline constexpr const char* kMulticallName = "system.multicall";

class ListMethods : public XmlRpcServerMethod {
public:
    explicit ListMethods(XmlRpcMethodHost* server) : XmlRpcServerMethod(kListMethodsName, server) {}
    void execute(XmlRpcValue& parameters, XmlRpcValue& result) override;
    std::string helpText() override;
};

class MethodHelp : public XmlRpcServerMethod {
public:
    explicit MethodHelp(XmlRpcMethodHost* server) : XmlRpcServerMethod(kMethodHelpName, server) {}
    void execute(XmlRpcValue& parameters, XmlRpcValue& result) override;
    std::string helpText() override;
};

} // namespace XmlRpc
