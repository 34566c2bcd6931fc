#include "common/xmlrpc/XmlRpcServer.h"
#include "common/SchedulerSlice.h"
#include "common/xmlrpc/XmlRpcClient.h"

#include "testsupport/RpcTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace RpcTest;
using XmlRpc::XmlRpcClient;
using XmlRpc::XmlRpcException;
using XmlRpc::XmlRpcServer;
using XmlRpc::XmlRpcValue;

namespace {

const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";

std::string httpResponse(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nServer: XMLRPC++ 0.7\r\nContent-Type: text/xml; "
           "charset=windows-1252\r\nContent-length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string resultResponse(const std::string& valueXml) {
    return httpResponse(kXmlHead + "<methodResponse><params><param>" + valueXml +
                        "</param></params></methodResponse>\r\n");
}

std::string faultResponse(int code, const std::string& message) {
    return httpResponse(
        kXmlHead + "<methodResponse><fault>\r\n\t<value><struct><member><name>faultCode</name><value><i4>" +
        std::to_string(code) + "</i4></value></member><member><name>faultString</name><value>" + message +
        "</value></member></struct></value>\r\n</fault></methodResponse>\r\n");
}

// Each server test runs with the connections on the server thread (0) and on two I/O threads.
class XmlRpcServerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        server_.setIntrospection(true);
        server_.setIoThreads(GetParam());
        ASSERT_TRUE(thread_.start());
    }
    std::string url(const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(thread_.port()) + "/RPC2";
    }
    Socket connect() const { return Socket::connectTo(thread_.port()); }
    std::string exchange(const std::string& request) const {
        Socket s = connect();
        s.sendAll(request);
        return s.receiveMessage();
    }

    ErrorRecorder errors_;
    XmlRpcServer server_;
    FunctionMethod echo_{"echo", &server_, [](XmlRpcValue& p, XmlRpcValue& r) { r = p; }};
    FunctionMethod untouched_{"untouched", &server_, [](XmlRpcValue&, XmlRpcValue&) {}};
    FunctionMethod fail_{"fail", &server_,
                         [](XmlRpcValue&, XmlRpcValue&) { throw XmlRpcException("nope", 42); }};
    FunctionMethod typeError_{"typeError", &server_,
                              [](XmlRpcValue& p, XmlRpcValue& r) { r = p[0].asString(); }};
    FunctionMethod crash_{"crash", &server_,
                          [](XmlRpcValue&, XmlRpcValue&) { throw std::runtime_error("boom"); }};
    FunctionMethod big_{"big", &server_, [](XmlRpcValue&, XmlRpcValue& r) { r = std::string(2 << 20, 'x'); }};
    FunctionMethod notify_{"NotifyAlert", &server_,
                           [this](XmlRpcValue&, XmlRpcValue& r) { r = server_.currentPeerAddress(); }};
    ServerThread thread_{server_};
};

TEST_P(XmlRpcServerTest, AnswersWithTheExactHttpResponse) {
    EXPECT_EQ(
        exchange(httpPost(methodCall("echo", "<params><param><value><i4>5</i4></value></param></params>"))),
        resultResponse("<value><array><data><value><i4>5</i4></value></data></array></value>"));
    EXPECT_EQ(exchange(httpPost(methodCall("nosuch"))), faultResponse(-1, "nosuch: unknown method name"));
    EXPECT_EQ(exchange(httpPost(methodCall("fail"))), faultResponse(42, "nope"));
    EXPECT_EQ(exchange(httpPost(methodCall("untouched"))), resultResponse("<value></value>"));
    EXPECT_EQ(exchange(httpPost("<methodCall></methodCall>")), faultResponse(-1, ": unknown method name"));
    // A call without parameters gives the method Invalid parameters: indexing them is a type error.
    EXPECT_EQ(exchange(httpPost(
                  methodCall("typeError", "<params><param><value><i4>1</i4></value></param></params>"))),
              faultResponse(-1, "type error"));
    EXPECT_EQ(exchange(httpPost(methodCall("crash"))), faultResponse(-1, "crash: boom"));
    // Methods learn the address of the peer they serve.
    EXPECT_EQ(exchange(httpPost(methodCall("NotifyAlert"))), resultResponse("<value>127.0.0.1</value>"));
    // Methods learn the address of the peer they serve.
    EXPECT_EQ(exchange(httpPost(methodCall("NotifyAlert"))), resultResponse("<value>127.0.0.1</value>"));
    // Header lines are found in any letter case; a header ending in "\n\n" is accepted.
    const std::string body = methodCall("untouched");
    EXPECT_EQ(exchange("POST / HTTP/1.1\nCONTENT-LENGTH: " + std::to_string(body.size()) + "\n\n" + body),
              resultResponse("<value></value>"));
}

TEST_P(XmlRpcServerTest, KeepsTheConnectionOpenAsTheHeaderAsks) {
    struct Case {
        const char* version;
        const char* connection;
        bool keptOpen;
    };
    const Case cases[] = {
        {"HTTP/1.1", "", true},
        {"HTTP/1.1", "Connection: keep-alive\r\n", true},
        {"HTTP/1.1", "Connection: close\r\n", false},
        {"HTTP/1.1", "connection: CLOSE\r\n", false},
        {"HTTP/1.0", "", false},
        {"HTTP/1.0", "Connection: Keep-Alive\r\n", true},
        {"HTTP/1.0", "Connection: other\r\n", false},
    };
    const std::string expected = resultResponse("<value></value>");
    for (const auto& c : cases) {
        Socket s = connect();
        s.sendAll(httpPost(methodCall("untouched"), c.connection, c.version));
        EXPECT_EQ(s.receiveMessage(), expected) << c.version << " " << c.connection;
        if (c.keptOpen) {
            s.sendAll(httpPost(methodCall("untouched")));
            EXPECT_EQ(s.receiveMessage(), expected) << c.version << " " << c.connection;
        } else {
            EXPECT_TRUE(s.peerClosed()) << c.version << " " << c.connection;
        }
    }
    EXPECT_TRUE(errors_.lines().empty());
}

TEST_P(XmlRpcServerTest, BinRequestsAreAnsweredInBinAndStickToTheConnection) {
    Socket s = connect();
    s.sendAll(binRequest("echo", {be32(1) + be32(7)}));
    EXPECT_EQ(hex(s.receiveMessage()),
              hex(std::string("Bin\x01", 4) + be32(16) + be32(0x100) + be32(1) + be32(1) + be32(7)));
    s.sendAll(binRequest("nosuch", {}));
    XmlRpcValue fault;
    fault["faultCode"] = -1;
    fault["faultString"] = "nosuch: unknown method name";
    const std::string faultBin = fault.writeBin();
    EXPECT_EQ(hex(s.receiveMessage()),
              hex(std::string("Bin\xff", 4) + be32(static_cast<uint32_t>(faultBin.size())) + faultBin));
    // Now in Bin mode for good: an XML request is never recognised and ends the connection.
    s.sendAll(httpPost(methodCall("untouched")));
    EXPECT_TRUE(s.peerClosed());
    EXPECT_TRUE(
        waitFor([&] { return errors_.contains("XmlRpcServerConnection::readHeader: not a Bin frame"); }));
}

