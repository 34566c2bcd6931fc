#pragma once
// Base of every served method: registers itself under its name with the server it is
// given and unregisters when destroyed.

#include "common/xmlrpc/XmlRpcMethodHost.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <string>

namespace XmlRpc {

class XmlRpcServer;

class XmlRpcServerMethod {
public:
    // server: the server to register with (an XmlRpcServer), or none.
    explicit XmlRpcServerMethod(std::string name, XmlRpcMethodHost* server = nullptr);
    virtual ~XmlRpcServerMethod();
    XmlRpcServerMethod(const XmlRpcServerMethod&) = delete;
    XmlRpcServerMethod& operator=(const XmlRpcServerMethod&) = delete;

    const std::string& name() const { return name_; }
    XmlRpcMethodHost* server() const { return server_; }

    // The method's body. parameters: the call's parameter list (an Array; Invalid for an
    // XML call without parameters). Fills result; may throw XmlRpcException to answer
    // with a fault.
    virtual void execute(XmlRpcValue& parameters, XmlRpcValue& result) = 0;
    // True when this call guards what it reads and writes with its own locks and needs
    // no order with other connections' calls: a server with I/O threads then runs it on
    // the I/O thread that parsed it, beside other such calls and beside the server
    // thread's, instead of handing it to the server thread. Asked before execute, on
    // that I/O thread.
    virtual bool runsWhereParsed(const XmlRpcValue& parameters) const {
        (void)parameters;
        return false;
    }
    // Answered by "system.methodHelp".
    virtual std::string helpText() { return {}; }

private:
    friend class XmlRpcServer; // clears server_ when the server goes first

    std::string name_;
    XmlRpcMethodHost* server_;
};

} // namespace XmlRpc
