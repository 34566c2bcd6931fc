// The connection flows without a window: a stand-in engine on loopback and a
// host that records what the window would show and answers for the person.
// The start's sign-on with its view list, a user proved and proved again with
// the kept key after a lost slot, a lost engine waited for and found again
// with the views reopened, a refused value signed on again, and a seventh
// slot given back and said once; a push right at the grant taken.

#include "client/session/ConnectionFlows.h"

#include "client/model/ClientTimings.h"
#include "client/model/EngineReplies.h"
#include "comm/Skervil.h"
#include "common/qt/tests/waits/QtLoopTestSupport.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/qt/TempXdg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumara {

namespace {

using XmlRpc::XmlRpcValue;

// A stand-in engine: sign-on (1001) grants slot `slot` (with the user "anna"
// when users is set), the view list (1000) names one view, a proof (1003) is
// taken, the alive check (1300) answers alive; every command is counted. With
// pushAt set, the grant of that code (1001 without users, 1003 with) first
// pushes a value to the client's callback port, as an engine may at once.
struct FlowsStandIn {
    XmlRpc::XmlRpcServer server;
    std::atomic<int> slot{0};
    std::atomic<bool> users{false};
    std::atomic<int> alive{1};
    std::atomic<int> pushAt{0};
    std::atomic<int> callbackPort{0};
    std::atomic<int> pushes{0};
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> calls; // code, text
    RpcTest::FunctionMethod command{
        "comdravix", &server, [this](XmlRpcValue& p, XmlRpcValue& result) {
            const int code = p[0].getInt();
            const std::string text = p.size() > 1 ? p[1].getString() : std::string();
            {
                std::lock_guard lock(mutex);
                calls.emplace_back(code, text);
            }
            if (code == 1300) {
                result = XmlRpcValue(alive.load());
                return;
            }
            if (code == pushAt.load()) {
                XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(callbackPort.load()) + "/RPC2");
                XmlRpcValue pushed;
                client.execute("setvisuval", XmlRpc::Params({"D1", 0, 0}), pushed);
                ++pushes;
            }
            std::string answer = "1";
            if (code == 1001) {
                answer = std::to_string(slot.load()) + ";1;Haus;01.01.2024;x;4.2-1";
                if (users)
                    answer += "@USR:1#User=anna;;Wohnen:1#@CHL:" + std::string(64, 'a') +
                              "$pbkdf2-sha256$1000$00112233";
            } else if (code == 1000) {
                answer = "(1);[Wohnen;0;0;100;100;;0];";
            } else if (code == 1003) {
                // a client that keeps device tokens and gave none gets one
                const bool takesToken = text.find(";KT;") != std::string::npos;
                answer = takesToken && text.ends_with(";KT;") ? "@DTK:" + std::string(32, 'b') + "#Wohnen:1"
                                                              : "Wohnen:1";
            }
            result = XmlRpcValue(answer);
        }};
    RpcTest::ServerThread thread{server};

    int count(int code) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& call : calls)
            n += call.first == code;
        return n;
    }
    std::vector<std::string> texts(int code) {
        std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const auto& call : calls)
            if (call.first == code) found.push_back(call.second);
        return found;
    }
};

// What the window would do, recorded; the person types "anna" and "geheim".
struct RecordingHost : TConnectionHost {
    QStringList errors, warnings, lists;
    int beeps = 0, closes = 0, remembers = 0, reopens = 0, loads = 0, asked = 0, disconnects = 0;
    QString tick = QStringLiteral("stopped");
    bool askedCheckDone = false;
    QString lastRights; // of the last check the person's answer got

    void showError(const QString& text) override { errors << text; }
    void showWarning(const QString& text) override { warnings << text; }
    void beep() override { ++beeps; }
    bool viewListRead(const QString& text, const TUsers*, bool) override {
        lists << text;
        return !text.isEmpty();
    }
    void loadAllObjects(std::function<void(bool)> done) override {
        ++loads;
        done(true);
    }
    void closeViews() override { ++closes; }
    void rememberViews() override { ++remembers; }
    void reopenViews() override { ++reopens; }
    void lookUpEngine(const QString& host, std::function<void(const QString&)> found) override {
        found(host);
    }
    void saveViewFiles() override {}
    void disconnected() override { ++disconnects; }
    void connectFailed() override {}
    QString otherProjectThere(const QString&, int) override { return {}; }
    void tickStart() override { tick = QStringLiteral("live"); }
    void tickLive() override {}
    void tickStop() override { tick = QStringLiteral("stopped"); }
    void tickWaiting() override { tick = QStringLiteral("waiting"); }
    UserGiven askUser(UserChecker check) override {
        ++asked;
        std::optional<UserCheck> checked;
        check(QStringLiteral("anna"), QStringLiteral("geheim"),
              [&checked](const UserCheck& c) { checked = c; });
        EXPECT_TRUE(RunLoopUntil([&] { return checked.has_value(); }, 30000));
        UserGiven given;
        given.accepted = checked && checked->outcome == UserCheck::Outcome::Passed;
        given.cancelled = !given.accepted;
        given.name = given.accepted ? QStringLiteral("anna") : QString();
        given.rights = checked ? checked->text : QString();
        lastRights = given.rights;
        return given;
    }
    void noUserAfterConnect() override {}
};

