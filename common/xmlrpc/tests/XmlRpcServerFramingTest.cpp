// The server as peers write to it: pipelined requests, header forms, text encodings,
// bounded answers, and waking its wait from another thread.

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcServer.h"

#include "testsupport/RpcTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace RpcTest;
using XmlRpc::XmlRpcServer;
using XmlRpc::XmlRpcValue;

namespace {

// The body of an HTTP answer, or empty.
std::string bodyOf(const std::string& answer) {
    // The header ends at the first blank line, whose four characters are skipped. An answer
    // without one gives an empty body, so a search in it finds nothing.
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// The text goes in as it is, without escaping, so that a test can send raw bytes or character
// references of its own.
std::string stringParam(const std::string& text) {
    return "<params><param><value><string>" + text + "</string></value></param></params>";
}

// Each framing test runs with the connections on the server thread (0) and on two I/O threads.
class XmlRpcServerFraming : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The number of threads is set before the server starts to serve.
        server_.setIoThreads(GetParam());
        ASSERT_TRUE(thread_.start());
    }
    Socket connect() const { return Socket::connectTo(thread_.port()); }

    // The order of the members matters: the methods register with server_ and echo_ counts in
    // runs_, so both come before them. thread_ is last, so it is destroyed while everything the
    // server uses still exists.
    ErrorRecorder errors_;
    XmlRpcServer server_;
    // Counts the runs of echo alone. It is atomic because the method runs on a server thread while
    // the test reads it on its own.
    std::atomic<int> runs_{0};
    FunctionMethod echo_{"echo", &server_, [this](XmlRpcValue& p, XmlRpcValue& r) {
                             ++runs_;
                             r = p;
                         }};
    // Adds the number of bytes the method sees, which shows whether the text was converted on the
    // way in.
    FunctionMethod text_{"text", &server_, [](XmlRpcValue& p, XmlRpcValue& r) {
                             r = p[0].getString() + "|" + std::to_string(p[0].getString().size());
                         }};
    FunctionMethod big_{"big", &server_,
                        [](XmlRpcValue& p, XmlRpcValue& r) { r = std::string(p[0].getInt(), 'x'); }};
    ServerThread thread_{server_};
};

TEST_P(XmlRpcServerFraming, AnswersEveryPipelinedRequestInOrder) {
    const std::string one =
        httpPost(methodCall("echo", "<params><param><value><i4>1</i4></value></param></params>"));
    const std::string two =
        httpPost(methodCall("echo", "<params><param><value><i4>2</i4></value></param></params>"));
    Socket s = connect();
    // The server gets two whole requests and 20 bytes of a third in one go. It must answer the two
    // and hold the fragment until the rest arrives, neither dropping it nor taking the rest for a
    // new request.
    s.sendAll(one + two + one.substr(0, 20)); // and the start of a third
    EXPECT_NE(s.receiveMessage().find("<i4>1</i4>"), std::string::npos);
    EXPECT_NE(s.receiveMessage().find("<i4>2</i4>"), std::string::npos);
    s.sendAll(one.substr(20));
    EXPECT_NE(s.receiveMessage().find("<i4>1</i4>"), std::string::npos);

    Socket bin = connect();
    bin.sendAll(binRequest("echo", {be32(1) + be32(1)}) + binRequest("echo", {be32(1) + be32(2)}));
    // The length field counts what follows it: four numbers of four bytes each make 16. Comparing
    // in hex keeps a mismatch readable.
    EXPECT_EQ(hex(bin.receiveMessage()),
              hex(std::string("Bin\x01", 4) + be32(16) + be32(0x100) + be32(1) + be32(1) + be32(1)));
    EXPECT_EQ(hex(bin.receiveMessage()),
              hex(std::string("Bin\x01", 4) + be32(16) + be32(0x100) + be32(1) + be32(1) + be32(2)));
    // Three requests over HTTP and two as Bin frames.
    EXPECT_EQ(runs_, 5);
}

