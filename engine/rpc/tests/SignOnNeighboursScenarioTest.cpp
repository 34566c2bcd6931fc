// A user signing on while others are at work on the same engine: a stranger
// holding waiting sign-ons, a flood of sign-ons from 1,100 addresses, a
// household member who proves her own account between guesses at another,
// quick guessers from 245 addresses, a reload of a project that cuts her
// rights while she reads, and requests cut short. The engine runs as a
// process; callers from 127.x addresses stand in for other hosts.

#include "common/xmlrpc/XmlRpcParams.h"
#include "engine/rpc/served/UserProofKey.h"
#include "engine/rpc/tests/RemoteCaller.h"
#include "testsupport/ClientHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Home = testproject::ClientHome;
using RemoteCaller::CallFrom;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;
using namespace std::chrono_literals;

constexpr const char* kBenPassword = "Keller!";
// The pause a client leaves between its sign-on and its proof (the person typed
// before it signed on; the proof comes at a person's pace).
constexpr auto kProofAfter = 2100ms;

class SignOnNeighbours : public RemoteCaller::SignOnTest {
protected:
    // The client home with anna, bert and ben; annaRights replaces anna's view
    // rights and temperature the initial value of "Temperatur".
    void Write(const std::string& annaRights = "Wohnen:1&Keller:0", const std::string& temperature = "21.5") {
        Home home(port, true);
        home.home.project.config.users = {"anna;" + testproject::StoredPassword(Home::kAnnaPassword) + ";" + annaRights,
                                          "bert;" + testproject::StoredPassword(Home::kBertPassword) + ";",
                                          "ben;" + testproject::StoredPassword(kBenPassword) + ";Keller:0"};
        home.home.project.variables[Home::kTemperatur].startValue = temperature;
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), home.home.project, {}, &error)) << error;
    }
    void Start() {
        ASSERT_NO_FATAL_FAILURE(Write());
        ASSERT_NO_FATAL_FAILURE(StartEngine(engineFile));
    }
    // A guess: a sign-on and a wrong proof at once.
    std::string Guess(const std::string& source, int callbackPort, const std::string& user) {
        const std::string reply = SignOn(source, callbackPort);
        return Command(source, 1003,
                       std::to_string(std::atoi(reply.c_str())) + ";" + user + ";" +
                           HmacSha256Hex("guess", ChallengeOf(reply)));
    }
    // Signs on as the client does (once for the user table, once more for the
    // challenge), proves kProofAfter later; the answer and the slot it was told.
    std::pair<std::string, int> SignOnAsClient(const std::string& source, int callbackPort, const std::string& user,
                                               const std::string& password) {
        (void)SignOn(source, callbackPort);
        const std::string reply = SignOn(source, callbackPort);
        std::this_thread::sleep_for(kProofAfter);
        return {Prove(source, reply, user, password), std::atoi(reply.c_str())};
    }

    fs::path engineFile = folder.path() / "neighbours.QVP";
};

// Callers from many addresses in a loop, spread over threads, until the object
// goes; each call is what call(n) does for the n-th.
class Flood {
public:
    Flood(int threads, std::function<void(int)> call) {
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this, threads, t, call] {
                for (int n = t; !stop_; n += threads) {
                    call(n);
                    ++calls_;
                }
            });
    }
    ~Flood() {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    int calls() const { return calls_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> calls_{0};
    std::vector<std::thread> threads_;
};

// One stranger holding seven waiting sign-ons, renewed every second: users
// signing on from other hosts are told slots below 7, one after the other,
// and are in at their first try.
TEST_F(SignOnNeighbours, SevenWaitingSignOnsOfAStrangerSteerNoSlot) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::atomic<bool> stop{false};
    std::thread stranger([&] {
        while (!stop) {
            for (int p = 0; p < 7; ++p)
                (void)SignOn("127.0.2.9", 40000 + p);
            for (int wait = 0; wait < 10 && !stop; ++wait)
                std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(300ms);
    std::vector<int> slots;
    for (int user = 0; user < 3; ++user) {
        const std::string host = "127.0.0." + std::to_string(200 + user);
        const auto [rights, slot] = SignOnAsClient(host, 3100, "ben", kBenPassword);
        EXPECT_EQ(rights, "Keller:0") << host;
        EXPECT_LT(slot, 7) << host;
        slots.push_back(slot);
    }
    stop = true;
    stranger.join();
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2}));
    std::printf("[ figures  ] a stranger with 7 waiting sign-ons renewed every second: 3 users told slots %d, %d, %d, "
                "each in at the first try\n",
                slots[0], slots[1], slots[2]);
}

