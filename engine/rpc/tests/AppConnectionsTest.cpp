// The six app connections on a controlled clock: takeover of silent ones,
// the contact refresh, the change limit, the unchecked sign-on note, the
// scheduler's minute sign-off, and the change sink against the RPC reader
// on two threads.

#include "engine/rpc/served/AppConnections.h"
#include "engine/core/schedule/EngineInit.h"
#include "engine/core/EngineServices.h"
#include "common/LineScramble.h"
#include "testsupport/engine/CycleTestSupport.h"
#include "engine/rpc/served/AppButtonCodes.h"
#include "engine/rpc/served/AppData.h"
#include "engine/rpc/served/AppRequests.h"
#include "engine/rpc/served/AppServices.h"
#include "engine/rpc/served/ProofThrottle.h"

#include "engine/core/EngineConfig.h"
#include "engine/core/file/EngineFile.h"

#include <algorithm>
#include <set>
#include <shared_mutex>
#include <thread>

namespace {

constexpr const char* kApp = "10.0.0.7";

class AppConnections : public ValuesProject {
protected:
    void SetUp() override {
        ValuesProject::SetUp();
        SysLogOn = true;
        AppSignOn = "Passwort";
        ResetAppState();
        ResetProofThrottle();
        appsInUse.emplace(apps);
    }
    void TearDown() override {
        ResetAppState();
        ResetProofThrottle();
        UserLines.clear();
        appsInUse.reset();
        AppSignOn.clear();
        SysLogOn = false;
        ValuesProject::TearDown();
    }
    void At(int seconds) { clock.Set(kStart + seconds); }
    // The engine's services with the app connections as the change receiver.
    class TAppConnectionServices final : public TNoEngineServices {
    public:
        void AppendAppChange(const std::string& entry) override { ::AppendAppChange(entry); }
    };
    TAppConnectionServices apps;
    std::optional<TEngineServicesInUse> appsInUse;
    static std::string SignOn(const std::string& text = "Passwort") {
        return AnswerAppRequest(0, 1, ScrambleText(text, 41), kApp);
    }

    static constexpr std::int64_t kStart = 1'700'000'000;
    ScopedUtcClock clock{kStart};
};

TEST_F(AppConnections, SilentAppsGiveWayToNewOnes) {
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(std::stoi(SignOn()));
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 6u);
    for (int id : ids) {
        EXPECT_GE(id, 2);
        EXPECT_LE(id, 65534);
    }
    EXPECT_EQ(SignOn("Passwort!"), "-1");
    EXPECT_EQ(SignOn(), "-2");

    At(10);
    for (int i : {1, 3, 4, 5})
        EXPECT_EQ(AnswerAppRequest(ids[i], 4, "", kApp), ProjectVersion + VersionLine)
            << "code 4 refreshes the contact";
    At(20);
    EXPECT_EQ(AnswerAppRequest(ids[0], 3, "", kApp), "0") << "code 3 does not";
    At(30);
    EXPECT_EQ(SignOn(), "-2") << "30 s of silence are not enough";
    At(31);
    const int taken = std::stoi(SignOn());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), taken), 0);
    EXPECT_EQ(AnswerAppRequest(ids[0], 31, "", kApp), "*ERROR ID") << "the lowest silent connection was taken";
    EXPECT_EQ(AnswerAppRequest(taken, 31, "", kApp), "");
    EXPECT_NE(SignOn(), "-2") << "the third connection was silent as long";
    EXPECT_EQ(AnswerAppRequest(ids[2], 31, "", kApp), "*ERROR ID");
    ResetProofThrottle(); // three wrong proofs so far: the address's wait has its own test
    EXPECT_EQ(SignOn(), "-2") << "the others spoke at 10 s";
    EXPECT_EQ(AnswerAppRequest(ids[1], 31, "", kApp), "");

    EXPECT_EQ(AnswerAppRequest(1, 2, "", kApp), "*ERROR ID");
    EXPECT_EQ(AppConnectionCount(), 6);
    EXPECT_EQ(AnswerAppRequest(ids[1], 2, "", kApp), "0");
    EXPECT_EQ(AppConnectionCount(), 5);
}

