#include "common/xmlrpc/XmlRpcServer.h"

#include "common/xmlrpc/XmlRpcIntrospection.h"
#include "common/xmlrpc/XmlRpcServerConnection.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcSocket.h"
#include "common/xmlrpc/XmlRpcTools.h"

#include <malloc.h>
#include <vector>

namespace XmlRpc {

XmlRpcServer::XmlRpcServer() = default;

XmlRpcServer::~XmlRpcServer() {
    flushErrorCount(true);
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
    applyDeadlines();
    flushErrorCount(false);
}

void XmlRpcServer::requestStop() {
    stopRequested_ = true;
    wake();
}

void XmlRpcServer::serveUntilStopped(int ms) {
    while (!stopRequested_.load())
        serverWork(ms);
    stopRequested_ = false;
}

void XmlRpcServer::applyDeadlines() {
    if (connections_.empty()) return;
    using Phase = XmlRpcServerConnection::Phase;
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<XmlRpcServerConnection*, std::string>> expired;
    for (const auto& [connection, owned] : connections_) {
        int limitMs = 0;
        const char* why = nullptr;
        switch (connection->phase()) {
        case Phase::Silent:
            limitMs = silentTimeoutMs_;
            why = "nothing received within ";
            break;
        case Phase::Idle:
            limitMs = idleTimeoutMs_;
            break;
        case Phase::Receiving:
            limitMs = requestTimeoutMs_;
            why = "request not complete within ";
            break;
        case Phase::Answering:
            limitMs = requestTimeoutMs_;
            why = "answer not taken within ";
            break;
        }
        if (limitMs <= 0 || now - connection->phaseSince() < std::chrono::milliseconds(limitMs)) continue;
        expired.emplace_back(connection, why ? std::string("XmlRpcServerConnection: ") + why +
                                                   std::to_string(limitMs) + " ms; closed (peer " +
                                                   connection->peerAddress() + ")."
                                             : std::string());
    }
    for (auto& [connection, line] : expired) {
        if (!line.empty()) connectionError(line);
        connection->close();
    }
}

XmlRpcServerConnection* XmlRpcServer::stalest(const std::string& peer, bool newcomerPrivileged,
                                              bool sameAddress) const {
    XmlRpcServerConnection* chosen = nullptr;
    bool chosenPrivileged = false;
    for (const auto& [connection, owned] : connections_) {
        if (sameAddress && connection->peerAddress() != peer) continue;
        const bool privileged = !sameAddress && isPrivileged(connection->peerAddress());
        if (privileged && !newcomerPrivileged) continue;
        if (chosen) {
            // strangers go first, then those not being answered, then the one longest
            // in its phase (silent, idle, or receiving its request)
            const bool answering = connection->phase() == XmlRpcServerConnection::Phase::Answering;
            const bool chosenAnswering = chosen->phase() == XmlRpcServerConnection::Phase::Answering;
            if (privileged != chosenPrivileged) {
                if (privileged) continue;
            } else if (answering != chosenAnswering) {
                if (answering) continue;
            } else if (connection->phaseSince() >= chosen->phaseSince()) {
                continue;
            }
        }
        chosen = connection;
        chosenPrivileged = privileged;
    }
    return chosen;
}

void XmlRpcServer::connectionError(const std::string& line) {
    const Clock::time_point now = Clock::now();
    if (now - errorWindowStart_ >= std::chrono::minutes(1)) {
        flushErrorCount(true);
        errorWindowStart_ = now;
        errorLinesInWindow_ = 0;
    }
    if (errorLinesInWindow_ < kErrorLinesPerMinute) {
        ++errorLinesInWindow_;
        XmlRpcTools::error(line);
    } else {
        ++suppressedErrors_;
    }
}

void XmlRpcServer::flushErrorCount(bool force) {
    if (suppressedErrors_ == 0) return;
    if (!force && Clock::now() - errorWindowStart_ < std::chrono::minutes(1)) return;
    XmlRpcTools::error("XmlRpcServer: " + std::to_string(suppressedErrors_) +
                       " further connection errors in the last minute not shown.");
    suppressedErrors_ = 0;
    if (!force) {
        errorWindowStart_ = Clock::now();
        errorLinesInWindow_ = 0;
    }
}

void XmlRpcServer::releaseMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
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
    const bool privileged = isPrivileged(peerAddress);
    if (!privileged && maxPerPeer_ > 0) {
        std::size_t fromPeer = 0;
        for (const auto& [connection, owned] : connections_)
            if (connection->peerAddress() == peerAddress) ++fromPeer;
        if (fromPeer >= maxPerPeer_) {
            if (XmlRpcServerConnection* victim = stalest(peerAddress, false, true)) {
                connectionError("XmlRpcServer::acceptConnection: " + std::to_string(fromPeer) +
                                " connections from " + peerAddress + "; closed its stalest.");
                victim->close();
            }
        }
    }
    if (connections_.size() >= maxConnections_) {
        XmlRpcServerConnection* victim = stalest(peerAddress, privileged, false);
        if (!victim) {
            XmlRpcSocket::close(fd);
            connectionError("XmlRpcServer::acceptConnection: Too many connections (" +
                            std::to_string(connections_.size()) + "); connection refused.");
            return;
        }
        connectionError("XmlRpcServer::acceptConnection: Too many connections (" +
                        std::to_string(connections_.size()) + "); closed the stalest (peer " +
                        victim->peerAddress() + ").");
        victim->close();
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

void XmlRpcServer::adoptConnection(int fd, const std::string& peerAddress) {
    if (!XmlRpcSocket::makeNonBlocking(fd)) {
        XmlRpcSocket::close(fd);
        return;
    }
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
