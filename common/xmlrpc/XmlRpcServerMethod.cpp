/*
 * Ties registration to the object's lifetime; the destructor tests the pointer again because it
 * may have been cleared since construction.
 */
#include "common/xmlrpc/XmlRpcServerMethod.h"

#include "common/xmlrpc/XmlRpcMethodHost.h"

namespace XmlRpc {

XmlRpcServerMethod::XmlRpcServerMethod(std::string name, XmlRpcMethodHost* server)
    : name_(std::move(name)), server_(server) {
    if (server_) server_->registerMethod(this);
}

XmlRpcServerMethod::~XmlRpcServerMethod() {
    if (server_) server_->unregisterMethod(this);
}

} // namespace XmlRpc
