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

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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
    ProofPassed(a, ProofTargetApps, TProofAdmission{});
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
    const Case cases[] = {{"a stranger", ""},
                          {"proves gast between", "gast"},
                          {"proves the apps' text between", ProofTargetApps}};
    std::vector<int> checked;
    for (const Case& c : cases) {
        ResetProofThrottle();
        const std::string a = "10.0.0.7";
        auto t = TProofClock::now();
        int guesses = 0;
        // ten minutes of guessing at Bewohner, one try every 100 ms
        for (auto end = t + 10min; t < end; t += 100ms) {
            const TProofAdmission admitted = AdmitProof(a, "Bewohner", TProofPace::PersonsPace, t);
            if (!admitted) continue;
            ProofFailed(a, "Bewohner", admitted, t);
            // her own account, as soon as the address may prove again
            if (++guesses % 2 == 0 && !c.proved.empty())
                if (const TProofAdmission own = AdmitProof(a, c.proved, TProofPace::PersonsPace, t))
                    ProofPassed(a, c.proved, own, t);
        }
        checked.push_back(guesses);
        EXPECT_LE(guesses, 20) << c.what;
        EXPECT_GE(guesses, 5) << c.what;
        EXPECT_TRUE(ProofSuspect(a, t)) << c.what;
        EXPECT_FALSE(ProofProvedBefore(a, "Bewohner", t)) << c.what;
    }
    EXPECT_EQ(checked[1], checked[0]) << "slowed exactly as a stranger";
    EXPECT_EQ(checked[2], checked[0]) << "slowed exactly as a stranger";

    // Anna mistypes twice and then proves her own name: clean again, and known.
    ResetProofThrottle();
    const auto t = TProofClock::now();
    for (int i = 0; i < 2; ++i)
        ProofFailed("10.0.0.8", "Anna", AdmitProof("10.0.0.8", "Anna", TProofPace::PersonsPace, t), t);
    ProofPassed("10.0.0.8", "Anna", AdmitProof("10.0.0.8", "Anna", TProofPace::PersonsPace, t), t);
    EXPECT_FALSE(ProofSuspect("10.0.0.8", t));
    EXPECT_TRUE(ProofProvedBefore("10.0.0.8", "Anna", t));
    ResetProofThrottle();
}

// One attack against a target, in steps of the throttle's clock: the wrong
// proofs checked for it from addresses that never proved it.
struct TAttack {
    const char* what;
    // The guesses at the given second: (address, pace); called once a second.
    std::function<std::vector<std::string>(int second)> guessesAt;
};

int CheckedWrongProofs(const TAttack& attack, const std::string& target, int seconds,
                       TProofClock::time_point t0) {
    int checked = 0;
    for (int second = 0; second < seconds; ++second) {
        const auto t = t0 + std::chrono::seconds(second);
        for (const std::string& address : attack.guessesAt(second)) {
            const TProofAdmission admitted = AdmitProof(address, target, TProofPace::PersonsPace, t);
            if (!admitted) {
                EXPECT_GE(admitted.WaitSeconds, 1) << attack.what;
                continue;
            }
            ++checked;
            ProofFailed(address, target, admitted, t);
        }
    }
    return checked;
}

std::string Address127(int n) {
    return "127." + std::to_string(1 + n / 65536 % 250) + "." + std::to_string(n / 256 % 256) + "." +
           std::to_string(n % 256);
}