struct ConnectionFlows : ::testing::Test {
    void SetUp() override {
        TestCoreApp();
        ClientTimings& t = Timings();
        t = ClientTimings();
        t.serverStartPauseMs = 0;
        t.aliveTimerMs = 100;
        t.aliveCheckAfterMs = 0;
        t.lostPauseMs = 100;
        t.personsPaceMs = 100;
        t.notCheckedFirstPauseMs = 50;
        t.waitingListPauseMs = 100;
        t.waitingObjectsFirstPauseMs = 100;
        t.waitingObjectsPauseMs = 100;
        t.callConnectMs = 1000;
        t.callReplyMs = 3000;
        ASSERT_TRUE(standIn.thread.start());
        config.IPAdrOwn = QStringLiteral("127.0.0.1");
        config.IPPortOwn = FreeLoopbackPort();
        config.CheckAliveConnection = false;
        ASSERT_TRUE(session.bind(QString::fromUtf8(HA_BIN_DIR), 1000, 3000))
            << session.bindError().toStdString();
        QObject::connect(&flows, &TConnectionFlows::statusChanged,
                         [this](const QString& s) { statuses << s; });
    }
    void TearDown() override {
        flows.beginClose();
        bool finished = false;
        flows.finishClose([&finished] { finished = true; });
        EXPECT_TRUE(RunLoopUntil([&] { return finished; }, 10000));
        session.close();
        Timings() = ClientTimings();
    }
    bool signedOnAndListed() {
        return RunLoopUntil([&] { return flows.signedOn() && !flows.running(); }, 20000);
    }

    TempXdgFolders xdg; // the device tokens the client keeps
    FlowsStandIn standIn;
    TConfig config;
    RecordingHost host;
    TEngineSession session{[this] {
        return SessionTarget{QStringLiteral("127.0.0.1"), standIn.thread.port()};
    }};
    TConnectionFlows flows{session, host, config};
    QStringList statuses;
};

TEST_F(ConnectionFlows, TheStartSignsOnListsTheViewsAndSaysSo) {
    std::vector<bool> running;
    QObject::connect(&flows, &TConnectionFlows::flowRunning, [&running](bool r) { running.push_back(r); });
    flows.start();
    ASSERT_TRUE(signedOnAndListed());
    EXPECT_EQ(flows.slot(), 0);
    EXPECT_EQ(flows.programName(), QStringLiteral("Haus"));
    EXPECT_EQ(host.lists, QStringList{QStringLiteral("(1);[Wohnen;0;0;100;100;;0];")});
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Verbindung zu Zentrale wird aufgebaut"),
                                     QStringLiteral("Verbunden")}));
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.tick, QStringLiteral("live"));
    EXPECT_EQ(host.asked, 0);
    EXPECT_TRUE(host.errors.isEmpty());
    // the user ends the connection: the slot goes back and the views close
    flows.userDisconnect();
    EXPECT_FALSE(flows.signedOn());
    EXPECT_EQ(host.disconnects, 1);
    ASSERT_TRUE(RunLoopUntil([&] { return standIn.count(1002) == 1; }, 10000));
    EXPECT_EQ(standIn.texts(1002), std::vector<std::string>{"0"});
}

// The engine may push as soon as it grants the slot (without users) or takes the
// proof: the client's callback server takes such a push, before the flow goes on.
TEST_F(ConnectionFlows, APushRightAtTheGrantIsTaken) {
    SkervilLibrary library;
    ASSERT_EQ(library.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
    for (const bool users : {false, true}) {
        SCOPED_TRACE(users);
        standIn.users = users;
        standIn.pushAt = users ? 1003 : 1001;
        standIn.callbackPort = config.IPPortOwn;
        const int pushes = standIn.pushes;
        const int refused = library.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS);
        if (users)
            flows.userConnect();
        else
            flows.start();
        ASSERT_TRUE(signedOnAndListed());
        EXPECT_EQ(standIn.pushes, pushes + 1);
        EXPECT_EQ(library.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refused);
        flows.userDisconnect();
        ASSERT_TRUE(RunLoopUntil([&] { return !flows.signedOn() && !flows.running(); }, 10000));
    }
}

