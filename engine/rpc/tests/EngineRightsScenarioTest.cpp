// The engine checks who calls it, over real processes: in a project with
// users a caller from another host (here 127.0.0.2, which the engine does not
// count as local) gets nothing before its user proves a password, a user gets
// the views and values of its rights and sets only where they give input, and
// only a local program or a user with input everywhere stops the engine. A
// project without users keeps answering every caller.

#include "engine/rpc/served/UserProofKey.h"
#include "engine/rpc/served/VisuSignOn.h"
#include "engine/rpc/tests/RemoteCaller.h"
#include "testsupport/ClientHome.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using EngineTest::Params;
using EngineTest::ReadFile;
using Home = testproject::ClientHome;
using XmlRpc::XmlRpcValue;

constexpr const char* kOtherHost = "127.0.0.2";
constexpr const char* kBenPassword = "Keller!";

using Peer = RemoteCaller::RecordingPeer;
using RemoteCaller::CallFrom;

class EngineRights : public ::testing::Test {
protected:
    void Start(bool withUsers) {
        Home home(port, withUsers);
        if (withUsers)
            home.home.project.config.users.push_back("ben;" + testproject::StoredPassword(kBenPassword) +
                                                     ";Keller:0");
        engineFile = folder.path() / "rights.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), home.home.project, {}, &error)) << error;
        ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
        for (int waited = 0; waited < 10000 && Local(200) != Params({1}); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(Local(200), Params({1})) << engine.output();
    }
    void TearDown() override {
        if (!engine.exited()) {
            EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        }
    }
    static XmlRpcValue Code(int code, XmlRpcValue argument = {}) {
        XmlRpcValue params;
        params[0] = code;
        if (argument.valid()) params[1] = argument;
        return params;
    }
    XmlRpcValue Local(int code, XmlRpcValue argument = {}) { return engine.call("comdravix", Code(code, argument)); }
    XmlRpcValue Remote(int code, XmlRpcValue argument = {}) {
        return CallFrom(kOtherHost, port, "comdravix", Code(code, argument));
    }
    std::string RemoteText(int code, XmlRpcValue argument = {}) {
        XmlRpcValue answer = Remote(code, argument);
        return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                       answer[0].type() == XmlRpc::XmlRpcValueType::String
                   ? answer[0].getString()
                   : answer.writeXml();
    }
    std::string LocalValue(int object) {
        XmlRpcValue answer = engine.call("getvarvali", Params({object}));
        return answer.size() == 1 ? answer[0].getString() : answer.writeXml();
    }
    // Signs on from the other host with its callback port and proves the user;
    // the check's answer.
    std::string SignOnAs(int callbackPort, const std::string& user, const std::string& password, int& slot) {
        return SignOnProving(callbackPort, user, slot, [&](const std::string& challenge) {
            return UserProofFromChallenge(user, password, challenge);
        });
    }
    // The same with the proof made of the challenge text by proofOf.
    template <class ProofOf>
    std::string SignOnProving(int callbackPort, const std::string& user, int& slot, ProofOf proofOf) {
        const std::string reply = RemoteText(1001, std::string(kOtherHost) + ";" + std::to_string(callbackPort) + ";V");
        const size_t challengeAt = reply.find("@CHL:");
        if (challengeAt == std::string::npos) return "no challenge: " + reply;
        slot = std::stoi(reply);
        const std::string proof = proofOf(reply.substr(challengeAt + 5));
        return RemoteText(1003, std::to_string(slot) + ";" + user + ";" + proof);
    }
    std::string SysLog() const { return ReadFile(folder.path() / "syslog.txt"); }

    EngineTest::TempFolder folder;
    int port = EngineTest::FreePort();
    fs::path engineFile;
    EngineTest::EngineProcess engine;
};

TEST_F(EngineRights, AnotherHostThatProvedNoUserReadsSetsAndStopsNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    struct Case {
        const char* method;
        XmlRpcValue params;
    };
    const Case faults[] = {
        {"getvarvali", Params({Home::kLicht})},
        {"setobjvalidx", Params({5, Home::kLicht, "an"})},
        {"setobjvalname", Params({5, "Licht", "an", ""})},
        {"setvarbyname", Params({"Licht=1"})},
        {"setvarbyidx", Params({"0=1"})},
        {"getvarbyname", Params({1, "Licht"})},
        {"getvarbyidx", Params({1, "0"})},
        {"startmacroidx", Params({Home::kSzene})},
        {"gettimetable", Params({"*ALL"})},
        {"settimetable", Params({"Object:Licht,Action:N,Item:1;127;600;0"})},
        {"createvarlist", Params({1})},
    };
    for (const Case& c : faults) {
        bool fault = false;
        const XmlRpcValue answer = CallFrom(kOtherHost, port, c.method, c.params, &fault);
        EXPECT_TRUE(fault) << c.method << ": " << answer.writeXml();
    }
    for (int code : {1000, 1010, 1020, 1030, 1110, 1111, 1120, 1121, 1130, 1131, 100, 110, 300}) {
        const XmlRpcValue argument = code == 1030 ? XmlRpcValue(0) : XmlRpcValue(code == 1010 ? "Wohnen" : "0");
        EXPECT_EQ(RemoteText(code, argument), "*A") << code;
    }
    // Nothing changed, the engine runs; one log line for the whole burst.
    EXPECT_EQ(LocalValue(Home::kLicht), "0");
    EXPECT_EQ(Local(200), Params({1}));
    EXPECT_FALSE(engine.exited());
    const std::string log = SysLog();
    size_t lines = 0;
    for (size_t at = log.find("Caller without rights refused"); at != std::string::npos;
         at = log.find("Caller without rights refused", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_NE(log.find(kOtherHost), std::string::npos) << log;
    // A local program may do all of it.
    EXPECT_EQ(engine.call("setobjvalidx", Params({5, Home::kLicht, "an"})), Params({1}));
    EXPECT_TRUE(RpcTest::waitFor([&] { return LocalValue(Home::kLicht) == "1"; }));
}

TEST_F(EngineRights, SignedOnUsersGetTheirViewsAndSetOnlyWhereTheyGiveInput) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    Peer client(folder.path(), "client", kOtherHost);
    ASSERT_GT(client.port(), 0);
    int slot = -1;
    // ben sees "Keller" without input.
    ASSERT_EQ(SignOnAs(client.port(), "ben", kBenPassword, slot), "Keller:0");
    EXPECT_EQ(RemoteText(1000).find("Wohnen"), std::string::npos) << RemoteText(1000);
    EXPECT_NE(RemoteText(1000).find("[Keller;"), std::string::npos) << RemoteText(1000);
    EXPECT_EQ(RemoteText(1010, "Wohnen"), "*A");
    EXPECT_EQ(RemoteText(1010, "Keller").rfind("Keller=", 0), 0u);
    EXPECT_EQ(RemoteText(1020, "x"), "*A");
    EXPECT_EQ(CallFrom(kOtherHost, port, "getvarvali", Params({Home::kNotiz})), Params({"Hallo"}));
    bool fault = false;
    CallFrom(kOtherHost, port, "getvarvali", Params({Home::kTemperatur}), &fault);
    EXPECT_TRUE(fault) << "a value of a view ben may not see";
    CallFrom(kOtherHost, port, "setobjvalidx", Params({11 + slot, Home::kNotiz, "neu"}), &fault);
    EXPECT_TRUE(fault) << "a view without input";
    EXPECT_EQ(RemoteText(110), "*A");
    EXPECT_EQ(RemoteText(300), "*A");

    // anna may give input in "Wohnen", not in "Keller", and not stop the engine.
    ASSERT_EQ(SignOnAs(client.port(), "anna", Home::kAnnaPassword, slot), "Wohnen:1&Keller:0");
    EXPECT_EQ(CallFrom(kOtherHost, port, "setobjvalidx", Params({11 + slot, Home::kLicht, "an"})), Params({1}));
    EXPECT_TRUE(RpcTest::waitFor([&] { return LocalValue(Home::kLicht) == "1"; }));
    CallFrom(kOtherHost, port, "setobjvalidx", Params({11 + slot, Home::kNotiz, "neu"}), &fault);
    EXPECT_TRUE(fault);
    EXPECT_EQ(LocalValue(Home::kNotiz), "Hallo");
    EXPECT_EQ(RemoteText(110), "*A");
    EXPECT_EQ(Local(200), Params({1}));

    // A wrong proof leaves the slot without a user: nothing again.
    EXPECT_EQ(SignOnAs(client.port(), "bert", "falsch", slot), "*F");
    EXPECT_EQ(RemoteText(1000), "*A");

    // bert may give input in every view: he may quit the engine.
    ASSERT_EQ(SignOnAs(client.port(), "bert", Home::kBertPassword, slot), "");
    EXPECT_EQ(RemoteText(1020, "x").rfind("x=", 0), 0u);
    EXPECT_EQ(RemoteText(300), "OK");
    EXPECT_TRUE(engine.waitExit(10000));
}

TEST_F(EngineRights, AProjectWithoutUsersAnswersEveryCallerButStopsOnlyForLocalPrograms) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    EXPECT_EQ(CallFrom(kOtherHost, port, "getvarvali", Params({Home::kNotiz})), Params({"Hallo"}));
    EXPECT_EQ(CallFrom(kOtherHost, port, "setobjvalidx", Params({5, Home::kLicht, "an"})), Params({1}));
    EXPECT_TRUE(RpcTest::waitFor([&] { return LocalValue(Home::kLicht) == "1"; }));
    EXPECT_NE(RemoteText(1020, "x").rfind("x=", 0), std::string::npos);
    EXPECT_EQ(RemoteText(110), "*A");
    EXPECT_EQ(Local(200), Params({1}));
}

// Guessing a password over the network: after three wrong proofs from one
// address the next ones are refused unchecked until a wait has passed, so
// twenty quick guesses check only three; the right password gets in once
// the wait is over.
TEST_F(EngineRights, WrongProofsSlowTheAddress) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    Peer client(folder.path(), "client", kOtherHost);
    ASSERT_GT(client.port(), 0);
    // The right proof for the wait is made before the guesses (its key derivation
    // takes long under a sanitizer), on a second client of the same address.
    Peer second(folder.path(), "second", kOtherHost);
    ASSERT_GT(second.port(), 0);
    const std::string reply =
        RemoteText(1001, std::string(kOtherHost) + ";" + std::to_string(second.port()) + ";V");
    const size_t challengeAt = reply.find("@CHL:");
    ASSERT_NE(challengeAt, std::string::npos) << reply;
    const std::string rightProof = UserProofFromChallenge("ben", kBenPassword, reply.substr(challengeAt + 5));
    int slot = -1;
    const auto guess = [&] {
        return SignOnProving(client.port(), "ben", slot,
                             [&](const std::string& challenge) { return HmacSha256Hex("guess", challenge); });
    };
    for (int i = 0; i < 2; ++i) // quick wrong proofs: no key derived for them
        EXPECT_EQ(guess(), "*F") << i;
    const auto third = std::chrono::steady_clock::now();
    EXPECT_EQ(guess(), "*F");
    const std::string waiting = RemoteText(1003, std::to_string(std::stoi(reply)) + ";ben;" + rightProof);
    // The wait began after the third guess was sent: within its 1 s the right
    // proof is refused unchecked (a slower machine proves nothing here).
    // It is answered as not checked, never as a wrong password.
    if (std::chrono::steady_clock::now() - third < std::chrono::seconds(1)) {
        EXPECT_EQ(waiting, "*R");
    }
    int unchecked = 0;
    for (int i = 3; i < 20; ++i) {
        const std::string answer = guess();
        EXPECT_TRUE(answer == "*F" || answer == "*R") << i << ": " << answer;
        unchecked += answer == "*R" ? 1 : 0;
    }
    EXPECT_GT(unchecked, 0) << "the wait refuses guesses unchecked";
    // Once the wait is over the right password gets in. On a slow machine a late
    // guess may have come after the wait and made the next one longer.
    std::string in;
    for (int tries = 0; tries < 30 && in != "Keller:0"; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        in = SignOnAs(client.port(), "ben", kBenPassword, slot);
    }
    EXPECT_EQ(in, "Keller:0");
    const std::string log = SysLog();
    const size_t first = log.find("further proofs slowed");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("further proofs slowed", first + 1), std::string::npos) << log;
    // A local program's proofs are slowed the same way only for its own address.
    EXPECT_EQ(Local(200), Params({1}));
}