// The checked wrong proofs against one name (or the apps' sign-on text) stay
// within the plain guesser's order, whatever the number of addresses: 4,096
// one-guess fillers and then two addresses taking turns, fresh fillers every
// 9 minutes, 1,000 addresses once a minute, 20,000 addresses each once (more
// than the record of guessers holds); a right proof from an address that
// proved before is still checked at once.
TEST(ProofThrottle, NoNumberOfAddressesLiftsATargetsBound) {
    const TAttack attacks[] = {
        {"4,096 fillers, then two taking turns at 10 a second",
         [](int second) {
             std::vector<std::string> guesses;
             if (second == 0)
                 for (int n = 0; n < 4096; ++n)
                     guesses.push_back(Address127(n));
             for (int i = 0; i < 10; ++i)
                 guesses.push_back(i % 2 ? "127.0.0.2" : "127.0.0.3");
             return guesses;
         }},
        {"fresh fillers every 9 minutes, two taking turns",
         [](int second) {
             std::vector<std::string> guesses;
             if (second % 540 == 0)
                 for (int n = 0; n < 4100; ++n)
                     guesses.push_back(Address127(100000 + second / 540 * 4100 + n));
             guesses.push_back(second % 2 ? "127.0.0.2" : "127.0.0.3");
             return guesses;
         }},
        {"1,000 addresses, each once a minute",
         [](int second) {
             std::vector<std::string> guesses;
             for (int n = second % 60; n < 1000; n += 60)
                 guesses.push_back(Address127(n));
             return guesses;
         }},
        {"20,000 addresses, each once",
         [](int second) {
             std::vector<std::string> guesses;
             for (int n = second * 6; n < second * 6 + 6 && n < 20000; ++n)
                 guesses.push_back(Address127(n));
             return guesses;
         }},
    };
    for (const std::string& target : {std::string("Bewohner"), ProofTargetApps})
        for (const TAttack& attack : attacks) {
            ResetProofThrottle();
            const auto t0 = TProofClock::now();
            // the owner proved her name from her PC before
            ProofPassed("10.0.0.1", target, AdmitProof("10.0.0.1", target, TProofPace::PersonsPace, t0), t0);
            const int checked = CheckedWrongProofs(attack, target, 3600, t0);
            EXPECT_LE(checked, 100) << attack.what << " " << target;
            std::printf("[ figures  ] %s, %s: %d wrong proofs checked in an hour\n", attack.what,
                        target == ProofTargetApps ? "the apps' text" : target.c_str(), checked);
            // Under the attack her typo, then her right password: both checked.
            const auto t = t0 + 3600s;
            const TProofAdmission typo = AdmitProof("10.0.0.1", target, TProofPace::PersonsPace, t);
            ASSERT_TRUE(typo) << attack.what;
            ProofFailed("10.0.0.1", target, typo, t);
            const TProofAdmission right = AdmitProof("10.0.0.1", target, TProofPace::PersonsPace, t + 3s);
            ASSERT_TRUE(right) << attack.what;
            ProofPassed("10.0.0.1", target, right, t + 3s);
        }
    ResetProofThrottle();
}

// A household member on a PC never seen before waits for the name's budget at
// worst: the wait she is told, after which her proof is checked (no newcomer
// guessed meanwhile), while the guessers that locked it stay out.
TEST(ProofThrottle, ANewcomerIsToldHowLongTheNameIsHeldBack) {
    ResetProofThrottle();
    const auto t0 = TProofClock::now();
    for (int n = 0; n < 4097; ++n) {
        const TProofAdmission a = AdmitProof(Address127(n), "Bewohner", TProofPace::Quick, t0 + 10ms * n);
        if (a) ProofFailed(Address127(n), "Bewohner", a, t0 + 10ms * n);
    }
    auto t = t0 + 60s;
    const TProofAdmission refused = AdmitProof("10.9.9.9", "Bewohner", TProofPace::PersonsPace, t);
    ASSERT_FALSE(refused);
    EXPECT_GT(refused.WaitSeconds, 30);
    EXPECT_LE(refused.WaitSeconds, 600);
    // the guessers go on meanwhile: their own pool's few checks at most
    int checked = 0;
    for (int n = 0; n < 4097; n += 7)
        if (const TProofAdmission a =
                AdmitProof(Address127(n), "Bewohner", TProofPace::PersonsPace, t + 1s)) {
            ++checked;
            ProofFailed(Address127(n), "Bewohner", a, t + 1s);
        }
    EXPECT_LE(checked, 5);
    EXPECT_FALSE(AdmitProof("10.9.9.9", "Bewohner", TProofPace::PersonsPace,
                            t + std::chrono::seconds(refused.WaitSeconds - 2)));
    t += std::chrono::seconds(refused.WaitSeconds);
    const TProofAdmission member = AdmitProof("10.9.9.9", "Bewohner", TProofPace::PersonsPace, t);
    ASSERT_TRUE(member);
    ProofPassed("10.9.9.9", "Bewohner", member, t);
    EXPECT_TRUE(ProofProvedBefore("10.9.9.9", "Bewohner", t));
    ResetProofThrottle();
}

