// Wrong user proofs slow their source address: three are free, then each
// further one waits twice as long (up to 30 s), and the tenth refuses the
// address for 5 minutes; a right proof forgets only the wrong proofs against
// its own target.

#include "engine/rpc/served/ProofThrottle.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/logs/CallerLines.h"
#include "engine/core/logs/SysLog.h"
#include "testsupport/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(ProofThrottle, WaitsDoubleAfterThreeWrongProofsAndTheTenthLocksFiveMinutes) {
    ResetProofThrottle();
    const auto t0 = TProofClock::now();
    const std::string a = "10.0.0.1";
    auto t = t0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ProofAllowed(a, t));
        ProofFailed(a, t);
    }
    EXPECT_TRUE(ProofAllowed(a, t)); // two wrong proofs cost nothing
    ProofFailed(a, t);               // the third
    // Each wait, after which the next wrong proof doubles it: 1, 2, 4 ... 30 s.
    const std::chrono::seconds waits[] = {1s, 2s, 4s, 8s, 16s, 30s};
    for (const auto wait : waits) {
        EXPECT_FALSE(ProofAllowed(a, t + wait - 1ms)) << wait.count();
        EXPECT_TRUE(ProofAllowed(a, t + wait)) << wait.count();
        EXPECT_TRUE(ProofAllowed("10.0.0.2", t)) << "another address is not slowed";
        t += wait;
        ProofFailed(a, t);
    }
    // That was the ninth; the tenth locks the address.
    EXPECT_FALSE(ProofAllowed(a, t + 29s));
    t += 30s;
    ProofFailed(a, t);
    EXPECT_FALSE(ProofAllowed(a, t + 4min + 59s));
    EXPECT_TRUE(ProofAllowed(a, t + 5min));
    // Afterwards it starts afresh: three free proofs again.
    t += 5min;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ProofAllowed(a, t));
        ProofFailed(a, t);
    }
    EXPECT_FALSE(ProofAllowed(a, t));
    ProofPassed(a, ProofTargetApps);
    EXPECT_TRUE(ProofAllowed(a, t)) << "the apps' secret proved: its own wrong proofs forgotten";
    EXPECT_FALSE(ProofSuspect(a, t));
    ResetProofThrottle();
}

// Guessing counts per address whatever else the address proves: a household
// member who proves her own account (or the apps' sign-on text) between
// guesses at another's is slowed and locked exactly as a stranger, and stays
// suspect for the name she guesses; a right proof of the guessed name itself
// forgets her mistakes.
TEST(ProofThrottle, ARightProofOfAnotherTargetForgetsNoGuess) {
    struct Case {
        const char* what;
        std::string proved; // proved after every two guesses
    };
    const Case cases[] = {{"a stranger", ""}, {"proves gast between", "gast"}, {"proves the apps' text between", ProofTargetApps}};
    std::vector<int> checked;
    for (const Case& c : cases) {
        ResetProofThrottle();
        const std::string a = "10.0.0.7";
        auto t = TProofClock::now();
        int guesses = 0;
        // ten minutes of guessing at Bewohner, one try every 100 ms
        for (auto end = t + 10min; t < end; t += 100ms) {
            if (!AdmitProof(a, "Bewohner", TProofPace::PersonsPace, t)) continue;
            ProofFailed(a, "Bewohner", t);
            // her own account, as soon as the address may prove again
            if (++guesses % 2 == 0 && !c.proved.empty() && AdmitProof(a, c.proved, TProofPace::PersonsPace, t))
                ProofPassed(a, c.proved, TProofPace::PersonsPace, t);
        }
        checked.push_back(guesses);
        EXPECT_LE(guesses, 20) << c.what;
        EXPECT_GE(guesses, 10) << c.what;
        EXPECT_TRUE(ProofSuspect(a, t)) << c.what;
    }
    EXPECT_EQ(checked[1], checked[0]) << "slowed exactly as a stranger";
    EXPECT_EQ(checked[2], checked[0]) << "slowed exactly as a stranger";

    // Anna mistypes twice and then proves her own name: clean again.
    ResetProofThrottle();
    const auto t = TProofClock::now();
    ProofFailed("10.0.0.8", "Anna", t);
    ProofFailed("10.0.0.8", "Anna", t);
    ProofPassed("10.0.0.8", "Anna", TProofPace::PersonsPace, t);
    EXPECT_FALSE(ProofSuspect("10.0.0.8", t));
    ResetProofThrottle();
}

