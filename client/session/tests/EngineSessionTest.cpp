// The client's engine session without a window: the library bound (or said why
// not), engine commands on its lanes against a stand-in engine on loopback, the
// user's values sent in one batch that a failure ends, and a dialog's lane given
// up with its owner.

#include "client/session/EngineSession.h"

#include "client/model/UserProof.h"
#include "common/qt/tests/waits/QtLoopTestSupport.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/RpcTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace lumara {

namespace {

using XmlRpc::XmlRpcValue;

// A stand-in engine: "comdravix" answers "code:text" (after delayMs), the alive
// check 1300 the number aliveAnswer; "setobjvalidx" answers the number listed for
// the object (kNoNumber: a text, which no engine answers), else 1.
struct StandIn {
    // Members are built from top to bottom and destroyed in reverse. The server must stand before
    // the two methods that register with it, and the data before the handlers that reach it
    // through this.
    XmlRpc::XmlRpcServer server;
    static constexpr int kNoNumber = -100;
    // Atomic because a test sets these two while the server's thread may be reading them in a
    // handler.
    std::atomic<int> delayMs{0};
    std::atomic<int> aliveAnswer{1};
    std::mutex mutex;
    // A test fills this before it sends the batch that reads it; an object not listed here is
    // answered with 1.
    std::map<int, int> valueResults;
    std::vector<std::pair<int, std::string>> values; // object, text, in the order taken
    RpcTest::FunctionMethod command{"comdravix", &server, [this](XmlRpcValue& p, XmlRpcValue& result) {
                                        // The delay comes before the code is looked at, so it
                                        // holds up the alive check as well as plain commands. The
                                        // deadline test relies on this when it sends 1300.
                                        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
                                        // The alive check is answered with an integer, while other
                                        // codes get a text.
                                        if (p[0].getInt() == 1300) {
                                            result = XmlRpcValue(aliveAnswer.load());
                                            return;
                                        }
                                        // The text comes back unchanged, so a test can tell which
                                        // call an answer belongs to: 1000 with "Küche" gives
                                        // "1000:Küche". A call with one parameter gives "1010:"
                                        // instead of reading past the end.
                                        result = XmlRpcValue(std::to_string(p[0].getInt()) + ":" +
                                                             (p.size() > 1 ? p[1].getString() : std::string()));
                                    }};
    RpcTest::FunctionMethod value{"setobjvalidx", &server, [this](XmlRpcValue& p, XmlRpcValue& result) {
                                      std::lock_guard lock(mutex);
                                      // Recorded before the answer is chosen, so a value that is
                                      // answered with busy or with a text also counts as taken.
                                      values.emplace_back(p[1].getInt(), p[2].getString());
                                      const auto listed = valueResults.find(p[1].getInt());
                                      if (listed != valueResults.end() && listed->second == kNoNumber)
                                          result = XmlRpcValue(std::string("kaputt"));
                                      else
                                          result = XmlRpcValue(listed == valueResults.end() ? 1 : listed->second);
                                  }};
    // Last, so it is destroyed first: no handler may still run once the methods, the mutex and the
    // lists go.
    RpcTest::ServerThread thread{server};
};

struct SessionFixture : ::testing::Test {
    // The server has to run before a test sends its first command. A failed ASSERT here makes
    // gtest skip the test's body, so the tests can take a bound session for granted.
    void SetUp() override {
        TestCoreApp();
        ASSERT_TRUE(standIn.thread.start());
        ASSERT_TRUE(session.bind(QString::fromUtf8(HA_BIN_DIR), 1000, 3000)) << session.bindError().toStdString();
    }
    // Declared before the session, because the session's target function reads the port from it
    // and must not outlive it. The port is read when that function is called, not when it is
    // written down here.
    StandIn standIn;
    TEngineSession session{[this] { return SessionTarget{QStringLiteral("127.0.0.1"), standIn.thread.port()}; }};
};

TEST(EngineSession, AFolderWithoutTheLibraryIsSaidAndNothingRuns) {
    TestCoreApp();
    QTemporaryDir empty;
    TEngineSession session([] { return SessionTarget{QStringLiteral("127.0.0.1"), 1}; });
    EXPECT_FALSE(session.bind(empty.path(), 1000, 1000));
    EXPECT_FALSE(session.bound());
    EXPECT_EQ(session.bindError(), QStringLiteral("Skervil.DLL not found"));
    // A refused call is told by the return value alone. The callback must not run as well, or a
    // caller would handle the same failure twice.
    EXPECT_FALSE(session.command(TEngineSession::Lane::Connection, 1000, QString(), 100, 1s,
                                 [](const SessionAnswer&) { ADD_FAILURE() << "answered"; }));
    EXPECT_FALSE(session.startCallbackServer(QString(), 0));
    int taken = 0;
    // Without a library this is a harmless call with nothing to hand over, so the counter stays at
    // 0.
    session.takeChanges([&taken](const PushedChange&) { ++taken; });
    EXPECT_EQ(taken, 0);
}

// The callback server follows the own address and port: asked again with
// others, it moves there (the old port is free again); with the same, it stays.
TEST_F(SessionFixture, TheCallbackServerMovesToTheOwnAddressAndPortAskedFor) {
    const int first = EngineTest::FreePort(), second = EngineTest::FreePort();
    // Probes from outside by connecting; the socket is a temporary and is gone again when the
    // expression ends.
    const auto listening = [](int port) { return RpcTest::Socket::connectTo(port).valid(); };
    ASSERT_TRUE(session.startCallbackServer(QStringLiteral("127.0.0.1"), first));
    EXPECT_TRUE(listening(first));
    // Asking for the same address and port must report success, not fail because the port is
    // already in use by the session itself.
    EXPECT_TRUE(session.startCallbackServer(QStringLiteral("127.0.0.1"), first));
    EXPECT_TRUE(listening(first));
    ASSERT_TRUE(session.startCallbackServer(QStringLiteral("127.0.0.1"), second));
    EXPECT_TRUE(listening(second));
    // The move must give up the old port, not just open a second one beside it.
    EXPECT_FALSE(listening(first));
    session.close();
    EXPECT_FALSE(listening(second));
}

TEST_F(SessionFixture, ACommandIsAnsweredOnTheSessionsThreadAndEachLaneCarriesOneCall) {
    // Long enough that the first call is still under way when the checks below look at its lane.
    standIn.delayMs = 300;
    std::vector<bool> busy;
    // Records each signal in order, so that the last check can see starts and ends and not just
    // the final state.
    QObject::connect(&session, &TEngineSession::busyChanged, [&busy](bool b) { busy.push_back(b); });
    std::optional<SessionAnswer> first, second;
    QThread* answeredOn = nullptr;
    ASSERT_TRUE(session.command(TEngineSession::Lane::Connection, 1000, QStringLiteral("Küche"), 1000, 5s,
                                [&](const SessionAnswer& a) {
                                    // The callbacks write to locals by reference, so the test must
                                    // not go on to its end before both have run; the wait below
                                    // sees to that.
                                    first = a;
                                    answeredOn = QThread::currentThread();
                                }));
    // the lane is taken; another lane is free
    EXPECT_TRUE(session.running(TEngineSession::Lane::Connection));
    // A taken lane refuses at once instead of queueing, so a caller must look at the return value.
    EXPECT_FALSE(session.command(TEngineSession::Lane::Connection, 1000, QString(), 100, 5s,
                                 [](const SessionAnswer&) { ADD_FAILURE() << "a second call on one lane"; }));
    ASSERT_TRUE(session.command(TEngineSession::Lane::SignOff, 1002, QStringLiteral("3"), 100, 5s,
                                [&](const SessionAnswer& a) { second = a; }));
    ASSERT_TRUE(RunLoopUntil([&] { return first && second; }, 10000));
    // The answer comes through this thread's event loop, which is why callbacks may touch the
    // caller's objects without a lock.
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_EQ(first->result, 1);
    EXPECT_EQ(first->text, QStringLiteral("1000:Küche"));
    EXPECT_EQ(second->text, QStringLiteral("1002:3"));
    EXPECT_FALSE(session.running(TEngineSession::Lane::Connection));
    // One true for each call started and one false for each call ended, so the first false arrives
    // while the other lane may still be busy. The refused call adds no signal.
    EXPECT_EQ(busy, (std::vector<bool>{true, true, false, false}));
}

TEST_F(SessionFixture, ACancelledCallNeverAnswersAndAPassedDeadlineIsATimeOut) {
    // Longer than the 200 ms deadline below and shorter than the 2000 ms the test waits at its
    // end.
    standIn.delayMs = 1500;
    bool answered = false;
    ASSERT_TRUE(session.command(TEngineSession::Lane::View, 1010, QString(), 100, 5s,
                                [&](const SessionAnswer&) { answered = true; }));
    session.cancel(TEngineSession::Lane::View);
    // The lane is free at once, although the engine is still sleeping over the call that was given
    // up.
    EXPECT_FALSE(session.running(TEngineSession::Lane::View));
    std::optional<SessionAnswer> late;
    ASSERT_TRUE(session.command(TEngineSession::Lane::Connection, 1300, QString(), 100, 200ms,
                                [&](const SessionAnswer& a) { late = a; }));
    ASSERT_TRUE(RunLoopUntil([&] { return late.has_value(); }, 10000));
    EXPECT_TRUE(late->timedOut);
    // A time-out carries Failed as its result too; timedOut is what sets it apart from other
    // failures.
    EXPECT_EQ(late->result, EngineResult::Failed);
    // At least 200 + 2000 ms have then passed since the cancelled call went out, against a delay
    // of 1500 ms. An answer wrongly delivered would have shown up by now.
    RunLoopFor(2000); // the cancelled call has returned meanwhile
    EXPECT_FALSE(answered);
}

// The values go in the order given; a busy answer lets the batch go on, a
// failed one ends it, and what came after keeps Failed.
TEST_F(SessionFixture, TheUsersValuesGoInOrderAndAFailureEndsTheBatch) {
    // Object 10 is not listed and gets 1, 11 gets -1 and the batch goes on, 12 gets a text where a
    // number is due and ends it, so 13 stays unsent.
    standIn.valueResults = {{11, -1}, {12, StandIn::kNoNumber}}; // the engine's busy answer is -1
    std::vector<TEngineSession::OutgoingValue> values{{10, QStringLiteral("21,5")},
                                                      {11, QStringLiteral("1")},
                                                      {12, QStringLiteral("an")},
                                                      {13, QStringLiteral("0")}};
    std::optional<std::vector<TEngineSession::OutgoingValue>> results;
    // The callback gets the whole batch back in one call, each value with its own result, and one
    // timedOut for all of them. The list is copied to be looked at after the callback has ended.
    ASSERT_TRUE(session.sendValues(17, values, 5s, [&](const auto& sent, bool timedOut) {
        EXPECT_FALSE(timedOut);
        results = sent;
    }));
    ASSERT_TRUE(RunLoopUntil([&] { return results.has_value(); }, 10000));
    ASSERT_EQ(results->size(), 4u);
    EXPECT_EQ((*results)[0].result, 1);
    EXPECT_EQ((*results)[1].result, EngineResult::Busy);
    EXPECT_EQ((*results)[2].result, EngineResult::Failed);
    EXPECT_EQ((*results)[3].result, EngineResult::Failed); // not sent
    // The handler fills the list on the server's thread under this mutex, so reading it here takes
    // the same one.
    std::lock_guard lock(standIn.mutex);
    // Four values come back to the caller but three reached the engine: this is what proves that
    // 13 was held back and not merely marked Failed.
    ASSERT_EQ(standIn.values.size(), 3u);
    EXPECT_EQ(standIn.values[0], (std::pair<int, std::string>{10, "21,5"}));
    EXPECT_EQ(standIn.values[2], (std::pair<int, std::string>{12, "an"}));
}

// The alive check's answers as signals: 1 nothing but checked, 2 to 4 the slot
// lost, nobody there the engine lost.
TEST_F(SessionFixture, TheAliveCheckSaysASlotLostAndALostEngineApart) {
    int checked = 0, slotLost = 0, lost = 0;
    QObject::connect(&session, &TEngineSession::aliveChecked, [&] { ++checked; });
    QObject::connect(&session, &TEngineSession::slotLost, [&] { ++slotLost; });
    QObject::connect(&session, &TEngineSession::lost, [&] { ++lost; });
    // 1 means the slot is still held and 3 that it is lost. Both are answers from a living engine,
    // so both count as checked and neither as lost.
    for (const int answer : {1, 3}) {
        standIn.aliveAnswer = answer;
        ASSERT_TRUE(session.checkAlive(QStringLiteral("2"), QStringLiteral("127.0.0.1"), 3100, 5s));
        // The check runs on the Connection lane, so the next one would be refused until this one
        // has left it.
        ASSERT_TRUE(RunLoopUntil([&] { return !session.running(TEngineSession::Lane::Connection); }, 10000));
    }
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(slotLost, 1);
    EXPECT_EQ(lost, 0);
    // From here on nobody answers on the port, which is the case of the lost engine.
    standIn.thread.stop();
    ASSERT_TRUE(session.checkAlive(QStringLiteral("2"), QStringLiteral("127.0.0.1"), 3100, 5s));
    ASSERT_TRUE(RunLoopUntil([&] { return lost > 0; }, 10000));
    // A check that found nobody still counts as checked, and that signal must be out by the time
    // lost is seen.
    EXPECT_EQ(checked, 3);
    EXPECT_EQ(slotLost, 1);
}

TEST_F(SessionFixture, ADialogsLaneAsksTheEngineAndGoesWithItsOwner) {
    // Held by pointer so that the test can destroy it while the side lane lives on.
    auto owner = std::make_unique<QObject>();
    int busyChanges = 0;
    TEngineSession::SideLane side =
        session.sideLane(owner.get(), [&busyChanges](bool) { ++busyChanges; }, 5s);
    std::optional<std::pair<int, QString>> reply;
    ASSERT_TRUE(side.command(1110, QStringLiteral("Bad"), 1000,
                             [&](int result, const QString& text) { reply.emplace(result, text); }));
    ASSERT_TRUE(RunLoopUntil([&] { return reply.has_value(); }, 10000));
    EXPECT_EQ(*reply, (std::pair<int, QString>{1, QStringLiteral("1110:Bad")}));
    // One change when the call starts and one when it ends.
    EXPECT_EQ(busyChanges, 2);
    // The side lane is a value that outlives its owner here. It has to notice that the owner is
    // gone and refuse, as nobody is left to take an answer.
    owner.reset();
    EXPECT_FALSE(side.command(1110, QString(), 100, [](int, const QString&) { ADD_FAILURE() << "answered"; }));
    side.cancel(); // nothing left to give up
}

TEST_F(SessionFixture, AProofKeyIsDerivedOnTheLaneAndAChallengeBeyondTheBoundGetsNone) {
    std::shared_ptr<TProofKey> key, refused;
    bool refusedDone = false;
    // The challenge's parts are separated by "$". The number 1000 is within the bound; the second
    // call differs only in having 99999999 there.
    ASSERT_TRUE(session.deriveProofKey(QStringLiteral("anna"), QStringLiteral("geheim"),
                                       QString(64, u'a') + QStringLiteral("$pbkdf2-sha256$1000$00112233"), 30s,
                                       [&](std::shared_ptr<TProofKey> k) { key = std::move(k); }));
    ASSERT_TRUE(RunLoopUntil([&] { return key != nullptr; }, 30000));
    EXPECT_FALSE(key->empty());
    ASSERT_TRUE(session.deriveProofKey(QStringLiteral("anna"), QStringLiteral("geheim"),
                                       QString(64, u'a') + QStringLiteral("$pbkdf2-sha256$99999999$00112233"),
                                       30s, [&](std::shared_ptr<TProofKey> k) {
                                           refused = std::move(k);
                                           // A flag of its own ends the wait even if the key came
                                           // back null; the check below would then fail at once
                                           // instead of after 30 seconds.
                                           refusedDone = true;
                                       }));
    ASSERT_TRUE(RunLoopUntil([&] { return refusedDone; }, 30000));
    // A refused challenge still calls back, with a key object that is empty. Callers therefore
    // have to ask empty(), as a null check would not tell them.
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->empty());
}

} // namespace

} // namespace lumara