TEST_P(XmlRpcServerFraming, ABinFrameRunsOnlyWhatItsLengthAnnounces) {
    const std::string frame = binRequest("echo", {be32(1) + be32(7)});
    struct Case {
        const char* what;
        std::uint32_t length;
    };
    for (const Case& c : {Case{"zero", 0u}, Case{"shorter than the body", 10u}}) {
        Socket s = connect();
        // Keeps the four bytes of the frame's start, puts the false length in place of bytes 4 to
        // 7, and sends the body unchanged.
        s.sendAll(frame.substr(0, 4) + be32(c.length) + frame.substr(8));
        const std::string answer = s.receiveMessage();
        ASSERT_GE(answer.size(), 4u) << c.what;
        EXPECT_EQ(answer.substr(0, 4), std::string("Bin\xff", 4)) << c.what; // a fault, nothing run
        EXPECT_TRUE(s.peerClosed()) << c.what;                               // the rest is no frame
    }
    EXPECT_EQ(runs_, 0);
    // What lies beyond the announced length would have to begin a new frame. It does not, so it is
    // reported with this message and the connection ends.
    EXPECT_TRUE(errors_.contains("XmlRpcServerConnection::readHeader: not a Bin frame"));
}

// A body whose Content-Length matches but whose XML stops before the call's
// end (inside a value, between the calls of a multicall) is answered with a
// fault and runs nothing; the whole call, white space after it, still runs.
TEST_P(XmlRpcServerFraming, ABodyCutShortRunsNothing) {
    const std::string whole = methodCall("echo", "<params><param><value><int>10</int></value></param></params>");
    const std::string multicall = methodCall(
        "system.multicall",
        "<params><param><value><array><data><value><struct><member><name>methodName</name><value>echo</value>"
        "</member><member><name>params</name><value><array><data><value><int>1</int></value></data></array>"
        "</value></member></struct></value></data></array></value></param></params>");
    // The cut falls right behind the first call's value, so that call is complete in itself and
    // could be run if the server did not insist on the end of the document.
    const std::size_t cutMulticall = multicall.find("</data></array></value></param>");
    struct Case {
        const char* what;
        std::string body;
    };
    // The added numbers keep the text searched for: 2 for "10" and 8 for "</value>".
    const Case cases[] = {
        {"inside the value", whole.substr(0, whole.find("10") + 2)},
        {"after the value", whole.substr(0, whole.find("</value>") + 8)},
        {"before </methodCall>", whole.substr(0, whole.rfind("</methodCall>"))},
        {"a multicall after its first call", multicall.substr(0, cutMulticall)},
    };
    for (const Case& c : cases) {
        Socket s = connect();
        // httpPost is given the body already cut, so the length it announces is met and the server
        // cannot notice the gap by counting bytes.
        s.sendAll(httpPost(c.body));
        const std::string answer = bodyOf(s.receiveMessage());
        EXPECT_NE(answer.find("<fault>"), std::string::npos) << c.what << ": " << answer;
        // The text shows that the request was refused while it was read, and not by the method.
        EXPECT_NE(answer.find("request not well formed"), std::string::npos) << c.what;
    }
    // Also covers the multicall, whose complete first call must not run before the whole body has
    // been accepted.
    EXPECT_EQ(runs_, 0);
    Socket s = connect();
    // The line break is part of the body and counted in its length. The value was sent as int and
    // comes back as i4, the form the server writes.
    s.sendAll(httpPost(whole + "\r\n"));
    EXPECT_NE(bodyOf(s.receiveMessage()).find("<i4>10</i4>"), std::string::npos);
    EXPECT_EQ(runs_, 1);
}

TEST_P(XmlRpcServerFraming, ReadsHeaderFieldsAsPeersWriteThem) {
    const std::string body = methodCall("echo");
    const std::string length = std::to_string(body.size());
    struct Case {
        const char* what;
        std::string head;
    };
    // These heads are written out by hand because httpPost would give them all the same form.
    const Case cases[] = {
        {"no blank after the colon", "POST / HTTP/1.1\r\nContent-Length:" + length + "\r\n\r\n"},
        {"blanks around the value", "POST / HTTP/1.1\r\ncontent-length: \t" + length + " \r\n\r\n"},
        {"upper case", "POST / HTTP/1.1\r\nCONTENT-LENGTH: " + length + "\r\n\r\n"},
        {"line feeds only", "POST / HTTP/1.1\nContent-length: " + length + "\n\n"},
        {"other fields around it", "POST /RPC2 HTTP/1.1\r\nHost: x\r\nContent-Length: " + length +
                                       "\r\nUser-Agent: y\r\nConnection: Keep-Alive\r\n\r\n"},
    };
    for (const auto& c : cases) {
        Socket s = connect();
        s.sendAll(c.head + body);
        // A fault would have its own element in place of params, so this matches a normal answer
        // only.
        EXPECT_NE(s.receiveMessage().find("<methodResponse><params>"), std::string::npos) << c.what;
    }
    // A peer that waits for "100 Continue" before sending its body gets it.
    Socket s = connect();
    // The body is held back until the interim answer has been read, as a peer that sends Expect
    // would do.
    s.sendAll("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " + length + "\r\n\r\n");
    EXPECT_EQ(s.receiveSome(), "HTTP/1.1 100 Continue\r\n\r\n");
    s.sendAll(body);
    EXPECT_NE(s.receiveMessage().find("<methodResponse><params>"), std::string::npos);
    // None of these forms may leave an error message, even where the request was answered.
    EXPECT_TRUE(errors_.lines().empty());
}

