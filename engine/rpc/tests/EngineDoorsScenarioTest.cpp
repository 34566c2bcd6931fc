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

class EngineDoors : public ::testing::Test {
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
        ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
        ASSERT_TRUE(RpcTest::waitFor([&] { return Command("127.0.0.1", 200, "") == "1"; }, 10000));
    }
    void TearDown() override {
        if (!engine.exited()) {
            EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        }
    }
    std::string Command(const std::string& source, int code, const std::string& argument) {
        return CommandFrom(source, port, code, argument);
    }
    // A sign-on from source naming its own address and callback port.
    std::string SignOn(const std::string& source, int callbackPort) {
        return Command(source, 1001, source + ";" + std::to_string(callbackPort) + ";V");
    }
    static std::string ChallengeOf(const std::string& reply) {
        const size_t at = reply.find("@CHL:");
        return at == std::string::npos ? std::string() : reply.substr(at + 5);
    }
    // The check 1003 of the user's password against the sign-on reply's challenge.
    std::string Prove(const std::string& source, const std::string& reply, const std::string& user,
                      const std::string& password) {
        const std::string proof = UserProofFromChallenge(user, password, ChallengeOf(reply));
        return Command(source, 1003, std::to_string(std::atoi(reply.c_str())) + ";" + user + ";" + proof);
    }
    // Another program on this machine sets an object.
    void Set(int object, const std::string& value) {
        EXPECT_EQ(engine.call("setobjvalidx", XmlRpc::Params({5, object, value})), XmlRpc::Params({1}));
    }
    std::string App(const std::string& source, int id, int code, const std::string& data = {}) {
        return RemoteCaller::AnswerText(CallFrom(source, port, "appreq", XmlRpc::Params({id, code, data})));
    }
    std::string SysLog() const { return EngineTest::ReadFile(folder.path() / "syslog.txt"); }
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

    void RightClientGetsIn(bool withUsers);
    // The engine's resident size in kB.
    long ResidentKb() const {
        std::ifstream status("/proc/" + std::to_string(engine.pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        return -1;
    }

    EngineTest::TempFolder folder;
    int port = EngineTest::FreePort();
    EngineTest::EngineProcess engine;
};

// Strangers on 127.0.2.1 ... 127.0.2.<count>: each signs on with two ports
// twice every 0.2 s and never proves, until the object goes.
class SlotChurn {
public:
    SlotChurn(int enginePort, int count) {
        for (int t = 0; t < 8; ++t)
            threads_.emplace_back([this, enginePort, count, t] {
                while (!stop_) {
                    const auto round = std::chrono::steady_clock::now();
                    for (int a = 1 + t; a <= count && !stop_; a += 8) {
                        const std::string source = "127.0.2." + std::to_string(a);
                        for (int p = 0; p < 2; ++p)
                            CommandFrom(source, enginePort, 1001,
                                        source + ";" + std::to_string(30000 + 2 * a + p) + ";V");
                        signOns_ += 2;
                    }
                    std::this_thread::sleep_until(round + std::chrono::milliseconds(200));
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
    EXPECT_EQ(Command("127.0.0.2", 1300, std::to_string(std::atoi(reply.c_str())) + ";127.0.0.2"), "1");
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
    EXPECT_EQ(Command(stranger, 1003, slot + ";anna;" + std::string(64, '0')), "*F");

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

    // Sign-ons without a proved user count the caller's real address: one
    // host's eight leave it two slots and room for everybody else.
    for (int n = 0; n < 8; ++n)
        EXPECT_FALSE(
            ChallengeOf(Command(stranger, 1001, stranger + ";" + std::to_string(40000 + n) + ";V")).empty());
    int held = 0;
    for (int s = 0; s < 8; ++s)
        held += Command(stranger, 1300, std::to_string(s) + ";" + stranger) == "1" ? 1 : 0;
    EXPECT_EQ(held, 2);
    RecordingPeer ben(folder.path(), "ben", "127.0.0.4");
    EXPECT_EQ(Prove("127.0.0.4", SignOn("127.0.0.4", ben.port()), "ben", kBenKey), "Keller:0");
    // Her own sign-off still works.
    EXPECT_EQ(Command("127.0.0.2", 1002, slot), "1");
    EXPECT_EQ(Command("127.0.0.2", 1300, slot + ";127.0.0.2"), "3");
}

// Without users one host still keeps at most two slots, so another host's
// client gets one.
TEST_F(EngineDoors, WithoutUsersOneHostCannotTakeEverySlot) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    for (int n = 0; n < 8; ++n)
        EXPECT_NE(Command("127.0.0.3", 1001, "127.0.0.3;" + std::to_string(40000 + n) + ";V"), "-1") << n;
    const std::string reply = Command("127.0.0.4", 1001, "127.0.0.4;3100;V");
    ASSERT_NE(reply, "-1");
    const std::string slot = std::to_string(std::atoi(reply.c_str()));
    EXPECT_EQ(Command("127.0.0.3", 1002, slot), "1");
    EXPECT_EQ(Command("127.0.0.4", 1300, slot + ";127.0.0.4"), "1") << "not signed off by another host";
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

// Guessing from many addresses: 600 quick wrong proofs for one user from 200
// addresses are checked at most as the engine's budget allows, whatever the
// number of addresses; meanwhile the user herself, from a clean address and
// at a person's pace, gets in.
TEST_F(EngineDoors, GuessingIsBoundedInTotalAndTheRightUserGetsIn) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    std::atomic<int> sent{0};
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
                    Command(source, 1003,
                            slot + ";anna;" +
                                HmacSha256Hex("rate" + std::to_string(round), ChallengeOf(reply)));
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
    const int checked = Count(log, "Wrong user proof for anna");
    EXPECT_EQ(sent.load(), 600);
    // 5 quick checks a second and a second's worth at the start, with room for a slow machine.
    EXPECT_LE(checked, 5 * (static_cast<int>(seconds) + 1) + 5) << seconds << " s\n" << log;
    // The name is shut to unclean addresses after 10 checked wrong proofs; how many
    // get checked before the attack ends depends on the machine's speed.
    if (checked >= 10) {
        EXPECT_NE(log.find("only clean addresses are checked for the user anna"), std::string::npos) << log;
    }
    std::printf("[ figures  ] %d wrong proofs from 200 addresses in %.2f s: %d checked; the user signed on "
                "at try %d and got in: %s\n",
                sent.load(), seconds, checked, signOns, rights.c_str());
}

// Strangers that hold every slot and sign on again and again from 4, 40 or
// 150 addresses, never proving, keep no right client out: a user from a fifth
// address (signing on and proving at once) gets in, and so does a local
// client in a project without users; then they keep their slots.
void EngineDoors::RightClientGetsIn(bool withUsers) {
    for (const int addresses : {4, 40, 150}) {
        SCOPED_TRACE(std::to_string(addresses) + " addresses");
        port = EngineTest::FreePort();
        ASSERT_NO_FATAL_FAILURE(Start(withUsers));
        const std::string source = withUsers ? "127.0.0.250" : "127.0.0.1";
        RecordingPeer client(folder.path(), "client" + std::to_string(addresses), source);
        std::string slot;
        int tries = 0;
        {
            SlotChurn strangers(port, addresses);
            std::this_thread::sleep_for(std::chrono::seconds(1)); // every slot taken
            const auto began = std::chrono::steady_clock::now();
            while (slot.empty() && std::chrono::steady_clock::now() - began < std::chrono::seconds(30)) {
                ++tries;
                const std::string reply =
                    Command(source, 1001, source + ";" + std::to_string(client.port()) + ";V");
                if (reply != "-1" && (!withUsers || Prove(source, reply, "anna", DoorsHome::kAnnaPassword) ==
                                                        "Wohnen:1&Keller:0"))
                    slot = std::to_string(std::atoi(reply.c_str()));
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            ASSERT_FALSE(slot.empty()) << "not in after " << tries << " tries\n" << SysLog();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            EXPECT_EQ(Command(source, 1300, slot + ";" + source), "1") << "kept its place";
            std::printf(
                "[ figures  ] %d churning addresses (%d sign-ons so far), %s: in at try %d after %.2f s\n",
                addresses, strangers.signOns(), withUsers ? "a user" : "a local client", tries, seconds);
        }
        EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    }
}

TEST_F(EngineDoors, AUserGetsInWhileStrangersChurnTheSlots) {
    RightClientGetsIn(true);
}

TEST_F(EngineDoors, WithoutUsersALocalClientGetsInWhileStrangersChurnTheSlots) {
    RightClientGetsIn(false);
}

// Without users a host's clients each get a free slot while there is one;
// when a stranger's sign-on takes one of them, that client's alive check
// (1300) says it is not signed on. After a set, each client got the push or
// is told.
TEST_F(EngineDoors, NoClientIsDroppedWithoutBeingTold) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    const std::string host = "127.0.0.3";
    std::vector<std::unique_ptr<RecordingPeer>> clients;
    std::vector<std::string> slots;
    for (int n = 0; n < 3; ++n) {
        clients.push_back(std::make_unique<RecordingPeer>(folder.path(), "client" + std::to_string(n), host));
        const std::string reply =
            Command(host, 1001, host + ";" + std::to_string(clients.back()->port()) + ";V");
        ASSERT_NE(reply, "-1") << n;
        slots.push_back(std::to_string(std::atoi(reply.c_str())));
    }
    for (int other = 4; other <= 8; ++other) // the rest of the table
        ASSERT_NE(SignOn("127.0.0." + std::to_string(other), 3100), "-1") << other;
    ASSERT_NE(SignOn("127.0.0.9", 3100), "-1")
        << "a ninth client takes a slot of the host that holds the most";
    Set(DoorsHome::kLicht, "an");
    int told = 0;
    for (int n = 0; n < 3; ++n) {
        const auto toldOrPushed = [&] {
            return ValuePushes(*clients[n], DoorsHome::kLicht) > 0 ||
                   Command(host, 1300, slots[n] + ";" + host) == "3";
        };
        EXPECT_TRUE(RpcTest::waitFor(toldOrPushed, 10000)) << n << ": " << clients[n]->log();
        told += Command(host, 1300, slots[n] + ";" + host) == "3" ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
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
