// Drives whole connections at an in-process server through a socket pair: HTTP
// framing, pipelined requests and Bin frames, written in pieces of varying size. The
// first input byte chooses the piece size; the server must answer or close, never
// crash or hang.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcTools.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class Echo : public XmlRpc::XmlRpcServerMethod {
public:
    explicit Echo(XmlRpc::XmlRpcServer* server) : XmlRpcServerMethod("echo", server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override {
        result = parameters;
    }
};

class Fail : public XmlRpc::XmlRpcServerMethod {
public:
    explicit Fail(XmlRpc::XmlRpcServer* server) : XmlRpcServerMethod("fail", server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue&) override {
        throw XmlRpc::XmlRpcException("fail " + std::to_string(parameters.size()), 3);
    }
};

class Quiet : public XmlRpc::XmlRpcErrorHandler {
public:
    void error(std::string_view) override {}
};

XmlRpc::XmlRpcServer& Server() {
    static Quiet quiet;
    static XmlRpc::XmlRpcServer server;
    static Echo echo(&server);
    static Fail fail(&server);
    static bool once = [] {
        XmlRpc::XmlRpcTools::setErrorHandler(&quiet);
        server.setIntrospection(true);
        server.setMaxRequestSize(1 << 16);
        server.setMaxAnswerSize(1 << 18);
        server.setMaxMulticallCalls(64);
        return true;
    }();
    (void)once;
    return server;
}

// One pass of the server that does not wait, then whatever it wrote.
void Pump(XmlRpc::XmlRpcServer& server, int peer) {
    server.wake();
    server.serverWork(1000);
    char buffer[4096];
    while (::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    XmlRpc::XmlRpcServer& server = Server();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    server.adoptConnection(ends[0], "127.0.0.1");
    const std::size_t piece = 1 + data[0] % 97;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    int stalled = 0;
    while (!input.empty() && stalled < 1000) {
        const ssize_t n = ::send(ends[1], input.data(), std::min(piece, input.size()), MSG_NOSIGNAL);
        if (n > 0) {
            input.remove_prefix(static_cast<std::size_t>(n));
            stalled = 0;
        } else if (n < 0 && errno != EAGAIN) {
            break; // the server has closed
        } else {
            ++stalled;
        }
        Pump(server, ends[1]);
    }
    ::shutdown(ends[1], SHUT_WR);
    for (int pass = 0; pass < 10000 && server.connectionCount() > 0; ++pass)
        Pump(server, ends[1]);
    if (server.connectionCount() != 0) std::abort(); // the connection must end after EOF
    ::close(ends[1]);
    return 0;
}