// An address proved before has an allowance of its own: 5 checked wrong
// proofs an hour, whatever its right proofs (a client's reconnects give none
// back); beyond them its proofs go to the name's pools. 14 days after its
// last proof it is proved before no more.
TEST(ProofThrottle, AnAddressProvedBeforeHasFiveWrongProofsAnHour) {
    ResetProofThrottle();
    const std::string owner = "10.0.0.1";
    const auto t0 = TProofClock::now();
    auto t = t0;
    ProofPassed(owner, "Bewohner", AdmitProof(owner, "Bewohner", TProofPace::PersonsPace, t), t);
    int checked = 0;
    for (int i = 0; i < 40; ++i, t += 31s) {
        const TProofAdmission a = AdmitProof(owner, "Bewohner", TProofPace::PersonsPace, t);
        if (!a) continue;
        if (a.Charge == TProofAdmission::TCharge::ProvedBefore) ++checked;
        if (i % 4 == 3) // the client reconnects: a right proof
            ProofPassed(owner, "Bewohner", a, t);
        else
            ProofFailed(owner, "Bewohner", a, t);
    }
    EXPECT_EQ(checked, 6) << "five wrong ones, and the right one between them";
    EXPECT_FALSE(ProofProvedBefore(owner, "Bewohner", t));
    EXPECT_TRUE(ProofProvedBefore(owner, "Bewohner", t0 + 1h + 1s)) << "a fresh hour";

    ResetProofThrottle();
    t = TProofClock::now();
    ProofPassed(owner, "Bewohner", AdmitProof(owner, "Bewohner", TProofPace::PersonsPace, t), t);
    EXPECT_TRUE(ProofProvedBefore(owner, "Bewohner", t + std::chrono::hours(24 * 14) - 1s));
    EXPECT_FALSE(ProofProvedBefore(owner, "Bewohner", t + std::chrono::hours(24 * 14)));
    EXPECT_FALSE(ProofProvedBefore(owner, "kind", t)) << "proved before for the name it proved only";
    EXPECT_FALSE(SignedOnLately("Bewohner", t)) << "a right proof alone got no slot";
    SignedOnWithSlot("Bewohner", t);
    EXPECT_TRUE(SignedOnLately("Bewohner", t + std::chrono::hours(24 * 14) - 1s));
    EXPECT_FALSE(SignedOnLately("Bewohner", t + std::chrono::hours(24 * 14)));
    EXPECT_FALSE(SignedOnLately("kind", t));
    ResetProofThrottle();
}

