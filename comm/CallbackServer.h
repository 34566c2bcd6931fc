#pragma once
// The library's callback server: an RPC server on the own port, run by its own
// thread, whose methods check the caller against the peer policy and hand the call to
// the callback service.

#include "comm/CallbackService.h"
#include "comm/PeerPolicy.h"

#include "common/WorkerThread.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <memory>
#include <vector>

namespace skervil {

class CallbackServer {
public:
    // Bounds of what a peer may send; the server's other limits are the library's.
    static constexpr std::size_t kMaxRequestSize = 1u << 20;
    static constexpr std::size_t kMaxConnections = 16;
    // The server thread sleeps until a socket is ready, a connection's deadline is
    // due or a stop wakes it; at most this long.
    static constexpr int kMaxWaitMs = 1000;

    CallbackServer(CallbackService& service, PeerPolicy& policy);
    ~CallbackServer();
    CallbackServer(const CallbackServer&) = delete;
    CallbackServer& operator=(const CallbackServer&) = delete;

    // Listens on the port (0: a free one) on every address, or only on listenAddress
    // when given, and starts the thread. False when the port cannot be bound.
    bool start(int port, const std::string& listenAddress = {});
    void stop();
    bool running() const { return thread_.Started(); }
    int port() const { return port_; }
    // Requests refused as a web browser's (Origin, no XML, foreign Host), over
    // every start. Called by the thread that starts and stops the server.
    std::size_t browserRefusals() const;
    // The request paths served from now on (and over restarts): "/" and a
    // token each peer was given (at a sign-on or a registration); none serves
    // every path unless required is set (then none is served).
    void setRequiredPaths(std::vector<std::string> paths, bool required = false);

private:
    class Method;
    class ListMethods;

    CallbackService& service_;
    PeerPolicy& policy_;
    std::unique_ptr<XmlRpc::XmlRpcServer> server_;
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServerMethod>> methods_;
    TWorkerThread thread_;
    int port_ = -1;
    std::size_t refusedBefore_ = 0;
    std::string listenAddress_;
    std::vector<std::string> requiredPaths_;
    bool pathsRequired_ = false;

    XmlRpc::BrowserGuard guard() const;
};

} // namespace skervil
