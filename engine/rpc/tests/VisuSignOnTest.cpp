// Sign-on, sign-off, the slot check and the user check of visualisation clients.

#include "engine/rpc/served/VisuSignOn.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/DateTime.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"
#include "engine/rpc/outgoing/ClientPushes.h"
#include "engine/rpc/served/ComDravix.h"
#include "engine/rpc/served/DoorTable.h"
#include "engine/rpc/served/ProofThrottle.h"
#include "engine/rpc/served/UserProofKey.h"
#include "engine/rpc/served/VisuClientSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

class VisuSignOnTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVisuClientSlots();
        ResetProofThrottle();
    }
    void TearDown() override {
        ResetVisuClientSlots();
        ResetProofThrottle();
        FreeEngineTables();
    }
    // The user check of the sign-on's reply with the user's empty password.
    static std::string ProofFor(const std::string& reply, const std::string& user) {
        return reply.substr(0, reply.find(';')) + ";" + user + ";" +
               UserProofFromChallenge(user, "", reply.substr(reply.find("@CHL:") + 5));
    }
    // A sign-on naming address from caller (empty: from that address itself).
    static std::string On(const std::string& address, int port, const std::string& kind = "V",
                          const std::string& caller = {}) {
        return VisuSignOn(address + ";" + std::to_string(port) + (kind.empty() ? "" : ";" + kind), "VER",
                          caller.empty() ? address : caller);
    }
};

// A local program may name any address (the slots' rules as the clients' protocol has them).
TEST_F(VisuSignOnTest, SlotsAreFoundAgainTakenFreeOrRefused) {
    const auto On = [](const std::string& address, int port, const std::string& kind = "V") {
        return VisuSignOnTest::On(address, port, kind, "127.0.0.1");
    };
    struct Step {
        const char* what;
        std::string address;
        int port;
        std::string reply;
        int count; // VisuClientCount afterwards
    };
    const Step steps[] = {
        {"first client", "10.0.0.1", 3100, "0;VER", 1},
        {"same address and port: same slot, count kept", "10.0.0.1", 3100, "0;VER", 1},
        {"same address, other port: other slot", "10.0.0.1", 3101, "1;VER", 2},
        {"23 characters are accepted", std::string(23, 'a'), 1, "2;VER", 3},
        {"24 characters get an empty text", std::string(24, 'b'), 1, "", 3},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(On(s.address, s.port), s.reply) << s.what;
        EXPECT_EQ(CurrentVisuClientCount(), s.count) << s.what;
    }
    EXPECT_EQ(ActiveVisuClientCount(), 3);
    for (int port = 1; port <= 5; ++port)
        EXPECT_NE(On("10.0.0.9", port), "-1");
    EXPECT_EQ(On("10.0.0.9", 6), "-1"); // all 8 active
    {
        std::lock_guard lock(VisuClientLock);
        for (TVisuClientSlot& slot : VisuClientSlots)
            slot.Active = false; // all dormant
    }
    EXPECT_EQ(On("10.0.0.9", 6, ""), "0;VER"); // released and taken again
    std::lock_guard lock(VisuClientLock);
    EXPECT_EQ(VisuClientSlots[0].Kind, 'V');
    EXPECT_EQ(VisuClientSlots[1].Port, 0);
}

// A fourth field of 16 to 64 hex digits becomes the path of the slot's pushes
// and is named in the reply; anything else leaves the default path.
TEST_F(VisuSignOnTest, APushTokenBecomesThePushPath) {
    const std::string token(32, 'a');
    struct Case {
        const char* what;
        std::string argument;
        std::string reply;
        std::string path;
    };
    const Case cases[] = {
        {"old form", "10.0.0.1;3100;V", "0;VER", ""},
        {"token", "10.0.0.1;3100;V;" + token, "0;VER@PTH:" + token, "/" + token},
        {"token, no kind", "10.0.0.1;3100;;" + token, "0;VER@PTH:" + token, "/" + token},
        {"signed on again without one", "10.0.0.1;3100;V", "0;VER", ""},
        {"not hex", "10.0.0.1;3100;V;../../etc/passwd/x", "0;VER", ""},
        {"too short", "10.0.0.1;3100;V;abc123", "0;VER", ""},
        {"too long", "10.0.0.1;3100;V;" + std::string(65, 'f'), "0;VER", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VisuSignOn(c.argument, "VER", "10.0.0.1"), c.reply) << c.what;
        std::lock_guard lock(VisuClientLock);
        EXPECT_EQ(VisuClientSlots[0].PushPath, c.path) << c.what;
        EXPECT_EQ(VisuClientSlots[0].Kind, 'V') << c.what;
    }
}