// A device token is checked in its own allowance: a guesser at the member's
// address trying at every second for 5 minutes keeps her out without it, never
// with it; a stolen token gets 3 wrong proofs checked an hour, and it ends 30
// days after its last right proof.
TEST(ProofThrottle, ADeviceTokenIsCheckedApartFromItsAddress) {
    ResetProofThrottle();
    const std::string home = "10.0.0.7", mark(64, 'a');
    const auto t = TProofClock::now();
    ProofPassed(home, "anna", AdmitProof(home, "anna", TProofPace::PersonsPace, t), t);
    KeepDeviceMark("anna", mark, t);
    bool keptOutWithout = false;
    for (int second = 1; second <= 300; ++second) {
        const auto at = t + std::chrono::seconds(second);
        if (const TProofAdmission a = AdmitProof(home, "", TProofPace::PersonsPace, at)) // names no user has
            ProofFailed(home, "", a, at);
        if (second % 30 != 0) continue;
        keptOutWithout = keptOutWithout || !AdmitProof(home, "anna", TProofPace::PersonsPace, at);
        const TProofAdmission withToken = AdmitDeviceProof(home, "anna", mark, TProofPace::PersonsPace, at);
        ASSERT_TRUE(withToken) << second;
        EXPECT_EQ(withToken.Charge, TProofAdmission::TCharge::Device);
        ProofPassed(home, "anna", withToken, at);
    }
    EXPECT_TRUE(keptOutWithout) << "without a token the guesser's address waits, as before";

    // a thief with the token, from any address: 3 wrong proofs an hour
    auto at = t + 400s;
    int checked = 0;
    for (int i = 0; i < 20; ++i, at += 10s)
        if (const TProofAdmission a = AdmitDeviceProof(Address127(i), "anna", mark, TProofPace::PersonsPace, at)) {
            ++checked;
            ProofFailed(Address127(i), "anna", a, at);
        }
    EXPECT_EQ(checked, 3);
    const TProofAdmission refused = AdmitDeviceProof("10.9.9.9", "anna", mark, TProofPace::PersonsPace, at);
    EXPECT_FALSE(refused);
    EXPECT_GT(refused.WaitSeconds, 0);
    EXPECT_LE(refused.WaitSeconds, 3600);
    EXPECT_EQ(AdmitDeviceProof("10.9.9.9", "anna", mark, TProofPace::PersonsPace, at + 1h).Charge,
              TProofAdmission::TCharge::Device)
        << "a fresh hour";
    EXPECT_NE(AdmitDeviceProof("10.9.9.8", "anna", mark, TProofPace::PersonsPace, at + std::chrono::hours(24 * 30)).Charge,
              TProofAdmission::TCharge::Device)
        << "ended 30 days after its last right proof";
    EXPECT_NE(AdmitDeviceProof(home, "bert", mark, TProofPace::PersonsPace, t + 1s).Charge,
              TProofAdmission::TCharge::Device)
        << "bound to its name";
    ResetProofThrottle();
}

// One address proving wrong at every admission for ten hours never keeps a
// new PC out: after its first wrong proof it is the name's guesser for a day,
// so when the lock other newcomers set off (fresh addresses for 75 minutes,
// taking it to its longest) is over, the newcomers' pool is never locked
// again, and a household member on a new PC each hour has her right password
// checked within 5 minutes. The address tries whenever it was told to.
TEST(ProofThrottle, OneAddressNeverLocksTheNewcomersOut) {
    ResetProofThrottle();
    const auto t0 = TProofClock::now();
    const std::string attacker = "10.6.6.6";
    auto attackerNext = t0;
    int wrong = 0, members = 0, filler = 0;
    for (int second = 0; second < 10 * 3600; ++second) {
        const auto t = t0 + std::chrono::seconds(second);
        if (second < 75 * 60 && second % 10 == 0) { // a fresh newcomer every 10 s
            const std::string address = Address127(filler++);
            if (const TProofAdmission a = AdmitProof(address, "Bewohner", TProofPace::PersonsPace, t))
                ProofFailed(address, "Bewohner", a, t);
        }
        if (t >= attackerNext) {
            const TProofAdmission a = AdmitProof(attacker, "Bewohner", TProofPace::PersonsPace, t);
            if (a) {
                ++wrong;
                ProofFailed(attacker, "Bewohner", a, t);
                attackerNext = t + 1s;
            } else {
                attackerNext = t + std::chrono::seconds(a.WaitSeconds);
            }
        }
        if (second < 2 * 3600 || second % 3600 != 1800 + second / 3600 * 97 % 1700) continue;
        // a new PC, at a different moment of each hour
        const std::string member = "10.7.0." + std::to_string(second / 3600);
        int waited = 0;
        TProofAdmission m = AdmitProof(member, "Bewohner", TProofPace::PersonsPace, t);
        while (!m && waited < 300) {
            waited += 10;
            m = AdmitProof(member, "Bewohner", TProofPace::PersonsPace, t + std::chrono::seconds(waited));
        }
        ASSERT_TRUE(m) << "hour " << second / 3600;
        ProofPassed(member, "Bewohner", m, t + std::chrono::seconds(waited));
        ++members;
    }
    EXPECT_EQ(members, 8);
    std::printf("[ figures  ] one address, 10 hours: %d wrong proofs checked\n", wrong);
    ResetProofThrottle();
}

