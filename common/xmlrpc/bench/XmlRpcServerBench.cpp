// Requests per second of a trivial method over kept-alive loopback connections, with
// several concurrent callers, in XML and in the Bin framing.

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using XmlRpc::XmlRpcClient;
using XmlRpc::XmlRpcServer;
using XmlRpc::XmlRpcServerMethod;
using XmlRpc::XmlRpcValue;

namespace {

class Ping : public XmlRpcServerMethod {
public:
    explicit Ping(XmlRpcServer* server) : XmlRpcServerMethod("ping", server) {}
    void execute(XmlRpcValue& parameters, XmlRpcValue& result) override {
        result = parameters[0].asInt() + 1;
    }
};

// One server on its own thread for the whole program.
class BenchServer {
public:
    // Port 0 lets the system pick a free port, which getPort then tells. The thread starts last,
    // so its first serverWork call meets a listening server.
    BenchServer() : ping_(&server_) {
        server_.setListenAddress("127.0.0.1");
        if (!server_.bindAndListen(0, 64)) std::abort();
        port_ = server_.getPort();
        thread_ = std::thread([this] {
            while (!stop_)
                server_.serverWork(50);
        });
    }
    // The loop looks at stop_ between two serverWork calls, so join waits for the running call to
    // return; destroying the thread object without the join would terminate the program.
    ~BenchServer() {
        stop_ = true;
        thread_.join();
    }
    int port() const { return port_; }

private:
    // server_ stands before ping_ because the method is built with its address; members are
    // destroyed in reverse order, so ping_ goes before the server.
    XmlRpcServer server_;
    Ping ping_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The static is built once, by whichever benchmark thread comes first, while the others wait for
// it.
BenchServer& benchServer() {
    static BenchServer server;
    return server;
}

void callPing(benchmark::State& state, const char* scheme) {
    XmlRpcClient client(std::string(scheme) + "://127.0.0.1:" + std::to_string(benchServer().port()) +
                        "/RPC2");
    XmlRpcValue parameters;
    parameters[0] = 1;
    XmlRpcValue result;
    for (auto _ : state) {
        // Parameter 1 must come back as 2. SkipWithError does not leave the loop by itself, hence
        // the break.
        if (!client.execute("ping", parameters, result) || client.faultReceived() || result.getInt() != 2) {
            state.SkipWithError("call failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_KeepAliveXml(benchmark::State& state) {
    callPing(state, "http");
}
void BM_KeepAliveBin(benchmark::State& state) {
    callPing(state, "xmlrpc_bin");
}

// A new client, and so a new connection, per call, as the engine's outgoing calls do.
void BM_NewClientPerCallXml(benchmark::State& state) {
    const std::string url = "http://127.0.0.1:" + std::to_string(benchServer().port()) + "/RPC2";
    XmlRpcValue parameters;
    parameters[0] = 1;
    for (auto _ : state) {
        XmlRpcClient client(url);
        XmlRpcValue result;
        if (!client.execute("ping", parameters, result)) {
            state.SkipWithError("call failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// ThreadRange(1, 8) runs with 1, 2, 4 and 8 callers. The rate is taken from wall time, since a
// calling thread spends part of a call waiting for the server's thread.
BENCHMARK(BM_KeepAliveXml)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_KeepAliveBin)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_NewClientPerCallXml)->Threads(1)->Threads(4)->UseRealTime();