TEST_F(VisuSignOnTest, SignOffAndCheckBySlotNumber) {
    EXPECT_EQ(On("10.0.0.1", 3100, "A"), "0;VER");
    const struct {
        const char* check;
        int answer;
    } checks[] = {{"0;10.0.0.1", 1}, {"0;10.0.0.2", 2}, {"3;10.0.0.1", 3}, {"-1;x", 4}, {"8;x", 4}};
    for (const auto& c : checks)
        EXPECT_EQ(CheckVisuSignOn(c.check, "10.0.0.1"), c.answer) << c.check;
    EXPECT_EQ(VisuSignOff("8", "10.0.0.1"), "0");
    EXPECT_EQ(VisuSignOff("0", "10.0.0.1"), "1");
    EXPECT_EQ(CheckVisuSignOn("0;10.0.0.1", "10.0.0.1"), 3);
    EXPECT_EQ(CurrentVisuClientCount(), 0);
    EXPECT_EQ(VisuSignOff("0", "10.0.0.1"), "1"); // not active: still "1", the count stays at 0
    EXPECT_EQ(CurrentVisuClientCount(), 0);
}

TEST_F(VisuSignOnTest, UsersProveTheirPasswordAgainstTheChallenge) {
    // "geheim" scrambled with the key 'A': reversed, each code XOR 'A' where both stay printable.
    std::string scrambled = "A";
    const std::string password = "geheim";
    std::string reversed(password.rbegin(), password.rend());
    for (char c : reversed) {
        const char x = static_cast<char>(c ^ 'A');
        scrambled += (static_cast<unsigned char>(x) >= 32) ? x : c;
    }
    ASSERT_EQ(DescramblePassword(scrambled), password);
    UserLines = {"User=Anna;" + scrambled + ";EG:1&OG:0", "User=Ben;;EG:0"};

    const std::string reply = On("10.0.0.1", 3100);
    const std::string head = "0;VER@USR:2#User=Anna;;EG:1&OG:0#User=Ben;;EG:0#@CHL:";
    ASSERT_EQ(reply.substr(0, head.size()), head);
    // 64 random hex digits, then the derivation's rounds and this run's salt
    const std::string challenge = reply.substr(head.size());
    ASSERT_EQ(challenge.size(), 64u + UserProofParameters().size()) << challenge;
    EXPECT_EQ(challenge.substr(64), UserProofParameters());
    const std::string scheme = "$pbkdf2-sha256$" + std::to_string(UserProofRounds()) + "$";
    EXPECT_EQ(UserProofParameters().rfind(scheme, 0), 0u) << UserProofParameters();
    EXPECT_EQ(UserProofParameters().size(), scheme.size() + 32u);
    std::string latest = On("10.0.0.1", 3100);
    EXPECT_NE(latest.substr(0, head.size() + 64), reply.substr(0, head.size() + 64)); // a fresh one
    EXPECT_FALSE(SignedOnClientAt("10.0.0.1"));
    EXPECT_EQ(ActiveVisuClientCount(), 0) << "no slot before a user proved";

    auto sentChallenge = [&latest] { return latest.substr(latest.find("@CHL:") + 5); };
    using ProofOf =
        std::string (*)(const std::string& user, const std::string& secret, const std::string& challenge);
    const ProofOf derived = [](const std::string& user, const std::string& secret,
                               const std::string& challenge) {
        return UserProofFromChallenge(user, secret, challenge);
    };
    const ProofOf keyedWithPassword = [](const std::string&, const std::string& secret,
                                         const std::string& challenge) {
        return HmacSha256Hex(secret, challenge);
    };
    const ProofOf otherSalt = [](const std::string&, const std::string& secret,
                                 const std::string& challenge) {
        return UserProofFromChallenge("Carl", secret, challenge);
    };
    const struct {
        const char* what;
        std::string user;
        std::string secret;
        ProofOf proofOf;
        std::string answer;
    } cases[] = {
        {"wrong password", "Anna", "falsch", derived, "*F"},
        {"unknown user", "Carl", "geheim", derived, "*F"},
        {"right password", "Anna", "geheim", derived, "EG:1&OG:0"},
        {"right password, keyed with itself (the older proof)", "Anna", "geheim", keyedWithPassword, "*F"},
        {"right password, another name in the salt", "Anna", "geheim", otherSalt, "*F"},
        {"empty password, keyed with itself", "Ben", "", keyedWithPassword, "*F"},
        {"empty password", "Ben", "", derived, "EG:0"}, // last: its slot stays proved
    };
    for (const auto& c : cases) {
        latest = On("10.0.0.1", 3100); // a new challenge for every attempt
        ASSERT_EQ(latest.rfind("0;", 0), 0u) << c.what << ": its own slot again";
        const std::string proof = c.proofOf(c.user, c.secret, sentChallenge());
        ASSERT_EQ(proof.size(), 64u) << c.what;
        EXPECT_EQ(VisuUserCheck("0;" + c.user + ";" + proof, "10.0.0.1"), c.answer) << c.what;
        EXPECT_EQ(VisuUserCheck("0;" + c.user + ";" + proof, "10.0.0.1"), "*R")
            << c.what << ": the challenge is used up, nothing is checked";
        ResetProofThrottle(); // the wrong proofs' waits have their own tests
    }
    EXPECT_TRUE(SignedOnClientAt("10.0.0.1"));
    EXPECT_FALSE(SignedOnClientAt("10.0.0.2"));
    EXPECT_EQ(ActiveVisuClientCount(), 1);
    EXPECT_EQ(VisuUserCheck("5;Anna;00", "10.0.0.1"), "*R"); // no sign-on waits on slot 5
    EXPECT_EQ(HmacSha256Hex("key", "The quick brown fox jumps over the lazy dog"),
              "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
}

TEST_F(VisuSignOnTest, WithoutUsersEveryActiveSlotIsSignedOn) {
    EXPECT_FALSE(SignedOnClientAt("10.0.0.1"));
    On("10.0.0.1", 3100);
    EXPECT_TRUE(SignedOnClientAt("10.0.0.1"));
    VisuSignOff("0", "10.0.0.1");
    EXPECT_FALSE(SignedOnClientAt("10.0.0.1"));
}

// With users a sign-on holds no slot: any number of callers that never prove
// leave every slot to the users who do, each waiting sign-on is told a slot
// and gets it at its right proof; "-1" only with eight proved users in. A
// challenge waits two minutes; a proof after that, or on a slot another
// proved client took meanwhile, is not checked ("*R") and counts for nothing.
TEST_F(VisuSignOnTest, UnprovedSignOnsHoldNoSlot) {
    UserLines = {"User=Anna;;"};
    auto challengeOf = [](const std::string& reply) { return reply.substr(reply.find("@CHL:") + 5); };
    auto proofFor = [&](const std::string& reply) {
        return reply.substr(0, reply.find(';')) + ";Anna;" + UserProofFromChallenge("Anna", "", challengeOf(reply));
    };
    auto back = [](const std::string& source, std::int64_t ms) {
        std::lock_guard lock(VisuClientLock);
        PendingSignOns.Age(source, ms);
    };
    // 150 strangers, each signing on twice (the second replaces the first)
    for (int round = 0; round < 2; ++round)
        for (int n = 0; n < 150; ++n)
            EXPECT_NE(On("127.0.1." + std::to_string(n), 3100), "-1");
    EXPECT_EQ(ActiveVisuClientCount(), 0);
    // Five clients of one host sign on at once: each is told its own slot and
    // proves at its first try.
    std::vector<std::string> replies;
    for (int port = 3100; port < 3105; ++port)
        replies.push_back(On("10.0.0.1", port));
    std::set<std::string> told;
    for (const std::string& reply : replies)
        told.insert(reply.substr(0, reply.find(';')));
    EXPECT_EQ(told.size(), 5u);
    // The proof is derived before the clock moves back, and 10 s are left: a
    // busy machine may hold the test up.
    const std::string inTime = proofFor(replies[0]);
    back("10.0.0.1", 110000);
    for (const std::string& reply : replies)
        EXPECT_EQ(VisuUserCheck(reply == replies[0] ? inTime : proofFor(reply), "10.0.0.1"), "") << reply;
    EXPECT_EQ(ActiveVisuClientCount(), 5);

    std::string reply = On("10.0.0.2", 3100);
    const std::string late = proofFor(reply);
    back("10.0.0.2", 121000);
    EXPECT_EQ(VisuUserCheck(late, "10.0.0.2"), "*R") << "too late";
    EXPECT_TRUE(ProofAllowed("10.0.0.2")) << "an old challenge is no wrong proof";

    // Two hosts signing on at once are told the same slot (the first free
    // one: the slot told depends on proved clients only): the second proof
    // finds it taken and is told to sign on again, never that its password
    // was wrong.
    const std::string first = On("10.0.0.3", 3100);
    const std::string second = On("10.0.0.4", 3100);
    ASSERT_EQ(std::atoi(first.c_str()), std::atoi(second.c_str()));
    EXPECT_EQ(VisuUserCheck(proofFor(first), "10.0.0.3"), "");
    EXPECT_EQ(VisuUserCheck(proofFor(second), "10.0.0.4"), "*R");
    EXPECT_FALSE(ProofSuspect("10.0.0.4"));
    reply = On("10.0.0.4", 3100);
    EXPECT_EQ(VisuUserCheck(proofFor(reply), "10.0.0.4"), "");
    EXPECT_EQ(ActiveVisuClientCount(), 7);

    reply = On("10.0.0.5", 3100);
    EXPECT_EQ(VisuUserCheck(proofFor(reply), "10.0.0.5"), "");
    EXPECT_EQ(On("10.0.0.6", 3100), "-1") << "eight proved users";
    EXPECT_EQ(On("127.0.0.1", 3100), "-1") << "also for a local program";
}

// A user's proof on a new device leaves a slot for each other user who signed
// on lately and holds none: with two such users, the holder of the weakest
// password signing on from one machine again and again holds six and her
// seventh proof is answered "*U"; her own client proves again. A dormant
// slot keeps its user's rights for its address 120 s on the steady clock.
TEST_F(VisuSignOnTest, AUserHoldsHerShareOfTheSlotsAndADroppedClientsRightsEnd) {
    UserLines = {"User=Bewohner;;", "User=kind;;Kinder:1", "User=gast;;Wohnen:0"};
    const auto yesterday = TProofClock::now() - std::chrono::hours(24);
    for (const char* user : {"Bewohner", "kind"})
        SignedOnWithSlot(user, yesterday);
    for (int port = 3100; port < 3106; ++port) {
        const std::string reply = On("10.0.0.66", port);
        ASSERT_EQ(VisuUserCheck(ProofFor(reply, "gast"), "10.0.0.66"), "Wohnen:0") << port;
    }
    std::string reply = On("10.0.0.66", 3106);
    EXPECT_EQ(VisuUserCheck(ProofFor(reply, "gast"), "10.0.0.66"), "*U") << "two slots left for two users";
    reply = On("10.0.0.66", 3100);
    EXPECT_EQ(VisuUserCheck(ProofFor(reply, "gast"), "10.0.0.66"), "Wohnen:0") << "her own slot again";
    reply = On("10.0.0.1", 3100);
    ASSERT_NE(reply, "-1");
    EXPECT_EQ(VisuUserCheck(ProofFor(reply, "Bewohner"), "10.0.0.1"), "");
    reply = On("10.0.0.2", 3100);
    ASSERT_NE(reply, "-1");
    EXPECT_EQ(VisuUserCheck(ProofFor(reply, "kind"), "10.0.0.2"), "Kinder:1");
    EXPECT_EQ(On("10.0.0.3", 3100), "-1") << "eight proved clients";

    // The owner's client drops off (a push fails): her rights stay at her
    // address for the alive check's gap, then end, and the slot is given up.
    const int slot = std::atoi(On("10.0.0.1", 3100).c_str());
    auto dormantFor = [&](std::chrono::seconds seconds) {
        std::lock_guard lock(VisuClientLock);
        VisuClientSlots[slot].Active = false;
        VisuClientSlots[slot].LastFailure = TRightsClock::now() - seconds;
    };
    dormantFor(DormantRights - 5s);
    EXPECT_EQ(CheckedRightsAt("10.0.0.1"), std::optional<std::string>(""));
    EXPECT_EQ(ClientTrustAt("10.0.0.1"), TClientTrust::UserChecked);
    dormantFor(DormantRights + 1s);
    EXPECT_EQ(CheckedRightsAt("10.0.0.1"), std::nullopt);
    EXPECT_EQ(ClientTrustAt("10.0.0.1"), TClientTrust::None);
    EXPECT_FALSE(WakeVisuClientSlot(slot, "10.0.0.1")) << "no waking a slot whose rights ended";
    std::lock_guard lock(VisuClientLock);
    EXPECT_EQ(VisuClientSlots[slot].Port, 0);
    EXPECT_FALSE(VisuClientSlots[slot].UserChecked);
}

// Who signed on lately decides what a new device may take: two users filling
// all they may leave a slot for a third who signed on yesterday; of eight
// users only one ever signed on, so she holds all eight slots.
TEST_F(VisuSignOnTest, ASlotIsKeptForEachUserWhoSignedOnLately) {
    UserLines = {"User=Bewohner;;", "User=kind;;Kinder:1", "User=gast;;Wohnen:0"};
    SignedOnWithSlot("Bewohner", TProofClock::now() - std::chrono::hours(24));
    int held = 0;
    for (int port = 3100; port < 3110; ++port)
        for (const char* user : {"kind", "gast"}) {
            const std::string address = std::string("10.0.1.") + (user[0] == 'k' ? "1" : "2");
            const std::string reply = On(address, port);
            if (reply == "-1") continue;
            const std::string answer = VisuUserCheck(ProofFor(reply, user), address);
            if (answer.empty() || answer[0] != '*') ++held;
        }
    EXPECT_EQ(held, 7) << "one slot kept for the owner";
    std::string reply = On("10.0.0.1", 3100);
    ASSERT_NE(reply, "-1") << "the owner is told a slot";
    EXPECT_EQ(VisuUserCheck(ProofFor(reply, "Bewohner"), "10.0.0.1"), "");

    ResetVisuClientSlots();
    ResetProofThrottle();
    UserLines.clear();
    for (int u = 0; u < 8; ++u)
        UserLines.push_back("User=u" + std::to_string(u) + ";;");
    for (int port = 3100; port < 3108; ++port) {
        reply = On("10.0.2.1", port);
        ASSERT_NE(reply, "-1") << port;
        EXPECT_EQ(VisuUserCheck(ProofFor(reply, "u3"), "10.0.2.1"), "") << port;
    }
    EXPECT_EQ(ActiveVisuClientCount(), 8);
}

// anna holds seven of the eight slots, bert signed on lately and holds none,
// dora never got a slot. dora's right proof gets none and reserves nothing:
// bert is in at his first right proof whichever comes first. Only a user
// who holds all a user may is told "*U"; dora, holding none, is told the
// slots are kept ("*K"), or "*R" when her client does not read that.
TEST_F(VisuSignOnTest, ARefusedNewcomerKeepsNoSlotFromAUserWhoSignedOnLately) {
    const auto prove = [](const std::string& address, int port, const std::string& user,
                          const std::string& reads = ";W;K") {
        const std::string reply = On(address, port);
        return reply == "-1" ? reply : VisuUserCheck(ProofFor(reply, user) + reads, address);
    };
    for (const bool doraFirst : {true, false}) {
        SCOPED_TRACE(doraFirst ? "dora first" : "bert first");
        ResetVisuClientSlots();
        ResetProofThrottle();
        UserLines = {"User=anna;;", "User=bert;;", "User=dora;;"};
        SignedOnWithSlot("bert", TProofClock::now() - std::chrono::hours(24));
        for (int port = 3100; port < 3107; ++port)
            ASSERT_EQ(prove("10.0.0.1", port, "anna"), "") << port;
        EXPECT_EQ(prove("10.0.0.1", 3107, "anna"), "*U") << "seven are all anna may hold";
        if (doraFirst) {
            for (int n = 0; n < 3; ++n)
                EXPECT_EQ(prove("10.0.0.4", 3100, "dora"), "*K") << "dora holds none: no *U";
            EXPECT_EQ(prove("10.0.0.4", 3100, "dora", ";W"), "*R") << "a client that does not read *K";
            EXPECT_FALSE(SignedOnLately("dora"));
        }
        EXPECT_EQ(prove("10.0.0.2", 3100, "bert"), "") << "bert in at his first right proof";
        EXPECT_EQ(prove("10.0.0.4", 3100, "dora"), "-1") << "every slot active";
        EXPECT_EQ(ActiveVisuClientCount(), 8);
    }
    // dora's right proof that got a slot makes her one who signed on lately
    ResetVisuClientSlots();
    EXPECT_EQ(prove("10.0.0.4", 3100, "dora"), "");
    EXPECT_TRUE(SignedOnLately("dora"));
}

// A right proof that got a slot gives a client that keeps device tokens one
// ("@DTK:token#rights"); a proof with it is checked in the token's own
// allowance while a guesser at the same address keeps proofs without one out,
// and a password change ends it. A client without tokens is answered as before.
TEST_F(VisuSignOnTest, ADeviceTokenIsCheckedApartFromAGuesserAtItsAddress) {
    UserLines = {"User=anna;;Wohnen:1", "User=bert;;"};
    const std::string home = "10.0.0.7";
    const auto check = [&](int port, const std::string& user, const std::string& password,
                           const std::string& fields) {
        const std::string reply = On(home, port);
        if (reply == "-1") return reply;
        return VisuUserCheck(reply.substr(0, reply.find(';')) + ";" + user + ";" +
                                 UserProofFromChallenge(user, password, reply.substr(reply.find("@CHL:") + 5)) +
                                 fields,
                             home);
    };
    EXPECT_EQ(check(3100, "anna", "", ";W;K"), "Wohnen:1") << "no token asked for";
    const std::string first = check(3100, "anna", "", ";W;KT");
    ASSERT_EQ(first.rfind("@DTK:", 0), 0u) << first;
    const std::string token = first.substr(5, 32);
    EXPECT_EQ(first.substr(37), "#Wohnen:1");
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_EQ(check(3100, "anna", "", ";W;KT;" + token), "Wohnen:1") << "a valid token: no new one";
    // a housemate's device at the same address guessed bert's password ten times
    const auto t = TProofClock::now();
    for (int i = 0; i < 10; ++i)
        ProofFailed(home, "bert", TProofAdmission{}, t + std::chrono::seconds(i));
    EXPECT_EQ(check(3101, "anna", "", ";W;K").rfind("*R:", 0), 0u) << "without a token: the address waits";
    EXPECT_EQ(check(3101, "anna", "", ";W;KT;" + token), "Wohnen:1") << "with hers: in at once";
    EXPECT_EQ(check(3101, "anna", "Tippfehler", ";W;KT;" + token), "*F") << "her typo, checked";
    EXPECT_EQ(check(3101, "anna", "", ";W;KT;" + token), "Wohnen:1") << "in at her next right proof";
    // "x" scrambled with the key 'A': a password change ends the token
    UserLines = {"User=anna;A9;Wohnen:1", "User=bert;;"};
    ASSERT_EQ(UserPassword(UserLines[0]), "x");
    EXPECT_EQ(check(3101, "anna", "x", ";W;KT;" + token).rfind("*R:", 0), 0u) << "the old token is void";
}

// Rights at an address end on the steady clock: a dormant slot's 120 s after
// its drop, and those kept over a stop 120 s after their client dropped (the
// stop itself for one still active), whatever the wall clock does.
TEST_F(VisuSignOnTest, RightsEndOnTheSteadyClock) {
    const auto t = TRightsClock::now();
    std::lock_guard lock(VisuClientLock);
    auto proved = [](TVisuClientSlot& s, const char* source, bool every) {
        s.Port = 3100;
        s.Source = source;
        s.NeedsUser = s.UserChecked = true;
        s.User = "Bewohner";
        s.Rights = every ? "" : "Wohnen:0";
        s.EveryInput = every;
    };
    proved(VisuClientSlots[0], "10.0.0.1", true);
    VisuClientSlots[0].LastFailure = t - 30s; // dropped 30 s before the stop
    proved(VisuClientSlots[1], "10.0.0.2", false);
    VisuClientSlots[1].Active = true;
    struct Case {
        const char* what;
        const char* address;
        std::chrono::seconds after; // the stop
        bool holds;
    };
    const Case before[] = {
        {"dormant, 119 s after the drop", "10.0.0.1", 89s, true},
        {"dormant, 121 s after the drop", "10.0.0.1", 91s, false},
        {"active", "10.0.0.2", 3600s, true},
    };
    for (const Case& c : before)
        EXPECT_EQ(!RightsAt(c.address, t + c.after).empty(), c.holds) << c.what;
    KeepRightsOfProvedSlots(t);
    VisuClientSlots = {};
    const Case kept[] = {
        {"kept, dropped before the stop: 119 s after the drop", "10.0.0.1", 89s, true},
        {"kept, dropped before the stop: 121 s after the drop", "10.0.0.1", 91s, false},
        {"kept, active at the stop: 120 s after it", "10.0.0.2", 120s, true},
        {"kept, active at the stop: 121 s after it", "10.0.0.2", 121s, false},
    };
    for (const Case& c : kept)
        EXPECT_EQ(!RightsAt(c.address, t + c.after).empty(), c.holds) << c.what;
    const auto held = RightsAt("10.0.0.2", t);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].Rights, "Wohnen:0");
    EXPECT_EQ(held[0].End, t + DormantRights);
    RightsWhileStopped.clear();
}