TEST_P(XmlRpcServerTest, ServesIntrospection) {
    XmlRpcClient client(url());
    XmlRpcValue result;
    ASSERT_TRUE(client.execute("system.listMethods", XmlRpcValue(), result));
    EXPECT_EQ(result.writeXml(),
              "<value><array><data><value>NotifyAlert</value><value>big</value><value>crash</"
              "value><value>echo</value>"
              "<value>fail</value><value>system.listMethods</value><value>system.methodHelp</"
              "value><value>typeError</value>"
              "<value>untouched</value><value>system.multicall</value></data></array></value>");

    struct Case {
        XmlRpcValue parameter;
        bool fault;
        std::string text;
    };
    const Case cases[] = {
        {"echo", false, ""},
        {"system.methodHelp", false, "Retrieve the help string for a named method"},
        {"system.listMethods", false, "List all methods available on a server as an array of strings"},
        {"nosuch", true, "system.methodHelp: Unknown method name"},
        {5, true, "system.methodHelp: Invalid argument type"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(client.execute("system.methodHelp", c.parameter, result));
        EXPECT_EQ(client.faultReceived(), c.fault) << c.text;
        EXPECT_EQ(c.fault ? result["faultString"].getString() : result.getString(), c.text);
    }
}

TEST_P(XmlRpcServerTest, RunsMulticall) {
    XmlRpcValue calls;
    calls[0]["methodName"] = "echo";
    calls[0]["params"][0] = 1;
    calls[1]["methodName"] = "echo"; // no params
    calls[2]["methodName"] = "fail";
    calls[2]["params"].ensureArraySize(0);
    calls[3]["methodName"] = "nosuch";
    calls[3]["params"].ensureArraySize(0);
    calls[4]["methodName"] = "system.multicall";
    calls[4]["params"][0][0]["methodName"] = "untouched";
    calls[4]["params"][0][0]["params"].ensureArraySize(0);
    calls[5] = "not a struct";
    XmlRpcValue parameters;
    parameters[0] = calls;

    for (const char* scheme : {"http", "xmlrpc_bin"}) {
        XmlRpcClient client(url(scheme));
        XmlRpcValue result;
        ASSERT_TRUE(client.execute("system.multicall", parameters, result)) << scheme;
        EXPECT_FALSE(client.faultReceived());
        ASSERT_EQ(result.size(), 6) << scheme;
        EXPECT_EQ(result[0][0][0].getInt(), 1);
        const std::string invalid =
            "system.multicall: Invalid argument (expected a struct with members methodName and params)";
        EXPECT_EQ(result[1]["faultString"].getString(), invalid);
        EXPECT_EQ(result[1]["faultCode"].getInt(), -1);
        EXPECT_EQ(result[2]["faultCode"].getInt(), 42);
        EXPECT_EQ(result[2]["faultString"].getString(), "nope");
        EXPECT_EQ(result[3]["faultString"].getString(), "nosuch: unknown method name");
        EXPECT_EQ(result[4][0][0][0].getString(), "");
        EXPECT_EQ(result[5]["faultString"].getString(), invalid);

        // Without its one Array parameter the call itself is a fault.
        ASSERT_TRUE(client.execute("system.multicall", 5, result));
        EXPECT_TRUE(client.faultReceived());
        EXPECT_EQ(result["faultString"].getString(),
                  "system.multicall: Invalid argument (expected an array)");
    }
    EXPECT_EQ(exchange(httpPost(methodCall("system.multicall"))), faultResponse(-1, "type error"));
}

TEST_P(XmlRpcServerTest, MalformedRequestsGetAFaultOrAClosedConnection) {
    std::string deepXml = "<params><param>";
    for (int i = 0; i < 1000; ++i)
        deepXml += "<value><array><data>";
    deepXml += "</params>";
    std::string deepBin;
    for (int i = 0; i < 1000; ++i)
        deepBin += be32(0x100) + be32(1);
    deepBin += be32(1) + be32(1);
    const std::string hugeBinHeader = std::string("Bin\0", 4) + be32(0x7FFFFFFF);

    const std::string badRequest = "HTTP/1.1 400 Bad Request\r\nServer: XMLRPC++ 0.7\r\nContent-length: "
                                   "0\r\nConnection: close\r\n\r\n";
    const std::string tooLarge = "HTTP/1.1 413 Payload Too Large\r\nServer: XMLRPC++ 0.7\r\nContent-length: "
                                 "0\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* what;
        std::string request;
        bool closeWrite;   // the peer ends its side after sending
        std::string reply; // empty: none
        bool closes;       // the server closes after the reply
        std::string errorLine;
    };
    const Case cases[] = {
        // A request without a body is answered: it names no method.
        {"no content length", "POST /RPC2 HTTP/1.1\r\nHost: a\r\n\r\n", false,
         faultResponse(-1, ": unknown method name"), false, ""},
        {"zero content length", "POST / HTTP/1.1\r\nContent-length: 0\r\n\r\n", false,
         faultResponse(-1, ": unknown method name"), false, ""},
        {"negative content length", "POST / HTTP/1.1\r\nContent-length: -5\r\n\r\nx", false, badRequest, true,
         "XmlRpcServerConnection::readHeader: Invalid Content-length specified."},
        {"two content lengths", "POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 6\r\n\r\nx", false,
         badRequest, true, "XmlRpcServerConnection::readHeader: Invalid Content-length specified."},
        {"header line without colon", "POST / HTTP/1.1\r\nContent-Length 5\r\n\r\nx", false, badRequest, true,
         "XmlRpcServerConnection::readHeader: malformed header"},
        {"huge content length", "POST / HTTP/1.1\r\nContent-length: 99999999999\r\n\r\nx", false, tooLarge,
         true, "XmlRpcServerConnection::readHeader: Content-length too large (99999999999)."},
        {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false,
         "HTTP/1.1 501 Not Implemented\r\nServer: XMLRPC++ 0.7\r\nContent-length: 0\r\nConnection: "
         "close\r\n\r\n",
         true, "XmlRpcServerConnection::readHeader: Transfer-Encoding not supported"},
        {"truncated body", "POST / HTTP/1.1\r\nContent-length: 100\r\n\r\n<methodCall>", true, "", true,
         "XmlRpcServerConnection::readRequest: EOF while reading request"},
        {"truncated header", "POST / HTTP/1.1\r\nContent-le", true, "", true,
         "XmlRpcServerConnection::readHeader: EOF while reading header"},
        {"endless header", "POST / HTTP/1.1\r\n" + std::string(100000, 'h'), false, badRequest, true,
         "XmlRpcServerConnection::readHeader: header too long"},
        {"garbage body", httpPost("\x01\x02 garbage <<<"), false,
         faultResponse(-1, "request not well formed: its XML ends before the call does"), false, ""},
        {"deep xml nesting", httpPost(methodCall("echo", deepXml)), false,
         faultResponse(-1, "echo: parameters nested too deeply"), false, ""},
        {"bin negative length", std::string("Bin\0", 4) + be32(0xFFFFFFFF), false, "", true,
         "XmlRpcServerConnection::readHeader: Invalid Content-length specified (-1)."},
        {"bin huge length", hugeBinHeader, false, "", true,
         "XmlRpcServerConnection::readHeader: Content-length too large (2147483647)."},
        {"bin truncated frame", binRequest("echo", {}).substr(0, 10), true, "", true,
         "XmlRpcServerConnection::readRequest: EOF while reading request"},
    };
    for (const auto& c : cases) {
        Socket s = connect();
        s.sendAll(c.request);
        if (c.closeWrite) s.shutdownWrite();
        if (!c.reply.empty()) {
            EXPECT_EQ(s.receiveMessage(), c.reply) << c.what;
        }
        if (c.closes) {
            EXPECT_TRUE(s.peerClosed()) << c.what;
        }
        if (!c.errorLine.empty()) {
            EXPECT_TRUE(waitFor([&] { return errors_.contains(c.errorLine); }))
                << c.what << ": " << c.errorLine;
        }
    }

    // Bin bodies that do not decode answer a Bin fault.
    struct BinCase {
        const char* what;
        std::string request;
        std::string faultString;
    };
    const BinCase binCases[] = {
        {"bad string length", binRequest("echo", {be32(3) + be32(50) + "ab"}), ": unknown method name"},
        {"bad name length", std::string("Bin\0", 4) + be32(8) + be32(99) + "echo", ": unknown method name"},
        {"deep nesting", binRequest("echo", {deepBin}), "echo: parameters nested too deeply"},
    };
    for (const auto& c : binCases) {
        const std::string reply = exchange(c.request);
        ASSERT_GE(reply.size(), 8u) << c.what;
        EXPECT_EQ(reply.substr(0, 4), std::string("Bin\xff", 4)) << c.what;
        std::size_t offset = 8;
        XmlRpcValue fault;
        ASSERT_TRUE(fault.readBin(reply, offset)) << c.what;
        EXPECT_EQ(fault["faultString"].getString(), c.faultString) << c.what;
    }

    // The server goes on serving.
    EXPECT_EQ(exchange(httpPost(methodCall("untouched"))), resultResponse("<value></value>"));
}

