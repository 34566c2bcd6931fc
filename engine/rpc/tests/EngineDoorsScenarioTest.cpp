// Who may sign on, keep a slot, be pushed to and guess, over a real engine:
// callers from 127.0.0.x stand in for other hosts (the engine counts only
// 127.0.0.1 and its own addresses as local). The home is the client tests'
// with the clock object, whose value changes every second.

#include "common/LineScramble.h"
#include "engine/rpc/served/UserProofKey.h"
#include "engine/rpc/served/VisuSignOn.h"
#include "engine/rpc/tests/RemoteCaller.h"
#include "testsupport/ClientHome.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// AddressSanitizer keeps freed memory aside (its quarantine), so a process's
// resident size says nothing about what it keeps there.
#if defined(__SANITIZE_ADDRESS__)
#define HA_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HA_ADDRESS_SANITIZED 1
#endif
#endif
#ifdef HA_ADDRESS_SANITIZED
constexpr bool kResidentSizeCounts = false;
#else
constexpr bool kResidentSizeCounts = true;
#endif

namespace {

namespace fs = std::filesystem;
using DoorsHome = testproject::ClientHome;
using RemoteCaller::CallFrom;
using RemoteCaller::CommandFrom;
using RemoteCaller::RecordingPeer;
using XmlRpc::XmlRpcValue;

constexpr const char* kBenKey = "Keller!";

class EngineDoors : public RemoteCaller::SignOnTest {
protected:
    void Start(bool withUsers, const std::string& appSecret = {}) {
        DoorsHome home(port, withUsers);
        home.AddClock();
        if (withUsers)
            home.home.project.config.users.push_back("ben;" + testproject::StoredPassword(kBenKey) +
                                                     ";Keller:0");
        home.home.project.config.appSignOn = appSecret;
        const fs::path engineFile = folder.path() / "doors.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), home.home.project, {}, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(StartEngine(engineFile));
    }
    // Another program on this machine sets an object.
    void Set(int object, const std::string& value) {
        EXPECT_EQ(engine.call("setobjvalidx", XmlRpc::Params({5, object, value})), XmlRpc::Params({1}));
    }
    std::string App(const std::string& source, int id, int code, const std::string& data = {}) {
        return RemoteCaller::AnswerText(CallFrom(source, port, "appreq", XmlRpc::Params({id, code, data})));
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // The pushes of an object's value a recording client got.
    static int ValuePushes(const RecordingPeer& peer, int object) {
        return Count(peer.log(), "\"params\": [" + std::to_string(object) + ", \"D");
    }

    // The engine's resident size in kB.
    long ResidentKb() const {
        std::ifstream status("/proc/" + std::to_string(engine.pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        return -1;
    }
};

// Strangers on 127.0.2.1 ... 127.0.2.<count>, signing on in turn (each with
// two ports) perSecond times a second in all and never proving, until the
// object goes.
class SlotChurn {
public:
    SlotChurn(int enginePort, int count, int perSecond) {
        static constexpr int kThreads = 8;
        const auto every = std::chrono::microseconds(1000000 * kThreads / perSecond);
        for (int t = 0; t < kThreads; ++t)
            threads_.emplace_back([this, enginePort, count, t, every] {
                auto next = std::chrono::steady_clock::now() + every * t / kThreads;
                for (int n = t; !stop_; n += kThreads) {
                    std::this_thread::sleep_until(next);
                    next += every;
                    const int a = 1 + n % count;
                    const std::string source = "127.0.2." + std::to_string(a);
                    CommandFrom(source, enginePort, 1001,
                                source + ";" + std::to_string(30000 + 2 * a + n / count % 2) + ";V");
                    ++signOns_;
                }
            });
    }
    ~SlotChurn() {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    int signOns() const { return signOns_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> signOns_{0};
    std::vector<std::thread> threads_;
};

// A slot gets no pushes while its user types the password; the values that
// change meanwhile (the clock's every second, a lamp switched by another
// program) leave the challenge alone, and the proof seconds later gets in.
TEST_F(EngineDoors, AnUnprovedSlotGetsNoPushesAndItsChallengeWaits) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    RecordingPeer anna(folder.path(), "anna", "127.0.0.2");
    ASSERT_GT(anna.port(), 0);
    const std::string reply = SignOn("127.0.0.2", anna.port());
    ASSERT_FALSE(ChallengeOf(reply).empty()) << reply;
    for (int n = 0; n < 10; ++n) { // three seconds of changes while she types
        Set(DoorsHome::kLicht, n % 2 ? "aus" : "an");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(anna.log().find("setvisuval"), std::string::npos) << anna.log();
    EXPECT_EQ(Command("127.0.0.2", 1300, std::to_string(std::atoi(reply.c_str())) + ";127.0.0.2"), "3")
        << "no slot before the proof";
    ASSERT_EQ(Prove("127.0.0.2", reply, "anna", DoorsHome::kAnnaPassword), "Wohnen:1&Keller:0");
    Set(DoorsHome::kLicht, "an");
    EXPECT_TRUE(RpcTest::waitFor([&] { return ValuePushes(anna, DoorsHome::kLicht) > 0; }, 10000))
        << anna.log();
    EXPECT_TRUE(RpcTest::waitFor([&] { return ValuePushes(anna, DoorsHome::kUhr) > 0; }, 10000))
        << anna.log();
}

// A proved user is told only of the objects of her views; a stranger that
// signed on and proved nobody is told nothing.
TEST_F(EngineDoors, PushesFollowTheUsersRights) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    RecordingPeer ben(folder.path(), "ben", "127.0.0.2");
    RecordingPeer anna(folder.path(), "anna", "127.0.0.4");
    RecordingPeer stranger(folder.path(), "stranger", "127.0.0.3");
    ASSERT_TRUE(ben.port() > 0 && anna.port() > 0 && stranger.port() > 0);
    ASSERT_EQ(Prove("127.0.0.2", SignOn("127.0.0.2", ben.port()), "ben", kBenKey), "Keller:0");
    ASSERT_EQ(Prove("127.0.0.4", SignOn("127.0.0.4", anna.port()), "anna", DoorsHome::kAnnaPassword),
              "Wohnen:1&Keller:0");
    ASSERT_FALSE(ChallengeOf(SignOn("127.0.0.3", stranger.port())).empty());

    Set(DoorsHome::kTemperatur, "22,5"); // "Wohnen" only
    Set(DoorsHome::kHeizung, "19,5");    // in no view
    Set(DoorsHome::kNotiz, "neu");       // "Keller"
    Set(DoorsHome::kLicht, "an");        // both
    ASSERT_TRUE(RpcTest::waitFor(
        [&] { return ValuePushes(ben, DoorsHome::kLicht) > 0 && ValuePushes(anna, DoorsHome::kLicht) > 0; },
        10000))
        << ben.log() << anna.log();
    EXPECT_TRUE(RpcTest::waitFor([&] { return ValuePushes(anna, DoorsHome::kUhr) > 0; }, 10000));
    EXPECT_GT(ValuePushes(ben, DoorsHome::kNotiz), 0) << ben.log();
    EXPECT_GT(ValuePushes(anna, DoorsHome::kTemperatur), 0) << anna.log();
    EXPECT_GT(ValuePushes(anna, DoorsHome::kNotiz), 0) << anna.log();
    for (int hidden : {int(DoorsHome::kTemperatur), int(DoorsHome::kHeizung), int(DoorsHome::kUhr)})
        EXPECT_EQ(ValuePushes(ben, hidden), 0) << hidden << "\n" << ben.log();
    EXPECT_EQ(ValuePushes(anna, DoorsHome::kHeizung), 0) << anna.log();
    EXPECT_EQ(stranger.log().find("setvisuval"), std::string::npos) << stranger.log();
}

// A slot belongs to the address that signed on with it: a stranger can
// neither take it over, sign it off, ask about it nor prove on it, and the
// engine posts only to the caller's own address.
TEST_F(EngineDoors, ASlotBelongsToTheAddressThatSignedOn) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    RecordingPeer anna(folder.path(), "anna", "127.0.0.2");
    ASSERT_GT(anna.port(), 0);
    const std::string reply = SignOn("127.0.0.2", anna.port());
    ASSERT_EQ(Prove("127.0.0.2", reply, "anna", DoorsHome::kAnnaPassword), "Wohnen:1&Keller:0");
    const std::string slot = std::to_string(std::atoi(reply.c_str()));

    const std::string stranger = "127.0.0.3";
    EXPECT_EQ(Command(stranger, 1001, "127.0.0.2;" + std::to_string(anna.port()) + ";V"), "*A")
        << "her address";
    EXPECT_EQ(Command(stranger, 1001, "127.0.0.99;4000;V"), "*A") << "any address to post to";
    const std::string own = Command(stranger, 1001, stranger + ";4000;V");
    EXPECT_NE(std::atoi(own.c_str()), std::atoi(slot.c_str())) << own;
    EXPECT_EQ(Command(stranger, 1002, slot), "1") << "a neutral answer";
    EXPECT_EQ(Command(stranger, 1300, slot + ";127.0.0.2"), "3") << "tells nothing";
    EXPECT_EQ(Command(stranger, 1003, slot + ";anna;" + std::string(64, '0')), "*R") << "nothing checked";

    // Her slot is still hers, proved, and pushed to.
    EXPECT_EQ(Command("127.0.0.2", 1300, slot + ";127.0.0.2"), "1");
    Set(DoorsHome::kLicht, "an");
    EXPECT_TRUE(RpcTest::waitFor([&] { return ValuePushes(anna, DoorsHome::kLicht) > 0; }, 10000))
        << anna.log();
    EXPECT_NE(SysLog().find("refused: comdravix 1001 naming another address from 127.0.0.3"),
              std::string::npos)
        << SysLog();
    // A local program may name another address (as the configuration program's helpers do).
    const std::string local = Command("127.0.0.1", 1001, "127.0.0.5;4001;V");
    EXPECT_FALSE(ChallengeOf(local).empty()) << local;

    // Sign-ons without a proved user hold no slot: one host's eight leave
    // room for everybody else.
    for (int n = 0; n < 8; ++n)
        EXPECT_FALSE(
            ChallengeOf(Command(stranger, 1001, stranger + ";" + std::to_string(40000 + n) + ";V")).empty());
    int held = 0;
    for (int s = 0; s < 8; ++s)
        held += Command(stranger, 1300, std::to_string(s) + ";" + stranger) == "1" ? 1 : 0;
    EXPECT_EQ(held, 0);
    RecordingPeer ben(folder.path(), "ben", "127.0.0.4");
    EXPECT_EQ(Prove("127.0.0.4", SignOn("127.0.0.4", ben.port()), "ben", kBenKey), "Keller:0");
    // Her own sign-off still works.
    EXPECT_EQ(Command("127.0.0.2", 1002, slot), "1");
    EXPECT_EQ(Command("127.0.0.2", 1300, slot + ";127.0.0.2"), "3");
}

// Without users the slots go as the clients' protocol has them: eight
// clients (three of one host) fill the table, a ninth sign-on, even a local
// program's, answers "-1", and nobody's slot is taken: every one of the
// eight still gets its pushes and is told it is signed on.
TEST_F(EngineDoors, WithoutUsersEightClientsInAndTheNinthIsTold) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    std::vector<std::unique_ptr<RecordingPeer>> clients;
    std::vector<std::string> hosts, slots;
    for (int n = 0; n < 8; ++n) {
        const std::string host = "127.0.0." + std::to_string(n < 3 ? 3 : n + 1);
        clients.push_back(std::make_unique<RecordingPeer>(folder.path(), "client" + std::to_string(n), host));
        ASSERT_GT(clients.back()->port(), 0);
        const std::string reply = SignOn(host, clients.back()->port());
        ASSERT_NE(reply, "-1") << n;
        hosts.push_back(host);
        slots.push_back(std::to_string(std::atoi(reply.c_str())));
    }
    EXPECT_EQ(Command("127.0.0.1", 1001, "127.0.0.1;3100;V"), "-1") << "a local ninth";
    EXPECT_EQ(SignOn("127.0.0.20", 3100), "-1") << "a ninth host";
    EXPECT_EQ(Command("127.0.0.3", 1001, "127.0.0.3;3199;V"), "-1") << "the busiest host's fourth";
    Set(DoorsHome::kLicht, "an");
    for (int n = 0; n < 8; ++n) {
        EXPECT_TRUE(RpcTest::waitFor([&] { return ValuePushes(*clients[n], DoorsHome::kLicht) > 0; }, 10000))
            << n << ": " << clients[n]->log();
        EXPECT_EQ(Command(hosts[n], 1300, slots[n] + ";" + hosts[n]), "1") << n;
    }
}

// The app door in a project with users and no app sign-on text: only a local
// program signs on, its id works from its address only, and guessing ids
// from another host in batches finds nothing.
TEST_F(EngineDoors, TheAppDoorFollowsTheUsers) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(App("127.0.0.2", 0, 1), "-1");
    const std::string id = App("127.0.0.1", 0, 1);
    ASSERT_GE(std::atoi(id.c_str()), 2) << id;
    const int live = std::atoi(id.c_str());
    EXPECT_NE(App("127.0.0.1", live, 24).find("Licht="), std::string::npos);
    for (int code : {24, 31, 64, 65, 10})
        EXPECT_EQ(App("127.0.0.2", live, code, "Licht=1"), "*ERROR ID") << code;

    // 2,000 ids in batches of 500 from another host, the live one among them.
    const auto began = std::chrono::steady_clock::now();
    int found = 0, answered = 0;
    for (int batch = 0; batch < 4; ++batch) {
        XmlRpcValue calls;
        for (int i = 0; i < 500; ++i) {
            XmlRpcValue& call = calls[i];
            call["methodName"] = "appreq";
            call["params"] = XmlRpc::Params({batch * 500 + i == 1234 ? live : 2 + batch * 500 + i, 24, ""});
        }
        XmlRpcValue params;
        params[0] = calls;
        const XmlRpcValue answers = CallFrom("127.0.0.2", port, "system.multicall", params);
        for (int i = 0; i < answers.size(); ++i) {
            ++answered;
            const XmlRpcValue& one = answers.checkedAt(i); // [[answer]]
            if (one.size() != 1 || RemoteCaller::AnswerText(one.checkedAt(0)) != "*ERROR ID") {
                if (++found == 1) ADD_FAILURE() << one.writeXml();
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(answered, 2000);
    EXPECT_EQ(found, 0);
    std::printf("[ figures  ] app ids guessed from another host: %d of %d answers found one, in %.2f s\n",
                found, answered, seconds);
    EXPECT_NE(App("127.0.0.1", live, 31), "*ERROR ID") << "the app at its own address goes on";
}

// Without users the door stays open to every host, but an id still belongs
// to the address that signed on; with a sign-on text any host signs on with it.
TEST_F(EngineDoors, AppIdsBelongToTheirAddressWithoutUsersToo) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    const int id = std::atoi(App("127.0.0.2", 0, 1).c_str());
    ASSERT_GE(id, 2);
    EXPECT_EQ(App("127.0.0.3", id, 31), "*ERROR ID");
    EXPECT_NE(App("127.0.0.2", id, 31), "*ERROR ID");
}

TEST_F(EngineDoors, WithAnAppSecretAnyHostSignsOnWithItOnly) {
    ASSERT_NO_FATAL_FAILURE(Start(true, "Geheim-7"));
    EXPECT_EQ(App("127.0.0.1", 0, 1, ""), "-1") << "a local program needs it too";
    EXPECT_EQ(App("127.0.0.2", 0, 1, ScrambleText("Geheim-8", 17)), "-1");
    EXPECT_GE(std::atoi(App("127.0.0.2", 0, 1, ScrambleText("Geheim-7", 17)).c_str()), 2);
}

// Guessing from many addresses: of 600 quick wrong proofs for one user from
// 200 addresses, no more are checked than the name's budget holds (its two
// pools of 5, refilled every 2 minutes); meanwhile the user herself, from the
// PC she proved her name from before and at a person's pace, gets in.
TEST_F(EngineDoors, GuessingIsBoundedInTotalAndTheRightUserGetsIn) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    {
        const std::string before = SignOn("127.0.0.250", 45000);
        ASSERT_EQ(Prove("127.0.0.250", before, "anna", DoorsHome::kAnnaPassword), "Wohnen:1&Keller:0");
        ASSERT_EQ(Command("127.0.0.250", 1002, std::to_string(std::atoi(before.c_str()))), "1");
    }
    std::atomic<int> sent{0};
    std::atomic<int> wrongChecked{0};
    std::atomic<bool> stop{false};
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::thread> attackers;
    for (int t = 0; t < 8; ++t)
        attackers.emplace_back([&, t] {
            for (int round = 0; round < 3 && !stop; ++round)
                for (int a = 1 + t; a <= 200 && !stop; a += 8) {
                    const std::string source = "127.0.1." + std::to_string(a);
                    const std::string reply = SignOn(source, 41000 + a);
                    const std::string slot = std::to_string(std::atoi(reply.c_str()));
                    // A wrong proof costs an attacker no key derivation; the pause
                    // spreads the guesses over a few seconds on any machine.
                    if (Command(source, 1003,
                                slot + ";anna;" +
                                    HmacSha256Hex("rate" + std::to_string(round), ChallengeOf(reply))) == "*F")
                        ++wrongChecked;
                    ++sent;
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                }
        });
    // She signs on while the attack runs (trying again, as a person would, while
    // every slot is in the middle of a guess) and types her password for 2.5 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RecordingPeer anna(folder.path(), "anna", "127.0.0.250");
    std::string reply = SignOn("127.0.0.250", anna.port());
    int signOns = 1;
    for (; reply == "-1" && signOns < 20; ++signOns) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reply = SignOn("127.0.0.250", anna.port());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string rights = Prove("127.0.0.250", reply, "anna", DoorsHome::kAnnaPassword);
    for (std::thread& t : attackers)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(rights, "Wohnen:1&Keller:0") << reply << "\n" << SysLog();
    const std::string log = SysLog();
    const int checked = wrongChecked.load();
    EXPECT_EQ(sent.load(), 600);
    // The name's two pools, and a refill of each every 2 minutes on a slow machine.
    EXPECT_LE(checked, 10 + 2 * (static_cast<int>(seconds) / 120)) << seconds << " s\n" << log;
    EXPECT_NE(log.find("proofs checked only from known addresses for 2 minutes for anna"), std::string::npos)
        << log;
    std::printf("[ figures  ] %d wrong proofs from 200 addresses in %.2f s: %d checked; the user signed on "
                "at try %d and got in: %s\n",
                sent.load(), seconds, checked, signOns, rights.c_str());
}

// Strangers that sign on again and again from 150 addresses at 2, 5, 20 and
// 200 sign-ons a second, or from 4 addresses twice every 0.2 s, never
// proving, keep no right user out: signing on as the client does (once for
// the user table, once more for the challenge, the proof at a person's pace)
// she gets in at the first try and keeps her slot; five clients of one host
// signing on at once all prove at their first try.
TEST_F(EngineDoors, AUserGetsInAtTheFirstTryWhileStrangersSignOn) {
    const struct {
        int addresses;
        int perSecond;
    } attacks[] = {{150, 2}, {150, 5}, {150, 20}, {150, 200}, {4, 40}};
    for (const auto& attack : attacks) {
        SCOPED_TRACE(std::to_string(attack.addresses) + " addresses at " + std::to_string(attack.perSecond) +
                     " a second");
        port = EngineTest::FreePort();
        ASSERT_NO_FATAL_FAILURE(Start(true));
        const std::string source = "127.0.0.250";
        RecordingPeer client(folder.path(), "client" + std::to_string(attack.perSecond), source);
        ASSERT_GT(client.port(), 0);
        const std::string signOn = source + ";" + std::to_string(client.port()) + ";V";
        {
            SlotChurn strangers(port, attack.addresses, attack.perSecond);
            RpcTest::waitFor([&] { return strangers.signOns() >= 2 * attack.addresses; }, 5000);
            // the user table, then the challenge; she types for two seconds
            const int strangersBefore = strangers.signOns();
            ASSERT_FALSE(ChallengeOf(Command(source, 1001, signOn)).empty());
            const std::string reply = Command(source, 1001, signOn);
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
            EXPECT_EQ(Prove(source, reply, "anna", DoorsHome::kAnnaPassword), "Wohnen:1&Keller:0")
                << reply << "\n"
                << SysLog();
            // the attack went on while she signed on and typed
            EXPECT_GT(strangers.signOns(), strangersBefore);
            const std::string slot = std::to_string(std::atoi(reply.c_str()));
            // five clients of one host at once, each proving as the client does
            std::vector<std::thread> five;
            std::atomic<int> inAtFirst{0};
            for (int n = 0; n < 5; ++n)
                five.emplace_back([&, n] {
                    const std::string host = "127.0.0.251";
                    const std::string own = host + ";" + std::to_string(33000 + n) + ";V";
                    const std::string answer = Command(host, 1001, own);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
                    if (Prove(host, answer, "ben", kBenKey) == "Keller:0") ++inAtFirst;
                });
            for (std::thread& t : five)
                t.join();
            EXPECT_EQ(inAtFirst.load(), 5);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            EXPECT_EQ(Command(source, 1300, slot + ";" + source), "1") << "kept its place";
            std::printf("[ figures  ] %d addresses at %d sign-ons a second (%d so far): the user in at the "
                        "first try: %s; five clients of one host in at their first: %d\n",
                        attack.addresses, attack.perSecond, strangers.signOns(),
                        HasFailure() ? "no" : "yes", inAtFirst.load());
        }
        EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    }
}

// A caller's line breaks never begin a line of the system log: a user name
// with a line feed in a proof and a sign-on address with CR/LF (a local
// program may name any address) each write one line.
TEST_F(EngineDoors, CallerLineBreaksStayInTheirLogLine) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const std::string reply = SignOn("127.0.0.21", 41021);
    ASSERT_FALSE(ChallengeOf(reply).empty()) << reply;
    EXPECT_EQ(Command("127.0.0.21", 1003,
                      std::to_string(std::atoi(reply.c_str())) + ";a\nF:;" + std::string(64, '0')),
              "*F");
    EXPECT_FALSE(ChallengeOf(Command("127.0.0.1", 1001, "10.0.0.9\r\nX: y;4000;V")).empty());
    const std::string log = SysLog();
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("F:", 0), std::string::npos) << log;
        EXPECT_EQ(line.rfind("X: y", 0), std::string::npos) << log;
        EXPECT_EQ(line.find('\r'), std::string::npos) << log;
    }
    EXPECT_NE(log.find("Wrong user proof for a?F: from 127.0.0.21"), std::string::npos) << log;
    EXPECT_NE(log.find("Signon Visu10.0.0.9??X: y -> "), std::string::npos) << log;
}

