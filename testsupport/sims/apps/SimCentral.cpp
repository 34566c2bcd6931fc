// SimCentral: a central unit on 127.0.0.1 for trying the configuration program.
//
//   SimCentral --xmlrpc PORT [--devices FILE] [--xmlrpc PORT [--devices FILE]]...
//              [--script PORT] [--log FILE] [--idle-ms MS] [--answer-ms MS] [--no-ping]
//              [--pong-ms MS] [--pongs N]
//
// Each --xmlrpc port is one central interface with its own devices (the --devices
// file after it). --script serves POST /Test.exe with the name list. Each port
// keeps one registration ("init") per interface id and per callback address, as a
// central does, and sends its events to each of them; it answers listDevices,
// getParamsetDescription, getParamset, putParamset, getValue, setValue,
// reportValueUsage, readserialnumber and ping (its "PONG" goes to each callback
// as an event; --no-ping: an unknown method). --idle-ms closes a kept
// connection idle for that long (an HTTP server's keep-alive timeout);
// --answer-ms answers every central call that long after it came (a slow
// central); --pong-ms sends each "PONG" that long after its "ping" was
// answered, --pongs N only for the first N pings (a central that calls back
// late, or stops calling back). Fixture lines (the whole example is
// testsupport/sims/fixtures/central-example.txt; a device is listed with its
// channels, each channel naming its parent, as a central lists them):
//   device ADDRESS=KEQ0000001;TYPE=HM-LC-Sw1-FM;CHILDREN=KEQ0000001:0|KEQ0000001:1
//   device ADDRESS=KEQ0000001:1;DIRECTION=2;PARENT=KEQ0000001;PARENT_TYPE=HM-LC-Sw1-FM;TYPE=SWITCH
//   description KEQ0000001:1 VALUES STATE ID=STATE;TYPE=BOOL
//   paramset KEQ0000001:1 MASTER AES_ACTIVE=0
//   value KEQ0000001:1 STATE 1     (typed by the datapoint's description: BOOL true)
//   serial KEQ0000001
//   refuse KEQ0000001:2          (reportValueUsage of that address answers false)
//   names ;@KEQ0000001=Licht Flur;
// Control: sim.event [address, datapoint, value] sends "event" to every callback
// registered at that port; its answer is true when each of them took it.
// sim.forget [] drops the port's registrations (a central that could not
// deliver its events).

#include "testsupport/SimulatedCentral.h"
#include "testsupport/sims/Fixture.h"
#include "testsupport/sims/SimCommon.h"

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

class EventMethod : public XmlRpc::XmlRpcServerMethod {
public:
    EventMethod(SimulatedCentral& central, sim::RequestLog& log)
        : XmlRpcServerMethod("sim.event", &central.server()), central_(central), log_(log) {}
    void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override {
        log_.line(std::to_string(central_.port()) + " sim.event " + sim::LogText(params));
        params.requireArraySize(3);
        result = XmlRpc::XmlRpcValue(central_.sendEvent(
            params.checkedAt(0).getString(), params.checkedAt(1).getString(), params.checkedAt(2)));
    }

private:
    SimulatedCentral& central_;
    sim::RequestLog& log_;
};

class ForgetMethod : public XmlRpc::XmlRpcServerMethod {
public:
    ForgetMethod(SimulatedCentral& central, sim::RequestLog& log)
        : XmlRpcServerMethod("sim.forget", &central.server()), central_(central), log_(log) {}
    void execute(XmlRpc::XmlRpcValue&, XmlRpc::XmlRpcValue& result) override {
        log_.line(std::to_string(central_.port()) + " sim.forget");
        central_.forgetRegistrations();
        result = XmlRpc::XmlRpcValue(true);
    }

private:
    SimulatedCentral& central_;
    sim::RequestLog& log_;
};

struct Port {
    int number = -1;
    std::string devices;
};

