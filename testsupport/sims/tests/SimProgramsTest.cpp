// The simulator programs as processes: what the engine and the configuration
// program meet when they call them, and the events they send back.

#include "testsupport/ChildProcess.h"
#include "testsupport/RpcTestSupport.h"

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcParams.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

// A simulator started on free ports; the first port is waited for.
class Sim {
public:
    // The program's path goes in front of the arguments, as the child's first one. The output file
    // carries the port in its name, so simulators running side by side in one test do not write to
    // the same file.
    Sim(const std::string& program, std::vector<std::string> args, int port) {
        args.insert(args.begin(), std::string(HA_BIN_DIR) + "/" + program);
        output_ = (fs::temp_directory_path() / ("simprog-" + std::to_string(port) + ".out")).string();
        child_ = std::make_unique<ChildProcess>(args, output_);
        // Asks every 20 ms, for about 10 seconds at most. Running out of time raises no failure
        // here; a program that did not start shows up in the test's first call instead.
        for (int waited = 0; waited < 10000 && !LoopbackPortAnswers(port); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The signal comes first so that the program can end by itself, and the output file is removed
    // only after waiting up to 5 seconds for that.
    ~Sim() {
        child_->Signal(SIGTERM);
        child_->Wait(std::chrono::seconds(5));
        std::remove(output_.c_str());
    }

private:
    std::string output_;
    std::unique_ptr<ChildProcess> child_;
};

// A fault reply still counts as an executed call, so the expectation here only catches a failed
// exchange. A test that cares about faults passes the pointer and checks it itself.
XmlRpcValue Call(int port, const std::string& method, const XmlRpcValue& params, bool* fault = nullptr) {
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port));
    client.setConnectTimeout(3000);
    client.setReplyTimeout(5000);
    XmlRpcValue result;
    EXPECT_TRUE(client.execute(method, params, result)) << method;
    if (fault) *fault = client.faultReceived();
    return result;
}