// Caller texts are bounded before they are kept or logged: 20 wrong proofs
// with 2 MB user names, a 2 MB file name and a 2 MB sign-on address leave
// less in the engine than the texts themselves (40 MB kept would be 20
// names; the last 15 add at most 10 MB, where keeping them would add 30),
// and no line of the system log is longer than 1,000 characters. The
// allocator may keep the buffers of the first requests for later ones.
TEST_F(EngineDoors, CallerTextsGrowNeitherTheEngineNorTheLog) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const long before = ResidentKb();
    ASSERT_GT(before, 0);
    const std::string huge(2 << 20, 'n');
    long afterFive = 0;
    for (int n = 1; n <= 20; ++n) {
        if (n == 6) afterFive = ResidentKb();
        const std::string source = "127.0.3." + std::to_string(n);
        const std::string reply = SignOn(source, 41000 + n);
        ASSERT_FALSE(ChallengeOf(reply).empty()) << n << ": " << reply;
        EXPECT_EQ(Command(source, 1003,
                          std::to_string(std::atoi(reply.c_str())) + ";" + huge + ";" + std::string(64, '0')),
                  "*F");
    }
    // Names no longer than a user's: checked, counted for the address, logged.
    const std::string reply = SignOn("127.0.3.30", 41030);
    EXPECT_EQ(Command("127.0.3.30", 1003,
                      std::to_string(std::atoi(reply.c_str())) + ";ann\x01;" + std::string(64, '0')),
              "*F");
    XmlRpcValue list;
    list[0] = "../" + huge;
    EXPECT_EQ(engine.call("createvarlist", list), XmlRpc::Params({0})) << "no such file name";
    EXPECT_EQ(Command("127.0.0.1", 1001, huge + ";4000;V"), "") << "no such address";
    const long after = ResidentKb();
    if (kResidentSizeCounts) {
        EXPECT_LE(after - before, 32 * 1024) << before << " kB before";
        EXPECT_LE(after - afterFive, 10 * 1024) << afterFive << " kB after five";
    }
    const std::string log = SysLog();
    EXPECT_LE(log.size(), 10u << 20);
    std::istringstream lines(log);
    size_t longest = 0;
    for (std::string line; std::getline(lines, line);)
        longest = std::max(longest, line.size());
    EXPECT_LE(longest, 1000u) << log.substr(0, 3000);
    EXPECT_NE(log.find("Wrong user proof for ann"), std::string::npos) << log.substr(0, 3000);
    EXPECT_NE(log.find("createvarlist: file name refused ../nnn"), std::string::npos) << log.substr(0, 3000);
    std::printf("[ figures  ] 20 wrong proofs with 2 MB names and two 2 MB texts: engine %ld -> %ld (after "
                "five: %ld) kB, "
                "syslog.txt %zu bytes, longest line %zu characters\n",
                before, after, afterFive, log.size(), longest);
}

} // namespace
