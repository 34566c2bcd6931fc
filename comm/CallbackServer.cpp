/*
 * Runs an XML-RPC server on a worker thread and hands its registered calls to the callback service
 * once the policy accepts the caller's address. Starting binds the port, registers the methods and
 * then launches the thread; stopping ends the thread before taking the rest down. The methods keep
 * references to service and policy, so both must outlive a running server.
 */
#include "comm/CallbackServer.h"

#include "common/xmlrpc/XmlRpcException.h"

namespace skervil {

using XmlRpc::XmlRpcException;
using XmlRpc::XmlRpcServer;
using XmlRpc::XmlRpcServerMethod;
using XmlRpc::XmlRpcValue;

namespace {

// Throws for a refused peer, so an execute() that calls this first ends before it touches the
// service or the result.
void CheckPeer(const XmlRpc::XmlRpcMethodHost* server, PeerPolicy& policy, const std::string& method) {
    if (!policy.accepts(server->currentPeerAddress()))
        throw XmlRpcException(method + ": caller not accepted", -1);
}

} // namespace

class CallbackServer::Method : public XmlRpcServerMethod {
public:
    Method(const std::string& name, XmlRpcServer& server, CallbackService& service, PeerPolicy& policy)
        : XmlRpcServerMethod(name, &server), service_(service), policy_(policy) {}
    void execute(XmlRpcValue& params, XmlRpcValue& result) override {
        CheckPeer(server(), policy_, name());
        service_.handle(name(), params, result);
    }

private:
    CallbackService& service_;
    PeerPolicy& policy_;
};

class CallbackServer::ListMethods : public XmlRpcServerMethod {
public:
    ListMethods(XmlRpcServer& server, PeerPolicy& policy)
        : XmlRpcServerMethod("system.listMethods", &server), policy_(policy) {}
    void execute(XmlRpcValue&, XmlRpcValue& result) override {
        CheckPeer(server(), policy_, name());
        server()->listMethodNames(result);
    }

private:
    PeerPolicy& policy_;
};

CallbackServer::CallbackServer(CallbackService& service, PeerPolicy& policy)
    : service_(service), policy_(policy) {}

CallbackServer::~CallbackServer() {
    stop();
}

// Ends a running server first, so after a failed bind the old one is gone too and port_ stays -1.
bool CallbackServer::start(int port, const std::string& listenAddress) {
    stop();
    auto server = std::make_unique<XmlRpcServer>();
    server->setMaxRequestSize(kMaxRequestSize);
    server->setMaxConnections(kMaxConnections);
    if (!listenAddress.empty()) server->setListenAddress(listenAddress);
    listenAddress_ = listenAddress;
    // guard() reads listenAddress_, which must therefore be assigned before this call.
    server->setBrowserGuard(guard());
    if (!server->bindAndListen(port)) return false;
    for (const std::string& name : CallbackService::methodNames())
        methods_.push_back(std::make_unique<Method>(name, *server, service_, policy_));
    methods_.push_back(std::make_unique<ListMethods>(*server, policy_));
    port_ = server->getPort();
    // The move changes only the owner; the server object stays in place, so the references given
    // to the methods remain valid.
    server_ = std::move(server);
    XmlRpcServer* serving = server_.get();
    thread_.Start(
        [serving](TWorkerRun& run) {
            while (!run.StopRequested())
                serving->serverWorkUntilDue(kMaxWaitMs);
        },
        [serving] { serving->wake(); });
    return true;
}

XmlRpc::BrowserGuard CallbackServer::guard() const {
    XmlRpc::BrowserGuard guard;
    if (!listenAddress_.empty()) guard.hostNames.push_back(listenAddress_);
    guard.paths = requiredPaths_;
    guard.pathsRequired = pathsRequired_;
    return guard;
}

void CallbackServer::setRequiredPaths(std::vector<std::string> paths, bool required) {
    requiredPaths_ = std::move(paths);
    pathsRequired_ = required;
    if (server_) server_->setBrowserGuard(guard());
}

// The total spans restarts: 3 refusals in an earlier run and 2 in the current one give 5.
std::size_t CallbackServer::browserRefusals() const {
    return refusedBefore_ + (server_ ? server_->browserRefusals() : 0);
}

void CallbackServer::stop() {
    thread_.Stop();
    // The server's count is lost with it, so it is added to the total before the reset.
    if (server_) refusedBefore_ += server_->browserRefusals();
    // The methods were built with a pointer to the server, so they are destroyed before it.
    methods_.clear();
    server_.reset();
    port_ = -1;
}

} // namespace skervil