// Strangers from 1,100 addresses sign on as fast as eight callers can: a user
// who proves 2.1 s after her sign-on is in at the first try, five times of five.
TEST_F(SignOnNeighbours, AFloodFromElevenHundredAddressesPushesNoSignOnOut) {
    ASSERT_NO_FATAL_FAILURE(Start());
    int inAtFirst = 0;
    double rate = 0;
    {
        Flood strangers(8, [&](int n) {
            const int a = n % 1100;
            (void)SignOn("127.1." + std::to_string(a / 250) + "." + std::to_string(1 + a % 250), 30000 + n % 7);
        });
        ASSERT_TRUE(RpcTest::waitFor([&] { return strangers.calls() >= 1100; }, 30000));
        for (int round = 0; round < 5; ++round) {
            const int before = strangers.calls();
            const auto began = std::chrono::steady_clock::now();
            const auto [rights, slot] = SignOnAsClient("127.0.0." + std::to_string(200 + round), 3100, "ben", kBenPassword);
            rate = (strangers.calls() - before) /
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            EXPECT_EQ(rights, "Keller:0") << round;
            if (rights == "Keller:0") ++inAtFirst;
        }
    }
    std::printf("[ figures  ] strangers from 1100 addresses at %.0f sign-ons a second: a user proving 2.1 s after "
                "her sign-on in at the first try %d of 5\n",
                rate, inAtFirst);
}

