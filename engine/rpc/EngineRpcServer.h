#pragma once
// The engine's RPC server: the library's server whose connections remember
// their peer's address, so that a served method can tell who calls it.

#include "engine/rpc/XmlRpcServer.h"

#include <memory>
#include <string>
#include <string_view>

class TEngineRpcServer : public XmlRpc::XmlRpcServer {
protected:
    std::unique_ptr<XmlRpc::XmlRpcServerConnection> newConnection(int fd) override;
};

// Dotted IPv4 address of the peer whose request runs on this thread; empty
// outside a request.
const std::string& CurrentCallerAddress();

// 127.0.0.0/8.
bool IsLoopbackAddress(std::string_view address);

// Tells whether a peer address belongs to a signed-on client; null until the
// client sign-on installs it.
using TSignedOnCheck = bool (*)(const std::string& address);
void SetSignedOnCheck(TSignedOnCheck check);

// The caller may control the engine and work on its files: a loopback peer or
// a signed-on client.
bool CallerIsTrusted();

// Sets the current caller for the lifetime of the object (the request's run).
class TCallerScope {
public:
    explicit TCallerScope(std::string address);
    ~TCallerScope();
    TCallerScope(const TCallerScope&) = delete;
    TCallerScope& operator=(const TCallerScope&) = delete;

private:
    std::string previous_;
};