// The record of guessers drops the least guilty and, among them, the one seen
// longest ago: a locked guesser outlives 16,384 one-guess addresses, and a
// dropped address is never better off than a guesser.
TEST(ProofThrottle, TheRecordDropsTheLeastGuiltyFirst) {
    ResetProofThrottle();
    auto t = TProofClock::now();
    const std::string guilty = "10.5.5.5";
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(ProofAllowed(guilty, t)) << i;
        ProofFailed(guilty, t);
        t += 31s;
    }
    ASSERT_FALSE(ProofAllowed(guilty, t));
    const std::string early = "0.0.0.1"; // sorts first as text: no longer the one dropped
    ProofFailed(early, "kind", AdmitProof(early, "kind", TProofPace::PersonsPace, t), t);
    ProofFailed(early, "kind", AdmitProof(early, "kind", TProofPace::PersonsPace, t), t);
    for (int n = 0; n < 2 * 16384; ++n)
        ProofFailed(Address127(n), t + 1ms * n);
    t += 40s;
    EXPECT_FALSE(ProofAllowed(guilty, t)) << "still refused";
    EXPECT_TRUE(ProofSuspect(early, t)) << "two wrong proofs outweigh one";
    EXPECT_FALSE(ProofSuspect(Address127(0), t)) << "dropped: one wrong proof, seen longest ago";
    ResetProofThrottle();
}

std::chrono::system_clock::time_point throttleTestWall;

std::chrono::system_clock::time_point ThrottleTestWall() {
    return throttleTestWall;
}

// The engine's log while a test runs, read as it grows.
class TThrottleLog {
public:
    explicit TThrottleLog(const ScratchFolder& folder) : path_(folder.Path() / "syslog.txt") {
        PfHistText = folder.Prefix();
        SysLogOn = true;
        InitLogPaths();
    }
    ~TThrottleLog() {
        ReleaseLogPaths();
        SysLogOn = false;
        PfHistText.clear();
    }
    // What was written since the last call.
    std::string Since() {
        const std::string all = std::filesystem::exists(path_) ? ReadWhole(path_) : std::string();
        const std::string news = all.substr(std::min(read_, all.size()));
        read_ = all.size();
        return news;
    }

private:
    std::filesystem::path path_;
    std::size_t read_ = 0;
};