TEST_P(XmlRpcServerTest, WritesLargeResponsesWholeAndSurvivesPeersThatLeave) {
    for (const char* connection : {"", "Connection: close\r\n"}) {
        Socket s = connect();
        s.sendAll(httpPost(methodCall("big"), connection));
        const std::string reply = s.receiveMessage();
        EXPECT_EQ(reply, resultResponse("<value>" + std::string(2 << 20, 'x') + "</value>")) << connection;
    }
    // Peers that go away before reading their large response: no SIGPIPE, the server goes on.
    for (int i = 0; i < 3; ++i) {
        Socket s = connect();
        s.sendAll(httpPost(methodCall("big")));
        s.receiveSome(2000); // the first bytes have arrived
    }
    EXPECT_EQ(exchange(httpPost(methodCall("untouched"))), resultResponse("<value></value>"));
}

TEST_P(XmlRpcServerTest, ConnectionsWithLargeBuffersGiveMemoryBackWhenTheyEnd) {
    // Several callers at once send a large request, take the answer and leave: the
    // heap is trimmed (on the server's trim thread, beside the threads that serve).
    const std::size_t before = server_.trims();
    const std::string large =
        httpPost(methodCall("echo", "<params><param><value>" + std::string(1u << 20, 'z') + "</value></param></params>"));
    std::vector<std::thread> callers;
    std::atomic<int> answered{0};
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            Socket s = connect();
            s.sendAll(large);
            if (s.receiveMessage(30000).find(std::string(1u << 20, 'z')) != std::string::npos) ++answered;
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(answered, 4);
    EXPECT_TRUE(waitFor([&] { return server_.trims() > before; }, 30000));
    EXPECT_EQ(exchange(httpPost(methodCall("untouched"))), resultResponse("<value></value>"));
}

TEST_P(XmlRpcServerTest, ServesManyCallersAtOnce) {
    std::vector<std::thread> callers;
    std::atomic<int> good{0};
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([&, t] {
            const std::string scheme = t % 2 ? "xmlrpc_bin" : "http";
            XmlRpcClient reused(url(scheme));
            for (int i = 0; i < 25; ++i) {
                XmlRpcValue result;
                XmlRpcClient once(url(scheme)); // a new client per call, as the engine does
                XmlRpcClient& client = i % 2 ? reused : once;
                if (client.execute("echo", XmlRpcValue(t * 1000 + i), result) && !client.faultReceived() &&
                    result[0].getInt() == t * 1000 + i)
                    ++good;
            }
        });
    }
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(good, 8 * 25);
}

class XmlRpcServerLimits : public ::testing::TestWithParam<int> {};

// A request that the server answers with an empty String.
const std::string kUntouched = httpPost(methodCall("untouched"));
// An answer larger than a peer's socket buffers take while it does not read.
constexpr std::size_t kHuge = 24u << 20;

// The server of the limit tests: "untouched" answers an empty String, "huge" kHuge
// bytes; no deadlines (a slow build encodes the answer for long), the stall grace given.
struct HugeAnswerServer {
    XmlRpcServer server;
    FunctionMethod untouched{"untouched", &server, [](XmlRpcValue&, XmlRpcValue&) {}};
    FunctionMethod huge{"huge", &server, [](XmlRpcValue&, XmlRpcValue& r) { r = std::string(kHuge, 'h'); }};
    HugeAnswerServer(int ioThreads, int stallGraceMs) {
        server.setIoThreads(ioThreads);
        server.setMaxAnswerSize(2 * kHuge);
        server.setSilentTimeout(0);
        server.setRequestTimeout(0);
        server.setIdleTimeout(0);
        server.setStallGrace(stallGraceMs);
    }
};

TEST_P(XmlRpcServerLimits, AFullTableDropsFromTheFullestPhaseNeverARequestThatArrived) {
    ErrorRecorder errors;
    HugeAnswerServer served(GetParam(), 0); // the unread answer never counts as stalled here
    XmlRpcServer& server = served.server;
    server.setMaxConnections(5);
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    const std::string answer = resultResponse("<value></value>");

    Socket silent = Socket::connectTo(thread.port());
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 1; }));
    // The start of a second request rides behind a whole one in one write: once
    // the first is answered, the server has read the second's start, and its
    // phase began before anything of the next connections.
    Socket partial = Socket::connectTo(thread.port());
    partial.sendAll(kUntouched + "POST / HTTP/1.1\r\n");
    ASSERT_EQ(partial.receiveMessage(), answer);
    // Two calls each: the phase a connection published after its first answer
    // (idle) stands at the latest when its second is answered.
    Socket idle = Socket::connectTo(thread.port());
    Socket idleLater = Socket::connectTo(thread.port());
    for (Socket* s : {&idle, &idle, &idleLater, &idleLater}) {
        s->sendAll(kUntouched);
        ASSERT_EQ(s->receiveMessage(), answer);
    }
    // A request that arrived whole, its answer not taken.
    Socket unread = Socket::connectTo(thread.port());
    unread.sendAll(httpPost(methodCall("huge")));
    ASSERT_FALSE(unread.receiveSome(60000).empty());
    ASSERT_EQ(server.connectionCount(), 5u);

    // The newcomer is served; idle connections are the most, and the one longest
    // idle goes, not the silent one nor the one receiving for longer, and never the
    // one whose answer waits.
    Socket newcomer = Socket::connectTo(thread.port());
    newcomer.sendAll(kUntouched);
    EXPECT_EQ(newcomer.receiveMessage(), answer);
    EXPECT_TRUE(idle.peerClosed());
    EXPECT_FALSE(silent.peerClosed(100));
    EXPECT_FALSE(partial.peerClosed(100));
    EXPECT_FALSE(idleLater.peerClosed(100));
    EXPECT_GT(unread.receiveAll(2000).size(), kHuge - (1u << 20)) << "answered whole";
    EXPECT_TRUE(waitFor([&] {
        return errors.contains("XmlRpcServer::acceptConnection: Too many connections (5); closed the stalest "
                               "(peer 127.0.0.1).");
    }));
}