// Strangers' sign-ons never steer the slot a user is told: a stranger
// holding seven waiting sign-ons leaves the user the first free slot (slot 7
// is told only when 0 to 6 are held by proved clients), and the waiting
// clients of one host still get a slot each.
TEST_F(VisuSignOnTest, TheSlotToldFollowsProvedClientsOnly) {
    UserLines = {"User=Anna;;"};
    auto proofFor = [](const std::string& reply) {
        return reply.substr(0, reply.find(';')) + ";Anna;" +
               UserProofFromChallenge("Anna", "", reply.substr(reply.find("@CHL:") + 5));
    };
    for (int renew = 0; renew < 3; ++renew)
        for (int port = 40000; port < 40007; ++port)
            (void)On("10.9.0.66", port); // the stranger, renewing
    for (int user = 0; user < 7; ++user) {
        const std::string address = "10.0.0." + std::to_string(10 + user);
        const std::string reply = On(address, 3100);
        EXPECT_EQ(std::atoi(reply.c_str()), user) << reply;
        EXPECT_EQ(VisuUserCheck(proofFor(reply), address), "") << user;
    }
    const std::string last = On("10.0.0.20", 3100);
    EXPECT_EQ(std::atoi(last.c_str()), 7) << "slots 0 to 6 are held by proved clients";
    EXPECT_EQ(std::atoi(On("10.9.0.66", 40000).c_str()), 7);
}

