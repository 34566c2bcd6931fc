// SimHue: a Hue bridge and a Lightify gateway on 127.0.0.1.
//
//   SimHue [--http PORT] [--lightify PORT] [--control PORT] [--log FILE]
//          [--pressed] [--key TEXT] [--lightify-silent] [--lights FILE] [--nodes FILE]
//
// HTTP: POST /api registers: with the link button pressed (--pressed, or sim.press
// [true] on the control port) [{"success":{"username":KEY}}], otherwise the error
// "link button not pressed". GET /api/KEY/lights answers two lights for the key
// handed out (or the body in --lights FILE), "unauthorized user" for any other.
// Lightify: a probe is answered with node records (or the bytes of --nodes FILE)
// unless --lightify-silent. Every request is logged on one line.

#include "testsupport/sims/SimCommon.h"
#include "testsupport/sims/TcpListener.h"

#include <atomic>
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
    const sim::CommandLine line(argc, argv);
    const int httpPort = line.port("http");
    const int lightifyPort = line.port("lightify");
    const int controlPort = line.port("control");
    if (httpPort < 0 && lightifyPort < 0) {
        std::fprintf(stderr, "usage: SimHue [--http PORT] [--lightify PORT] [--control PORT] [--log FILE] "
                             "[--pressed] [--key TEXT] [--lightify-silent] [--lights FILE] [--nodes FILE]\n");
        return 2;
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
        } else if (request.rfind("GET /api/", 0) == 0) {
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
        // Two node records behind an 11-byte header: address, type, state, name.
        std::string reply("\x0b\x00\x01\x13\x01\x02\x03\x04\x00\x02\x00", 11);
        reply += std::string("\x01\x00\x84\x18\x22\x0c\x00\x00\x0a\x01\x01", 11) + "Kueche";
        reply += std::string("\x02\x00\x84\x18\x22\x0c\x00\x00\x0a\x00\x01", 11) + "Bad";
        sim::SendAll(fd, reply);
    });
    sim::RpcPort control(log);
    control.add("sim.press", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        params.requireArraySize(1);
        pressed = params.checkedAt(0).getBool();
        result = XmlRpc::XmlRpcValue(true);
    });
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
    http.stop();
    lightify.stop();
    return 0;
}