// On a tie the silent go first, then the receiving, then the idle.
TEST_P(XmlRpcServerLimits, ATieClosesTheSilentBeforeTheReceivingBeforeTheIdle) {
    XmlRpcServer server;
    server.setIoThreads(GetParam());
    FunctionMethod untouched("untouched", &server, [](XmlRpcValue&, XmlRpcValue&) {});
    server.setMaxConnections(3);
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    const std::string answer = resultResponse("<value></value>");
    Socket idle = Socket::connectTo(thread.port());
    for (int call = 0; call < 2; ++call) {
        idle.sendAll(kUntouched);
        ASSERT_EQ(idle.receiveMessage(), answer);
    }
    Socket partial = Socket::connectTo(thread.port());
    partial.sendAll(kUntouched + "POST / HTTP/1.1\r\n");
    ASSERT_EQ(partial.receiveMessage(), answer);
    Socket silent = Socket::connectTo(thread.port());
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 3; }));
    Socket first = Socket::connectTo(thread.port());
    EXPECT_TRUE(silent.peerClosed());
    for (int call = 0; call < 2; ++call) { // its idle phase published
        first.sendAll(kUntouched);
        EXPECT_EQ(first.receiveMessage(), answer);
    }
    // now one receiving and two idle: the idle are the most
    Socket second = Socket::connectTo(thread.port());
    second.sendAll(kUntouched);
    EXPECT_EQ(second.receiveMessage(), answer);
    EXPECT_TRUE(idle.peerClosed());
    EXPECT_FALSE(partial.peerClosed(100));
}

// With every place taken by answers that may not be closed (here: no stall grace),
// the newcomer is closed.
TEST_P(XmlRpcServerLimits, ANewcomerIsClosedWhenEveryPlaceHoldsARequestThatArrived) {
    ErrorRecorder errors;
    HugeAnswerServer served(GetParam(), 0);
    XmlRpcServer& server = served.server;
    server.setMaxConnections(2);
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    Socket a = Socket::connectTo(thread.port());
    a.sendAll(httpPost(methodCall("huge")));
    ASSERT_FALSE(a.receiveSome(60000).empty());
    Socket b = Socket::connectTo(thread.port());
    b.sendAll(httpPost(methodCall("huge")));
    ASSERT_FALSE(b.receiveSome(60000).empty());
    Socket newcomer = Socket::connectTo(thread.port());
    EXPECT_TRUE(newcomer.peerClosed());
    EXPECT_GT(a.receiveAll(2000).size(), kHuge - (1u << 20));
    EXPECT_GT(b.receiveAll(2000).size(), kHuge - (1u << 20));
    EXPECT_TRUE(waitFor([&] {
        return errors.contains("XmlRpcServer::acceptConnection: Too many connections (2); connection refused.");
    }));
}

// A peer that takes nothing of its answer for the stall grace is not being answered:
// its connection goes for a newcomer (on a tie before an idle one) and its answer is
// cut; without a grace it stays and the idle one goes.
TEST_P(XmlRpcServerLimits, AnAnswerItsPeerTakesNothingOfLosesItsPlace) {
    for (const int graceMs : {200, 0}) {
        ErrorRecorder errors;
        HugeAnswerServer served(GetParam(), graceMs);
        XmlRpcServer& server = served.server;
        server.setMaxConnections(2);
        ServerThread thread(server);
        ASSERT_TRUE(thread.start());
        const std::string answer = resultResponse("<value></value>");
        Socket unread = Socket::connectTo(thread.port());
        unread.sendAll(httpPost(methodCall("huge")));
        ASSERT_FALSE(unread.receiveSome(60000).empty());
        Socket idle = Socket::connectTo(thread.port());
        for (int call = 0; call < 2; ++call) { // its idle phase published
            idle.sendAll(kUntouched);
            ASSERT_EQ(idle.receiveMessage(), answer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(600)); // past the grace
        Socket newcomer = Socket::connectTo(thread.port());
        newcomer.sendAll(kUntouched);
        EXPECT_EQ(newcomer.receiveMessage(), answer) << graceMs;
        if (graceMs > 0) {
            EXPECT_LT(unread.receiveAll(2000).size(), kHuge - (1u << 20)) << "cut";
            EXPECT_FALSE(idle.peerClosed(100));
        } else {
            EXPECT_TRUE(idle.peerClosed());
            EXPECT_GT(unread.receiveAll(2000).size(), kHuge - (1u << 20)) << "answered whole";
        }
    }
}

// The newcomer of an address at its limit replaces one of its own that may be closed,
// or is refused: it is never let in beside them.
TEST_P(XmlRpcServerLimits, AnAddressAtItsLimitGetsNoPlaceBesideItsOwn) {
    for (const int graceMs : {0, 200}) {
        ErrorRecorder errors;
        HugeAnswerServer served(GetParam(), graceMs);
        XmlRpcServer& server = served.server;
        server.setMaxConnectionsPerPeer(2);
        ServerThread thread(server);
        ASSERT_TRUE(thread.start());
        std::vector<Socket> unread;
        for (int i = 0; i < 2; ++i) {
            unread.push_back(Socket::connectTo(thread.port()));
            unread.back().sendAll(httpPost(methodCall("huge")));
            ASSERT_FALSE(unread.back().receiveSome(60000).empty());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        Socket third = Socket::connectTo(thread.port());
        third.sendAll(kUntouched);
        if (graceMs == 0) {
            EXPECT_TRUE(third.peerClosed());
            EXPECT_TRUE(waitFor([&] {
                return errors.contains(
                    "XmlRpcServer::acceptConnection: 2 connections from 127.0.0.1; connection refused.");
            }));
        } else {
            EXPECT_EQ(third.receiveMessage(), resultResponse("<value></value>"));
            EXPECT_TRUE(errors.contains(
                "XmlRpcServer::acceptConnection: 2 connections from 127.0.0.1; closed its stalest."));
        }
        EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 2; })) << graceMs;
    }
}

