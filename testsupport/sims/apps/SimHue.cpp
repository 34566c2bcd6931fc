// SimHue: a Hue bridge and a Lightify gateway on 127.0.0.1.
//
//   SimHue [--http PORT] [--lightify PORT] [--control PORT] [--local PORT]... [--log FILE]
//          [--pressed] [--key TEXT] [--lightify-silent] [--lights FILE] [--nodes FILE]
//          [--engine HOST:PORT]
//
// HTTP: POST /api registers: with the link button pressed (--pressed, or sim.press
// [true] on the control port) [{"success":{"username":KEY}}], otherwise the error
// "link button not pressed". GET /api/KEY/lights answers two lights for the key
// handed out (or the body in --lights FILE), "unauthorized user" for any other.
// PUT /api/KEY/lights/N/state switches a light: one "success" entry per member of
// the body ({"on":true,"bri":200} ...), the error "resource not available" for a
// light the bridge does not have.
// Lightify: a probe is answered with node records of 50 bytes behind an 11-byte
// header (kind at byte 10 of a record, zero-ended name at byte 26), or the bytes of
// --nodes FILE, unless --lightify-silent.
// --local PORT serves the lamp interface processes as the engine calls them (ports
// 15112 for Hue, 15114 for Lightify): setValue [bus 500/600, gateway address, lamp
// address GATEWAY:N, datapoint, value] answers [0], or [-1] for a lamp number the
// bridge does not have; setinterface is taken. With --engine HOST:PORT the control
// method sim.event [bus, address, datapoint, value] of a --local port sends the
// engine "event" ["*5000&bus", address, datapoint, value], a lamp's report as the
// interface process passes it on. Every request is logged on one line.
#include "testsupport/sims/SimCommon.h"
#include "testsupport/sims/TcpListener.h"

#include "common/xmlrpc/XmlRpcParams.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

