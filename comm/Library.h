#pragma once
// The library's one state: the callback service and server, the peer policy and the
// outgoing calls with their time-outs. Its trace lines (a peer that could not be
// reached, a request refused) go to standard error only while the environment
// variable SKERVIL_TRACE is set to other than "0": a lost engine is the window
// program's to report, in its own words.

#include "comm/CallbackServer.h"
#include "comm/CallbackService.h"
#include "comm/PeerPolicy.h"

#include "common/xmlrpc/XmlRpcValue.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace skervil {

// Where a call goes: an address as the caller gives it ("host", "host:port", with or
// without "scheme://" and a path); a port in the address replaces the port argument.
struct Target {
    std::string host;
    int port = 0;
};
bool ParseTarget(const std::string& address, int port, Target& target);

struct Reply {
    // NotReached: no connection was made and nothing was sent (XmlRpcClient::notReached);
    // Failed: any other call without a readable answer.
    enum class Status { Ok, Failed, NotReached, Fault };
    Status status = Status::Failed;
    XmlRpc::XmlRpcValue value; // the result, or the fault struct
    bool ok() const { return status == Status::Ok; }
};

class Library {
public:
    static constexpr int kDefaultConnectTimeoutMs = 3000;
    static constexpr int kDefaultReplyTimeoutMs = 15000;

    static Library& instance();
    ~Library();

    // 1 when the server runs on the port (and listen address: empty for every
    // address) afterwards, else 0.
    int startServer(int port, const std::string& listenAddress = {});
    void stopServer();

    // One call with a new client, bounded by the time-outs. The target's host joins the
    // peers the callback server accepts.
    Reply call(const Target& target, const std::string& method, const XmlRpc::XmlRpcValue& params);
    void setTimeouts(int connectMs, int replyMs);
    // The local address this machine uses to reach the target's host (no packet is
    // sent); empty when the host cannot be resolved or reached.
    static std::string localAddressTowards(const Target& target);

    PeerPolicy& policy() { return policy_; }
    // Calls the callback server refused: by the peer policy and as a web browser's.
    std::size_t refusedCalls();
    // A fresh push token for a sign-on: 32 hex digits from the system's random
    // source; empty when it gave none.
    static std::string newPushToken();
    // The request path of the engine's pushes after a sign-on ("/token"); empty
    // when the engine took no token: the callback server then serves every path.
    void setCallbackPath(const std::string& path);
    std::string callbackPath();
    // The callback address to register at a peer (a central, gateway or interface
    // program): the address with "/token" added, a fresh token for each
    // registration, which the callback server serves from then on besides the
    // sign-on's path. An address that already has a path, or no fresh token, is
    // given unchanged.
    std::string registerCallback(const Target& peer, const std::string& callbackAddress);
    // For the peer's unregistration: the address as last registered there (the
    // peer forgets the registration by it); its path is served no longer.
    std::string unregisterCallback(const Target& peer, const std::string& callbackAddress);
    // After a registration the peer did not take: its path is served no longer.
    void dropRegistration(const Target& peer);
    CallbackService& service() { return service_; }

private:
    Library();

    PeerPolicy policy_;
    CallbackService service_;
    std::mutex serverMutex_;
    std::unique_ptr<CallbackServer> server_;
    std::string listenAddress_;
    std::string callbackPath_;                             // guarded by serverMutex_
    bool signOnWithoutToken_ = false;                      // guarded by serverMutex_
    std::map<std::string, std::string> registrationPaths_; // "host:port" -> "/token", guarded by serverMutex_
    bool registered_ = false; // a registration had a token: paths stay required, guarded by serverMutex_

    // The paths to serve (none: every path, unless required). The caller holds serverMutex_.
    std::vector<std::string> servedPaths() const;
    bool pathsRequired() const;
    void applyPaths();
    std::atomic<int> connectTimeoutMs_{kDefaultConnectTimeoutMs};
    std::atomic<int> replyTimeoutMs_{kDefaultReplyTimeoutMs};
};

} // namespace skervil