TEST_F(AppConnections, ChangesStopAtTheLimitUntilThePoll) {
    const int id = std::stoi(SignOn());
    const std::string entry = std::string(997, 'x') + "%06";
    for (std::size_t n = 0; n < AppChangeTextLimit / entry.size(); ++n)
        AppendAppChange(entry);
    {
        std::lock_guard lock(AppConnectionLock);
        EXPECT_EQ(AppChangeBuffers[0].ChangeText.size(), AppChangeTextLimit);
        EXPECT_FALSE(AppChangeBuffers[0].Overflow);
    }
    AppendAppChange("A=1%06");
    AppendAppChange("A=2%06");
    EXPECT_EQ(AnswerAppRequest(id, 31, "", kApp), "*OVERFLOW");
    EXPECT_EQ(AnswerAppRequest(id, 31, "", kApp), "");
    AppendAppChange("A=3%06");
    EXPECT_EQ(AnswerAppRequest(id, 31, "", kApp), "A=3%06");
    AppendAppChange("A=4%06");
    EXPECT_EQ(AnswerAppRequest(id, 24, "", kApp), "") << "no variables: an empty snapshot";
    EXPECT_EQ(AnswerAppRequest(id, 31, "", kApp), "") << "the snapshot cleared the changes";
}

TEST_F(AppConnections, UncheckedSignOnIsLoggedOnce) {
    const char* note = "App sign-on accepted unchecked";
    for (const char* configured : {"", "x"}) {
        AppSignOn = configured;
        ResetAppState();
        EXPECT_NE(AnswerAppRequest(0, 1, "anything", kApp), "-1") << configured;
        EXPECT_NE(AnswerAppRequest(0, 1, "", kApp), "-1") << configured;
    }
    const std::string log = ReadWhole(folder.Path() / "syslog.txt");
    std::size_t count = 0;
    for (std::size_t at = 0; (at = log.find(note, at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 2u) << "once per engine initialisation:\n" << log;
    AppSignOn = "Passwort";
    EXPECT_EQ(AnswerAppRequest(0, 1, "Passwort", kApp), "-1");
}

// An id belongs to the address that signed on with it; a wrong id counts as a
// wrong proof, so an address that guesses is soon not even looked up. In a
// project with users and no sign-on text only a local caller signs on.
TEST_F(AppConnections, IdsBelongToTheirAddressAndWrongOnesAreGuesses) {
    const int id = std::stoi(SignOn());
    EXPECT_EQ(AnswerAppRequest(id, 31, "", "10.0.0.8"), "*ERROR ID") << "another address";
    EXPECT_EQ(AnswerAppRequest(id, 31, "", kApp), "");
    for (int guess = 0; guess < 2; ++guess)
        EXPECT_EQ(AnswerAppRequest(id + 1 + guess, 31, "", kApp), "*ERROR ID");
    EXPECT_EQ(AnswerAppRequest(id, 31, "", kApp), "") << "two wrong ids cost nothing";
    EXPECT_EQ(AnswerAppRequest(id + 3, 31, "", kApp), "*ERROR ID");
    EXPECT_EQ(AnswerAppRequest(id, 31, "", kApp), "*ERROR ID") << "the third slows the address: not looked up";
    EXPECT_TRUE(ProofSuspect(kApp));

    AppSignOn.clear();
    UserLines = {"User=anna;;"};
    ResetProofThrottle();
    EXPECT_EQ(AnswerAppRequest(0, 1, "", "10.0.0.9"), "-1") << "no sign-on text, users: another host";
    const std::string local = AnswerAppRequest(0, 1, "", "127.0.0.1");
    EXPECT_NE(local, "-1");
    EXPECT_EQ(AnswerAppRequest(std::stoi(local), 31, "", "127.0.0.1"), "");
    AppSignOn = "Passwort";
    EXPECT_EQ(AnswerAppRequest(0, 1, "", "127.0.0.1"), "-1") << "with a sign-on text, a local caller needs it too";
    EXPECT_NE(AnswerAppRequest(0, 1, ScrambleText("Passwort", 41), "10.0.0.9"), "-1") << "any host with it";
}

// The change sink runs on the thread that sets values, with ValueLock held;
// polls, snapshots and sign-ons run on the RPC thread. No entry is lost for
// an app that only polls, and button objects noted by the data list are
// written by the execution side while the RPC side reads the tables.
TEST_F(AppConnections, SinkAndRequestsOnTwoThreads) {
    TRtObject& lamp = AddValueObject("LAMP", TRtValueType::rvInt);
    TRtObject& button = AddObject("KLINGEL", TRtValueType::rvInt, 1100);
    button.ViewFields.edit().ListText = "Taster;1Z:kurz;";
    AllocLists();
    const int poller = std::stoi(SignOn());
    const int snapper = std::stoi(SignOn());
    constexpr int kSets = 2000;
    int buttonCodeSeen = 0;
    {
        std::shared_lock tables(EngineLock);
        buildAppObjectRecord(button.Index, 3); // noted before the first set
    }

    std::thread setter([&] {
        for (int i = 1; i <= kSets; ++i) {
            SetVarValue(lamp.ValueVar, TRtValue::MakeInt(i, TRtValueType::rvInt), ChangeSource::Program, 0,
                        ChangeOrigin::Program);
            ApplyRoutedButtonDeviceCodes();
            buttonCodeSeen = button.DevCode; // read unlocked, as the execution thread does
        }
    });
    std::string polled;
    int rounds = 0;
    while (polled.find("LAMP=" + std::to_string(kSets) + "%06") == std::string::npos && rounds < 1'000'000) {
        ++rounds;
        polled += AnswerAppRequest(poller, 31, "", kApp);
        EXPECT_NE(AnswerAppRequest(snapper, 24, "", kApp).find("LAMP="), std::string::npos);
        const int extra = std::stoi(SignOn());
        AnswerAppRequest(extra, 2, "", kApp);
        std::shared_lock tables(EngineLock);
        buildAppObjectRecord(button.Index, 3);
    }
    setter.join();
    std::string expected;
    for (int i = 1; i <= kSets; ++i)
        expected += "LAMP=" + std::to_string(i) + "%06";
    EXPECT_EQ(polled, expected);
    EXPECT_EQ(button.DevCode, 1);
    EXPECT_EQ(buttonCodeSeen, 1);
}

using AppScheduler = CycleProject;

TEST_F(AppScheduler, SilentAppsAreSignedOffAtTheNextMinute) {
    // The engine's services with the apps' minute sign-off.
    class TAppSignOffServices final : public TNoEngineServices {
    public:
        void SignOffSilentApps() override { ::SignOffSilentApps(); }
    } services;
    const TEngineServicesInUse inUse(services);
    InstallAppServices();
    Start(Hms(10, 0, 0));
    SetTime(Hms(10, 0, 20));
    const int early = SignOnApp(kApp);
    SetTime(Hms(10, 0, 35));
    const int late = SignOnApp(kApp);
    ASSERT_GT(early, 0);
    ASSERT_GT(late, 0);
    RunSeconds(Hms(10, 0, 36), Hms(10, 0, 59), 2);
    EXPECT_TRUE(TouchApp(early, false, kApp));
    RunSeconds(Hms(10, 1, 0), Hms(10, 1, 0), 2);
    EXPECT_FALSE(TouchApp(early, false, kApp)) << "silent for 40 s at the minute";
    EXPECT_TRUE(TouchApp(late, false, kApp)) << "silent for 25 s";
    RunSeconds(Hms(10, 1, 1), Hms(10, 2, 0), 1);
    EXPECT_FALSE(TouchApp(late, false, kApp));
    EXPECT_EQ(AppConnectionCount(), 0);

    SetTime(Hms(10, 2, 5));
    const int again = SignOnApp(kApp);
    InitEngine();
    EXPECT_FALSE(TouchApp(again, false, kApp)) << "every engine initialisation frees the connections";
    RemoveAppServices();
}

} // namespace