// The table of waiting sign-ons is bounded (per address and in all); a full
// one drops a sign-on older than the protected time, else a further one of an
// address that waits with several: a flood from more addresses than it holds
// never removes an address's only young sign-on. The clock is the sign-ons'
// own (their milliseconds), so a slow machine changes nothing.
TEST(PendingSignOns, AFullTableDropsNoAddressesOnlyYoungSignOn) {
    TPendingSignOns table;
    const std::int64_t t = 1000000;
    auto keep = [&](const std::string& source, int port, std::int64_t ms) {
        return table.Keep({source, source, port, 'V', "", ms, 0, table.NextSeq()});
    };
    auto address = [](std::size_t n) {
        return "10." + std::to_string(n / 65536 % 256) + "." + std::to_string(n / 256 % 256) + "." +
               std::to_string(n % 256);
    };
    ASSERT_TRUE(keep("192.168.7.2", 3100, t)); // the user
    for (int port = 1; port <= 20; ++port)
        ASSERT_TRUE(keep("10.255.0.1", port, t)); // one address keeps at most 8
    EXPECT_EQ(table.size(), 9u);
    std::size_t kept = 0;
    for (std::size_t n = 0; n < TPendingSignOns::Capacity + 100; ++n)
        kept += keep(address(n), 3100, t + 1) ? 1 : 0;
    EXPECT_EQ(table.size(), TPendingSignOns::Capacity);
    EXPECT_EQ(kept, TPendingSignOns::Capacity - 2) << "the busy address gave up all but one";
    EXPECT_NE(table.Latest("192.168.7.2", 0, t + 2), nullptr) << "the user's young sign-on stays";
    EXPECT_NE(table.Latest("10.255.0.1", 0, t + 2), nullptr);
    EXPECT_FALSE(keep("192.168.7.3", 3100, t + TPendingSignOns::ProtectedMs - 1)) << "full of young ones";
    // Older than the protected time, the oldest make room again.
    EXPECT_TRUE(keep("192.168.7.4", 3100, t + TPendingSignOns::ProtectedMs + 1));
    EXPECT_EQ(table.Latest("192.168.7.2", 0, t + TPendingSignOns::ProtectedMs + 1), nullptr);
    EXPECT_EQ(table.size(), TPendingSignOns::Capacity);
    // A source's own sign-ons: the same client replaces its own, a ninth drops the oldest.
    TPendingSignOns own;
    for (int round = 0; round < 2; ++round)
        for (int port = 0; port < 9; ++port)
            own.Keep({"10.0.0.1", "10.0.0.1", port, 'V', "", t, port % 8, own.NextSeq()});
    EXPECT_EQ(own.size(), 8u);
    own.ForgetSlot("10.0.0.1", 3);
    EXPECT_EQ(own.size(), 7u);
    own.clear();
    EXPECT_EQ(own.size(), 0u);
}