TEST_P(XmlRpcServerFraming, ReadsEachRequestByItsEncodingAndAnswersInKind) {
    // The literals are split because a hex escape takes in every hex digit that follows, and the c
    // of "che" is one. The word is six bytes long here and five in Windows-1252.
    const std::string utf8Kitchen = "K\xC3\xBC"
                                    "che";
    const std::string cp1252Kitchen = "K\xFC"
                                      "che";
    struct Case {
        const char* what;
        std::string declaration; // of the request body
        std::string extraHeaders;
        std::string text; // the parameter as sent
        std::string answerCharset;
        std::string answerText; // as it comes back
    };
    // Both spellings of the word come back with "|5", so the method sees one byte for the umlaut
    // whichever encoding was sent. Without a declaration the bytes decide: a lone FC is not valid
    // UTF-8 and is read as Windows-1252. A text in pure ASCII leaves the choice open, and there
    // Accept-Charset settles the encoding of the answer. The last text is three characters once
    // its references are resolved, and is escaped again on the way out.
    const Case cases[] = {
        {"Windows-1252 without declaration", "", "", cp1252Kitchen, "windows-1252", cp1252Kitchen + "|5"},
        {"UTF-8 without declaration", "", "", utf8Kitchen, "UTF-8", utf8Kitchen + "|5"},
        {"UTF-8 declared", "<?xml version='1.0' encoding='utf-8'?>\n", "", utf8Kitchen, "UTF-8",
         utf8Kitchen + "|5"},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "", cp1252Kitchen,
         "windows-1252", cp1252Kitchen + "|5"},
        {"UTF-8 in the Content-Type", "", "Content-Type: text/xml; charset=\"UTF-8\"\r\n", utf8Kitchen,
         "UTF-8", utf8Kitchen + "|5"},
        {"ASCII from a peer accepting UTF-8", "", "Accept-Charset: UTF8\r\n", "K&#252;che", "UTF-8",
         utf8Kitchen + "|5"},
        {"ASCII otherwise", "", "", "&lt;&amp;&gt;", "windows-1252", "&lt;&amp;&gt;|3"},
    };
    for (const auto& c : cases) {
        Socket s = connect();
        const std::string body = c.declaration + "<methodCall><methodName>text</methodName>" +
                                 stringParam(c.text) + "</methodCall>";
        s.sendAll("POST / HTTP/1.1\r\n" + c.extraHeaders + "Content-Length: " + std::to_string(body.size()) +
                  "\r\n\r\n" + body);
        const std::string answer = s.receiveMessage();
        // The encoding is named twice, in the HTTP header and in the XML declaration, and both
        // must agree with the bytes of the text.
        EXPECT_NE(answer.find("Content-Type: text/xml; charset=" + c.answerCharset + "\r\n"),
                  std::string::npos)
            << c.what << "\n"
            << answer;
        EXPECT_EQ(bodyOf(answer).rfind("<?xml version=\"1.0\" encoding=\"" + c.answerCharset + "\"?>", 0), 0u)
            << c.what;
        // Strings are answered without a string element, so the text follows directly after the
        // value tag.
        EXPECT_NE(answer.find("<value>" + c.answerText + "</value>"), std::string::npos) << c.what << "\n"
                                                                                         << answer;
    }
}