// What the throttle keeps outlasts an engine restart in its file (owner-only):
// the addresses proved before, the pools' locks and the guessers, aged by the
// time the wall clock says passed (a step back ages nothing, a step forward
// at most a day). A file the engine cannot trust or read is left aside, and
// the log says so.
TEST(ProofThrottle, WhatIsKeptOutlastsARestartInItsFile) {
    ResetProofThrottle();
    ScratchFolder folder;
    TThrottleLog log(folder);
    const std::string path = ProofThrottleFilePath((folder.Path() / "home.QVP").string());
    EXPECT_EQ(std::filesystem::path(path).filename(), "home.###.known");
    const auto wall = std::chrono::system_clock::now();
    throttleTestWall = wall;
    SetProofWallClock(&ThrottleTestWall);
    const auto t = TProofClock::now();
    LoadProofThrottleFile(path, t);
    ProofPassed("10.0.0.1", "Bewohner", AdmitProof("10.0.0.1", "Bewohner", TProofPace::PersonsPace, t), t);
    SignedOnWithSlot("Bewohner", t);
    const std::string deviceMark(64, 'd');
    KeepDeviceMark("Bewohner", deviceMark, t);
    ProofPassed("10.0.0.2", ProofTargetApps, AdmitProof("10.0.0.2", ProofTargetApps, TProofPace::Quick, t), t);
    for (int n = 0; n < 5; ++n) // five newcomers lock the newcomers' pool for 2 minutes
        ProofFailed(Address127(n), "Bewohner", AdmitProof(Address127(n), "Bewohner", TProofPace::PersonsPace, t), t);
    ASSERT_FALSE(AdmitProof("10.9.9.9", "Bewohner", TProofPace::PersonsPace, t));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string written = ReadWhole(path);
    const long long wallSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count();
    auto put = [&](const std::string& text, std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                                            std::filesystem::perms::owner_write) {
        std::filesystem::remove_all(path);
        std::ofstream(path, std::ios::binary) << text;
        std::filesystem::permissions(path, perms);
    };
    std::string junk;
    for (int i = 0; i < 300; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    std::string longFile = written;
    while (longFile.size() < 5u << 20)
        longFile += "K;kind;10.3.3.3;zwei;0;0\n";
    // Whether the test's user has a group of her own (named as she is, no other
    // member): only then is a group-writable file of hers hers alone.
    bool ownGroup = false;
    if (const passwd* user = ::getpwuid(::geteuid()))
        if (const group* g = ::getgrgid(user->pw_gid)) {
            ownGroup = std::string(g->gr_name) == user->pw_name;
            for (char** member = g->gr_mem; *member; ++member)
                ownGroup = ownGroup && std::string(*member) == user->pw_name;
        }
    const auto ownerRw = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::chrono::seconds wallStep, steadyStep; // from the writing to the read
        bool owner, apps, locked, lately; // what the read keeps
        const char* logged;              // in the log, when anything
        const char* aside = nullptr;     // the name the refused file is kept under
    };
    const Case cases[] = {
        {"restart at once", [&] { put(written); }, 0s, 5s, true, true, true, true, nullptr},
        {"the wall clock set back an hour", [&] { put(written); }, -3600s, 5s, true, true, true, true, nullptr},
        {"the lock's end aged by the wall clock", [&] { put(written); }, 300s, 5s, true, true, false, true, nullptr},
        {"the wall clock set forward 20 days: a day counts",
         [&] { put(written); }, std::chrono::hours(24 * 20), 5s, true, true, false, true, nullptr},
        {"14 days after the proof, by the file and the stop",
         [&] {
             put("DravixProofState 2\nW;" + std::to_string(wallSeconds) + "\nK;Bewohner;10.0.0.1;-1209000;0;0\n" +
                 "K;;10.0.0.2;-1205000;0;0\n");
         },
         3600s, 5s, false, true, false, false, nullptr},
        {"a right proof without a slot in a file that keeps sign-ons apart",
         [&] {
             put("DravixProofState 2\nW;" + std::to_string(wallSeconds) + "\nK;Bewohner;10.0.0.1;-60;0;0\n" +
                 "S;kind;-60\n");
         },
         0s, 5s, true, false, false, false, nullptr},
        {"bad lines are counted", [&] { put(written + "K;kind;10.0.0.5;zwei;0;0\nX;1\nP;kind;Q;1;0;0;0;0\nS;kind;x\n"); },
         0s, 5s, true, true, true, true, "bad lines skipped: 4"},
        {"the former file of known addresses: its proofs were sign-ons",
         [&] { put("DravixKnownAddresses 1\nBewohner;10.0.0.1;" + std::to_string(wallSeconds - 3600) + ";0\n"); },
         0s, 5s, true, false, false, true, nullptr},
        {"a pool's lock beyond its longest length",
         [&] {
             put("DravixProofState 2\nW;" + std::to_string(wallSeconds) +
                 "\nP;Bewohner;N;0.000;0;1000000000;1000000000;6\n");
         },
         0s, 5s, false, false, true, false, "beyond their bounds taken at their bounds: 1"},
        {"random bytes", [&] { put(junk); }, 0s, 5s, false, false, false, false, "not a proof state file",
         ".refused-not-a-state-file"},
        {"writable by others", [&] { put(written, std::filesystem::perms::all); }, 0s, 5s, false, false, false, false,
         "writable by others", ".refused-writable-by-others"},
        {"group-writable, its group the owner's own",
         [&] { put(written, ownerRw | std::filesystem::perms::group_read | std::filesystem::perms::group_write); },
         0s, 5s, ownGroup, ownGroup, ownGroup, ownGroup, ownGroup ? nullptr : "writable by others",
         ownGroup ? nullptr : ".refused-writable-by-others"},
        {"a symbolic link",
         [&] {
             put(written);
             std::filesystem::rename(path, path + "-real");
             std::filesystem::create_symlink(path + "-real", path);
         },
         0s, 5s, false, false, false, false, "not a regular file", ".refused-not-regular"},
        {"a folder", [&] { std::filesystem::remove_all(path); std::filesystem::create_directory(path); }, 0s, 5s, false,
         false, false, false, "not a regular file", ".refused-not-regular"},
        {"a FIFO", [&] { std::filesystem::remove_all(path); ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, 0s, 5s,
         false, false, false, false, "not a regular file", ".refused-not-regular"},
        {"longer than is read", [&] { put(longFile); }, 0s, 5s, true, true, true, true, "too long"},
    };
    for (const Case& c : cases) {
        ResetProofThrottle();
        c.prepare();
        (void)log.Since();
        throttleTestWall = wall + c.wallStep;
        const auto at = t + c.steadyStep;
        LoadProofThrottleFile(path, at);
        EXPECT_EQ(ProofProvedBefore("10.0.0.1", "Bewohner", at), c.owner) << c.what;
        EXPECT_EQ(ProofProvedBefore("10.0.0.2", ProofTargetApps, at), c.apps) << c.what;
        EXPECT_EQ(!AdmitProof("10.9.9.9", "Bewohner", TProofPace::PersonsPace, at), c.locked) << c.what;
        EXPECT_EQ(SignedOnLately("Bewohner", at), c.lately) << c.what;
        const std::string logged = log.Since();
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << c.what << ": " << logged;
        else
            EXPECT_EQ(logged.find("Proof state"), std::string::npos) << c.what << ": " << logged;
        if (c.aside) {
            // kept for a look, under a name that says why; the start says what it goes without
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path + c.aside))) << c.what;
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << c.what;
            EXPECT_NE(logged.find("kept as " + path + c.aside), std::string::npos) << c.what << ": " << logged;
            EXPECT_NE(logged.find("start empty"), std::string::npos) << c.what << ": " << logged;
            std::filesystem::remove_all(path + c.aside);
        }
        std::filesystem::remove_all(path);
        std::filesystem::remove(path + "-real");
    }
    // the lock beyond its bound ends at its longest length after the start
    ResetProofThrottle();
    put("DravixProofState 2\nW;" + std::to_string(wallSeconds) + "\nP;Bewohner;N;0.000;0;1000000000;1000000000;6\n");
    throttleTestWall = wall;
    LoadProofThrottleFile(path, t);
    EXPECT_FALSE(AdmitProof("10.9.9.9", "Bewohner", TProofPace::PersonsPace, t + 63min));
    EXPECT_TRUE(AdmitProof("10.9.9.9", "Bewohner", TProofPace::PersonsPace, t + 67min));
    // a guesser stays one over the restart: its proofs go to the guessers' pool
    ResetProofThrottle();
    put(written);
    throttleTestWall = wall;
    LoadProofThrottleFile(path, t + 5s);
    const TProofAdmission guesser = AdmitProof(Address127(0), "Bewohner", TProofPace::PersonsPace, t + 5s);
    EXPECT_EQ(guesser.Charge, TProofAdmission::TCharge::Guessers);
    EXPECT_EQ(AdmitDeviceProof(Address127(0), "Bewohner", deviceMark, TProofPace::PersonsPace, t + 5s).Charge,
              TProofAdmission::TCharge::Device)
        << "a device token outlasts the restart";
    const std::string leftover = path + ".a1b2c3"; // of a write a kill cut short
    std::ofstream(leftover) << "x";
    ResetProofThrottle();
    LoadProofThrottleFile(path, t + 5s);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    SetProofWallClock(nullptr);
    ResetProofThrottle();
}

