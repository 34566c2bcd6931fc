/*
 * Runs XmlRpcClient against scripted servers on the loopback address and checks what it sends,
 * what it makes of good and bad answers, and when it reuses, reopens or gives up a connection.
 * Small helpers build HTTP and Bin replies, and a script, run per accepted connection with that
 * connection's index, decides what the server side does. A test then compares the return value of
 * execute with the result, the error lines recorded meanwhile and the number of connections the
 * peer saw. State shared with a script is captured by reference, so it is declared before the peer
 * that uses it.
 */
#include "common/xmlrpc/XmlRpcClient.h"

#include "testsupport/RpcTestSupport.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <thread>

using namespace RpcTest;
using XmlRpc::XmlRpcClient;
using XmlRpc::XmlRpcValue;

namespace {

// The announced length is taken from the body, so it always matches; cases that need a wrong or
// missing length write their header by hand. lengthLine lets a case spell the header name
// differently.
std::string httpReply(const std::string& body, const std::string& lengthLine = "Content-length: ") {
    return "HTTP/1.1 200 OK\r\nServer: test\r\n" + lengthLine + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

std::string resultBody(const std::string& valueXml) {
    return "<?xml version=\"1.0\"?>\n<methodResponse>\n<params>\n<param>\n" + valueXml +
           "\n</param>\n</params>\n</methodResponse>\n";
}

// The length field counts the body without the 8 bytes before it: binFrame(1, be32(1) + be32(7))
// announces 8 and is 16 bytes long.
std::string binFrame(unsigned char type, const std::string& body) {
    return std::string("Bin") + static_cast<char>(type) + be32(static_cast<uint32_t>(body.size())) + body;
}

// Reads one request, then sends the reply and closes.
ScriptedPeer::Script answer(std::string reply, std::string* request = nullptr) {
    // The request is stored before the reply goes out, so it is there once execute has returned
    // true. The string behind the pointer must outlive the peer.
    return [reply, request](Socket& s, int) {
        const std::string got = s.receiveMessage();
        if (request) *request = got;
        s.sendAll(reply);
    };
}

TEST(XmlRpcClient, ParsesUrls) {
    struct Case {
        std::string url;
        std::string host;
        int port;
        std::string path;
        bool bin;
    };
    // The cases fix the defaults: no port gives 80, no path gives /RPC2, no scheme means XML. A
    // port that is not a number, as in "h:x", reads as 0.
    const Case cases[] = {
        {"xmlrpc://127.0.0.1:15112", "127.0.0.1", 15112, "/RPC2", false},
        {"xmlrpc://127.0.0.1", "127.0.0.1", 80, "/RPC2", false},
        {"http://host:2001/path/x", "host", 2001, "/path/x", false},
        {"127.0.0.1:2001/a", "127.0.0.1", 2001, "/a", false},
        {"host", "host", 80, "/RPC2", false},
        {"xmlrpc_bin://10.1.2.3:2001", "10.1.2.3", 2001, "/RPC2", true},
        {"bin://h:x/p", "h", 0, "/p", true},
    };
    for (const auto& c : cases) {
        XmlRpcClient client(c.url);
        EXPECT_EQ(client.host(), c.host) << c.url;
        EXPECT_EQ(client.port(), c.port) << c.url;
        EXPECT_EQ(client.path(), c.path) << c.url;
        EXPECT_EQ(client.binMode(), c.bin) << c.url;
    }
    // With this scheme everything after "://" is the local path, so host stays empty and path
    // keeps its default.
    XmlRpcClient local("udp://sock/path");
    EXPECT_EQ(local.host(), "");
    EXPECT_EQ(local.localPath(), "sock/path");
    EXPECT_EQ(local.path(), "/RPC2");
    ErrorRecorder errors;
    XmlRpcValue result;
    EXPECT_FALSE(local.execute("m", XmlRpcValue(), result)); // local sockets are not offered
    EXPECT_EQ(errors.lines().size(), 1u);
}

TEST(XmlRpcClient, SendsTheExactRequestBytes) {
    std::string request;
    const std::string body = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>m&x</methodName>\r\n<params>"
                             "<param><value><i4>1</i4></value></param><param><value>a</value></param>"
                             "</params></methodCall>\r\n";
    {
        ScriptedPeer peer(answer(httpReply(resultBody("<value><i4>3</i4></value>")), &request));
        XmlRpcClient client("http://127.0.0.1:" + std::to_string(peer.port()));
        XmlRpcValue parameters, result;
        parameters[0] = 1;
        parameters[1] = "a";
        ASSERT_TRUE(client.execute("m&x", parameters, result));
        EXPECT_EQ(result, XmlRpcValue(3));
        // Content-length counts the body alone, and the Host line carries the port, which differs
        // from run to run and so is put in here.
        EXPECT_EQ(request, "POST /RPC2 HTTP/1.1\r\nUser-Agent: XMLRPC++ 0.7\r\nHost: 127.0.0.1:" +
                               std::to_string(peer.port()) +
                               "\r\nContent-Type: text/xml\r\nContent-length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    struct Case {
        XmlRpcValue parameters;
        std::string xmlParams;
        std::string binParams;
    };
    // An array without elements is not the same as an unset value: in XML the first sends an empty
    // params element and the second none, while in Bin both send the count 0.
    XmlRpcValue empty;
    empty.ensureArraySize(0);
    // A value that is no array goes out as a single parameter: true becomes count 1, type 2 and
    // one byte 1.
    const Case cases[] = {
        {XmlRpcValue(), "", be32(0)},
        {empty, "<params></params>", be32(0)},
        {true, "<params><param><value><boolean>1</boolean></value></param></params>",
         be32(1) + be32(2) + "\x01"},
    };
    for (const auto& c : cases) {
        ScriptedPeer xmlPeer(answer(httpReply(resultBody("<value>ok</value>")), &request));
        XmlRpcClient xmlClient("http://127.0.0.1:" + std::to_string(xmlPeer.port()) + "/p");
        XmlRpcValue result;
        ASSERT_TRUE(xmlClient.execute("m", c.parameters, result));
        // The 4 steps over the blank line that ends the header, leaving the body to compare.
        EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4),
                  "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>m</methodName>\r\n" + c.xmlParams +
                      "</methodCall>\r\n");
        EXPECT_EQ(request.rfind("POST /p HTTP/1.1\r\n", 0), 0u);

        // The answer is a string in Bin form: type 3, length 2, then the two characters.
        ScriptedPeer binPeer(answer(binFrame(1, be32(3) + be32(2) + "ok"), &request));
        XmlRpcClient binClient("xmlrpc_bin://127.0.0.1:" + std::to_string(binPeer.port()));
        ASSERT_TRUE(binClient.execute("m", c.parameters, result));
        EXPECT_EQ(result, XmlRpcValue("ok"));
        const std::string binBody = be32(1) + "m" + c.binParams;
        // The length 4 is given because the frame type of a request is a zero byte, at which a
        // plain literal would end. Hex keeps such bytes readable when the comparison fails.
        EXPECT_EQ(hex(request),
                  hex(std::string("Bin\0", 4) + be32(static_cast<uint32_t>(binBody.size())) + binBody));
    }
}

TEST(XmlRpcClient, ReadsResponsesAndReportsBadOnes) {
    const std::string value = "<value><i4>7</i4></value>";
    const std::string fault =
        "<?xml version=\"1.0\"?><methodResponse><fault><value><struct><member><name>faultCode"
        "</name><value><int>4</int></value></member><member><name>faultString</name><value>"
        "<string>bad</string></value></member></struct></value></fault></methodResponse>";
    // The same fault serves twice: as the expected result of the XML fault above and, encoded by
    // writeBin, as the body of the Bin fault.
    XmlRpcValue faultValue;
    faultValue["faultCode"] = 4;
    faultValue["faultString"] = "bad";
    // Announces 500 bytes but sends 16, so the peer's close comes in the middle of the body.
    const std::string truncated = "HTTP/1.1 200 OK\r\nContent-length: 500\r\n\r\n<methodResponse>";
    struct Case {
        const char* what;
        std::string reply;
        bool bin;
        bool ok;
        bool fault;
        XmlRpcValue result;
        std::string errorLine; // the start of the one expected error line
    };
    // A fault counts as a successful call: execute returns true, faultReceived tells the
    // difference and the result holds the fault struct. Bytes beyond the announced length are
    // ignored. A Bin body that does not decode fails without an error line, unlike an XML value
    // that does not read.
    const Case cases[] = {
        {"length line in other case", httpReply(resultBody(value), "Content-Length: "), false, true, false, 7,
         ""},
        {"header ends with two line feeds",
         "HTTP/1.0 200 OK\ncontent-length: " + std::to_string(resultBody(value).size()) + "\n\n" +
             resultBody(value),
         false, true, false, 7, ""},
        {"body longer than announced", httpReply(resultBody(value)) + "<value>trailing</value>", false, true,
         false, 7, ""},
        {"fault", httpReply(fault), false, true, true, faultValue, ""},
        {"no content length",
         "HTTP/1.1 200 OK\r\n\r\n" + resultBody(value),
         false,
         false,
         false,
         {},
         "Error XmlRpcClient::readHeader: No Content-length specified"},
        {"zero content length",
         "HTTP/1.1 200 OK\r\nContent-length: 0\r\n\r\nx",
         false,
         false,
         false,
         {},
         "Error in XmlRpcClient::readHeader: Invalid Content-length specified (0)."},
        {"content length beyond the cap",
         "HTTP/1.1 200 OK\r\nContent-length: 999999999\r\n\r\nx",
         false,
         false,
         false,
         {},
         "Error in XmlRpcClient::readHeader: Content-length too large (999999999)."},
        {"truncated body",
         truncated,
         false,
         false,
         false,
         {},
         "Error in XmlRpcClient::readResponse: EOF while reading response"},
        {"header never ends",
         "HTTP/1.1 200 OK\r\nContent-length: 5\r\n",
         false,
         false,
         false,
         {},
         "Error in XmlRpcClient::readHeader: EOF while reading header"},
        {"no methodResponse",
         httpReply("<html>nope</html>"),
         false,
         false,
         false,
         {},
         "Error in XmlRpcClient::parseResponse: Invalid response - no methodResponse. "
         "Response:\n<html>nope</html>"},
        {"neither param nor fault",
         httpReply("<methodResponse><x/></methodResponse>"),
         false,
         false,
         false,
         {},
         "Error in XmlRpcClient::parseResponse: Invalid response - no param or fault tag."},
        {"value that does not read",
         httpReply(resultBody("<value><nil/></value>")),
         false,
         false,
         false,
         {},
         "Error in XmlRpcClient::parseResponse: Invalid response value."},
        {"bin result", binFrame(1, be32(1) + be32(7)), true, true, false, 7, ""},
        {"bin fault", binFrame(0xFF, faultValue.writeBin()), true, true, true, faultValue, ""},
        {"bin body that does not decode", binFrame(1, be32(9)), true, false, false, {}, ""},
    };
    for (const auto& c : cases) {
        ErrorRecorder errors;
        ScriptedPeer peer(answer(c.reply));
        XmlRpcClient client((c.bin ? "bin://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(peer.port()));
        // The cap of 1048576 bytes lies far above the real bodies here and below the 999999999
        // announced by the case that must exceed it.
        client.setMaxResponseSize(1 << 20);
        XmlRpcValue result;
        EXPECT_EQ(client.execute("m", XmlRpcValue(), result), c.ok) << c.what;
        EXPECT_EQ(client.faultReceived(), c.fault) << c.what;
        if (c.ok) {
            EXPECT_EQ(result, c.result) << c.what;
        }
        const auto lines = errors.lines();
        // An empty errorLine is a check too: the call must then have reported nothing, even if it
        // failed.
        if (c.errorLine.empty()) {
            EXPECT_TRUE(lines.empty()) << c.what << ": " << (lines.empty() ? "" : lines[0]);
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.what;
            // rfind from position 0 matches at the start of the line or not at all, so the
            // expected text may be just a prefix.
            EXPECT_EQ(lines[0].rfind(c.errorLine, 0), 0u) << c.what << ": " << lines[0];
        }
    }
}

// Interim answers before the real one are skipped, up to the bound; a peer that
// floods them (far more than a recursive reader's stack would hold) ends the call
// with one error line.
TEST(XmlRpcClient, BoundsTheInterimAnswersBeforeTheRealOne) {
    const std::string reply = httpReply(resultBody("<value>real</value>"));
    struct Case {
        int interim;
        bool ok;
    };
    // The cases sit on both sides of the bound: with the 100 named in the expected error line, 100
    // interim answers pass and 101 fail.
    for (const Case c : {Case{1, true}, Case{XmlRpcClient::kMaxInterimAnswers, true},
                         Case{XmlRpcClient::kMaxInterimAnswers + 1, false}, Case{30000, false},
                         Case{200000, false}}) {
        SCOPED_TRACE(c.interim);
        ErrorRecorder errors;
        const std::string answers = interimAnswers(c.interim) + reply;
        // Answers every request on the connection alike, so a second call meets the full number of
        // interim answers again. The loop ends when no further request comes, or when sending
        // fails because the client gave up in the middle of the flood.
        ScriptedPeer peer([&answers](Socket& s, int) {
            while (!s.receiveMessage().empty())
                if (!s.sendAll(answers)) return;
        });
        XmlRpcClient client("http://127.0.0.1:" + std::to_string(peer.port()));
        XmlRpcValue result;
        EXPECT_EQ(client.execute("m", XmlRpcValue(), result), c.ok);
        if (c.ok) {
            EXPECT_EQ(result, XmlRpcValue("real"));
            // the count starts again with the next call on the kept connection
            EXPECT_TRUE(client.execute("m", XmlRpcValue(), result));
            // Still one connection, so the second call really ran on the kept one; a count carried
            // over from the first call would have passed the bound in the case that sits right on
            // it.
            EXPECT_EQ(peer.connections(), 1);
            EXPECT_TRUE(errors.lines().empty());
        } else {
            ASSERT_EQ(errors.lines().size(), 1u);
            EXPECT_EQ(errors.lines()[0], "Error in XmlRpcClient::readHeader: more than 100 interim answers");
        }
    }
}

TEST(XmlRpcClient, ResendsOnceWhenTheServerClosesBeforeAnswering) {
    const std::string reply = httpReply(resultBody("<value>again</value>"));
    // The first connection, index 0, reads the request and closes without a word; the resend
    // arrives as index 1 and gets the reply.
    ScriptedPeer once([&](Socket& s, int index) {
        s.receiveMessage();
        if (index > 0) s.sendAll(reply);
    });
    XmlRpcClient client("http://127.0.0.1:" + std::to_string(once.port()));
    XmlRpcValue result;
    ASSERT_TRUE(client.execute("m", XmlRpcValue(), result));
    EXPECT_EQ(result, XmlRpcValue("again"));
    EXPECT_EQ(once.connections(), 2);

    // Created after the first half, so the single line expected below comes from the failing
    // client.
    ErrorRecorder errors;
    ScriptedPeer never([](Socket& s, int) { s.receiveMessage(); });
    XmlRpcClient failing("http://127.0.0.1:" + std::to_string(never.port()));
    EXPECT_FALSE(failing.execute("m", XmlRpcValue(), result));
    // Two connections, not more: the request is resent once and the second silent close ends the
    // call.
    EXPECT_EQ(never.connections(), 2);
    ASSERT_EQ(errors.lines().size(), 1u);
    EXPECT_EQ(errors.lines()[0].rfind("Error in XmlRpcClient::readHeader: error while reading header (", 0),
              0u);
}

TEST(XmlRpcClient, KeepsItsConnectionForTheNextCall) {
    // The counter belongs to one connection. Were a new one opened for the second call, it would
    // start again and answer 0 where 1 is expected.
    ScriptedPeer peer([](Socket& s, int) {
        for (int i = 0; i < 3; ++i) {
            if (s.receiveMessage().empty()) return;
            s.sendAll(httpReply(resultBody("<value><i4>" + std::to_string(i) + "</i4></value>")));
        }
    });
    XmlRpcClient client("127.0.0.1:" + std::to_string(peer.port()));
    for (int i = 0; i < 3; ++i) {
        XmlRpcValue result;
        ASSERT_TRUE(client.execute("m", XmlRpcValue(), result));
        EXPECT_EQ(result, XmlRpcValue(i));
    }
    EXPECT_EQ(peer.connections(), 1);
}

// A server that ends a kept connection after its answer: said in the answer
// ("Connection: close"), or unsaid with a reset the client meets only when it
// writes the next request. The next call goes out on a new connection.
TEST(XmlRpcClient, AKeptConnectionTheServerEndedIsOpenedAnew) {
    for (const bool said : {true, false}) {
        SCOPED_TRACE(said);
        std::atomic<int> answered{0}, closed{0};
        // The result carries the connection's index, so call i reading i shows that each call had
        // a connection of its own.
        ScriptedPeer peer([&, said](Socket& s, int index) {
            if (s.receiveMessage().empty()) return;
            const std::string body = resultBody("<value><i4>" + std::to_string(index) + "</i4></value>");
            s.sendAll("HTTP/1.1 200 OK\r\n" + std::string(said ? "Connection: close\r\n" : "") +
                      "Content-length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
            if (!said) {
                // once the client has its answer, the close resets the connection
                waitFor([&] { return answered.load() > index; });
                // Lingering switched on with a time of 0 makes close send a reset instead of an
                // orderly end.
                const linger reset{1, 0};
                ::setsockopt(s.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            }
            s.reset();
            // Set after the close, so the test's wait for it ends when the server side is really
            // gone. For call 0 the order is: answer sent, answered 1, connection closed, closed 1,
            // next call.
            closed = index + 1;
        });
        XmlRpcClient client("127.0.0.1:" + std::to_string(peer.port()));
        for (int i = 0; i < 3; ++i) {
            XmlRpcValue result;
            ASSERT_TRUE(client.execute("m", XmlRpcValue(), result)) << i;
            EXPECT_EQ(result, XmlRpcValue(i));
            answered = i + 1;
            ASSERT_TRUE(waitFor([&] { return closed.load() == i + 1; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the reset arrives
        }
        // Three calls, three connections: noticing the ended connection costs no further attempt.
        EXPECT_EQ(peer.connections(), 3);
    }
}

TEST(XmlRpcClient, FailsOnRefusedConnectionsAndSilentServers) {
    ErrorRecorder errors;
    const RefusingPort nobody;
    XmlRpcClient refused("http://127.0.0.1:" + std::to_string(nobody.port()));
    XmlRpcValue result;
    EXPECT_FALSE(refused.execute("m", XmlRpcValue(), result));
    ASSERT_EQ(errors.lines().size(), 1u);
    // Error 111 is ECONNREFUSED on Linux.
    EXPECT_EQ(errors.lines()[0],
              "Error in XmlRpcClient::handleEvent: could not connect to server (error 111).");
    EXPECT_TRUE(refused.notReached()); // nothing can have arrived

    // The hold has to outlast the reply timeout of 300 ms set below; an earlier close would lead
    // to a resend instead of the timeout.
    ScriptedPeer silent([](Socket& s, int) {
        s.receiveMessage();
        s.receiveSome(3000); // holds the connection without answering
    });
    XmlRpcClient waiting("http://127.0.0.1:" + std::to_string(silent.port()));
    waiting.setReplyTimeout(300);
    EXPECT_FALSE(waiting.execute("m", XmlRpcValue(), result));
    // The last line is looked at because the recorder still holds the one from the refused client.
    EXPECT_EQ(errors.lines().back(), "Error in XmlRpcClient::execute: No response within 300 ms.");
    EXPECT_FALSE(waiting.notReached()); // the request went out: it may have arrived
}

// A request that went out on a connection the server then ended is resent once; when
// that second connection is refused the first may still have carried it: not "not
// reached".
TEST(XmlRpcClient, ARequestThatWentOutIsNeverNotReached) {
    ErrorRecorder errors;
    int port = 0;
    // A bare listener instead of a ScriptedPeer, as the script must close the listening socket
    // itself between the first connection and the resend.
    Socket listener = Socket::listenOn(port);
    std::thread server([&listener] {
        Socket s = listener.accept();
        s.receiveMessage();
        // The order matters: closing s is what makes the client resend, so the listener has to be
        // gone by then, or the second connection could still be accepted into its queue.
        listener.reset(); // the resend finds nobody
        s.reset();
    });
    XmlRpcClient client("http://127.0.0.1:" + std::to_string(port));
    XmlRpcValue result;
    EXPECT_FALSE(client.execute("m", XmlRpcValue(), result));
    // The thread uses listener by reference and must have ended before the locals go; destroying
    // it unjoined would also terminate the program.
    server.join();
    // This comes from the first connection and must survive the refused second one, since the
    // outcome of the last attempt alone would wrongly say that nothing was sent.
    EXPECT_TRUE(client.requestSent());
    EXPECT_FALSE(client.notReached());
}

TEST(XmlRpcClient, GivesUpConnectingAfterTheConnectTimeout) {
    // A listener whose accept queue is full drops further connection attempts unanswered.
    int port = 0;
    // The smallest backlog, so that a few connections fill the queue; nobody calls accept, so it
    // stays full.
    Socket full = Socket::listenOn(port, 0);
    std::vector<Socket> queued;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a connect to the full queue gets no answer and would otherwise
        // hold up the test itself.
        Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Kept open until the test ends: a socket closed at the end of its round would no longer
        // stand for a waiting connection.
        queued.push_back(std::move(s));
    }
    ErrorRecorder errors;
    XmlRpcClient client("http://127.0.0.1:" + std::to_string(port));
    client.setConnectTimeout(300);
    XmlRpcValue result;
    EXPECT_FALSE(client.execute("m", XmlRpcValue(), result));
    ASSERT_FALSE(errors.lines().empty());
    EXPECT_EQ(errors.lines().back(),
              "Error in XmlRpcClient::execute: Could not connect to server within 300 ms.");
    EXPECT_TRUE(client.notReached()); // no connection: nothing was written
}

} // namespace