// Places are kept for privileged peers: strangers whose answers may not be closed
// hold at most the others, and a privileged newcomer is still served.
TEST_P(XmlRpcServerLimits, StrangersLeaveThePlacesKeptForPrivilegedPeers) {
    ErrorRecorder errors;
    HugeAnswerServer served(GetParam(), 0);
    XmlRpcServer& server = served.server;
    server.setMaxConnections(4); // one place kept (at most a quarter)
    server.setPrivilegedPeer([](const std::string& address) { return address == "127.0.0.1"; });
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    std::vector<Socket> strangers;
    for (int i = 1; i <= 3; ++i) {
        strangers.push_back(Socket::connectFrom("127.0.1." + std::to_string(i), thread.port()));
        ASSERT_TRUE(strangers.back().valid());
        strangers.back().sendAll(httpPost(methodCall("huge")));
        ASSERT_FALSE(strangers.back().receiveSome(60000).empty());
    }
    Socket another = Socket::connectFrom("127.0.1.9", thread.port());
    another.sendAll(kUntouched);
    EXPECT_TRUE(another.peerClosed());
    Socket local = Socket::connectTo(thread.port());
    local.sendAll(kUntouched);
    EXPECT_EQ(local.receiveMessage(), resultResponse("<value></value>"));
    EXPECT_TRUE(errors.contains("XmlRpcServer::acceptConnection: Too many connections (3); connection refused."));
}

// The budget counts the bytes that arrived, not what a header announces; one
// address holds at most its share; a small request always passes.
TEST_P(XmlRpcServerLimits, TheBudgetCountsWhatArrivesAndKeepsRoomForSmallRequests) {
    ErrorRecorder errors;
    XmlRpcServer server;
    server.setIoThreads(GetParam());
    server.setStrangerPeer([](const std::string&) { return true; });
    server.setStrangerBudget(4u << 20); // 1 MiB an address or connection
    FunctionMethod echo("echo", &server, [](XmlRpcValue& p, XmlRpcValue& r) { r = p; });
    FunctionMethod length("length", &server, [](XmlRpcValue& p, XmlRpcValue& r) { r = p[0].size(); });
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    const XmlRpc::XmlRpcByteBudget& budget = server.strangerBytes();
    // A body beyond a connection's small allowance, which its parse doubles.
    constexpr std::size_t kBody = 200000;
    auto callOf = [](std::size_t length) {
        return methodCall("length", "<params><param><value>" + std::string(length, 'z') + "</value></param></params>");
    };
    const std::size_t filler = kBody - callOf(0).size();
    const std::string request = httpPost(callOf(filler));
    const std::size_t bodyAt = request.find("\r\n\r\n") + 4;
    ASSERT_EQ(request.size() - bodyAt, kBody);
    auto shortEcho = [&](const std::string& from) {
        Socket s = Socket::connectFrom(from, thread.port());
        s.sendAll(httpPost(methodCall("echo", "<params><param><value>short</value></param></params>")));
        return s.receiveMessage().find("<value>short</value>") != std::string::npos;
    };
    auto refused = [&](const std::string& from) {
        Socket s = Socket::connectFrom(from, thread.port());
        s.sendAll(request); // may be cut by the close
        return s.receiveSome(10000).rfind("HTTP/1.1 503 Service Unavailable\r\n", 0) == 0;
    };
    // Bare headers (five from one address, fifteen from others) hold nothing of
    // their bodies.
    std::vector<Socket> senders;
    for (int i = 0; i < 20; ++i) {
        senders.push_back(Socket::connectFrom(i < 5 ? "127.0.1.1" : "127.0.1." + std::to_string(i - 3), thread.port()));
        senders.back().sendAll(request.substr(0, bodyAt));
    }
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 20 && budget.held() >= 20 * bodyAt; }));
    EXPECT_LT(budget.held(), 20 * (bodyAt + 4096)) << "the headers, not the announced bodies";
    EXPECT_TRUE(shortEcho("127.0.2.1"));
    // The first address's five bodies all but arrive: a sixth of its own goes past
    // its share, while the budget has room.
    for (int i = 0; i < 5; ++i)
        senders[i].sendAll(request.substr(bodyAt, kBody - 10));
    ASSERT_TRUE(waitFor([&] { return budget.heldBy("127.0.1.1") >= 5 * (kBody - 10); }));
    EXPECT_TRUE(refused("127.0.1.1"));
    // The others' too, 4 MB of the 4 MiB in all: another address finds no room, and
    // a small request passes whatever they hold.
    for (std::size_t i = 5; i < senders.size(); ++i)
        senders[i].sendAll(request.substr(bodyAt, kBody - 10));
    ASSERT_TRUE(waitFor([&] { return budget.held() >= 20 * (kBody - 10); })) << budget.held();
    EXPECT_TRUE(refused("127.0.3.1"));
    EXPECT_TRUE(shortEcho("127.0.2.2"));
    // Half of them leave (one of the first address), what they held comes back; the
    // others' bodies end and are parsed and answered one after the other.
    senders.resize(10);
    senders.erase(senders.begin());
    ASSERT_TRUE(waitFor([&] { return budget.held() < 10 * kBody; })) << budget.held();
    for (Socket& s : senders) {
        s.sendAll(request.substr(bodyAt + kBody - 10));
        EXPECT_NE(s.receiveMessage(10000).find("<i4>" + std::to_string(filler) + "</i4>"), std::string::npos);
    }
    EXPECT_TRUE(waitFor([&] { return budget.held() == 0; })) << budget.held();
}

// A stranger's parse takes its room from the budget as it grows: arrays of many
// small values (Bin booleans, XML "<value/>") are refused with the busy fault before
// they are built; a caller with rights gets them parsed.
TEST_P(XmlRpcServerLimits, AStrangersParseIsBoundedAsItGrows) {
    XmlRpcServer server;
    server.setIoThreads(GetParam());
    std::atomic<bool> stranger{true};
    server.setStrangerPeer([&](const std::string&) { return stranger.load(); });
    FunctionMethod count("count", &server, [](XmlRpcValue& p, XmlRpcValue& r) { r = p[0].size(); });
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    constexpr int kCount = 400000; // 2 MB in Bin, about 45 MB parsed
    std::string booleans = be32(0x100) + be32(kCount);
    for (int i = 0; i < kCount; ++i)
        booleans += be32(2) + '\x01';
    std::string empties;
    for (int i = 0; i < kCount / 4; ++i)
        empties += "<value/>";
    const std::string bin = binRequest("count", {booleans});
    const std::string xml = httpPost(
        methodCall("count", "<params><param><value><array><data>" + empties + "</data></array></value></param></params>"));
    const std::string busy = "server busy: the bytes of callers without rights are at their limit";
    for (const bool asStranger : {true, false}) {
        stranger = asStranger;
        Socket s = Socket::connectTo(thread.port());
        s.sendAll(bin);
        const std::string binAnswer = s.receiveMessage(30000);
        EXPECT_EQ(binAnswer.find(busy) != std::string::npos, asStranger);
        EXPECT_EQ(binAnswer.size() > 8 && binAnswer[3] == '\x01', !asStranger) << "a fault";
        Socket t = Socket::connectTo(thread.port());
        t.sendAll(xml);
        const std::string xmlAnswer = t.receiveMessage(30000);
        EXPECT_EQ(xmlAnswer.find(busy) != std::string::npos, asStranger) << xmlAnswer.substr(0, 300);
        EXPECT_EQ(xmlAnswer.find("<i4>" + std::to_string(kCount / 4) + "</i4>") != std::string::npos, !asStranger);
    }
    EXPECT_TRUE(waitFor([&] { return server.strangerBytes().held() == 0; }));
}