// A callback server that keeps every call it gets as "method params".
class Receiver {
public:
    // Each method is handed the server's address and captures this, so a Receiver has to stay
    // where it was built. The thread starts last, when all the methods exist, so that no call can
    // arrive before its method does.
    explicit Receiver(std::vector<std::string> methods) {
        for (const std::string& m : methods)
            methods_.push_back(std::make_unique<RpcTest::FunctionMethod>(
                m, &server_, [this, m](XmlRpcValue& params, XmlRpcValue& result) {
                    // The handler runs on the server's thread while the test reads the list
                    // through calls(), which takes the same lock and returns a copy.
                    std::lock_guard lock(mutex_);
                    calls_.push_back(m + " " + params.writeXml());
                    result = XmlRpcValue("");
                }));
        thread_.start();
    }
    int port() const { return thread_.port(); }
    std::string url() const { return "xmlrpc://127.0.0.1:" + std::to_string(port()); }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // Declared before methods_ and thread_, which both refer to it: it is built before them and
    // destroyed after them.
    XmlRpc::XmlRpcServer server_;
    std::vector<std::unique_ptr<RpcTest::FunctionMethod>> methods_;
    RpcTest::ServerThread thread_{server_};
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

std::string Xml(const XmlRpcValue& v) {
    return v.writeXml();
}

TEST(SimPrograms, CentralKeepsOneRegistrationPerIdAndAddress) {
    const int port = FreeLoopbackPort();
    Sim central("SimCentral", {"--xmlrpc", std::to_string(port)}, port);
    Receiver engine({"event"}), config({"event"});
    // the engine registers on the port twice (the second replaces the first) and
    // the configuration program once: both registrations stay
    Call(port, "init", Params({engine.url(), "71"}));
    Call(port, "init", Params({engine.url(), "80"}));
    Call(port, "init", Params({config.url(), "81"}));
    EXPECT_EQ(Call(port, "sim.event", Params({"KEQ0000001:1", "STATE", true})), XmlRpcValue(true));
    // The calls are counted without any waiting, so the test relies on sim.event answering only
    // after the callbacks were made. The size is asserted because the first element is read below.
    ASSERT_EQ(engine.calls().size(), 1u);
    ASSERT_EQ(config.calls().size(), 1u);
    EXPECT_EQ(engine.calls()[0], "event " + Xml(Params({"80", "KEQ0000001:1", "STATE", true})));
    EXPECT_EQ(config.calls()[0], "event " + Xml(Params({"81", "KEQ0000001:1", "STATE", true})));
    // the same id from another address takes the registration over; the empty id
    // forgets only its own address
    Call(port, "init", Params({config.url(), "80"}));
    EXPECT_EQ(Call(port, "sim.event", Params({"KEQ0000001:1", "STATE", false})), XmlRpcValue(true));
    // Id 80 has moved to the other address, so the engine stays at one call. The configuration
    // program gets one more and not two, since its new id also replaced its earlier 81.
    EXPECT_EQ(engine.calls().size(), 1u);
    EXPECT_EQ(config.calls().size(), 2u);
    Call(port, "init", Params({engine.url(), "71"}));
    Call(port, "init", Params({config.url(), ""}));
    EXPECT_EQ(Call(port, "sim.event", Params({"KEQ0000001:1", "STATE", true})), XmlRpcValue(true));
    // The engine is back under id 71 and goes from one call to two; the configuration program has
    // signed off with the empty id and stays at two.
    EXPECT_EQ(engine.calls().size(), 2u);
    EXPECT_EQ(config.calls().size(), 2u);
}

// The documented example: the device with its channels, each naming its parent,
// the channel's datapoints, values and the serial number.
TEST(SimPrograms, TheDocumentedCentralExampleListsDevicesWithTheirChannels) {
    const int port = FreeLoopbackPort();
    Sim central("SimCentral",
                {"--xmlrpc", std::to_string(port), "--devices",
                 std::string(HA_SOURCE_DIR) + "/testsupport/sims/fixtures/central-example.txt"},
                port);
    XmlRpcValue devices = Call(port, "listDevices", XmlRpcValue());
    // The list is flat: one device and its two channels make three entries, with the device at
    // index 0 and channel 1 at index 2. The assertion stops the test before a shorter list is
    // indexed.
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0]["ADDRESS"], XmlRpcValue("KEQ0000001"));
    EXPECT_EQ(devices[0]["CHILDREN"].size(), 2);
    EXPECT_EQ(devices[2]["ADDRESS"], XmlRpcValue("KEQ0000001:1"));
    EXPECT_EQ(devices[2]["PARENT"], XmlRpcValue("KEQ0000001"));
    EXPECT_EQ(devices[2]["PARENT_TYPE"], XmlRpcValue("HM-LC-Sw1-FM"));
    EXPECT_EQ(devices[2]["TYPE"], XmlRpcValue("SWITCH"));
    XmlRpcValue description = Call(port, "getParamsetDescription", Params({"KEQ0000001:1", "VALUES"}));
    EXPECT_EQ(description["STATE"]["TYPE"], XmlRpcValue("BOOL"));
    // "1" of a BOOL datapoint is answered as a boolean.
    EXPECT_EQ(Call(port, "getValue", Params({"KEQ0000001:1", "STATE"})), XmlRpcValue(true));
    EXPECT_EQ(Call(port, "readserialnumber", XmlRpcValue()), XmlRpcValue("KEQ0000001"));
}