// The proof is keyed with the PBKDF2 key whose rounds and salt follow the
// challenge: a proof keyed with the password itself (the form before the
// derivation) and one derived with another user's salt are wrong proofs.
TEST_F(EngineRights, TheProofIsKeyedWithTheDerivedKey) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    Peer client(folder.path(), "client", kOtherHost);
    ASSERT_GT(client.port(), 0);
    int slot = -1;
    std::string sent;
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> proofOf;
    } wrong[] = {
        {"keyed with the password",
         [&](const std::string& c) {
             sent = c;
             return HmacSha256Hex(kBenPassword, c);
         }},
        {"another user's salt", [](const std::string& c) { return UserProofFromChallenge("anna", kBenPassword, c); }},
    };
    for (const auto& w : wrong)
        EXPECT_EQ(SignOnProving(client.port(), "ben", slot, w.proofOf), "*F") << w.what;
    EXPECT_EQ(sent.find("$pbkdf2-sha256$" + std::to_string(UserProofRounds()) + "$"), 64u) << sent;
    EXPECT_EQ(SignOnAs(client.port(), "ben", kBenPassword, slot), "Keller:0");
}

// A sign-on without a proved user holds no slot, so nine sign-ons from one
// host leave room for a user who proves.
TEST_F(EngineRights, UnprovedSignOnsCannotHoldEverySlot) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    for (int n = 0; n < 9; ++n) {
        const std::string reply = RemoteText(1001, std::string(kOtherHost) + ";" + std::to_string(40000 + n) + ";V");
        EXPECT_NE(reply.find("@CHL:"), std::string::npos) << n << ": " << reply;
    }
    int held = 0;
    for (int slot = 0; slot < 8; ++slot)
        if (Remote(1300, std::to_string(slot) + ";" + kOtherHost) == Params({1})) ++held;
    EXPECT_EQ(held, 0);
    Peer client(folder.path(), "client", "127.0.0.3");
    const std::string reply = engine.call("comdravix", Code(1001, "127.0.0.3;" + std::to_string(client.port()) + ";V"))[0].getString();
    ASSERT_NE(reply.find("@CHL:"), std::string::npos) << reply;
    const int slot = std::stoi(reply);
    const std::string proof = UserProofFromChallenge("ben", kBenPassword, reply.substr(reply.find("@CHL:") + 5));
    EXPECT_EQ(Local(1003, std::to_string(slot) + ";ben;" + proof), Params({"Keller:0"}));
}