TEST_F(ConnectionFlows, AUserIsAskedOnceAndProvedAgainWithTheKeptKeyAfterALostSlot) {
    standIn.users = true;
    config.CheckAliveConnection = true;
    flows.start();
    ASSERT_TRUE(signedOnAndListed());
    EXPECT_EQ(host.asked, 1);
    EXPECT_EQ(flows.currentUser(), QStringLiteral("anna"));
    EXPECT_TRUE(flows.hasUsers());
    // the slot that brought the user table went back while the person typed
    EXPECT_GE(standIn.count(1002), 1);
    EXPECT_EQ(standIn.count(1003), 1);
    // the alive check finds the slot given to another caller: signed on again
    // at once, the user proved with the kept key, nobody asked
    const int signOns = standIn.count(1001);
    standIn.alive = 2;
    flows.superviseConnection();
    ASSERT_TRUE(RunLoopUntil([&] { return standIn.count(1003) == 2; }, 20000));
    standIn.alive = 1;
    ASSERT_TRUE(signedOnAndListed());
    EXPECT_EQ(host.asked, 1);
    EXPECT_EQ(standIn.count(1001), signOns + 1);
    EXPECT_EQ(flows.currentUser(), QStringLiteral("anna"));
    EXPECT_GE(host.remembers, 1);
    EXPECT_GE(host.reopens, 1);
    // the first proof asked for a device token and the rights came without it;
    // the kept key's proof gave the token back
    const std::vector<std::string> proofs = standIn.texts(1003);
    ASSERT_EQ(proofs.size(), 2u);
    EXPECT_TRUE(proofs[0].ends_with(";W;KT;")) << proofs[0];
    EXPECT_TRUE(proofs[1].ends_with(";W;KT;" + std::string(32, 'b'))) << proofs[1];
    EXPECT_EQ(host.lastRights, QStringLiteral("Wohnen:1"));
}

TEST_F(ConnectionFlows, ALostEngineIsWaitedForAndTheViewsComeBackWithTheNextOne) {
    config.CheckAliveConnection = true;
    flows.start();
    ASSERT_TRUE(signedOnAndListed());
    standIn.alive = 0; // neither alive nor another's slot: the engine is gone
    flows.superviseConnection();
    ASSERT_TRUE(RunLoopUntil([&] { return flows.waiting(); }, 20000));
    EXPECT_FALSE(flows.signedOn());
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(host.remembers, 1);
    EXPECT_GE(host.closes, 1);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Keine Verbindung")));
    EXPECT_FALSE(flows.valuesMayGo());
    // the tick runs at the wait's pace after the pause; each pass tries once
    ASSERT_TRUE(RunLoopUntil([&] { return host.tick == QStringLiteral("waiting"); }, 10000));
    standIn.alive = 1;
    flows.waitTick();
    ASSERT_TRUE(RunLoopUntil([&] { return flows.signedOn() && !flows.running(); }, 30000));
    EXPECT_FALSE(flows.waiting());
    EXPECT_EQ(host.loads, 1);
    EXPECT_EQ(host.reopens, 1);
    EXPECT_EQ(statuses.last(), QStringLiteral("Verbunden"));
    EXPECT_EQ(host.tick, QStringLiteral("live"));
}

TEST_F(ConnectionFlows, AValueRefusedForTheSlotSignsOnAgainAndNoConnectionClosesTheViews) {
    flows.start();
    ASSERT_TRUE(signedOnAndListed());
    const int signOns = standIn.count(1001);
    flows.valueRefused(0);
    EXPECT_FALSE(flows.valuesMayGo()); // the values wait for the new sign-on
    ASSERT_TRUE(RunLoopUntil([&] { return !flows.running(); }, 20000));
    EXPECT_TRUE(flows.signedOn());
    EXPECT_TRUE(flows.valuesMayGo());
    EXPECT_EQ(standIn.count(1001), signOns + 1);
    EXPECT_EQ(host.warnings.size(), 1);
    flows.valueRefused(-1);
    EXPECT_FALSE(flows.signedOn());
    EXPECT_EQ(host.warnings.size(), 2);
    EXPECT_GE(host.closes, 1);
    EXPECT_EQ(statuses.last(), QStringLiteral("Fehler - keine Verbindung"));
}

TEST_F(ConnectionFlows, ASlotTheClientCannotUseIsGivenBackAndSaidOnce) {
    standIn.slot = 7;
    flows.start();
    ASSERT_TRUE(RunLoopUntil([&] { return !flows.running() && standIn.count(1002) == 1; }, 20000));
    EXPECT_FALSE(flows.signedOn());
    EXPECT_EQ(standIn.texts(1002), std::vector<std::string>{"7"});
    EXPECT_EQ(host.errors, QStringList{TooManyClientsText()});
    // the user connects again: said again, once
    flows.userConnect();
    ASSERT_TRUE(RunLoopUntil([&] { return !flows.running() && standIn.count(1002) == 2; }, 20000));
    EXPECT_EQ(host.errors.size(), 2);
}

} // namespace

} // namespace lumara