TEST(SimPrograms, CentralAnswersParameterSets) {
    const int port = FreeLoopbackPort();
    Sim central("SimCentral", {"--xmlrpc", std::to_string(port)}, port);
    XmlRpcValue values;
    values["ACOUSTIC_ALARM_SELECTION"] = 1;
    values["DURATION_VALUE"] = 10;
    // Starts as true, so the check below passes only if Call has really written the flag.
    bool fault = true;
    Call(port, "putParamset", Params({"KEQ0000009:3", "VALUES", values}), &fault);
    EXPECT_FALSE(fault);
    XmlRpcValue more;
    more["DURATION_VALUE"] = 20;
    // The second call names one member only. It has to be merged into the stored set:
    // DURATION_VALUE goes from 10 to 20, and ACOUSTIC_ALARM_SELECTION keeps its 1.
    Call(port, "putParamset", Params({"KEQ0000009:3", "VALUES", more}), &fault);
    XmlRpcValue expected = values;
    expected["DURATION_VALUE"] = 20;
    EXPECT_EQ(Xml(Call(port, "getParamset", Params({"KEQ0000009:3", "VALUES"}), &fault)), Xml(expected));
    EXPECT_FALSE(fault);
    // A single value is read from the same store that putParamset fills.
    EXPECT_EQ(Call(port, "getValue", Params({"KEQ0000009:3", "DURATION_VALUE"})), XmlRpcValue(20));
    Call(port, "putParamset", Params({"KEQ0000009:3", "VALUES", "no struct"}), &fault);
    EXPECT_TRUE(fault);
    // Nothing was ever put for channel 4, and that is answered with a fault, not with an empty
    // struct.
    Call(port, "getParamset", Params({"KEQ0000009:4", "VALUES"}), &fault);
    EXPECT_TRUE(fault);
}

// A raw HTTP exchange with the bridge.
std::string Http(int port, const std::string& request) {
    // Sends the request and reads until the other side closes, which is why it suits servers that
    // close after one answer. Without a blank line in the reply the whole of it is returned, so
    // the Lightify test can use this for a binary answer too. A failed connection gives an empty
    // string.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char chunk[4096];
        // Both a closed connection (0) and an error or 5 seconds of silence (-1) end the loop;
        // what came until then is kept.
        for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
            reply.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? reply : reply.substr(body + 4);
}

TEST(SimPrograms, HueSwitchesLightsAndAnswersTheLampProcessCalls) {
    const int http = FreeLoopbackPort(), lightify = FreeLoopbackPort(), local = FreeLoopbackPort();
    // Waiting for the HTTP port is enough for the setValue calls below: SimHue starts its --local
    // ports before the HTTP port.
    Sim hue("SimHue",
            {"--http", std::to_string(http), "--lightify", std::to_string(lightify), "--local",
             std::to_string(local), "--key", "testkey"},
            http);
    struct Case {
        std::string path, body, expected;
    };
    // The built-in lights are numbered 1 and 2, so light 7 gives the "not available" error. Two
    // members in a body give two success entries, and the space in "on": false is trimmed from the
    // echoed value. The wrong key is refused although light 1 exists.
    const Case cases[] = {
        {"/api/testkey/lights/1/state", R"({"on":true,"bri":200})",
         R"([{"success":{"/lights/1/state/on":true}},{"success":{"/lights/1/state/bri":200}}])"},
        {"/api/testkey/lights/2/state", R"({"on": false})", R"([{"success":{"/lights/2/state/on":false}}])"},
        {"/api/testkey/lights/7/state", R"({"on":true})",
         R"([{"error":{"type":3,"address":"/lights/7/state","description":"resource, /lights/7/state, not available"}}])"},
        {"/api/otherkey/lights/1/state", R"({"on":true})",
         R"([{"error":{"type":1,"address":"/","description":"unauthorized user"}}])"},
    };
    for (const Case& c : cases) {
        const std::string request = "PUT " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                    std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
        EXPECT_EQ(Http(http, request), c.expected) << c.path;
    }
    // the lamp interface process as the engine calls it
    EXPECT_EQ(Call(local, "setValue", Params({500, "127.0.0.1", "Hue:1", "STATE", 1})), Params({0}));
    // The number after the last colon is looked up among the bridge's lights: 1 is there and gives
    // 0, 9 is not and gives -1. Either comes as an array of one element.
    EXPECT_EQ(Call(local, "setValue", Params({500, "127.0.0.1", "Hue:9", "STATE", 1})), Params({-1}));
}