// A project with users keeps its doors while execution is stopped and while
// it starts again: a stranger that never signed on gets there exactly what it
// got while the engine ran (no value, no app id, no time table read or written), and the
// user with input in every view who stopped the engine starts it again.
TEST_F(EngineRights, AStoppedProjectKeepsItsDoorsAndItsUserStartsItAgain) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const std::string stranger = "127.0.0.3";
    const std::string presence = ReadFile(folder.path() / "PSiTT.TCF");
    struct Probe {
        const char* method;
        XmlRpcValue params;
    };
    const Probe probes[] = {
        {"getvarvali", Params({Home::kLicht})},
        {"getvarbyname", Params({1, "Licht"})},
        {"setobjvalidx", Params({5, Home::kLicht, "an"})},
        {"appreq", Params({0, 1, ""})},
        {"comdravix", Code(1120, "0")},
        {"comdravix", Code(1121, "1;127&64800&72000&Licht&1&600&1200;")},
        {"comdravix", Code(1000)},
        {"comdravix", Code(100)},
    };
    auto answers = [&] {
        std::vector<std::string> out;
        for (const Probe& p : probes)
            out.push_back(CallFrom(stranger, port, p.method, p.params).writeXml());
        return out;
    };
    const std::vector<std::string> running = answers();
    Peer client(folder.path(), "client", kOtherHost);
    ASSERT_GT(client.port(), 0);
    int slot = -1;
    ASSERT_EQ(SignOnAs(client.port(), "bert", Home::kBertPassword, slot), "");
    EXPECT_EQ(RemoteText(110), "OK");
    ASSERT_TRUE(RpcTest::waitFor([&] { return Local(200) == Params({2}); }, 10000));
    EXPECT_EQ(answers(), running) << "while stopped";
    EXPECT_EQ(ReadFile(folder.path() / "PSiTT.TCF"), presence);
    EXPECT_EQ(RemoteText(100), "OK") << "the user who stopped it";
    // while it loads the project and starts: the same, however the calls fall
    int rounds = 0;
    for (; rounds < 1000 && Local(200) != Params({1}); ++rounds)
        ASSERT_EQ(answers(), running) << "starting, round " << rounds;
    ASSERT_EQ(Local(200), Params({1}));
    EXPECT_EQ(answers(), running) << "started again";
    EXPECT_EQ(ReadFile(folder.path() / "PSiTT.TCF"), presence);
    EXPECT_EQ(RemoteText(110), "*A") << "her rights ended with the stop's start; she signs on again";
}