TEST_P(XmlRpcServerFraming, BoundsMulticallsAndAnswers) {
    server_.setMaxMulticallCalls(3);
    server_.setMaxAnswerSize(1000);
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(thread_.port()));
    // Returns "ok" or the text of the fault. When the limit is exceeded the whole multicall fails,
    // so the result is a single fault struct and not an array with one entry for each call.
    auto multicall = [&](int calls) {
        XmlRpcValue list;
        for (int i = 0; i < calls; ++i) {
            list[i]["methodName"] = "echo";
            list[i]["params"][0] = i;
        }
        XmlRpcValue params, result;
        params[0] = list;
        EXPECT_TRUE(client.execute("system.multicall", params, result));
        return client.faultReceived() ? result["faultString"].getString() : std::string("ok");
    };
    // Three is the limit itself and still allowed; four is the first number refused.
    EXPECT_EQ(multicall(3), "ok");
    EXPECT_EQ(multicall(4), "system.multicall: too many calls (at most 3 in one request)");
    XmlRpcValue result;
    // A value that is not an array goes out as the only parameter, which the method reads as p[0].
    // 500 characters and the XML around them stay below the 1000 bytes, while 2000 exceed them on
    // their own.
    ASSERT_TRUE(client.execute("big", XmlRpcValue(500), result));
    EXPECT_FALSE(client.faultReceived());
    // The oversized answer is replaced by a short fault, so for the client the call itself still
    // succeeds.
    ASSERT_TRUE(client.execute("big", XmlRpcValue(2000), result));
    EXPECT_TRUE(client.faultReceived());
    EXPECT_EQ(result["faultString"].getString(), "answer too large (at most 1000 bytes)");
    // The connection and the server go on.
    ASSERT_TRUE(client.execute("big", XmlRpcValue(5), result));
    EXPECT_EQ(result.getString(), "xxxxx");
}

// Each TEST_P of this fixture runs once for either value, including those further down, as the
// tests are put together only when the test program starts.
INSTANTIATE_TEST_SUITE_P(IoThreads, XmlRpcServerFraming, ::testing::Values(0, 2));

TEST(XmlRpcServerWake, AStopFromAnotherThreadEndsTheWaitAtOnce) {
    XmlRpcServer server;
    server.setListenAddress("127.0.0.1");
    // Port 0 lets the system pick a free one.
    ASSERT_TRUE(server.bindAndListen(0));
    // Repeating it on the same server shows that a stop ends one run of the loop and does not keep
    // the next from waiting.
    for (int round = 0; round < 3; ++round) {
        const auto started = std::chrono::steady_clock::now();
        // The short sleep gives the main thread time to enter its wait, so that the stop has to
        // wake it.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            server.requestStop();
        });
        // The limit is far above the ten seconds allowed below, so a stop that did not wake the
        // wait would be noticed.
        server.serveUntilStopped(60000);
        stopper.join();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
    // A stop requested before the loop starts ends it at once, too.
    server.requestStop();
    // There is no check here: if the early stop were lost, the test would be stuck in this call.
    server.serveUntilStopped(60000);
}

} // namespace