// A sign-on the full table does not keep is answered as usual; its proof is
// not checked ("*R") and counts for nothing, while a sign-on kept before it
// proves.
TEST_F(VisuSignOnTest, ASignOnTheFullTableDidNotKeepIsNotChecked) {
    UserLines = {"User=Anna;;"};
    auto proofFor = [](const std::string& reply) {
        return reply.substr(0, reply.find(';')) + ";Anna;" +
               UserProofFromChallenge("Anna", "", reply.substr(reply.find("@CHL:") + 5));
    };
    const std::string user = On("192.168.7.2", 3100);
    {
        // strangers' sign-ons of the future: young whatever the machine's pace
        std::lock_guard lock(VisuClientLock);
        PendingSignOns.Age("192.168.7.2", -600000);
        const std::int64_t future = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count() +
                                    600000;
        for (std::size_t n = 0; PendingSignOns.size() < TPendingSignOns::Capacity; ++n) {
            const std::string source = "10.1." + std::to_string(n / 256) + "." + std::to_string(n % 256);
            PendingSignOns.Keep({source, source, 3100, 'V', "", future, 0, PendingSignOns.NextSeq()});
        }
    }
    const std::string notKept = On("192.168.7.3", 3100);
    ASSERT_NE(notKept.find("@CHL:"), std::string::npos) << notKept;
    EXPECT_EQ(VisuUserCheck(proofFor(notKept), "192.168.7.3"), "*R");
    EXPECT_FALSE(ProofSuspect("192.168.7.3"));
    EXPECT_EQ(VisuUserCheck(proofFor(user), "192.168.7.2"), "");
}

