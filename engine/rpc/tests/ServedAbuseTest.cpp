// The engine's RPC server as a stranger on the network and other standard clients
// meet it: held-open connections, oversized calls, pipelined requests, the header
// and XML forms other clients write.

#include "testsupport/RpcTestSupport.h"
#include "testsupport/ServedEngineFixture.h"

#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using EngineTest::Params;
using RpcTest::Socket;
using ServedAbuse = EngineTest::ServedEngine;
using XmlRpc::XmlRpcValue;

// The process's peak resident size in kB, from /proc.
long PeakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The body of an HTTP answer.
std::string BodyOf(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// A request as the npm "xmlrpc" client writes it (UTF-8 body, no declaration of it).
std::string NodeClientRequest(int port, const std::string& method, const std::string& params) {
    const std::string body = "<?xml version=\"1.0\"?><methodCall><methodName>" + method +
                             "</methodName><params>" + params + "</params></methodCall>";
    return "POST /RPC2 HTTP/1.1\r\nUser-Agent: NodeJS XML-RPC Client\r\nContent-Type: text/xml\r\nAccept: "
           "text/xml\r\nAccept-Charset: UTF8\r\nConnection: Keep-Alive\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n" + body;
}

TEST_F(ServedAbuse, AWellBehavedClientIsServedWhileSeventyConnectionsAreHeldOpen) {
    constexpr int kHeld = 70;
    std::vector<Socket> held;
    for (int i = 0; i < kHeld; ++i)
        held.push_back(Socket::connectTo(port));
    std::atomic<bool> done{false};
    std::thread attacker([&] { // half send a byte every 100 ms, the rest nothing; closed ones come back
        const std::string request = RpcTest::httpPost(RpcTest::methodCall("getvarvali"));
        std::size_t sent = 0;
        while (!done) {
            for (int i = 0; i < kHeld; ++i) {
                if (!held[i].valid() || held[i].peerClosed(0)) held[i] = Socket::connectTo(port);
                if (i % 2 == 0 && held[i].valid())
                    held[i].sendAll(request.substr(sent % (request.size() - 1), 1));
            }
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    for (int call = 0; call < 20; ++call) {
        XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
        client.setReplyTimeout(5000);
        XmlRpcValue result;
        EXPECT_TRUE(client.execute("getvarvali", Params({EngineTest::kNote}), result)) << call;
        EXPECT_EQ(result, Params({"hallo"})) << call;
    }
    done = true;
    attacker.join();
}

TEST_F(ServedAbuse, AnOversizedMulticallIsAFaultAndMemoryStaysBounded) {
    // 10,500 calls in one request: beyond the cap of 10,000.
    auto multicall = [&](int calls) {
        std::string list;
        for (int i = 0; i < calls; ++i)
            list += "<value><struct><member><name>methodName</name><value>getvarvali</value></member><member>"
                    "<name>params</name><value><array><data><value><i4>2</i4></value></data></array></value>"
                    "</member></struct></value>";
        return RpcTest::httpPost(
            RpcTest::methodCall("system.multicall", "<params><param><value><array><data>" + list +
                                                        "</data></array></value></param></params>"));
    };
    Socket s = Socket::connectTo(port);
    s.sendAll(multicall(10500));
    const std::string refused = s.receiveMessage(60000);
    EXPECT_NE(refused.find("<fault>"), std::string::npos);
    EXPECT_NE(refused.find("system.multicall: too many calls (at most 10000 in one request)"),
              std::string::npos);
    s.sendAll(multicall(5000));
    const std::string answered = s.receiveMessage(60000);
    EXPECT_EQ(answered.find("<fault>"), std::string::npos);
    EXPECT_NE(answered.find("<value>hallo</value>"), std::string::npos);
    // Stated bound: the engine's peak stays below 160 MB after both.
    const long peakKb = PeakRssKb(engine.pid());
    EXPECT_LT(peakKb, 160 * 1024);
    RecordProperty("PeakRssKb", std::to_string(peakKb));
    EXPECT_EQ(Call("getvarvali", Params({EngineTest::kNote})), Params({"hallo"}));
}

TEST_F(ServedAbuse, PipelinedRequestsGetEveryAnswerInOrder) {
    const std::string first = RpcTest::httpPost(
        RpcTest::methodCall("getvarvali", "<params><param><value><i4>2</i4></value></param></params>"));
    const std::string second = RpcTest::httpPost(
        RpcTest::methodCall("getvarvali", "<params><param><value><i4>6</i4></value></param></params>"));
    Socket xml = Socket::connectTo(port);
    xml.sendAll(first + second);
    EXPECT_NE(xml.receiveMessage().find("<value>hallo</value>"), std::string::npos);
    EXPECT_NE(xml.receiveMessage().find("<value>warm</value>"), std::string::npos);

    using RpcTest::be32;
    Socket bin = Socket::connectTo(port);
    bin.sendAll(RpcTest::binRequest("getvarvali", {be32(1) + be32(2)}) +
                RpcTest::binRequest("getvarvali", {be32(1) + be32(6)}));
    for (const char* text : {"hallo", "warm"}) {
        const std::string answer = bin.receiveMessage();
        ASSERT_GE(answer.size(), 8u);
        std::size_t offset = 8;
        XmlRpcValue value;
        ASSERT_TRUE(value.readBin(answer, offset));
        EXPECT_EQ(value, Params({text}));
    }
}

TEST_F(ServedAbuse, AnswersHeaderFormsAndBodylessRequests) {
    const std::string body =
        RpcTest::methodCall("getvarvali", "<params><param><value><i4>2</i4></value></param></params>");
    Socket tight = Socket::connectTo(port);
    tight.sendAll("POST /RPC2 HTTP/1.1\r\nContent-Length:" + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_NE(tight.receiveMessage().find("<value>hallo</value>"), std::string::npos);
    Socket bodyless = Socket::connectTo(port);
    bodyless.sendAll("POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_NE(bodyless.receiveMessage().find(": unknown method name"), std::string::npos);
    Socket bad = Socket::connectTo(port);
    bad.sendAll("POST /RPC2 HTTP/1.1\r\nContent-Length: lots\r\n\r\n");
    EXPECT_EQ(bad.receiveMessage().rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u);
    EXPECT_TRUE(bad.peerClosed());
}

TEST_F(ServedAbuse, UnderstandsTheFormsTheNodeClientWrites) {
    const std::string kitchenUtf8 = "K\xC3\x9C"
                                    "CHE";
    struct Case {
        const char* what;
        std::string method;
        std::string params;
        std::string answerPart; // in the UTF-8 answer body
    };
    const Case cases[] = {
        {"multicall entry with params []", "system.multicall",
         "<param><value><array><data><value><struct><member><name>methodName</name><value><string>getvarvali"
         "</string></value></member><member><name>params</name><value><array><data><value><int>2</int></"
         "value>"
         "</data></array></value></member></struct></value><value><struct><member><name>methodName</"
         "name><value>"
         "<string>system.listMethods</string></value></member><member><name>params</name><value><array><data/"
         ">"
         "</array></value></member></struct></value></data></array></value></param>",
         "<value><array><data><value><array><data><value><array><data><value>hallo</value></data></array>"
         "</value></data></array></value><value><array><data><value><array><data><value>NotifyAlert</value>"},
        {"string with <&> in CDATA", "setvarbyname",
         "<param><value><string><![CDATA[NOTE=\"<&>\"]]></string></value></param>",
         "<value><array><data><value><i4>1</i4></value></data></array></value>"},
        {"empty string element", "getobjidx", "<param><value><string/></value></param>",
         "<value><array><data><value><i4>-1</i4></value></data></array></value>"},
        {"i8 where an int is expected", "getvarvali", "<param><value><i8>6</i8></value></param>",
         "<value>warm</value>"},
        {"UTF-8 text", "getvarbyname",
         "<param><value><int>1</int></value></param><param><value><string>" + kitchenUtf8 +
             "</string></value></param>",
         "<value>" + kitchenUtf8 + "=&quot;warm&quot;</value>"},
    };
    for (const auto& c : cases) {
        Socket s = Socket::connectTo(port);
        s.sendAll(NodeClientRequest(port, c.method, c.params));
        const std::string answer = s.receiveMessage();
        EXPECT_NE(answer.find("Content-Type: text/xml; charset=UTF-8\r\n"), std::string::npos) << c.what;
        EXPECT_EQ(BodyOf(answer).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << c.what;
        EXPECT_NE(answer.find(c.answerPart), std::string::npos) << c.what << "\n" << answer;
    }
    EXPECT_EQ(Call("getvarbyname", Params({1, "NOTE"})), Params({"NOTE=\"<&>\""}));
}

} // namespace

namespace {

// A flood of calls that each set off lines of the system log ("comdravix" with
// an argument of the wrong type): the log keeps the first lines of the cause in
// a minute and stays small, and the engine answers throughout.
TEST(ServedAbuseLog, AFloodOfBadCallsKeepsTheSystemLogBounded) {
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    std::filesystem::create_directory(folder.path() / "hist");
    enginefile::Project project = EngineTest::FixtureHome(port);
    project.init.sysLog = true;
    const std::filesystem::path engineFile = folder.path() / "haus.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), project, {}, &error)) << error;
    EngineTest::EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
    for (int waited = 0; waited < 10000 && engine.call("comdravix", Params({200})) != Params({1}); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::filesystem::path log = folder.path() / "hist" / "syslog.txt";
    const auto sizeBefore = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;

    constexpr int kCalls = 5000;
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
    XmlRpcValue badType = Params({1300, 2.5}), result;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        ASSERT_TRUE(client.execute("comdravix", badType, result)) << i;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(engine.call("comdravix", Params({200})), Params({1}));

    const std::string text = EngineTest::ReadFile(log);
    int badLines = 0;
    for (std::size_t at = text.find("Error receiving command"); at != std::string::npos;
         at = text.find("Error receiving command", at + 1))
        ++badLines;
    EXPECT_EQ(badLines, 20) << text.substr(0, 2000);
    const auto grown = std::filesystem::file_size(log) - sizeBefore;
    EXPECT_LT(grown, 4000u) << text.substr(0, 2000);
    std::printf("%d bad calls in %.2f s: the system log grew by %llu bytes\n", kCalls, seconds,
                static_cast<unsigned long long>(grown));
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
