#include "common/xmlrpc/XmlRpcServer.h"

#include "common/xmlrpc/XmlRpcIntrospection.h"
#include "common/xmlrpc/XmlRpcServerConnection.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcSocket.h"
#include "common/xmlrpc/XmlRpcTools.h"

#include <vector>

namespace XmlRpc {

XmlRpcServer::XmlRpcServer() = default;

XmlRpcServer::~XmlRpcServer() {
    dispatcher_.closeAllSources(); // every connection, and the listening socket
    for (auto& [name, method] : methods_)
        method->server_ = nullptr;
    methods_.clear();
    if (listMethods_) listMethods_->server_ = nullptr;
    if (methodHelp_) methodHelp_->server_ = nullptr;
    connections_.clear();
    closeSocket();
}

bool XmlRpcServer::bindAndListen(int port, int backlog) {
    const int fd = XmlRpcSocket::openTcpSocket();
    if (fd < 0) {
        XmlRpcTools::error("XmlRpcServer::bindAndListen: Could not create socket (" +
                           XmlRpcSocket::socketErrorText() + ").");
        return false;
    }
    closeSocket();
    setfd(fd);
    auto fail = [this](const char* what) {
        const std::string reason = XmlRpcSocket::socketErrorText();
        closeSocket();
        XmlRpcTools::error(std::string("XmlRpcServer::bindAndListen: ") + what + " (" + reason + ").");
        return false;
    };
    if (!XmlRpcSocket::makeNonBlocking(fd)) return fail("Could not set socket to non-blocking input mode");
    if (!XmlRpcSocket::allowAddressReuse(fd)) return fail("Could not set SO_REUSEADDR socket option");
    if (!XmlRpcSocket::bindAddress(fd, listenAddress_, port)) return fail("Could not bind to specified port");
    if (!XmlRpcSocket::startListening(fd, backlog)) return fail("Could not set socket in listening mode");
    XmlRpcTools::trace(2, [&] {
        return "XmlRpcServer::bindAndListen: server listening on port " + std::to_string(port) + " fd " +
               std::to_string(fd);
    });
    dispatcher_.unwatchSource(this);
    dispatcher_.watchSource(this, XmlRpcDispatch::ReadableEvent);
    return true;
}

int XmlRpcServer::getPort() const {
    return getfd() < 0 ? -1 : XmlRpcSocket::getPort(getfd());
}

void XmlRpcServer::serverWork(int ms) {
    dispatcher_.work(ms);
    closeIdleConnections();
}

void XmlRpcServer::closeIdleConnections() {
    if (idleTimeoutMs_ <= 0 || connections_.empty()) return;
    const auto limit = XmlRpcServerConnection::Clock::now() - std::chrono::milliseconds(idleTimeoutMs_);
    std::vector<XmlRpcServerConnection*> expired;
    for (const auto& [connection, owned] : connections_)
        if (connection->lastActivity() < limit) expired.push_back(connection);
    for (XmlRpcServerConnection* connection : expired) {
        if (!connection->idle())
            XmlRpcTools::error("XmlRpcServerConnection: closed after " + std::to_string(idleTimeoutMs_) +
                               " ms without progress.");
        connection->close();
    }
}

void XmlRpcServer::setIntrospection(bool enabled) {
    if (introspection_ == enabled) return;
    introspection_ = enabled;
    if (enabled) {
        if (!listMethods_) {
            listMethods_ = std::make_unique<ListMethods>(this);
            methodHelp_ = std::make_unique<MethodHelp>(this);
        } else {
            registerMethod(listMethods_.get());
            registerMethod(methodHelp_.get());
        }
    } else {
        removeMethod(kListMethodsName);
        removeMethod(kMethodHelpName);
    }
}

void XmlRpcServer::registerMethod(XmlRpcServerMethod* method) {
    methods_[method->name()] = method;
}

void XmlRpcServer::unregisterMethod(XmlRpcServerMethod* method) {
    const auto it = methods_.find(method->name());
    if (it != methods_.end() && it->second == method) methods_.erase(it);
}

void XmlRpcServer::removeMethod(const std::string& name) {
    methods_.erase(name);
}

XmlRpcServerMethod* XmlRpcServer::findMethodByName(const std::string& name) const {
    const auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : it->second;
}

void XmlRpcServer::listMethodNames(XmlRpcValue& result) const {
    result.reset();
    auto& names = result.asArray();
    for (const auto& [name, method] : methods_)
        names.emplace_back(name);
    names.emplace_back(kMulticallName);
}

unsigned XmlRpcServer::handleEvent(unsigned) {
    XmlRpcTools::log(5, "XmlRpcServer::handleEvent: accepting connection.");
    acceptConnection();
    return XmlRpcDispatch::ReadableEvent;
}

void XmlRpcServer::acceptConnection() {
    std::string peerAddress;
    const int fd = XmlRpcSocket::acceptPending(getfd(), &peerAddress);
    XmlRpcTools::log(2, "XmlRpcServer::acceptConnection: socket accepted.");
    if (fd < 0) {
        XmlRpcTools::error("XmlRpcServer::acceptConnection: Could not accept connection (" +
                           XmlRpcSocket::socketErrorText() + ").");
        return;
    }
    if (connections_.size() >= maxConnections_) {
        XmlRpcSocket::close(fd);
        XmlRpcTools::error("XmlRpcServer::acceptConnection: Too many connections (" +
                           std::to_string(connections_.size()) + "); connection refused.");
        return;
    }
    if (!XmlRpcSocket::makeNonBlocking(fd)) {
        const std::string reason = XmlRpcSocket::socketErrorText();
        XmlRpcSocket::close(fd);
        XmlRpcTools::error(
            "XmlRpcServer::acceptConnection: Could not set socket to non-blocking input mode (" + reason +
            ").");
        return;
    }
    XmlRpcTools::log(2, "XmlRpcServer::acceptConnection: creating a connection.");
    auto connection = newConnection(fd, peerAddress);
    XmlRpcServerConnection* raw = connection.get();
    connections_.emplace(raw, std::move(connection));
    connectionCount_ = connections_.size();
    dispatcher_.watchSource(raw, XmlRpcDispatch::ReadableEvent);
}

std::unique_ptr<XmlRpcServerConnection> XmlRpcServer::newConnection(int fd, const std::string& peerAddress) {
    return std::make_unique<XmlRpcServerConnection>(fd, *this, peerAddress);
}

void XmlRpcServer::dropConnection(XmlRpcServerConnection* connection) {
    dispatcher_.unwatchSource(connection);
}

void XmlRpcServer::releaseConnection(XmlRpcServerConnection* connection) {
    auto node = connections_.extract(connection);
    connectionCount_ = connections_.size();
    // node's connection is destroyed here, after the table no longer holds it
}

} // namespace XmlRpc