// A dormant slot (a push to it failed) keeps its proved user's rights for
// its address; a call from there wakes it; the check 1300 with the client's
// port tells a client whose slot another client of its address holds now.
TEST_F(VisuSignOnTest, ADormantSlotKeepsItsRightsAndTheCheckNamesThePort) {
    UserLines = {"User=Anna;;EG:1"};
    const std::string reply = On("10.0.0.1", 3100);
    const std::string proof = UserProofFromChallenge("Anna", "", reply.substr(reply.find("@CHL:") + 5));
    ASSERT_EQ(VisuUserCheck("0;Anna;" + proof, "10.0.0.1"), "EG:1");
    {
        std::lock_guard lock(VisuClientLock);
        VisuClientSlots[0].Active = false;
    }
    EXPECT_EQ(CheckedRightsAt("10.0.0.1"), std::optional<std::string>("EG:1"));
    EXPECT_TRUE(WakeVisuClientSlot(0, "10.0.0.1"));
    EXPECT_EQ(ActiveVisuClientCount(), 1);
    const struct {
        const char* argument;
        int answer;
    } checks[] = {{"0;10.0.0.1", 1}, {"0;10.0.0.1;3100", 1}, {"0;10.0.0.1;3101", 3}, {"0;10.0.0.2;3100", 2}};
    for (const auto& c : checks)
        EXPECT_EQ(CheckVisuSignOn(c.argument, "10.0.0.1"), c.answer) << c.argument;
}

