// SimEnocean: an EnOcean gateway on 127.0.0.1.
//
//   SimEnocean --port PORT [--log FILE] [--engine HOST:PORT]
//
// Its exchanges are our own convention: enoconfig [own address, mode] (where
// telegrams go; mode 1 asks for teach-in), command ALIVE, setValue [address,
// datapoint, value] (the engine's device commands, logged). Control: sim.telegram
// [kind, sender, value, data] sends "enoevent" [gateway, sender, kind, value, data]
// to the enoconfig address and to the engine (--engine; kinds A5, F6, D5).
#include "testsupport/sims/SimCommon.h"

#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcParams.h"

#include <cstdio>
#include <mutex>

int main(int argc, char** argv) {
    sim::BlockStopSignals();
    sim::CommandLine line("SimEnocean", "--port PORT [OPTION]...", "An EnOcean gateway on 127.0.0.1.",
                          {{"port", "PORT", "the port to serve"},
                           {"log", "FILE", "the request log"},
                           {"engine", "HOST:PORT", "the engine that sim.telegram reports to"}});
    if (const std::optional<int> end = line.parse(argc, argv)) return *end;
    const int port = line.port("port");
    if (port < 0) return line.usageFault();
    sim::RequestLog log;
    if (line.has("log") && !log.open(line.value("log"))) {
        std::fprintf(stderr, "SimEnocean: cannot write %s\n", line.value("log").c_str());
        return 2;
    }
    std::mutex mutex;
    std::string callback;
    sim::RpcPort rpc(log);
    rpc.add("enoconfig", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(2);
        std::lock_guard lock(mutex);
        callback = params.checkedAt(0).getString();
        (void)params.checkedAt(1).getInt();
        result = XmlRpc::XmlRpcValue("");
    });
    rpc.add("command", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(1);
        if (params.checkedAt(0).getString() != "ALIVE") throw XmlRpc::XmlRpcException("unknown command", -1);
        result = XmlRpc::XmlRpcValue(1);
    });
    rpc.add("setValue", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(3);
        result = XmlRpc::XmlRpcValue("");
    });
    const std::string engine = line.value("engine");
    rpc.add("sim.telegram", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(4);
        std::string url;
        {
            std::lock_guard lock(mutex);
            url = callback;
        }
        const std::string gateway = "127.0.0.1:" + std::to_string(port);
        const XmlRpc::XmlRpcValue telegram = XmlRpc::Params(
            {gateway, params.checkedAt(1), params.checkedAt(0), params.checkedAt(2), params.checkedAt(3)});
        const bool toCallback = !url.empty() && sim::CallBack(url, "enoevent", telegram);
        const bool toEngine = !engine.empty() && sim::CallBack(engine, "enoevent", telegram);
        result = XmlRpc::XmlRpcValue(toCallback || toEngine);
    });
    if (!rpc.start(port)) {
        std::fprintf(stderr, "SimEnocean: cannot listen on 127.0.0.1:%d\n", port);
        return 3;
    }
    sim::RunUntilSignal();
    rpc.stop();
    return 0;
}