// Callers without rights share one budget of bytes: a body past it is refused with
// "503" before it is read, an answer past it becomes a short fault, their multicalls
// are capped; other callers are neither counted nor refused; what they held comes back.
TEST_P(XmlRpcServerLimits, StrangersShareOneBudgetOfBytes) {
    ErrorRecorder errors;
    XmlRpcServer server;
    server.setIoThreads(GetParam());
    std::atomic<bool> stranger{true};
    server.setStrangerPeer([&](const std::string&) { return stranger.load(); });
    server.setStrangerBudget(4u << 20); // 1 MiB an address or connection
    FunctionMethod echo("echo", &server, [](XmlRpcValue& p, XmlRpcValue& r) { r = p; });
    FunctionMethod big("big", &server, [](XmlRpcValue&, XmlRpcValue& r) { r = std::string(2000000, 'x'); });
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    const std::string largeBody = methodCall("echo", "<params><param><value>" + std::string(2000000, 'y') +
                                                         "</value></param></params>");
    const std::string busy = "server busy: the bytes of callers without rights are at their limit; try again later";
    std::string multicall;
    for (int i = 0; i < 1001; ++i)
        multicall += "<value><struct><member><name>methodName</name><value>echo</value></member><member><name>"
                     "params</name><value><array><data/></array></value></member></struct></value>";
    multicall = methodCall("system.multicall",
                           "<params><param><value><array><data>" + multicall + "</data></array></value></param></params>");
    for (const bool asStranger : {true, false}) {
        stranger = asStranger;
        const std::string request = httpPost(largeBody);
        Socket s = Socket::connectTo(thread.port());
        s.sendAll(request.substr(0, request.find("\r\n\r\n") + 4)); // the header alone
        const std::string refused = asStranger ? s.receiveMessage() : s.receiveSome(300);
        if (asStranger) {
            EXPECT_EQ(refused.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << refused;
            EXPECT_TRUE(s.peerClosed());
        } else {
            EXPECT_EQ(refused, "") << "nothing until the body arrives";
            s.sendAll(request.substr(request.find("\r\n\r\n") + 4));
            EXPECT_NE(s.receiveMessage().find(std::string(2000000, 'y')), std::string::npos);
        }
        Socket t = Socket::connectTo(thread.port());
        t.sendAll(httpPost(methodCall("big")));
        const std::string answer = t.receiveMessage();
        EXPECT_EQ(answer.find(busy) != std::string::npos, asStranger) << answer.substr(0, 400);
        t.sendAll(httpPost(methodCall("echo", "<params><param><value>short</value></param></params>")));
        EXPECT_NE(t.receiveMessage().find("<value>short</value>"), std::string::npos);
        t.sendAll(httpPost(multicall));
        EXPECT_EQ(t.receiveMessage().find("too many calls (at most 1000 in one request)") != std::string::npos,
                  asStranger);
    }
    EXPECT_TRUE(waitFor([&] { return server.strangerBytes().held() == 0; }));
    EXPECT_GE(server.strangerBytes().refusals(), 2u);
}

TEST_P(XmlRpcServerLimits, APeerBeyondItsShareLosesItsOwnStalestUnlessPrivileged) {
    for (const bool privileged : {false, true}) {
        XmlRpcServer server;
        server.setIoThreads(GetParam());
        ErrorRecorder errors;
        FunctionMethod untouched("untouched", &server, [](XmlRpcValue&, XmlRpcValue&) {});
        server.setMaxConnectionsPerPeer(2);
        if (privileged)
            server.setPrivilegedPeer([](const std::string& address) { return address == "127.0.0.1"; });
        ServerThread thread(server);
        ASSERT_TRUE(thread.start());
        Socket oldest = Socket::connectTo(thread.port());
        ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 1; }));
        Socket next = Socket::connectTo(thread.port());
        ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; }));
        Socket third = Socket::connectTo(thread.port());
        third.sendAll(kUntouched);
        EXPECT_EQ(third.receiveMessage(), resultResponse("<value></value>"));
        EXPECT_EQ(server.connectionCount(), privileged ? 3u : 2u);
        EXPECT_EQ(oldest.peerClosed(privileged ? 200 : 5000), !privileged);
    }
}