namespace {

// Requests a web page can make a browser send: a foreign Origin, a body that
// is not XML, a Host naming another site. Peers (Python's xmlrpc.client, the
// library's client, central units) send text/xml and an address or a name of
// the machine, and no Origin.
TEST_P(XmlRpcServerFraming, RequestsFromWebPagesAreRefused) {
    const std::string call = methodCall("echo", "<params><param><value><i4>7</i4></value></param></params>");
    // The headers are passed as whole lines, each with its line end, because they are put straight
    // between the request line and the length.
    auto request = [&](const std::string& headers) {
        return "POST / HTTP/1.1\r\n" + headers + "Content-length: " + std::to_string(call.size()) + "\r\n\r\n" + call;
    };
    // A field that is absent does not count against a request; one that is present must fit.
    // Addresses and localhost pass without being listed, other names and any origin have to be.
    // The media type must match as a whole, without regard to case, while a parameter such as
    // charset after it is ignored.
    const struct {
        const char* what;
        std::string headers;
        bool served;
    } cases[] = {
        {"Python's xmlrpc.client", "Host: 127.0.0.1:2110\r\nAccept-Encoding: gzip\r\nContent-Type: text/xml\r\n", true},
        {"application/xml with a charset", "Host: 127.0.0.1\r\nContent-Type: application/xml; charset=utf-8\r\n", true},
        {"Content-Type in capitals", "Host: 127.0.0.1\r\nContent-Type: TEXT/XML\r\n", true},
        {"localhost", "Host: localhost:2110\r\nContent-Type: text/xml\r\n", true},
        {"an address of another machine", "Host: 192.168.1.20:3100\r\nContent-Type: text/xml\r\n", true},
        {"an IPv6 address", "Host: [::1]:2110\r\nContent-Type: text/xml\r\n", true},
        {"no Host (HTTP/1.0 peers)", "Content-Type: text/xml\r\n", true},
        {"a listed name", "Host: haus.local:2110\r\nContent-Type: text/xml\r\n", true},
        {"a listed origin", "Host: 127.0.0.1\r\nOrigin: http://panel.local\r\nContent-Type: text/xml\r\n", true},
        {"cross-site form post", "Host: 127.0.0.1\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n", false},
        {"foreign Origin with XML", "Host: 127.0.0.1\r\nOrigin: http://evil.example\r\nContent-Type: text/xml\r\n", false},
        {"Origin null", "Host: 127.0.0.1\r\nOrigin: null\r\nContent-Type: text/xml\r\n", false},
        {"text/plain", "Host: 127.0.0.1\r\nContent-Type: text/plain\r\n", false},
        {"form encoded", "Host: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n", false},
        {"no Content-Type (older peers)", "Host: 127.0.0.1\r\n", true},
        {"xml as a prefix only", "Host: 127.0.0.1\r\nContent-Type: text/xmlx\r\n", false},
        {"DNS rebinding", "Host: rebind.attacker.example:2110\r\nContent-Type: text/xml\r\n", false},
    };
    XmlRpc::BrowserGuard guard;
    // Written with a capital here and in lower case in the request, so the names must be compared
    // without regard to case.
    guard.hostNames = {"Haus.local"};
    guard.origins = {"http://panel.local"};
    server_.setBrowserGuard(guard);
    // Counted along the way, so a new case in the table needs no change to the totals below.
    std::size_t refused = 0;
    for (const auto& c : cases) {
        Socket s = connect();
        s.sendAll(request(c.headers));
        const std::string answer = s.receiveMessage();
        if (c.served) {
            EXPECT_NE(answer.find("<i4>7</i4>"), std::string::npos) << c.what << "\n" << answer;
        } else {
            ++refused;
            EXPECT_EQ(answer.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << c.what << "\n" << answer;
            // A refusal also ends the connection, so nothing further can be sent on it.
            EXPECT_TRUE(s.peerClosed()) << c.what;
        }
    }
    EXPECT_EQ(server_.browserRefusals(), refused);
    // Of the 17 cases 7 are refused, which leaves 10 runs: a refused request must not reach the
    // method.
    EXPECT_EQ(runs_.load(), static_cast<int>(std::size(cases) - refused));
}

// The guard changes on another thread while connections are served (as a
// callback server's paths do): each request meets one guard whole, and once the
// last change is made every connection's next request meets it.
TEST_P(XmlRpcServerFraming, AGuardChangedWhileServingHoldsFromTheNextRequest) {
    const std::string call = methodCall("echo", "<params><param><value><i4>7</i4></value></param></params>");
    const auto post = [&call](const char* path) {
        // The other headers would pass any guard, so the path alone decides.
        return std::string("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" +
               "Content-length: " + std::to_string(call.size()) + "\r\n\r\n" + call;
    };
    const auto guardFor = [](const char* path) {
        XmlRpc::BrowserGuard guard;
        guard.paths = {path};
        return guard;
    };
    // Set before the threads start, so that the callers already find a guard with a path.
    server_.setBrowserGuard(guardFor("/a"));
    std::atomic<bool> stop{false};
    // Switches between the two paths without a pause until the callers are done, so that changes
    // fall into the middle of requests.
    std::thread changer([&] {
        for (int i = 0; !stop; ++i)
            server_.setBrowserGuard(guardFor(i % 2 ? "/a" : "/b"));
    });
    std::vector<std::thread> callers;
    std::atomic<int> whole{0};
    for (int c = 0; c < 3; ++c)
        callers.emplace_back([&] {
            for (int i = 0; i < 30; ++i) {
                // Uses a new connection for each request, since a refusal closes the one it came
                // on.
                Socket s = connect();
                s.sendAll(post(i % 2 ? "/a" : "/b"));
                const std::string answer = s.receiveMessage();
                // Which guard a request meets is a matter of timing, so both outcomes are right.
                // An answer that is neither of them, or none at all, is not counted.
                if (answer.find("<i4>7</i4>") != std::string::npos ||
                    answer.rfind("HTTP/1.1 403 Forbidden\r\n", 0) == 0)
                    ++whole;
            }
        });
    // The callers are joined first, so the guard goes on changing for as long as they send.
    for (auto& caller : callers)
        caller.join();
    stop = true;
    // The changer has to be finished before the last guard is set, or it could replace it again
    // and the checks below would depend on chance.
    changer.join();
    // Three callers with 30 requests each.
    EXPECT_EQ(whole.load(), 90);
    server_.setBrowserGuard(guardFor("/b"));
    // More connections than I/O threads, each of which must meet the last guard: the path now set
    // is served and the former one refused.
    for (int c = 0; c < 3; ++c) {
        Socket s = connect();
        s.sendAll(post("/b"));
        EXPECT_NE(s.receiveMessage().find("<i4>7</i4>"), std::string::npos) << c;
        Socket refused = connect();
        refused.sendAll(post("/a"));
        EXPECT_EQ(refused.receiveMessage().rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << c;
    }
}

// A guard with paths serves those paths only, and no Bin frame (it has none).
TEST_P(XmlRpcServerFraming, AGuardPathServesThatPathOnly) {
    const std::string call = methodCall("echo", "<params><param><value><i4>7</i4></value></param></params>");
    // Starts after the request line, so each case adds its own path to the same headers and body.
    const std::string body = "Host: 127.0.0.1\r\nContent-Type: text/xml\r\nContent-length: " +
                             std::to_string(call.size()) + "\r\n\r\n" + call;
    XmlRpc::BrowserGuard guard;
    guard.paths = {"/0123456789abcdef", "/fedcba9876543210"};
    server_.setBrowserGuard(guard);
    const struct {
        const char* what;
        std::string request;
        bool served;
    } cases[] = {
        {"the path", "POST /0123456789abcdef HTTP/1.1\r\n" + body, true},
        {"the other path", "POST /fedcba9876543210 HTTP/1.1\r\n" + body, true},
        {"the default path", "POST /RPC2 HTTP/1.1\r\n" + body, false},
        {"the root", "POST / HTTP/1.1\r\n" + body, false},
        {"the path as a prefix", "POST /0123456789abcdefx HTTP/1.1\r\n" + body, false},
        {"a query after it", "POST /0123456789abcdef?x HTTP/1.1\r\n" + body, false},
        {"a Bin frame", binRequest("echo", {be32(1) + be32(7)}), false},
    };
    std::size_t refused = 0;
    for (const auto& c : cases) {
        Socket s = connect();
        s.sendAll(c.request);
        const std::string answer = s.receiveMessage();
        if (c.served) {
            EXPECT_NE(answer.find("<i4>7</i4>"), std::string::npos) << c.what << "\n" << answer;
        } else {
            ++refused;
            // Looks for the absence of the result and not for a status line, because one of the
            // refused requests is a Bin frame and not HTTP.
            EXPECT_EQ(answer.find("<i4>7</i4>"), std::string::npos) << c.what << "\n" << answer;
            EXPECT_TRUE(s.peerClosed()) << c.what;
        }
    }
    // The refused Bin frame counts as well, which makes five.
    EXPECT_EQ(server_.browserRefusals(), refused);
    EXPECT_EQ(runs_.load(), 2);
}

TEST(XmlRpcBrowserGuard, HostFieldsAndNameLists) {
    // A port is cut off after a single colon or after the closing bracket. Several colons without
    // brackets mean a bare IPv6 address, which is kept whole, so "::1" does not lose its last
    // part.
    EXPECT_EQ(XmlRpc::hostOfHostField("127.0.0.1:2110"), "127.0.0.1");
    EXPECT_EQ(XmlRpc::hostOfHostField("[::1]:2110"), "::1");
    EXPECT_EQ(XmlRpc::hostOfHostField("::1"), "::1");
    EXPECT_EQ(XmlRpc::hostOfHostField("haus"), "haus");
    // Blanks around a name are trimmed and empty entries dropped, so stray commas do not add an
    // empty name to the list.
    EXPECT_EQ(XmlRpc::splitNameList(" a, ,b.local ,"), (std::vector<std::string>{"a", "b.local"}));
}

} // namespace
