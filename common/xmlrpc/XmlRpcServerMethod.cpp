#include "common/xmlrpc/XmlRpcServerMethod.h"

#include "common/xmlrpc/XmlRpcServer.h"

namespace XmlRpc {

XmlRpcServerMethod::XmlRpcServerMethod(std::string name, XmlRpcServer* server)
    : name_(std::move(name)), server_(server) {
    if (server_) server_->registerMethod(this);
}

XmlRpcServerMethod::~XmlRpcServerMethod() {
    if (server_) server_->unregisterMethod(this);
}

} // namespace XmlRpc