// A web page in a browser on the engine's machine is no local program: its
// cross-site POST (text/plain, foreign Origin) and a request through a
// rebound host name are refused before they are read, also in a project
// without users; the engine's own peers (this test's client, Python's
// xmlrpc.client in other tests) send text/xml and an address.
TEST_F(EngineRights, RequestsFromWebPagesAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    const std::string stop =
        "<?xml version=\"1.0\"?><methodCall><methodName>comdravix</methodName><params><param><value><i4>110"
        "</i4></value></param></params></methodCall>";
    const std::string createList =
        "<?xml version=\"1.0\"?><methodCall><methodName>createvarlist</methodName><params><param><value>"
        "rights.QVP</value></param></params></methodCall>";
    const std::string headers[] = {
        "Host: 127.0.0.1:" + std::to_string(port) + "\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n",
        "Host: rebind.attacker.example:" + std::to_string(port) + "\r\nContent-Type: text/xml\r\n",
        "Host: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n",
    };
    const std::string before = ReadFile(engineFile);
    for (const std::string& head : headers)
        for (const std::string& body : {stop, createList}) {
            RpcTest::Socket s = RpcTest::Socket::connectTo(port);
            s.sendAll("POST / HTTP/1.1\r\n" + head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                      body);
            EXPECT_EQ(s.receiveMessage().rfind("HTTP/1.1 403 Forbidden", 0), 0u) << head;
        }
    EXPECT_EQ(Local(200), Params({1}));
    EXPECT_EQ(ReadFile(engineFile), before);
    RpcTest::Socket s = RpcTest::Socket::connectTo(port);
    s.sendAll(RpcTest::httpPost(stop, "Origin: http://evil.example\r\n"));
    EXPECT_EQ(s.receiveMessage().rfind("HTTP/1.1 403 Forbidden", 0), 0u);
    // The engine's own client still gets in.
    EXPECT_EQ(Local(110), Params({"OK"}));
}

} // namespace