// A household member who proves her own account (ben) after every two
// guesses at anna's gets no more of them checked than a plain guesser does:
// three at once, then one after a wait that doubles.
TEST_F(SignOnNeighbours, ProvingOneAccountBetweenGuessesClearsNoGuess) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::atomic<int> plainChecked{0}, memberChecked{0}, memberProved{0};
    std::atomic<bool> stop{false};
    std::thread plain([&] {
        for (int n = 0; !stop; ++n) {
            if (Guess("127.0.4.1", 41000 + n % 8, "anna") == "*F") ++plainChecked;
            std::this_thread::sleep_for(100ms);
        }
    });
    std::thread member([&] {
        int guesses = 0;
        for (int n = 0; !stop; ++n) {
            if (Guess("127.0.4.2", 42000, "anna") != "*F") {
                std::this_thread::sleep_for(100ms);
                continue;
            }
            ++memberChecked;
            if (++guesses % 2 == 0) {
                const std::string reply = SignOn("127.0.4.2", 42001);
                if (Prove("127.0.4.2", reply, "ben", kBenPassword) == "Keller:0") ++memberProved;
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(8s);
    stop = true;
    plain.join();
    member.join();
    // Within 8 s: three at once, one after 1 s, one after 2 s more, one after 4 s more.
    EXPECT_LE(plainChecked.load(), 6);
    EXPECT_LE(memberChecked.load(), plainChecked.load() + 1) << "slowed as a stranger";
    EXPECT_GE(memberProved.load(), 1) << "her own proofs were checked";
    std::printf("[ figures  ] in 8 s, checked wrong proofs against anna: a plain guesser %d, one proving ben after "
                "every two %d (ben proved %d times)\n",
                plainChecked.load(), memberChecked.load(), memberProved.load());
}

// Guessers from 245 addresses send 50 quick wrong proofs a second at bert: ben,
// from addresses that guessed nothing, proving as the client does, is checked
// and in at the first try, again and again (the guessers are held to the
// strangers' budget and to bert's pools, not to his).
TEST_F(SignOnNeighbours, QuickGuessersLeaveAnotherUserHerCheck) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::atomic<int> unchecked{0};
    int inAtFirst = 0;
    {
        Flood guessers(5, [&](int n) {
            const auto next = std::chrono::steady_clock::now() + 100ms; // 10 a second per caller
            if (Guess("127.0.5." + std::to_string(1 + n % 245), 43000 + n % 3, "bert") == "*R") ++unchecked;
            std::this_thread::sleep_until(next);
        });
        ASSERT_TRUE(RpcTest::waitFor([&] { return guessers.calls() >= 245; }, 30000));
        for (int round = 0; round < 4; ++round) {
            const auto [rights, slot] =
                SignOnAsClient("127.0.0." + std::to_string(210 + round), 3100, "ben", kBenPassword);
            EXPECT_EQ(rights, "Keller:0") << round << "\n" << SysLog();
            if (rights == "Keller:0") ++inAtFirst;
        }
    }
    EXPECT_GT(unchecked.load(), 0) << "the guessers themselves are held to the budget";
    std::printf("[ figures  ] 245 guessing addresses at about 50 quick wrong proofs a second (%d refused unchecked): "
                "another user from an address that guessed nothing in at the first try %d of 4\n",
                unchecked.load(), inAtFirst);
}

// A user reads an object of a view while the project is stopped, replaced by
// one that cuts that view from her rights (and gives the object another
// value) and started again: no answer carries the new project's value.
TEST_F(SignOnNeighbours, AReloadUnderReadersAnswersNothingItsRightsRefuse) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::atomic<int> leaked{0}, oldValues{0}, refused{0};
    for (int cycle = 0; cycle < 2; ++cycle) {
        if (cycle > 0) { // the old project again, her rights with it
            ASSERT_NO_FATAL_FAILURE(Write());
            ASSERT_EQ(Command("127.0.0.1", 110, ""), "OK");
            ASSERT_TRUE(RpcTest::waitFor([&] { return Command("127.0.0.1", 200, "") == "2"; }, 10000));
            ASSERT_EQ(Command("127.0.0.1", 100, ""), "OK");
            ASSERT_TRUE(RpcTest::waitFor([&] { return Command("127.0.0.1", 200, "") == "1"; }, 10000));
        }
        const std::string reader = "127.0.0.2";
        const std::string reply = SignOn(reader, 3100);
        ASSERT_EQ(Prove(reader, reply, "anna", Home::kAnnaPassword), "Wohnen:1&Keller:0") << reply;
        std::atomic<bool> stop{false};
        std::vector<std::thread> readers;
        for (int r = 0; r < 4; ++r)
            readers.emplace_back([&] {
                while (!stop) {
                    bool fault = false;
                    const XmlRpcValue answer = CallFrom(reader, port, "getvarvali", Params({Home::kTemperatur}), &fault);
                    const std::string text = answer.writeXml();
                    if (text.find("99,5") != std::string::npos) ++leaked;
                    if (text.find("21,5") != std::string::npos) ++oldValues;
                    if (fault) ++refused;
                }
            });
        std::this_thread::sleep_for(200ms);
        ASSERT_NO_FATAL_FAILURE(Write("Keller:0", "99.5"));
        EXPECT_EQ(Command("127.0.0.1", 110, ""), "OK");
        ASSERT_TRUE(RpcTest::waitFor([&] { return Command("127.0.0.1", 200, "") == "2"; }, 10000));
        EXPECT_EQ(Command("127.0.0.1", 100, ""), "OK");
        ASSERT_TRUE(RpcTest::waitFor([&] { return Command("127.0.0.1", 200, "") == "1"; }, 10000));
        std::this_thread::sleep_for(500ms);
        stop = true;
        for (std::thread& t : readers)
            t.join();
        // the new project answers a local program with its value
        EXPECT_EQ(engine.call("getvarvali", Params({Home::kTemperatur})), Params({"99,5"}));
    }
    EXPECT_EQ(leaked.load(), 0);
    EXPECT_GT(oldValues.load(), 0);
    EXPECT_GT(refused.load(), 0) << "after the reload she is refused";
    std::printf("[ figures  ] reads under two reloads: %d answered from the old project, %d refused, %d with a value "
                "her new rights refuse\n",
                oldValues.load(), refused.load(), leaked.load());
}

// anna holds seven of the eight slots, bert got a slot before and gave it back,
// ben never got one: ben's right proofs are told the slots are kept ("*K", or
// "*R" to a client that does not read that) and reserve nothing, so bert is in
// at his first right proof, run after run.
TEST_F(SignOnNeighbours, ARefusedNewcomerKeepsNoSlotFromAUserWhoSignedOnLately) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string anna = "127.0.3.1", bert = "127.0.3.2", ben = "127.0.3.3";
    const auto slotOf = [](const std::string& reply) { return std::to_string(std::atoi(reply.c_str())); };
    const auto proveBen = [&](const std::string& fields) {
        const std::string reply = SignOn(ben, 3100);
        return Command(ben, 1003,
                       slotOf(reply) + ";ben;" + UserProofFromChallenge("ben", kBenPassword, ChallengeOf(reply)) +
                           fields);
    };
    std::string reply = SignOn(bert, 3100);
    ASSERT_EQ(Prove(bert, reply, "bert", Home::kBertPassword), "");
    ASSERT_EQ(Command(bert, 1002, slotOf(reply)), "1");
    for (int port = 3100; port < 3107; ++port) {
        reply = SignOn(anna, port);
        ASSERT_EQ(Prove(anna, reply, "anna", Home::kAnnaPassword), "Wohnen:1&Keller:0") << port;
    }
    int bertIn = 0;
    for (int run = 0; run < 10; ++run) {
        EXPECT_EQ(proveBen(";W;K"), "*K") << run;
        EXPECT_EQ(proveBen(";W"), "*R") << run;
        reply = SignOn(bert, 3100);
        bertIn += Prove(bert, reply, "bert", Home::kBertPassword).empty();
        ASSERT_EQ(Command(bert, 1002, slotOf(reply)), "1");
    }
    EXPECT_EQ(bertIn, 10);
}

