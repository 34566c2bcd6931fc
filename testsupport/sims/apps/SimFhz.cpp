// SimFhz: an FHZ interface program on 127.0.0.1.
//
//   SimFhz [--port PORT] [--log FILE] [--ifcount N] [--serial TEXT] [--fht-code N]
//          [--engine HOST:PORT] [ARGUMENTS...]
//
// Copied into a program folder as Ambrel2 or Ambrel1 it serves the port of that
// program (12000 or 12001, moved by QUINTORDESK_PEER_PORTS) and, without --log, logs
// to its own path with ".log" appended. The first log line records its arguments.
// The FHZ programs' protocol is our own: init [callback, id, engine address, port]
// (registration; the empty id unregisters), command IFCOUNT / ALIVE / ENDPGM (ends
// the program), getValue ADDRESS FHTCODE ("[serial,code]"), setValue ADDRESS FHTCODE
// code, setValue ADDRESS ISTATE value (programs a device address), and setValue
// ADDRESS DATAPOINT value for the engine's device commands (FS20, STOP, LEVEL ...).
// Control: sim.event [kind, address, value] sends "event" [id, address, kind, value]
// to the registered callback (kinds FS20, INST-TIMEOUT, INSTHMS, INST-ES-DEV ...)
// and "event" ["10070", address, kind, value] to the engine (--engine, else the
// engine address of the last init on port 2110 moved by QUINTORDESK_PEER_PORTS),
// so the engine takes it as a report of its FHZ interface.
#include "testsupport/sims/SimCommon.h"

#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcParams.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    sim::BlockStopSignals();
    sim::CommandLine line(
        "SimFhz", "[OPTION]... [ARGUMENT]...",
        "An FHZ interface program on 127.0.0.1 (as Ambrel2 or Ambrel1 on that program's port).",
        {{"port", "PORT", "the port to serve (as Ambrel2 or Ambrel1: that program's)"},
         {"log", "FILE", "the request log (as Ambrel2 or Ambrel1: its own path with .log)"},
         {"ifcount", "N", "the interfaces IFCOUNT answers (1)", TCommandOption::WholeNumber},
         {"serial", "TEXT", "the serial number FHTCODE answers (12345)"},
         {"fht-code", "N", "the FHT code (17)", TCommandOption::WholeNumber},
         {"engine", "HOST:PORT", "the engine that sim.event reports to"}});
    if (const std::optional<int> end = line.parse(argc, argv)) return *end;
    const std::string name = BaseName(line.program());
    int port = line.port("port");
    if (port < 0 && !line.has("port")) {
        if (name == "Ambrel2") port = sim::MovedPort(12000);
        if (name == "Ambrel1") port = sim::MovedPort(12001);
    }
    if (port < 0) {
        std::fprintf(stderr, "SimFhz: --port PORT is missing or no port\n");
        return line.usageFault();
    }
    sim::RequestLog log;
    const std::string logPath = line.value("log", line.has("port") ? std::string() : line.program() + ".log");
    if (!logPath.empty() && !log.open(logPath)) {
        std::fprintf(stderr, "SimFhz: cannot write %s\n", logPath.c_str());
        return 2;
    }
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += std::string(i > 1 ? "|" : "") + argv[i];
    log.line("args " + std::to_string(argc - 1) + " " + arguments);

    std::mutex mutex;
    std::string callback, interfaceId;
    const int ifCount = static_cast<int>(line.number("ifcount", 1));
    std::string serial = line.value("serial", "12345");
    int fhtCode = static_cast<int>(line.number("fht-code", 17));

    sim::RpcPort rpc(log);
    std::string engine = line.value("engine");
    const bool engineGiven = line.has("engine");
    rpc.add("init", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(2);
        std::lock_guard lock(mutex);
        interfaceId = params.checkedAt(1).getString();
        callback = interfaceId.empty() ? std::string() : params.checkedAt(0).getString();
        if (!engineGiven && !interfaceId.empty() && params.size() >= 3 &&
            params.checkedAt(2).type() == XmlRpc::XmlRpcValueType::String && !params.checkedAt(2).getString().empty())
            engine = params.checkedAt(2).getString() + ":" + std::to_string(sim::MovedPort(2110));
        result = XmlRpc::XmlRpcValue("");
    });
    rpc.add("command", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(1);
        const std::string text = params.checkedAt(0).getString();
        if (text == "IFCOUNT")
            result = XmlRpc::XmlRpcValue(ifCount);
        else if (text == "ALIVE")
            result = XmlRpc::XmlRpcValue(1);
        else if (text == "ENDPGM") {
            result = XmlRpc::XmlRpcValue(1);
            sim::Quit();
        } else
            throw XmlRpc::XmlRpcException("unknown command " + text, -1);
    });
    rpc.add("getValue", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(2);
        if (params.checkedAt(1).getString() != "FHTCODE") throw XmlRpc::XmlRpcException("unknown key", -5);
        std::lock_guard lock(mutex);
        result = XmlRpc::XmlRpcValue("[" + serial + "," + std::to_string(fhtCode) + "]");
    });
    rpc.add("setValue", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(3);
        // ISTATE programs a device address (the value is only logged).
        if (params.checkedAt(1).getString() == "ISTATE") {
            result = XmlRpc::XmlRpcValue("");
            return;
        }
        // Any other datapoint is a device command of the engine (only logged).
        if (params.checkedAt(1).getString() != "FHTCODE") {
            result = XmlRpc::XmlRpcValue("");
            return;
        }
        const XmlRpc::XmlRpcValue& value = params.checkedAt(2);
        const int code = value.type() == XmlRpc::XmlRpcValueType::Int ? value.getInt()
                                                                      : std::atoi(value.getString().c_str());
        if (code < 0 || code > 99) throw XmlRpc::XmlRpcException("FHT code out of range", -3);
        std::lock_guard lock(mutex);
        fhtCode = code;
        result = XmlRpc::XmlRpcValue("");
    });
    rpc.add("sim.event", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(3);
        std::string url, id, engineTarget;
        {
            std::lock_guard lock(mutex);
            url = callback;
            id = interfaceId;
            engineTarget = engine;
        }
        const bool toCallback =
            !url.empty() && sim::CallBack(url, "event",
                                          XmlRpc::Params({id, params.checkedAt(1), params.checkedAt(0),
                                                          params.checkedAt(2)}));
        // 12000 - 1930: the engine's id of the FHZ interface's reports
        const bool toEngine =
            !engineTarget.empty() && sim::CallBack(engineTarget, "event",
                                                   XmlRpc::Params({"10070", params.checkedAt(1),
                                                                   params.checkedAt(0), params.checkedAt(2)}));
        result = XmlRpc::XmlRpcValue(toCallback || toEngine);
    });
    if (!rpc.start(port)) {
        std::fprintf(stderr, "SimFhz: cannot listen on 127.0.0.1:%d\n", port);
        return 3;
    }
    sim::RunUntilSignal();
    log.line("end");
    rpc.stop();
    return 0;
}
