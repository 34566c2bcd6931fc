#pragma once
// What a served method asks of the server it is registered with: its place in the
// method table, the other methods (for introspection) and the caller of the request
// being executed. The server implements it, so methods need not include the server.

#include <string>

namespace XmlRpc {

class XmlRpcServerMethod;
class XmlRpcValue;

class XmlRpcMethodHost {
public:
    virtual void registerMethod(XmlRpcServerMethod* method) = 0;
    virtual void unregisterMethod(XmlRpcServerMethod* method) = 0;
    virtual XmlRpcServerMethod* findMethodByName(const std::string& name) const = 0;
    // An Array of every registered name in byte-wise order, then "system.multicall".
    virtual void listMethodNames(XmlRpcValue& result) const = 0;
    // The dotted IPv4 address of the peer whose request is being executed (empty outside
    // a method's execute), for methods that accept only certain peers.
    virtual const std::string& currentPeerAddress() const = 0;

protected:
    ~XmlRpcMethodHost() = default;
};

} // namespace XmlRpc