// 10,000 addresses guessing one name while the engine restarts every minute:
// the pools and guessers read back, no restart hands out fresh checks.
TEST(ProofThrottle, RestartsGiveGuessersNoFreshChecks) {
    ResetProofThrottle();
    ScratchFolder folder;
    const std::string path = ProofThrottleFilePath((folder.Path() / "home.QVP").string());
    const auto wall = std::chrono::system_clock::now();
    SetProofWallClock(&ThrottleTestWall);
    const auto t0 = TProofClock::now();
    int checked = 0;
    for (int step = 0; step < 30000; ++step) { // 5 minutes, a guess every 10 ms
        const auto t = t0 + 10ms * step;
        throttleTestWall = wall + std::chrono::duration_cast<std::chrono::system_clock::duration>(10ms * step);
        if (step % 6000 == 0) { // a restart every minute
            ResetProofThrottle();
            LoadProofThrottleFile(path, t);
        }
        const std::string address = Address127(step % 10000);
        if (const TProofAdmission a = AdmitProof(address, "Bewohner", TProofPace::PersonsPace, t)) {
            ++checked;
            ProofFailed(address, "Bewohner", a, t);
        }
    }
    EXPECT_LE(checked, 15);
    std::printf("[ figures  ] 10,000 addresses, a restart every minute, 5 minutes: %d wrong proofs checked\n",
                checked);
    SetProofWallClock(nullptr);
    ResetProofThrottle();
}