TEST_P(XmlRpcServerLimits, DeadlinesCountWholeRequestsNotSingleBytes) {
    ErrorRecorder errors;
    XmlRpcServer server;
    server.setIoThreads(GetParam());
    FunctionMethod untouched("untouched", &server, [](XmlRpcValue&, XmlRpcValue&) {});
    server.setSilentTimeout(300);
    server.setRequestTimeout(800);
    server.setIdleTimeout(300);
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    Socket silent = Socket::connectTo(thread.port());
    Socket idle = Socket::connectTo(thread.port());
    idle.sendAll(kUntouched);
    ASSERT_EQ(idle.receiveMessage(), resultResponse("<value></value>"));
    Socket dribbling = Socket::connectTo(thread.port());
    std::atomic<bool> dribbleClosed{false};
    std::thread dribbler([&] { // one byte every 50 ms: never a whole request
        const std::string request = kUntouched;
        for (std::size_t i = 0; i < request.size() && !dribbleClosed; ++i) {
            if (!dribbling.sendAll(request.substr(i, 1))) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_TRUE(silent.peerClosed());
    EXPECT_TRUE(idle.peerClosed());
    EXPECT_TRUE(dribbling.peerClosed());
    dribbleClosed = true;
    dribbler.join();
    EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
    EXPECT_TRUE(
        errors.contains("XmlRpcServerConnection: nothing received within 300 ms; closed (peer 127.0.0.1)."));
    EXPECT_TRUE(errors.contains(
        "XmlRpcServerConnection: request not complete within 800 ms; closed (peer 127.0.0.1)."));
    EXPECT_EQ(errors.lines().size(), 2u); // the idle one closes silently
}

// "Not taken" counts from the last byte the peer acknowledged, not from the server's
// last write: a peer that reads its answer slowly, in small steps, has it whole, while
// one that reads nothing is closed once the answer limit has passed.
TEST_P(XmlRpcServerLimits, ASlowReaderTakesItsAnswerWholeANeverReaderIsClosed) {
    constexpr std::size_t kAnswer = 2u << 20;
    ErrorRecorder errors;
    XmlRpcServer server;
    server.setIoThreads(GetParam());
    server.setAnswerTimeout(1000);
    server.setMaxAnswerSize(2 * kHuge);
    FunctionMethod large("large", &server, [](XmlRpcValue&, XmlRpcValue& r) { r = std::string(kAnswer, 'l'); });
    // more than the sockets' buffers hold: the rest waits in the server
    FunctionMethod huge("huge", &server, [](XmlRpcValue&, XmlRpcValue& r) { r = std::string(kHuge, 'h'); });
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    Socket never = Socket::connectTo(thread.port());
    never.sendAll(httpPost(methodCall("huge")));
    Socket slow = Socket::connectTo(thread.port());
    slow.sendAll(httpPost(methodCall("large")));
    std::size_t taken = 0;
    for (std::string part; taken < kAnswer; taken += part.size()) {
        part = slow.receiveSome(5000, 16u << 10); // 16 KB every 50 ms
        if (part.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GT(taken, kAnswer) << "the slow reader has its answer whole";
    EXPECT_LT(never.receiveAll(2000).size(), kHuge - (1u << 20)) << "cut";
    EXPECT_TRUE(errors.contains("XmlRpcServerConnection: answer not taken within 1000 ms; closed (peer 127.0.0.1)."));
}

// I/O threads started for a burst of connections end once they have served none for
// a while, down to the count set; calls on new connections are served before, during
// and after.
TEST(XmlRpcServerIoThreads, ThoseOfABurstEndAfterIt) {
    XmlRpcServer server;
    FunctionMethod untouched("untouched", &server, [](XmlRpcValue&, XmlRpcValue&) {});
    server.setIoThreads(1);
    server.setMaxIoThreads(6);
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    const std::string answer = resultResponse("<value></value>");
    {
        std::vector<Socket> burst;
        for (int i = 0; i < 6; ++i) {
            burst.push_back(Socket::connectTo(thread.port()));
            burst.back().sendAll(kUntouched);
            ASSERT_EQ(burst.back().receiveMessage(), answer);
        }
        EXPECT_EQ(server.runningIoThreads(), 6);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread caller([&] { // a connection at a time while the threads end
        while (!stop) {
            Socket s = Socket::connectTo(thread.port());
            s.sendAll(kUntouched);
            wrong += s.receiveMessage() != answer;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_TRUE(waitFor([&] { return server.runningIoThreads() <= 2; },
                        static_cast<int>(std::chrono::milliseconds(XmlRpcServer::kIoThreadLinger).count()) + 20000));
    stop = true;
    caller.join();
    EXPECT_EQ(wrong, 0);
    Socket after = Socket::connectTo(thread.port());
    after.sendAll(kUntouched);
    EXPECT_EQ(after.receiveMessage(), answer);
}

// A server thread that sleeps until its next deadline (instead of passing at
// a fixed rate) still serves a request at once and closes the silent and the
// idle connection at their deadlines; with nothing open it does not pass.
TEST(XmlRpcServerWaits, WaitingUntilTheNextDeadlineKeepsEveryDeadline) {
    XmlRpcServer server;
    FunctionMethod untouched("untouched", &server, [](XmlRpcValue&, XmlRpcValue&) {});
    server.setSilentTimeout(300);
    server.setIdleTimeout(300);
    server.setListenAddress("127.0.0.1");
    ASSERT_TRUE(server.bindAndListen(0));
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread serving([&] {
        while (!stop) {
            server.serverWorkUntilDue(60000);
            ++passes;
        }
    });
    Socket silent = Socket::connectTo(server.getPort());
    Socket idle = Socket::connectTo(server.getPort());
    idle.sendAll(kUntouched);
    EXPECT_EQ(idle.receiveMessage(), resultResponse("<value></value>"));
    EXPECT_TRUE(silent.peerClosed());
    EXPECT_TRUE(idle.peerClosed());
    EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
    const int before = passes;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(passes - before, 1);
    stop = true;
    server.wake();
    serving.join();
}

TEST_P(XmlRpcServerLimits, ConnectionErrorLinesAreRateLimitedWithACount) {
    ErrorRecorder errors;
    {
        XmlRpcServer server;
    server.setIoThreads(GetParam());
        ServerThread thread(server);
        ASSERT_TRUE(thread.start());
        const int bad = XmlRpcServer::kErrorLinesPerMinute + 15;
        for (int i = 0; i < bad; ++i) {
            Socket s = Socket::connectTo(thread.port());
            s.sendAll("POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n");
            EXPECT_TRUE(s.receiveAll().find(" 400 ") != std::string::npos);
        }
        EXPECT_EQ(errors.lines().size(), static_cast<std::size_t>(XmlRpcServer::kErrorLinesPerMinute));
    }
    EXPECT_EQ(errors.lines().back(),
              "XmlRpcServer: 15 further connection errors in the last minute not shown.");
}

TEST(XmlRpcServerTable, RegistersReplacesAndTogglesIntrospection) {
    XmlRpcServer server;
    auto names = [&] {
        XmlRpcValue list;
        server.listMethodNames(list);
        std::string joined;
        for (int i = 0; i < list.size(); ++i)
            joined += list[i].getString() + " ";
        return joined;
    };
    FunctionMethod b("b", &server, [](XmlRpcValue&, XmlRpcValue&) {});
    {
        FunctionMethod a("a", &server, [](XmlRpcValue&, XmlRpcValue&) {});
        EXPECT_EQ(names(), "a b system.multicall ");
        server.setIntrospection(true);
        EXPECT_EQ(names(), "a b system.listMethods system.methodHelp system.multicall ");
    }
    EXPECT_EQ(names(), "b system.listMethods system.methodHelp system.multicall ");
    server.setIntrospection(false);
    EXPECT_EQ(names(), "b system.multicall ");
    server.setIntrospection(true);
    EXPECT_NE(server.findMethodByName("system.methodHelp"), nullptr);
    FunctionMethod replacement("b", &server, [](XmlRpcValue&, XmlRpcValue&) {});
    EXPECT_EQ(server.findMethodByName("b"), &replacement);
    EXPECT_EQ(server.findMethodByName("B"), nullptr);
}

TEST(XmlRpcServerTable, MethodsMayOutliveTheServer) {
    auto server = std::make_unique<XmlRpcServer>();
    FunctionMethod method("m", server.get(), [](XmlRpcValue&, XmlRpcValue&) {});
    server.reset();
    EXPECT_EQ(method.server(), nullptr);
}

TEST(XmlRpcServerTable, ReportsABindFailure) {
    ErrorRecorder errors;
    int port = 0;
    Socket taken = Socket::listenOn(port);
    XmlRpcServer server;
    server.setListenAddress("127.0.0.1");
    EXPECT_FALSE(server.bindAndListen(port));
    ASSERT_EQ(errors.lines().size(), 1u);
    EXPECT_EQ(
        errors.lines()[0].rfind("XmlRpcServer::bindAndListen: Could not bind to specified port (error ", 0),
        0u);
    EXPECT_EQ(server.getPort(), -1);
}

// The I/O threads end with the connections they carry and start again with the
// next pass, round after round, while a client calls (under ThreadSanitizer in CI).
TEST(XmlRpcServerIoThreads, StopWithTheirConnectionsAndStartAgain) {
    XmlRpcServer server;
    FunctionMethod untouched("untouched", &server, [](XmlRpcValue&, XmlRpcValue&) {});
    server.setListenAddress("127.0.0.1");
    ASSERT_TRUE(server.bindAndListen(0, 16));
    server.setIoThreads(2);
    const int port = server.getPort();
    const std::string expected = resultResponse("<value></value>");
    for (int round = 0; round < 5; ++round) {
        Socket kept = Socket::connectTo(port);
        std::atomic<bool> answered{false};
        std::string answer;
        std::thread client([&] {
            Socket s = Socket::connectTo(port);
            s.sendAll(httpPost(methodCall("untouched")));
            answer = s.receiveMessage();
            answered = true;
        });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Accepted in turn: once the client is answered, the kept connection is served too.
        while (!answered.load() && std::chrono::steady_clock::now() < limit)
            server.serverWork(20);
        client.join();
        EXPECT_EQ(answer, expected) << round;
        EXPECT_GE(server.connectionCount(), 1u) << round;
        server.stopIoThreads();
        EXPECT_EQ(server.connectionCount(), 0u) << round;
        EXPECT_TRUE(kept.peerClosed()) << round;
    }
}

// Up to the most given, one more I/O thread starts while each running one serves its
// share of connections; every connection keeps being answered on its own.
TEST(XmlRpcServerIoThreads, MoreStartWhileEachServesItsShareOfConnections) {
    XmlRpcServer server;
    FunctionMethod echo("echo", &server, [](XmlRpcValue& p, XmlRpcValue& r) { r = p; });
    server.setIoThreads(1);
    server.setMaxIoThreads(3);
    ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    const auto call = [](Socket& s, int n) {
        const std::string value = "<value><i4>" + std::to_string(n) + "</i4></value>";
        s.sendAll(httpPost(methodCall("echo", "<params><param>" + value + "</param></params>")));
        return s.receiveMessage(30000).find(value) != std::string::npos;
    };
    const int share = static_cast<int>(XmlRpcServer::kConnectionsPerIoThread);
    std::vector<Socket> kept;
    for (int i = 0; i < 3 * share + 2; ++i) {
        kept.push_back(Socket::connectTo(thread.port()));
        EXPECT_TRUE(call(kept.back(), i)) << i;
        EXPECT_EQ(server.runningIoThreads(), std::min(3, 1 + i / share)) << i;
    }
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(call(kept[i], 1000 + static_cast<int>(i))) << i;
}

INSTANTIATE_TEST_SUITE_P(IoThreads, XmlRpcServerTest, ::testing::Values(0, 2));
INSTANTIATE_TEST_SUITE_P(IoThreads, XmlRpcServerLimits, ::testing::Values(0, 2));

} // namespace

namespace {

// A method that only reads: the server runs it where it was parsed.
class ReadingMethod : public XmlRpc::XmlRpcServerMethod {
public:
    using Body = std::function<void(XmlRpcValue&, XmlRpcValue&)>;
    ReadingMethod(std::string name, XmlRpcServer* server, Body body)
        : XmlRpcServerMethod(std::move(name), server), body_(std::move(body)) {}
    void execute(XmlRpcValue& parameters, XmlRpcValue& result) override { body_(parameters, result); }
    bool runsWhereParsed(const XmlRpcValue& parameters) const override {
        if (parameters.type() != XmlRpc::XmlRpcValueType::Array || parameters.size() < 1) return true;
        const XmlRpcValue& first = parameters.checkedAt(0);
        return first.type() != XmlRpc::XmlRpcValueType::String || first.getString() != "in order";
    }

private:
    Body body_;
};

// While a call holds the server thread, a reading call on another connection is
// answered on its I/O thread, with its own peer address; the same method asked to
// keep its order waits for the server thread. Without I/O threads every call runs
// on the server thread.
TEST(XmlRpcServerReads, AReadingCallIsAnsweredWhileTheServerThreadIsBusy) {
    for (const int ioThreads : {0, 2}) {
        SCOPED_TRACE(ioThreads);
        XmlRpcServer server;
        server.setIoThreads(ioThreads);
        std::atomic<bool> holding{false}, release{false};
        std::atomic<std::thread::id> serverThread{};
        FunctionMethod hold("hold", &server, [&](XmlRpcValue&, XmlRpcValue& r) {
            serverThread = std::this_thread::get_id();
            holding = true;
            waitFor([&] { return release.load(); }, 20000);
            r = 1;
        });
        ReadingMethod peek("peek", &server, [&](XmlRpcValue&, XmlRpcValue& r) {
            r[0] = server.currentPeerAddress();
            r[1] = std::this_thread::get_id() == serverThread.load() ? "server thread" : "elsewhere";
            r[2] = !release.load();
        });
        ServerThread thread(server);
        ASSERT_TRUE(thread.start());
        const std::string url = "http://127.0.0.1:" + std::to_string(thread.port()) + "/RPC2";
        // connected before the hold: the server thread accepts the connections
        XmlRpcClient reader(url), orderedClient(url);
        XmlRpcValue result;
        ASSERT_TRUE(reader.execute("peek", XmlRpcValue("read"), result));
        ASSERT_TRUE(orderedClient.execute("peek", XmlRpcValue("read"), result));
        std::thread holder([&] {
            XmlRpcClient client(url);
            XmlRpcValue result;
            client.execute("hold", XmlRpcValue(), result);
        });
        if (ioThreads == 0) {
            release = true;
            holder.join();
            ASSERT_TRUE(reader.execute("peek", XmlRpcValue(), result));
            EXPECT_EQ(result[0].asString(), "127.0.0.1");
            EXPECT_EQ(result[1].asString(), "server thread");
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return holding.load(); }));
        ASSERT_TRUE(reader.execute("peek", XmlRpcValue("read"), result));
        EXPECT_EQ(result[0].asString(), "127.0.0.1");
        EXPECT_EQ(result[1].asString(), "elsewhere");
        EXPECT_TRUE(result[2].getBool()); // answered while the server thread was held
        std::thread ordered([&] {
            XmlRpcValue answer;
            ASSERT_TRUE(orderedClient.execute("peek", XmlRpcValue("in order"), answer));
            EXPECT_EQ(answer[1].asString(), "server thread");
            EXPECT_FALSE(answer[2].getBool()); // only after the hold ended
        });
        release = true;
        holder.join();
        ordered.join();
    }
}

} // namespace

namespace {

// Asked for the short slice, the server thread and the I/O threads (those started at
// first and one started for a further connection) run with it; else with the
// kernel's default slice.
TEST(XmlRpcServerSlice, TheServingThreadsRunWithTheShortSliceWhenAsked) {
    long long defaultSlice = 0;
    bool slices = false;
    std::thread([&] {
        defaultSlice = CurrentSchedulerSlice().count();
        slices = AskSchedulerSlice();
    }).join();
    if (!slices) GTEST_SKIP() << "the kernel takes no slice per thread";
    for (const bool shortSlice : {false, true}) {
        SCOPED_TRACE(shortSlice);
        XmlRpcServer server;
        server.setIoThreads(1);
        server.setMaxIoThreads(2);
        server.setShortSlice(shortSlice);
        const auto slice = [](XmlRpcValue&, XmlRpcValue& r) {
            r = static_cast<int>(CurrentSchedulerSlice().count());
        };
        FunctionMethod onServer("serverSlice", &server, slice);
        ReadingMethod onIo("ioSlice", &server, slice);
        ServerThread thread(server);
        ASSERT_TRUE(thread.start());
        const std::string url = "http://127.0.0.1:" + std::to_string(thread.port()) + "/RPC2";
        XmlRpcClient first(url), second(url);
        const long long expected = shortSlice ? kShortSchedulerSlice.count() : defaultSlice;
        for (XmlRpcClient* client : {&first, &second}) {
            XmlRpcValue result;
            ASSERT_TRUE(client->execute("serverSlice", XmlRpcValue(), result));
            EXPECT_EQ(result.getInt(), expected);
            ASSERT_TRUE(client->execute("ioSlice", XmlRpcValue(), result));
            EXPECT_EQ(result.getInt(), expected);
        }
        EXPECT_EQ(server.runningIoThreads(), 2);
    }
}

} // namespace
