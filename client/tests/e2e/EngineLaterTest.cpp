// An engine that is not there yet or went away: a client started before its
// engine signs on by itself once it answers; the views of a killed engine come
// back where they were; a proof the engine did not check is tried again after
// pauses that grow, and said to the person only when they are spent.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/ClientMessages.h"
#include "client/LumaraShowF.h"
#include "testsupport/RpcTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <mutex>
#include <vector>

namespace lumara {

namespace ClientE2e {
namespace {

class EngineLaterTest : public ClientE2eTest {};

// Nobody at the address when the client starts, then the engine comes: the client
// signs on without a click, as it would after a loss, and lists the views.
TEST_F(EngineLaterTest, AClientStartedBeforeItsEngineSignsOnWhenTheEngineAnswers) {
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    auto* peer = client->findChild<QLabel*>(QStringLiteral("EnginePanel"));
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->text(), QStringLiteral("Zentrale 127.0.0.1:%1 nicht erreichbar").arg(port));
    // a few of the wait's tries find nobody either
    QTest::qWait(4 * Timings().waitingIntervalMs);
    EXPECT_FALSE(client->signedOn());
    EXPECT_TRUE(client->waitingForNewEngine());
    EXPECT_EQ(client->statusText(), QStringLiteral("Keine Verbindung"));
    startEngine(false);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << statuses.join(u'|').toStdString();
    EXPECT_TRUE(client->signedOn());
    EXPECT_FALSE(client->waitingForNewEngine());
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    EXPECT_EQ(peer->text(), QStringLiteral("Zentrale 127.0.0.1:%1").arg(port));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    // the alive check of the new connection holds
    EXPECT_EQ(commandText(1300, std::to_string(client->clientSlot()) + ";127.0.0.1"), "1");
}

// Started for a project (the configuration program names its engine file): another
// project's engine at the address (the demo's) is not signed on to and the status
// names it; once it has gone and the project's own engine answers there, the client
// signs on by itself. The title names the project of the engine it signed on to,
// and until then its own, as not connected.
TEST_F(EngineLaterTest, AClientStartedForAProjectSignsOnOnlyToThatProjectsEngine) {
    engineFileName = "demo.QVP";
    startEngine(false);
    expectedEngineFile = QString::fromStdString((folder.path() / "haus.QVP").string());
    startClient();
    const QString other = QStringLiteral("Zentrale: „demo“ statt „haus“");
    ASSERT_TRUE(waitForStatus(other)) << statuses.join(u'|').toStdString();
    EXPECT_EQ(client->windowTitle(), QStringLiteral("Lumara - Projekt „haus“ (nicht verbunden)"));
    // the wait's tries find the same engine and leave it alone
    QTest::qWait(Timings().lostPauseMs + 3 * Timings().waitingIntervalMs);
    EXPECT_FALSE(client->signedOn());
    EXPECT_TRUE(client->listedTexts().isEmpty());
    EXPECT_EQ(client->statusText(), other);
    EXPECT_FALSE(statuses.contains(QStringLiteral("Verbunden")));
    engine->stop();
    engineFileName = "haus.QVP";
    startEngine(false);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << statuses.join(u'|').toStdString();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    EXPECT_EQ(client->windowTitle(), QStringLiteral("Lumara - Projekt „haus“"));
}

// An engine that answers and refuses (here: no slot free) is not asked again by
// itself: the refusal is said once and the client waits for the user.
TEST_F(EngineLaterTest, AnEngineThatRefusedAtTheStartIsNotAskedAgainByItself) {
    std::atomic<int> signOns{0};
    StandInEngine standIn([&](int code) {
        if (code == 1001) ++signOns;
        return std::string(code == 1001 ? "-1" : "1");
    });
    ASSERT_TRUE(useStandIn(standIn));
    dialogs.expectMessage();
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    QTest::qWait(Timings().lostPauseMs + 4 * Timings().waitingIntervalMs);
    EXPECT_EQ(signOns.load(), 1);
    EXPECT_FALSE(client->waitingForNewEngine());
    EXPECT_EQ(dialogs.messages, QStringList{TooManyClientsText()});
}

// The engine killed (as a crash) and started again: the view that was open comes
// back at the place it had, not at the place the engine's list gives it.
TEST_F(EngineLaterTest, AViewReopensWhereItWasAfterTheEngineWasKilled) {
    startEngine(false);
    setting(QStringLiteral("CONNECT"), QStringLiteral("ALIVECHECK"), 1);
    startClient();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    client->openView(0);
    ASSERT_TRUE(waitFor([&] { return client->viewWindow(0) && client->viewWindow(0)->isVisible(); }));
    const QRect place(321, 234, 500, 380);
    client->viewWindow(0)->setGeometry(place);
    ASSERT_TRUE(waitFor([&] { return client->viewWindow(0)->geometry() == place; }));
    killEngine();
    ASSERT_TRUE(waitFor([&] { return client->waitingForNewEngine(); }));
    EXPECT_EQ(client->viewWindow(0), nullptr);
    startEngine(false);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << statuses.join(u'|').toStdString();
    ASSERT_TRUE(waitFor([&] { return client->viewWindow(0) && client->viewWindow(0)->isVisible(); }));
    EXPECT_EQ(client->viewWindow(0)->geometry(), place);
}

// A stand-in engine answers every proof "*R" (not checked: its budget of checks
// spent): the client signs on and proves again after pauses that double, four
// times, and only then tells the person; no try counts as a wrong password.
TEST_F(EngineLaterTest, AProofNotCheckedIsTriedAgainAfterGrowingPauses) {
    Timings().notCheckedFirstPauseMs = 200;
    std::mutex mutex;
    std::vector<std::pair<int, qint64>> calls; // code, ms since the start
    QElapsedTimer clock;
    clock.start();
    StandInEngine standIn([&](int code) {
        {
            std::lock_guard lock(mutex);
            calls.emplace_back(code, clock.elapsed());
        }
        if (code == 1001) return StandInUserSignOn();
        return std::string(code == 1003 ? "*R" : "1");
    });
    ASSERT_TRUE(useStandIn(standIn));
    dialogs.expect([&](QDialog& d) {
        TypeAnnaAndWait(d);
        EXPECT_EQ(qobject_cast<TCheckSignonF*>(&d)->errorTries(), 0);
    });
    dialogs.expectMessage(QStringLiteral("lumara-signon-not-checked"));
    startClient();
    ASSERT_TRUE(waitFor([&] { return dialogs.allUsed(); }, 60000));
    EXPECT_EQ(dialogs.messages, QStringList{NotCheckedText()});
    std::lock_guard lock(mutex);
    // each "*R" is followed by a sign-on for a fresh challenge after its pause
    std::vector<qint64> pauses;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
        if (calls[i].first == 1003 && calls[i + 1].first == 1001)
            pauses.push_back(calls[i + 1].second - calls[i].second);
    ASSERT_EQ(pauses.size(), 4u);
    for (std::size_t i = 0; i < pauses.size(); ++i)
        EXPECT_GE(pauses[i], (200 << i) * 95 / 100) << "pause " << i; // a coarse timer: up to 5 % early
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.first == 1003; }), 5);
}

} // namespace
} // namespace ClientE2e
} // namespace lumara
