// The HTTP(S) client against web peers on loopback: plain and verified TLS.
#include <gtest/gtest.h>

#include "engine/net/HttpsRequest.h"
#include "engine/net/TcpText.h"
#include "engine/net/TlsClient.h"
#include "testsupport/HttpPeer.h"

#include <unistd.h>

namespace {

// One call of ParseHttpUrl and its expected result. The fields after valid count only when the URL
// is accepted.
struct UrlCase {
    const char* url;
    // The port passed beside the URL. A port within the URL wins over it (8080 over 80); 0 leaves
    // the scheme's default, 443 for https and 80 otherwise.
    int port;
    bool valid;
    bool tls;
    const char* host;
    int expectedPort;
    const char* path;
};

TEST(HttpUrl, SplitsSchemeHostPortAndPath) {
    const UrlCase cases[] = {
        {"https://example.org/x", 0, true, true, "example.org", 443, "/x"},
        {"hTtPs://example.org/x", 0, true, true, "example.org", 443, "/x"},
        {"myhost:8080", 0, true, false, "myhost", 8080, "/"},
        {"http://10.0.0.5:8080/x", 80, true, false, "10.0.0.5", 8080, "/x"},
        {"10.0.0.5/x?y=1", 0, true, false, "10.0.0.5", 80, "/x?y=1"},
        {"http://a.b/c/d", 8000, true, false, "a.b", 8000, "/c/d"},
        {"http://1.2.3.4:abc/x", 0, true, false, "1.2.3.4", 0, "/x"}, // no port number: nothing to connect to
        {"http://1.2.3.4:1234567/x", 0, true, false, "1.2.3.4:1234567", 80, "/x"},
        {"http://", 0, false, false, "", 0, ""},
        {"a.b/x/y", 0, false, false, "", 0, ""}, // 7 characters
    };
    for (const UrlCase& c : cases) {
        const auto target = ParseHttpUrl(c.url, c.port);
        ASSERT_EQ(target.has_value(), c.valid) << c.url;
        // A refused URL has no parts to compare.
        if (!target) continue;
        EXPECT_EQ(target->Tls, c.tls) << c.url;
        EXPECT_EQ(target->Host, c.host) << c.url;
        EXPECT_EQ(target->Port, c.expectedPort) << c.url;
        EXPECT_EQ(target->Path, c.path) << c.url;
    }
    // A URL of 2049 characters is refused for its length.
    EXPECT_FALSE(ParseHttpUrl(std::string(2049, 'a'), 0));
}

// CR, LF and NUL would end the request line or add header lines.
TEST(HttpsRequestParse, LineBreaksAndNulAreRefusedOrEncoded) {
    // The explicit length 14 keeps the NUL and the 'y' behind it; built from the bare literal, the
    // string would stop at "/x".
    const std::string cases[] = {
        "http://a.b/x\r\nX-Injected: 1", "http://a.b\r\nX: 1/x", "http://a.b/x\n", std::string("http://a.b/x\0y", 14),
    };
    for (const std::string& url : cases) {
        EXPECT_TRUE(HasRequestBreak(url)) << url;
        EXPECT_FALSE(ParseHttpUrl(url, 0)) << url;
    }
    // An escape that is already encoded is plain text and passes.
    EXPECT_FALSE(HasRequestBreak("http://a.b/x?y=1%0D"));
    EXPECT_EQ(EncodeRequestBreaks(std::string("a\r\nb\0c", 6)), "a%0D%0Ab%00c");
}

// The trust file is one setting for the whole process, so it is set before each test and cleared
// afterwards. Otherwise the test authority would stay in force for later tests.
class HttpsRequestTest : public ::testing::Test {
protected:
    void SetUp() override { net::SetTlsTrustFile(HttpPeer::CertPath("test-ca.pem")); }
    void TearDown() override { net::SetTlsTrustFile({}); }
};

TEST_F(HttpsRequestTest, FetchesOverPlainAndVerifiedTls) {
    HttpPeer plain("<p>plain</p>");
    HttpPeer secure("<p>secure</p>", "server-local.pem");
    ASSERT_NE(plain.Port(), 0);
    ASSERT_NE(secure.Port(), 0);

    auto answer = httpGetText("http://127.0.0.1:" + std::to_string(plain.Port()) + "/page?a=1", 0);
    ASSERT_TRUE(answer);
    // The answer is the raw response, status line and headers included, so the body is looked for
    // behind the blank line.
    EXPECT_EQ(answer->rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << *answer;
    EXPECT_NE(answer->find("\r\n\r\n<p>plain</p>"), std::string::npos) << *answer;
    // Requests are counted from 1. The whole text is compared, which also pins down that Host
    // carries no port.
    EXPECT_EQ(plain.Request(1),
              "GET /page?a=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/html, text/plain\r\n\r\n");

    // Covers both checks in StartTls: the address must match an IP entry of the certificate and
    // the name a host name. One peer serves both, so its certificate has to hold both.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        answer = httpGetText("https://" + host + ":" + std::to_string(secure.Port()) + "/x", 0);
        ASSERT_TRUE(answer);
        EXPECT_NE(answer->find("\r\n\r\n<p>secure</p>"), std::string::npos) << host << ": " << *answer;
    }
    // The second request is the one for "localhost", the last host of the loop.
    EXPECT_EQ(secure.Request(2).rfind("GET /x HTTP/1.1\r\nHost: localhost\r\n", 0), 0u);
}

TEST_F(HttpsRequestTest, RefusesWhatCannotBeTrustedAndReportsFailures) {
    HttpPeer other("secret", "server-other.pem");
    HttpPeer local("secret", "server-local.pem");
    ASSERT_NE(other.Port(), 0);
    ASSERT_NE(local.Port(), 0);

    // A certificate for another name, and one from an authority outside the store.
    EXPECT_EQ(httpGetText("https://127.0.0.1:" + std::to_string(other.Port()) + "/", 0), kHttpErrorSocket);
    // Nothing can exist below /dev/null, so loading the trust file fails and StartTls gets no
    // context. The connection must then fail instead of falling back to the system's store.
    net::SetTlsTrustFile("/dev/null/none");
    EXPECT_EQ(httpGetText("https://127.0.0.1:" + std::to_string(local.Port()) + "/", 0), kHttpErrorSocket);
    net::SetTlsTrustFile({}); // the system's store does not know the test authority
    // Used directly instead of httpGetText because the test also reads the TLS error text.
    ChttpsRequest request;
    EXPECT_EQ(request.Request("https://localhost:" + std::to_string(local.Port()) + "/", 0), kHttpErrorSocket);
    EXPECT_FALSE(request.TlsError().empty());
    // Each handshake failed before a request was written, so neither peer may have counted one.
    EXPECT_EQ(other.RequestCount() + local.RequestCount(), 0); // nothing went out in plain

    // No server listens on this port, so the connection fails.
    const int closedPort = FreeLoopbackPort();
    EXPECT_EQ(httpGetText("http://127.0.0.1:" + std::to_string(closedPort) + "/", 0), kHttpErrorSocket);
    // A port that is not a number is parsed as 0, so this URL passes the parser and fails as a
    // socket error. The next one is refused by the parser and gives no value, while an absent URL
    // has a code of its own.
    EXPECT_EQ(httpGetText("http://127.0.0.1:x/abc", 0), kHttpErrorSocket);
    EXPECT_EQ(httpGetText("a.b/x/y", 0), std::nullopt);
    EXPECT_EQ(httpGetText(std::nullopt, 0), kHttpErrorNoUrl);
}

// Uses the functions as a caller would: build the request by hand, send it, read until the peer
// closes, then close the socket.
TEST(TcpText, ConnectsSendsAndReceives) {
    HttpPeer peer("pong");
    ASSERT_NE(peer.Port(), 0);
    const int fd = tcpConnect("127.0.0.1", peer.Port());
    ASSERT_GE(fd, 0);
    const std::string request = "POST /x HTTP/1.1\r\nContent-Length: 4\r\n\r\nping";
    EXPECT_EQ(tcpSendText(fd, request), static_cast<int>(request.size()));
    std::string block;
    std::string answer;
    // Each call replaces the content of block, so the pieces are collected in answer. The loop
    // ends at 0, when the peer has closed, or at a negative code.
    while (tcpReceive(fd, block, 8192, 10000) > 0)
        answer += block;
    ::close(fd);
    EXPECT_NE(answer.find("\r\n\r\npong"), std::string::npos) << answer;
    EXPECT_EQ(peer.Request(1), request);

    EXPECT_EQ(tcpConnect("127.0.0.1", FreeLoopbackPort()), kTcpNotConnected);
    // Port 0 is refused before a socket is opened, with the same code as a refused connection.
    EXPECT_EQ(tcpConnect("127.0.0.1", 0), kTcpNotConnected);
}

} // namespace