// The throttle's table is guarded: checks and outcomes (with device tokens and
// sign-ons too) from several threads, and the known addresses' file written by
// whichever thread changed them.
TEST(ProofThrottle, ThreadsShareTheTable) {
    ResetProofThrottle();
    ScratchFolder folder;
    LoadProofThrottleFile(ProofThrottleFilePath((folder.Path() / "home.QVP").string()));
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([n] {
            const std::string address = "10.1.0." + std::to_string(n % 2);
            for (int i = 0; i < 200; ++i) {
                if (ProofAllowed(address)) ProofFailed(address);
                const TProofAdmission a =
                    AdmitProof(address, "anna", i % 2 ? TProofPace::Quick : TProofPace::PersonsPace);
                if (a) ProofFailed(address, "anna", a);
                (void)ProofSuspect(address);
                (void)SignedOnLately("bert");
                if (i % 25 == 0) SignedOnWithSlot(i % 2 ? "anna" : "bert");
                const std::string mark(64, static_cast<char>('a' + n));
                if (i % 40 == 0) KeepDeviceMark("anna", mark);
                if (const TProofAdmission d = AdmitDeviceProof(address, "anna", mark))
                    i % 3 ? ProofFailed(address, "anna", d) : ProofPassed(address, "anna", d);
                if (i % 50 == 0) ProofPassed(address, "anna", AdmitProof(address, "anna"));
                if (i % 20 == 0)
                    ProofPassed("10.2.0." + std::to_string(i), "bert", AdmitProof(address, "bert"));
            }
        });
    for (std::thread& t : threads)
        t.join();
    const std::string file = ReadWhole(folder.Path() / "home.###.known");
    EXPECT_NE(file.find("bert;10.2.0.180;"), std::string::npos) << file;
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