// The RPC thread signs on, proves and signs off while the main thread's
// pushes read the slots (their targets and the user's objects): the slot
// fields are shared under the slot lock only.
TEST_F(VisuSignOnTest, SignOnsAndProofsRunBesideThePushesReadingTheSlots) {
    UserLines = {"User=Anna;;"};
    std::atomic<bool> done{false};
    std::thread pushes([&] {
        while (!done)
            for (const TClientTarget& target : ActiveClientTargets())
                (void)(target.MaySee(0) && ClientStillActive(target));
    });
    for (int i = 0; i < 200; ++i) {
        const std::string address = "10.0.0." + std::to_string(1 + i % 3);
        const std::string reply = On(address, 3100);
        const std::string challenge = reply.substr(reply.find("@CHL:") + 5);
        const std::string slot = std::to_string(std::atoi(reply.c_str()));
        if (i % 40 == 0 || i == 150) { // a right proof now and then (each derives the key here)
            ResetProofThrottle();
            VisuUserCheck(slot + ";Anna;" + UserProofFromChallenge("Anna", "", challenge), address);
        } else if (i % 2 == 0) {
            VisuUserCheck(slot + ";Anna;" + std::string(64, '0'), address);
        }
        if (i % 5 == 1) VisuSignOff(slot, address);
        if (i == 150) {
            EXPECT_GT(ActiveVisuClientCount(), 0);
        }
    }
    done = true;
    pushes.join();
}