std::string HttpReply(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

const char* const kLights =
    R"({"1":{"state":{"on":true,"bri":254,"ct":366,"reachable":true},"type":"Extended color light",)"
    R"("name":"Wohnzimmer","modelid":"LCT015","uniqueid":"00:17:88:01:00:bd:c7:b9-0b"},)"
    R"("2":{"state":{"on":false,"bri":100,"reachable":true},"type":"Dimmable light",)"
    R"("name":"Flur","modelid":"LWB010","uniqueid":"00:17:88:01:02:aa:12:34-0b"}})";

// The light numbers of the lights body: its top-level keys.
std::vector<std::string> LightNumbers(const std::string& lights) {
    std::vector<std::string> out;
    int depth = 0;
    for (size_t i = 0; i < lights.size(); ++i) {
        const char c = lights[i];
        if (c == '{') ++depth;
        if (c == '}') --depth;
        if (c == '"' && depth == 1) {
            const size_t end = lights.find('"', i + 1);
            if (end == std::string::npos) break;
            out.push_back(lights.substr(i + 1, end - i - 1));
            i = end;
            // skip the member's value up to its opening brace
            const size_t brace = lights.find('{', i);
            if (brace == std::string::npos) break;
            i = brace - 1;
        }
    }
    return out;
}

// The member names of a flat JSON object with their raw values: {"on":true,"bri":200}.
std::vector<std::pair<std::string, std::string>> FlatMembers(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = body.find('{');
    while (i != std::string::npos) {
        const size_t nameStart = body.find('"', i);
        if (nameStart == std::string::npos) break;
        const size_t nameEnd = body.find('"', nameStart + 1);
        const size_t colon = nameEnd == std::string::npos ? nameEnd : body.find(':', nameEnd);
        if (colon == std::string::npos) break;
        size_t end = body.find_first_of(",}", colon);
        if (end == std::string::npos) end = body.size();
        std::string value = body.substr(colon + 1, end - colon - 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        out.emplace_back(body.substr(nameStart + 1, nameEnd - nameStart - 1), value);
        i = end < body.size() && body[end] == ',' ? end : std::string::npos;
    }
    return out;
}

// One Lightify node record: 50 bytes, the kind at byte 10, the name from byte 26.
std::string LightifyNode(int number, unsigned char kind, const std::string& name) {
    std::string record(50, '\0');
    record[0] = static_cast<char>(number);
    for (int i = 0; i < 8; ++i)
        record[2 + i] = static_cast<char>(0x84 + i * number); // the node's radio address
    record[10] = static_cast<char>(kind);
    record[18] = 1; // on
    record.replace(26, std::min<size_t>(name.size(), 15), name.substr(0, 15));
    return record;
}

// The default Lightify answer: two nodes behind the 11-byte header, whose first two
// bytes count the bytes that follow them.
std::string DefaultLightifyReply() {
    std::string nodes = LightifyNode(1, 10, "Kueche") + LightifyNode(2, 4, "Bad");
    std::string header("\x00\x00\x01\x13\x01\x02\x03\x04\x00\x02\x00", 11);
    const size_t following = header.size() + nodes.size() - 2;
    header[0] = static_cast<char>(following & 0xFF);
    header[1] = static_cast<char>(following >> 8);
    return header + nodes;
}

// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    sim::BlockStopSignals();
    sim::CommandLine line("SimHue", "[OPTION]...", "A Hue bridge and a Lightify gateway on 127.0.0.1.",
                          {{"http", "PORT", "the bridge's HTTP port"},
                           {"lightify", "PORT", "the Lightify gateway's port"},
                           {"control", "PORT", "the control port (sim.press)"},
                           {"local", "PORT", "a lamp interface process as the engine calls it (repeatable)"},
                           {"log", "FILE", "the request log"},
                           {"pressed", "", "the link button is pressed"},
                           {"key", "TEXT", "the user name a registration hands out"},
                           {"lightify-silent", "", "the gateway answers no probe"},
                           {"lights", "FILE", "the body of GET /api/KEY/lights"},
                           {"nodes", "FILE", "the bytes of the gateway's answer"},
                           {"engine", "HOST:PORT", "the engine that sim.event of a --local port reports to"}});
    if (const std::optional<int> end = line.parse(argc, argv)) return *end;
    const int httpPort = line.port("http");
    const int lightifyPort = line.port("lightify");
    const int controlPort = line.port("control");
    if (httpPort < 0 && lightifyPort < 0 && !line.has("local")) {
        std::fprintf(stderr, "SimHue: --http, --lightify or --local is needed\n");
        return line.usageFault();
    }
    sim::RequestLog log;
    if (line.has("log") && !log.open(line.value("log"))) {
        std::fprintf(stderr, "SimHue: cannot write %s\n", line.value("log").c_str());
        return 2;
    }
    std::atomic<bool> pressed{line.has("pressed")};
    const std::string key = line.value("key", "3kDq8Fz1RJmW2vX9cYtLpA7sNbE5uGhK0oQiTeVw");
    const bool silent = line.has("lightify-silent");
    std::string lights = kLights;
    std::string nodes;
    if ((line.has("lights") && !ReadWholeFile(line.value("lights"), lights)) ||
        (line.has("nodes") && !ReadWholeFile(line.value("nodes"), nodes))) {
        std::fprintf(stderr, "SimHue: cannot read a fixture file\n");
        return 2;
    }

    sim::TcpListener http([&](int fd) {
        std::string trailing;
        const std::string request = sim::ReadHttpRequest(fd, &trailing);
        if (request.empty()) return;
        log.line(std::to_string(httpPort) + " http " + sim::EscapeLine(request + trailing));
        std::string body;
        if (request.rfind("POST /api ", 0) == 0) {
            body = pressed
                       ? R"([{"success":{"username":")" + key + R"("}}])"
                       : R"([{"error":{"type":101,"address":"","description":"link button not pressed"}}])";
        } else if (request.rfind("GET /api/" + key + "/lights ", 0) == 0) {
            body = lights;
        } else if (request.rfind("PUT /api/" + key + "/lights/", 0) == 0) {
            const size_t from = 9 + key.size() + 8;
            const size_t slash = request.find('/', from);
            const size_t stateEnd = request.find(' ', from);
            const std::string number = request.substr(from, slash == std::string::npos ? 0 : slash - from);
            const std::string path = request.substr(from - 8, stateEnd - (from - 8));
            const size_t bodyStart = request.find("\r\n\r\n");
            const std::string sent = bodyStart == std::string::npos ? std::string() : request.substr(bodyStart + 4);
            const std::vector<std::string> numbers = LightNumbers(lights);
            if (std::find(numbers.begin(), numbers.end(), number) == numbers.end() ||
                path != "/lights/" + number + "/state") {
                body = R"([{"error":{"type":3,"address":")" + path + R"(","description":"resource, )" + path +
                       R"(, not available"}}])";
            } else {
                body = "[";
                for (const auto& [name, value] : FlatMembers(sent)) {
                    if (body.size() > 1) body += ',';
                    body += R"({"success":{")" + path + "/" + name + R"(":)" + value + "}}";
                }
                body += "]";
            }
        } else if (request.rfind("GET /api/", 0) == 0 || request.rfind("PUT /api/", 0) == 0) {
            body = R"([{"error":{"type":1,"address":"/","description":"unauthorized user"}}])";
        } else {
            sim::SendAll(fd, HttpReply("400 Bad Request", "{}"));
            return;
        }
        sim::SendAll(fd, HttpReply("200 OK", body));
    });
    sim::TcpListener lightify([&](int fd) {
        const std::string probe = sim::ReadAvailable(fd, 500);
        log.line(std::to_string(lightifyPort) + " lightify " + Hex(probe));
        if (silent || probe.empty()) {
            sim::ReadAvailable(fd, 3000);
            return;
        }
        if (!nodes.empty()) {
            sim::SendAll(fd, nodes);
            return;
        }
        sim::SendAll(fd, DefaultLightifyReply());
    });
    sim::RpcPort control(log);
    control.add("sim.press", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(1);
        pressed = params.checkedAt(0).getBool();
        result = XmlRpc::XmlRpcValue(true);
    });
    // The lamp interface processes: the engine's lamp commands.
    const std::string engine = line.value("engine");
    std::vector<std::unique_ptr<sim::RpcPort>> locals;
    for (const std::string& text : line.all("local")) {
        char* end = nullptr;
        const long port = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || port < 1 || port > 65535) {
            std::fprintf(stderr, "SimHue: bad port for --local: %s\n", text.c_str());
            return 2;
        }
        locals.push_back(std::make_unique<sim::RpcPort>(log));
        sim::RpcPort& local = *locals.back();
        local.add("setValue", [&lights](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
            params.requireArraySize(5);
            (void)params.checkedAt(0).getInt();
            const std::string address = params.checkedAt(2).getString();
            const size_t colon = address.rfind(':');
            const std::string number = colon == std::string::npos ? address : address.substr(colon + 1);
            const std::vector<std::string> numbers = LightNumbers(lights);
            const bool known = std::find(numbers.begin(), numbers.end(), number) != numbers.end();
            result = XmlRpc::Params({known ? 0 : -1});
        });
        local.add("setinterface", [](XmlRpc::XmlRpcValue&, XmlRpc::XmlRpcValue& result) {
            result = XmlRpc::XmlRpcValue(1);
        });
        local.add("sim.event", [&engine](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
            params.requireArraySize(4);
            const std::string origin = "*5000&" + std::to_string(params.checkedAt(0).getInt());
            result = XmlRpc::XmlRpcValue(
                !engine.empty() &&
                sim::CallBack(engine, "event",
                              XmlRpc::Params({origin, params.checkedAt(1), params.checkedAt(2), params.checkedAt(3)})));
        });
        if (!local.start(static_cast<int>(port))) {
            std::fprintf(stderr, "SimHue: cannot listen on 127.0.0.1:%ld\n", port);
            return 3;
        }
    }
    if ((httpPort > 0 && !http.start(httpPort)) || (lightifyPort > 0 && !lightify.start(lightifyPort)) ||
        (controlPort > 0 && !control.start(controlPort))) {
        std::fprintf(stderr, "SimHue: cannot listen on 127.0.0.1\n");
        return 3;
    }
    // Tells a starter that these ports are this simulator's own.
    std::printf("SimHue: listening\n");
    std::fflush(stdout);
    sim::RunUntilSignal();
    control.stop();
    for (auto& local : locals)
        local->stop();
    http.stop();
    lightify.stop();
    return 0;
}