// Beyond the address: ten wrong proofs for a name from many addresses leave
// that name to clean addresses, and addresses that guessed before share at
// most five quick checks a second (plus five at a person's pace) however many
// send them; a clean address is checked outside that budget.
TEST(ProofThrottle, ANameUnderAttackAndTheEnginesBudget) {
    ResetProofThrottle();
    auto t = TProofClock::now();
    auto address = [](int n) { return "10.2.0." + std::to_string(n); };
    for (int n = 0; n < 100; ++n) { // each clean address's first guess is checked
        ASSERT_TRUE(AdmitProof(address(n), "bert", TProofPace::Quick, t)) << n;
        ProofFailed(address(n), "bert", t);
    }
    int admitted = 0;
    for (int n = 0; n < 100; ++n) // a hundred suspect addresses at once: one second's budget
        if (AdmitProof(address(n), "anna", TProofPace::Quick, t)) {
            ++admitted;
            ProofFailed(address(n), "anna", t);
        }
    EXPECT_EQ(admitted, 5);
    EXPECT_TRUE(AdmitProof("10.3.0.1", "anna", TProofPace::PersonsPace, t)) << "a clean address";
    ProofPassed("10.3.0.1", "anna", TProofPace::PersonsPace, t);
    t += 1s;
    for (int n = 5; n < 10; ++n) {
        ASSERT_TRUE(AdmitProof(address(n), "anna", TProofPace::Quick, t)) << n;
        ProofFailed(address(n), "anna", t);
    }
    // Ten wrong proofs for anna: her name is checked only from clean addresses.
    t += 1s;
    EXPECT_FALSE(AdmitProof(address(1), "anna", TProofPace::Quick, t)) << "suspect address";
    EXPECT_TRUE(AdmitProof(address(20), "carl", TProofPace::Quick, t)) << "another name";
    EXPECT_TRUE(AdmitProof("10.3.0.2", "anna", TProofPace::PersonsPace, t)) << "a clean address";
    EXPECT_TRUE(ProofSuspect(address(1), t));
    EXPECT_FALSE(ProofSuspect("10.3.0.2", t));
    // Ten minutes later the name's window and the addresses' suspicion are over.
    t += 10min;
    EXPECT_TRUE(AdmitProof(address(1), "anna", TProofPace::Quick, t));
    EXPECT_FALSE(ProofSuspect(address(1), t));
    ResetProofThrottle();
}

// The throttle's table is guarded: checks and outcomes from several threads.
TEST(ProofThrottle, ThreadsShareTheTable) {
    ResetProofThrottle();
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([n] {
            const std::string address = "10.1.0." + std::to_string(n % 2);
            for (int i = 0; i < 200; ++i) {
                if (ProofAllowed(address)) ProofFailed(address);
                if (AdmitProof(address, "anna", i % 2 ? TProofPace::Quick : TProofPace::PersonsPace))
                    ProofFailed(address, "anna");
                (void)ProofSuspect(address);
                if (i % 50 == 0) ProofPassed(address, "anna");
            }
        });
    for (std::thread& t : threads)
        t.join();
    ResetProofThrottle();
    EXPECT_TRUE(ProofAllowed("10.1.0.0"));
}

// Many addresses each slowed or refused: their lines share one budget, so
// 300 addresses write no more than a minute's worth.
TEST(ProofThrottle, ManyAddressesShareOneBudgetOfLogLines) {
    ResetProofThrottle();
    ScratchFolder folder;
    PfHistText = folder.Prefix();
    SysLogOn = true;
    InitLogPaths();
    const auto now = TProofClock::now();
    for (int a = 0; a < 300; ++a)
        for (int wrong = 0; wrong < 10; ++wrong)
            ProofFailed("10.1." + std::to_string(a / 250) + "." + std::to_string(a % 250), now);
    const std::string log = ReadWhole(folder.Path() / "syslog.txt");
    ReleaseLogPaths();
    SysLogOn = false;
    PfHistText.clear();
    ResetProofThrottle();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), TCallerLines::kLinesPerMinute) << log;
}

} // namespace