TEST_F(VisuSignOnTest, CommandCodesAndBadArguments) {
    XmlRpc::XmlRpcServer server;
    TDoorHost doors(server);
    ComDravix method(doors); // behind its door, as the engine serves it
    auto call = [&](XmlRpc::XmlRpcValue params) {
        XmlRpc::XmlRpcValue result;
        server.findMethodByName("comdravix")->execute(params, result);
        return result.valid() ? result.writeXml() : std::string("unset");
    };
    auto params = [](int code, XmlRpc::XmlRpcValue argument = {}) {
        XmlRpc::XmlRpcValue p;
        p[0] = code;
        if (argument.valid()) p[1] = argument;
        return p;
    };
    auto text = [](const char* t) { return XmlRpc::XmlRpcValue(t).writeXml(); };
    Executing = false;
    EXPECT_EQ(call(params(1001, "a;1")), "<value><array><data>" + text("*E") + "</data></array></value>");
    EXPECT_EQ(call(params(200)), "<value><array><data><value><i4>2</i4></value></data></array></value>");
    EXPECT_EQ(call(params(10)), "<value><array><data>" + text("3.79 - 201021") + "</data></array></value>");
    EXPECT_EQ(call(params(12345)), "unset");
    Executing = true;
    // The caller is no loopback peer and no signed-on client here.
    EXPECT_EQ(call(params(300)), "<value><array><data>" + text("*A") + "</data></array></value>");
    EXPECT_FALSE(QuitRequested.load());
    // An int where a text belongs: caught, the reply keeps what was set.
    EXPECT_EQ(call(params(1001, 5)), "<value><array><data></data></array></value>"); // one unset element
    EXPECT_EQ(call(params(1002)), "<value><array><data></data></array></value>");    // one unset element
    Executing = false;
}

} // namespace