TEST(SimPrograms, LightifyNodesComeInFiftyByteRecords) {
    const int lightify = FreeLoopbackPort();
    Sim hue("SimHue", {"--lightify", std::to_string(lightify)}, lightify);
    // The length 9 is given because the second byte is zero and would otherwise end the string.
    // SimHue does not look into the probe; one that is not empty gets the answer.
    const std::string reply = Http(lightify, std::string("\x07\x00\x01\x13\x01\x02\x03\x04\x01", 9));
    ASSERT_EQ(reply.size(), 11u + 2 * 50);
    // The low byte comes first. The casts keep a byte of 0x80 or more from turning negative. Here
    // 11 + 100 = 111 bytes arrive and the field holds 109, as it does not count its own two bytes.
    const size_t length = static_cast<unsigned char>(reply[0]) | static_cast<unsigned char>(reply[1]) << 8;
    EXPECT_EQ(length, reply.size() - 2);
    // the reader's offsets: kind at 21 + 50 i, the name from 37 + 50 i
    EXPECT_EQ(reply[21], 10);
    // Building the string from a pointer stops at the first zero byte, and the record is filled
    // with zeros behind the name. The offset is 11 for the header plus 26 within the record.
    EXPECT_EQ(std::string(reply.c_str() + 37), "Kueche");
    EXPECT_EQ(reply[71], 4);
    EXPECT_EQ(std::string(reply.c_str() + 87), "Bad");
    // A third kind byte would be at 121, beyond the length of 109, so a reader that goes by the
    // length stops after two nodes.
    EXPECT_FALSE(21 + 50 * 2 < length); // no third node
}

TEST(SimPrograms, FhzAndEnoceanTakeTheEnginesCommandsAndSendItTheirEvents) {
    const int fhz = FreeLoopbackPort(), enocean = FreeLoopbackPort();
    Receiver engine({"event", "enoevent"}), config({"event"});
    const std::string engineAt = "127.0.0.1:" + std::to_string(engine.port());
    Sim fhzSim("SimFhz", {"--port", std::to_string(fhz), "--engine", engineAt}, fhz);
    Sim enoSim("SimEnocean", {"--port", std::to_string(enocean), "--engine", engineAt}, enocean);
    bool fault = true;
    Call(fhz, "setValue", Params({"1111-2222-11", "FS20", 17}), &fault);
    EXPECT_FALSE(fault);
    Call(enocean, "setValue", Params({"0180AB12", "STATE", 1}), &fault);
    EXPECT_FALSE(fault);

    // Only the configuration program registers with init; the engine is reached through the
    // --engine option, so one sim.event has to arrive at both.
    Call(fhz, "init", Params({config.url(), "FHZ2000", "127.0.0.1", 12000}));
    EXPECT_EQ(Call(fhz, "sim.event", Params({"FS20", "1111-2222-11", 17})), XmlRpcValue(true));
    EXPECT_EQ(Call(enocean, "sim.telegram", Params({"F6", "0180AB12", 1, 2})), XmlRpcValue(true));
    // One copy is taken after both events. Their order is fixed because the two simulators were
    // called one after the other.
    const std::vector<std::string> calls = engine.calls();
    ASSERT_EQ(calls.size(), 2u);
    // The engine sees the fixed id "10070", while the configuration program gets the id from its
    // own init. The address comes first in the event, although sim.event takes it second.
    EXPECT_EQ(calls[0], "event " + Xml(Params({"10070", "1111-2222-11", "FS20", 17})));
    // The first parameter is the simulator's own host and port, and the address and "F6" change
    // places compared with sim.telegram.
    EXPECT_EQ(calls[1], "enoevent " + Xml(Params({"127.0.0.1:" + std::to_string(enocean), "0180AB12", "F6", 1, 2})));
    ASSERT_EQ(config.calls().size(), 1u);
    EXPECT_EQ(config.calls()[0], "event " + Xml(Params({"FHZ2000", "1111-2222-11", "FS20", 17})));
}

} // namespace