// A body whose XML ends before the call does, with a Content-Length that
// matches it, is answered with a fault and runs nothing: neither a stop nor a
// set.
TEST_F(SignOnNeighbours, ARequestCutShortRunsNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto post = [&](const std::string& body) {
        RpcTest::Socket socket = RpcTest::Socket::connectTo(port);
        socket.sendAll(RpcTest::httpPost(body));
        return socket.receiveMessage();
    };
    const std::string stop =
        "<?xml version=\"1.0\"?><methodCall><methodName>comdravix</methodName><params><param><value><i4>110";
    const std::string set = "<?xml version=\"1.0\"?><methodCall><methodName>setobjvalidx</methodName><params>"
                            "<param><value><i4>5</i4></value></param><param><value><i4>" +
                            std::to_string(Home::kLicht) +
                            "</i4></value></param><param><value><string>2</string></value></param></params>";
    const std::string before = engine.call("getvarvali", Params({Home::kLicht})).writeXml();
    for (const std::string& body : {stop, set, stop + "</i4></value></param></params>"}) {
        const std::string answer = post(body);
        EXPECT_NE(answer.find("<fault>"), std::string::npos) << body << "\n" << answer;
        EXPECT_NE(answer.find("request not well formed"), std::string::npos) << answer;
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Command("127.0.0.1", 200, ""), "1") << "still running";
    EXPECT_EQ(engine.call("getvarvali", Params({Home::kLicht})).writeXml(), before) << "nothing set";
    // whole, the same request runs
    const std::string whole = post(set + "</methodCall>");
    EXPECT_EQ(whole.find("<fault>"), std::string::npos) << whole;
    EXPECT_TRUE(RpcTest::waitFor(
        [&] { return engine.call("getvarvali", Params({Home::kLicht})).writeXml() != before; }, 10000));
}

} // namespace