bool LoadFixture(SimulatedCentral& central, SimulatedCentral& scriptCentral, const std::string& path,
                 std::string& names) {
    std::vector<std::pair<std::string, std::string>> lines;
    if (!sim::ReadFixture(path, lines)) return false;
    std::map<std::string, std::string> types; // "address datapoint" -> the described TYPE
    for (const auto& [kind, rest] : lines) {
        if (kind == "device") {
            central.addDevice(sim::StructFromPairs(rest));
        } else if (kind == "description" || kind == "paramset" || kind == "value") {
            const auto [address, afterAddress] = sim::SplitWord(rest);
            const auto [key, tail] = sim::SplitWord(afterAddress);
            if (kind == "value") {
                const auto type = types.find(address + ' ' + key);
                central.setValue(address, key,
                                 sim::TypedValue(tail, type == types.end() ? std::string() : type->second));
            } else if (kind == "paramset") {
                central.setParamset(address, key, sim::StructFromPairs(tail));
            } else {
                const auto [datapoint, fields] = sim::SplitWord(tail);
                XmlRpc::XmlRpcValue d;
                XmlRpc::XmlRpcValue& fieldsOf = d[datapoint] = sim::StructFromPairs(fields);
                if (fieldsOf.contains("TYPE") && fieldsOf["TYPE"].type() == XmlRpc::XmlRpcValueType::String)
                    types[address + ' ' + datapoint] = fieldsOf["TYPE"].getString();
                central.setParamsetDescription(address, key, d);
            }
        } else if (kind == "refuse") {
            central.refuseValueUsage(rest);
        } else if (kind == "serial") {
            central.setSerialNumber(rest);
        } else if (kind == "names") {
            names += rest + "\n";
        }
    }
    scriptCentral.setNameList(names);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    sim::BlockStopSignals();
    sim::CommandLine line(
        "SimCentral", "--xmlrpc PORT [--devices FILE] [--xmlrpc PORT [--devices FILE]]... [OPTION]...",
        "A central unit on 127.0.0.1 for trying the configuration program.",
        {{"xmlrpc", "PORT", "one central interface on this port"},
         {"devices", "FILE", "the device fixture of the --xmlrpc port before it"},
         {"script", "PORT", "the script interface (POST /Test.exe) on this port"},
         {"log", "FILE", "the request log"},
         {"idle-ms", "MS", "close a kept connection idle for this long", TCommandOption::WholeNumber},
         {"answer-ms", "MS", "answer every call this long after it came", TCommandOption::WholeNumber},
         {"no-ping", "", "answer \"ping\" as an unknown method"},
         {"pong-ms", "MS", "send each \"PONG\" this long after its \"ping\"", TCommandOption::WholeNumber},
         {"pongs", "N", "send a \"PONG\" for the first N pings only", TCommandOption::WholeNumber}});
    if (const std::optional<int> end = line.parse(argc, argv)) return *end;
    std::vector<Port> ports;
    for (const auto& [name, value] : line.options()) {
        if (name == "xmlrpc") {
            ports.push_back({});
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || port < 1 || port > 65535) {
                std::fprintf(stderr, "SimCentral: bad port for --xmlrpc: %s\n", value.c_str());
                return 2;
            }
            ports.back().number = static_cast<int>(port);
        } else if (name == "devices" && !ports.empty()) {
            ports.back().devices = value;
        }
    }
    const int scriptPort = line.has("script") ? line.port("script") : -1;
    if (ports.empty() || (line.has("script") && scriptPort < 0)) {
        return line.usageFault();
    }
    sim::RequestLog log;
    if (line.has("log") && !log.open(line.value("log"))) {
        std::fprintf(stderr, "SimCentral: cannot write %s\n", line.value("log").c_str());
        return 2;
    }
    std::vector<std::unique_ptr<SimulatedCentral>> centrals;
    std::vector<std::unique_ptr<EventMethod>> events;
    std::vector<std::unique_ptr<ForgetMethod>> forgets;
    const long long idleMs = line.number("idle-ms", 0);
    if (idleMs < 0 || idleMs > 3600000) return line.usageFault();
    const long long answerMs = line.number("answer-ms", 0);
    if (answerMs < 0 || answerMs > 60000) return line.usageFault();
    const long long pongMs = line.number("pong-ms", 0);
    if (pongMs < 0 || pongMs > 60000) return line.usageFault();
    const long long pongs = line.has("pongs") ? line.number("pongs", 0) : -1;
    if (pongs > 1000000000) return line.usageFault();
    std::string names;
    for (const Port& p : ports) {
        centrals.push_back(std::make_unique<SimulatedCentral>());
        SimulatedCentral& central = *centrals.back();
        const int number = p.number;
        central.onCall = [&log, number](const std::string& method, const XmlRpc::XmlRpcValue& params) {
            log.line(std::to_string(number) + ' ' + method + ' ' + sim::LogText(params));
        };
        central.answerAfter(std::chrono::milliseconds(answerMs));
        events.push_back(std::make_unique<EventMethod>(central, log));
        forgets.push_back(std::make_unique<ForgetMethod>(central, log));
        if (idleMs > 0) central.server().setIdleTimeout(static_cast<int>(idleMs));
        central.offerPing(!line.has("no-ping"));
        central.pongAfter(std::chrono::milliseconds(pongMs));
        central.pongsAtMost(static_cast<int>(pongs));
        if (!p.devices.empty() && !LoadFixture(central, *centrals.front(), p.devices, names)) {
            std::fprintf(stderr, "SimCentral: cannot read %s\n", p.devices.c_str());
            return 2;
        }
    }
    centrals.front()->onScript = [&log, scriptPort](const std::string& request) {
        log.line(std::to_string(scriptPort) + " script " + sim::EscapeLine(request));
    };
    for (size_t i = 0; i < centrals.size(); ++i) {
        if (!centrals[i]->start(ports[i].number, i == 0 ? scriptPort : -1)) {
            std::fprintf(stderr, "SimCentral: cannot listen on 127.0.0.1:%d\n", ports[i].number);
            return 3;
        }
    }
    std::printf("SimCentral listening on 127.0.0.1\n");
    std::fflush(stdout);
    sim::RunUntilSignal();
    events.clear();
    forgets.clear();
    for (auto& central : centrals)
        central->stop();
    return 0;
}
