// Guessing at one name from thousands of addresses, against the real engine:
// the checked wrong proofs stay within the name's budget, the owner who
// proved her name from her PC before (in an earlier run of the engine) is in
// after a typo, and a household member on a PC never seen before is told how
// long to wait. Callers from 127.x addresses stand in for other hosts.

#include "engine/rpc/served/UserProofKey.h"
#include "engine/rpc/tests/RemoteCaller.h"
#include "testsupport/ClientHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Home = testproject::ClientHome;
constexpr const char* kAnnaRights = "Wohnen:1&Keller:0";

class GuessingBound : public RemoteCaller::SignOnTest {
protected:
    void Start() {
        Home home(port, true); // anna and bert
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), home.home.project, {}, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(StartEngine(engineFile));
    }
    // A sign-on and a proof from a client that reads the engine's wait ("W").
    std::string ProveTellingWait(const std::string& source, const std::string& user,
                                 const std::string& password) {
        const std::string reply = SignOn(source, 3100);
        const std::string proof = password.empty()
                                      ? HmacSha256Hex("guess", ChallengeOf(reply))
                                      : UserProofFromChallenge(user, password, ChallengeOf(reply));
        return Command(source, 1003,
                       std::to_string(std::atoi(reply.c_str())) + ";" + user + ";" + proof + ";W");
    }

    fs::path engineFile = folder.path() / "guessing.QVP";
};

std::string Filler(int n) {
    return "127.1." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250);
}

// 4,100 addresses guess once each at anna, then two addresses take turns;
// the checked wrong proofs for her name are counted from the answers ("*F").
TEST_F(GuessingBound, ThousandsOfAddressesGetOneBudgetAndTheOwnerGetsIn) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string owner = "127.0.0.10";
    ASSERT_EQ(ProveTellingWait(owner, "anna", Home::kAnnaPassword), kAnnaRights);
    // a restart of the engine: the owner's PC stays known
    ASSERT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    const fs::path known = fs::path(engineFile).replace_extension("###.known");
    ASSERT_TRUE(fs::exists(known));
    EXPECT_EQ(fs::status(known).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_NO_FATAL_FAILURE(StartEngine(engineFile));

    std::atomic<int> checked{0}, unchecked{0}, told{0};
    auto count = [&](const std::string& answer) {
        if (answer == "*F") ++checked;
        if (answer.rfind("*R", 0) == 0) ++unchecked;
        if (answer.rfind("*R:", 0) == 0 && std::atoi(answer.c_str() + 3) > 0) ++told;
    };
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                for (int n = t; n < 4100; n += 8)
                    count(ProveTellingWait(Filler(n), "anna", ""));
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    for (int n = 0; n < 200; ++n)
        count(ProveTellingWait(n % 2 ? "127.0.0.2" : "127.0.0.3", "anna", ""));
    std::printf(
        "[ figures  ] 4,300 guesses from 4,102 addresses: %d checked, %d not checked (%d told a wait)\n",
        checked.load(), unchecked.load(), told.load());
    EXPECT_LE(checked.load(), 20);
    EXPECT_EQ(checked + unchecked, 4300);
    EXPECT_EQ(told.load(), unchecked.load()) << "every refusal tells the wait";

    // Her typo, then her right password, while the guessers keep on.
    std::atomic<bool> stop{false};
    std::thread guessers([&] {
        for (int n = 0; !stop; ++n)
            (void)ProveTellingWait(Filler(n % 4100), "anna", "");
    });
    EXPECT_EQ(ProveTellingWait(owner, "anna", "Tippfehler"), "*F") << "her typo is checked";
    // Her next try as the client makes it: a sign-on, then the proof at a person's pace.
    const auto retyped = std::chrono::steady_clock::now();
    const std::string reply = SignOn(owner, 3100);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(Command(owner, 1003,
                      std::to_string(std::atoi(reply.c_str())) + ";anna;" +
                          UserProofFromChallenge("anna", Home::kAnnaPassword, ChallengeOf(reply)) + ";W"),
              kAnnaRights)
        << "and her password";
    const double in = std::chrono::duration<double>(std::chrono::steady_clock::now() - retyped).count();
    std::printf("[ figures  ] the owner, after her typo during the attack: in %.1f s after her second OK\n",
                in);
    // A member on a PC never seen before waits for the name's budget and is told how long.
    const std::string member = ProveTellingWait("127.0.0.11", "anna", Home::kAnnaPassword);
    stop = true;
    guessers.join();
    ASSERT_EQ(member.rfind("*R:", 0), 0u) << member;
    EXPECT_GT(std::atoi(member.c_str() + 3), 0);
    EXPECT_LE(std::atoi(member.c_str() + 3), 3600);
    // A client that does not ask for the wait gets the old answer.
    EXPECT_EQ(Prove("127.0.0.11", SignOn("127.0.0.11", 3100), "anna", Home::kAnnaPassword), "*R");
    EXPECT_NE(SysLog().find("proofs checked only from known addresses"), std::string::npos);
}

} // namespace
