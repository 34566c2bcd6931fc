// Whose engine the client reaches: its title and status in each state of the
// engine (nobody there, another project's engine, its own project's, killed),
// the start without an address, a later start that hands over another project's
// engine file (as the configuration program's "Visualisierung" does), and the
// engine's pushes with an own address set.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/LumaraShowF.h"
#include "client/SingleInstance.h"
#include "client/StatusLabel.h"
#include "controls/BarGauge.h"
#include "testsupport/ChildProcess.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <QUuid>

#include <optional>

#include <unistd.h>

namespace lumara {

namespace ClientE2e {
namespace {

using Home = testproject::ClientHome;

class WhoseEngineTest : public ClientE2eTest {
protected:
    // Starts the engine on the client home as engine file name (project "B" gets
    // a fourth view, "Garten").
    void startProject(const std::string& name, bool garden = false, bool users = false) {
        engineFileName = name + ".QVE";
        Home home(port, users);
        if (garden)
            home.home.project.views.insert(home.home.project.views.begin() + 3, "Garten;0;0;400;300;;0");
        startEngineOn(home.home.project);
    }
    QString fileOf(const std::string& name) const {
        return QString::fromStdString((folder.path() / (name + ".QVE")).string());
    }
    QString panel() const { return client->findChild<QLabel*>(QStringLiteral("EnginePanel"))->text(); }
    TStatusLabel* statusLabel() const {
        return client->findChild<TStatusLabel*>(QStringLiteral("StatusPanel"));
    }
    QString peer() const { return QStringLiteral("Zentrale 127.0.0.1:%1").arg(port); }
    // A later start's request to the instance named name: the running one's answer
    // (its code; reason when asked for), none when it never came.
    std::optional<int> laterStart(const QString& name, const SingleInstance::Request& request,
                                  QString* reason = nullptr) {
        SingleInstance later(name);
        std::optional<int> code;
        QObject::connect(&later, &SingleInstance::otherRunning, [&](int k, const QString& why) {
            code = k;
            if (reason) *reason = why;
        });
        later.probe(request);
        waitFor([&] { return code.has_value(); });
        return code;
    }
    // The running client of A with a view open, serving later starts under a new name.
    QString runClientOfA(SingleInstance& first) {
        startProject("A");
        expectedEngineFile = fileOf("A");
        bool alone = false;
        QObject::connect(&first, &SingleInstance::alone, [&] { alone = true; });
        first.probe({QStringLiteral("127.0.0.1:%1").arg(port), expectedEngineFile});
        EXPECT_TRUE(waitFor([&] { return alone; }));
        startClient();
        client->serveLaterStarts(first);
        EXPECT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << shown();
        EXPECT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
        client->openView(0);
        EXPECT_TRUE(waitFor([&] { return client->viewWindow(0) && client->viewWindow(0)->isVisible(); }));
        return QStringLiteral("127.0.0.1:%1").arg(port);
    }
    // Project B's engine on a port of its own, in a folder of its own.
    int startOtherEngineB() {
        otherPort_ = EngineTest::FreePort();
        Home home(otherPort_, false);
        const std::filesystem::path file = otherFolder_.path() / "B.QVE";
        std::string error;
        EXPECT_TRUE(enginefile::saveEngineFile(file.string(), home.home.project, {}, &error)) << error;
        otherEngine_ = std::make_unique<EngineTest::EngineProcess>();
        EXPECT_TRUE(otherEngine_->start(otherFolder_.path(), file, otherPort_)) << otherEngine_->output();
        EXPECT_TRUE(
            waitFor([&] { return otherEngine_->call("comdravix", Params({200})) == Params({1}); }, 10000));
        return otherPort_;
    }
    QString otherFileB() const { return QString::fromStdString((otherFolder_.path() / "B.QVE").string()); }
    void TearDown() override {
        ClientE2eTest::TearDown();
        if (otherEngine_) otherEngine_->stop();
    }
    EngineTest::TempFolder otherFolder_;
    int otherPort_ = 0;
    std::unique_ptr<EngineTest::EngineProcess> otherEngine_;
    // What the client shows, for a failed expectation.
    std::string shown() const {
        return (client->windowTitle() + u'|' + client->statusText() + u'|' + panel() + u'|' +
                statuses.join(u','))
            .toStdString();
    }
    // The status at the window's default width: whole, or cut in the middle with
    // the whole text as its tooltip; never wider than the window.
    void expectReadableStatus() {
        TStatusLabel* label = statusLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(client->width(), 275);
        EXPECT_LE(label->geometry().right(), client->width());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), label->contentsRect().width());
        EXPECT_EQ(label->toolTip(), client->statusText());
        if (label->shownText() != client->statusText()) {
            EXPECT_TRUE(label->shownText().contains(u'…'));
        }
        // both projects stay named
        EXPECT_TRUE(label->shownText().contains(QStringLiteral("„demo“")))
            << label->shownText().toStdString();
        EXPECT_TRUE(label->shownText().contains(QStringLiteral("„haus“")))
            << label->shownText().toStdString();
    }
};

// Started for project "haus": nobody there, then the demo's engine (refused,
// named, never "nicht erreichbar"), then its own engine (signed on), its
// execution stopped and started again, then killed.
TEST_F(WhoseEngineTest, TitleAndStatusSayOneTrueThingInEachStateOfTheEngine) {
    expectedEngineFile = fileOf("haus");
    startClient();
    const QString ownTitle = QStringLiteral("Lumara - Projekt „haus“ (nicht verbunden)");
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung"))) << shown();
    EXPECT_EQ(panel(), peer() + QStringLiteral(" nicht erreichbar"));
    EXPECT_EQ(client->windowTitle(), ownTitle);
    Shoot(*client, QStringLiteral("lumara-whose-nobody"));

    startProject("demo");
    const QString other = QStringLiteral("Zentrale: „demo“ statt „haus“");
    ASSERT_TRUE(waitForStatus(other, 30000)) << shown();
    EXPECT_EQ(panel(), peer()) << "the engine answered";
    EXPECT_EQ(client->windowTitle(), ownTitle) << "not the other project's, not as connected";
    expectReadableStatus();
    Shoot(*client, QStringLiteral("lumara-whose-other"));
    // the wait's tries find it again and say the same
    QTest::qWait(Timings().lostPauseMs + 3 * Timings().waitingIntervalMs);
    EXPECT_FALSE(client->signedOn());
    EXPECT_EQ(client->statusText(), other);
    EXPECT_EQ(panel(), peer());
    for (const QString& text : statuses)
        EXPECT_FALSE(text.contains(QStringLiteral("erreichbar"))) << shown();

    engine->stop();
    startProject("haus");
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << shown();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    EXPECT_EQ(client->windowTitle(), QStringLiteral("Lumara - Projekt „haus“"));
    EXPECT_EQ(panel(), peer());
    Shoot(*client, QStringLiteral("lumara-whose-own"));

    // its execution stopped: the engine said so, and still answers
    stopExecution();
    ASSERT_TRUE(waitFor([&] { return client->waitingForNewEngine(); })) << shown();
    EXPECT_EQ(client->statusText(), QStringLiteral("Keine Verbindung"));
    EXPECT_EQ(client->windowTitle(), ownTitle);
    EXPECT_EQ(panel(), peer()) << shown();
    QTest::qWait(Timings().lostPauseMs + 2 * Timings().waitingIntervalMs); // its tries find it not executing
    EXPECT_EQ(panel(), peer()) << shown();
    startExecution();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << shown();

    killEngine();
    ASSERT_TRUE(waitFor([&] { return client->waitingForNewEngine(); })) << shown();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung"))) << shown();
    EXPECT_EQ(client->windowTitle(), ownTitle);
    EXPECT_TRUE(waitFor([&] { return panel() == peer() + QStringLiteral(" nicht erreichbar"); })) << shown();
}

// No address given nor configured (a fresh installation, or the configuration
// program's start while its engine does not run): the client looks for the
// engine on this computer at the configured port and says that no address is set.
TEST_F(WhoseEngineTest, WithoutAnAddressTheEngineOnThisComputerIsLookedFor) {
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPPORTC"), port);
    startClient(false);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung"))) << shown();
    EXPECT_EQ(panel(), peer() + QStringLiteral(" nicht erreichbar (keine Adresse eingestellt)"));
    Shoot(*client, QStringLiteral("lumara-no-address"));
    startProject("haus");
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << shown();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    EXPECT_EQ(panel(), peer() + QStringLiteral(" (keine Adresse eingestellt)"));
    closeClient();

    // an address configured, and "Verbinden bei Programmstart" off: not signed
    // on, and the status says how
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRC"), QStringLiteral("127.0.0.1"));
    setting(QStringLiteral("CONNECT"), QStringLiteral("AUTOCON"), 0);
    startClient(false);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Nicht verbunden: anmelden mit „Verbindung“"))) << shown();
    EXPECT_EQ(panel(), peer());
    EXPECT_FALSE(client->signedOn());
}

// The client of project A runs; the engine now runs project B, and B's
// "Visualisierung" starts the client again with B's engine file: the running
// client follows (signs off, signs on to B, lists B's views) and the later start
// hears so. The same request again only brings it to the front.
TEST_F(WhoseEngineTest, ALaterStartWithAnotherProjectsEngineFileIsFollowed) {
    startProject("A");
    expectedEngineFile = fileOf("A");
    const QString name = QStringLiteral("lumara-e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance first(name);
    bool alone = false;
    QObject::connect(&first, &SingleInstance::alone, [&] { alone = true; });
    first.probe({QStringLiteral("127.0.0.1:%1").arg(port), expectedEngineFile});
    ASSERT_TRUE(waitFor([&] { return alone; }));
    startClient();
    client->serveLaterStarts(first);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << shown();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    client->openView(0);
    ASSERT_TRUE(waitFor([&] { return client->viewWindow(0) && client->viewWindow(0)->isVisible(); }));

    engine->stop();
    startProject("B", true);
    const auto handOver = [&](const QString& file) -> std::optional<bool> {
        const std::optional<int> code = laterStart(name, {QStringLiteral("127.0.0.1:%1").arg(port), file});
        if (!code) return std::nullopt;
        return *code == SingleInstance::kFollows;
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(handOver(fileOf("B")), std::optional<bool>(true));
    ASSERT_TRUE(waitFor([&] { return client->signedOn() && client->listedTexts().size() == 4; }, 30000))
        << shown();
    const qint64 followMs = clock.elapsed();
    EXPECT_EQ(client->listedTexts().value(3), QStringLiteral("Garten"));
    EXPECT_EQ(client->expectedEngineFile(), fileOf("B"));
    EXPECT_EQ(client->windowTitle(), QStringLiteral("Lumara - Projekt „B“"));
    EXPECT_EQ(client->viewWindow(0), nullptr) << "A's view is not B's";
    std::printf("B's views listed %lld ms after the hand-over\n", static_cast<long long>(followMs));
    Shoot(*client, QStringLiteral("lumara-followed"));
    EXPECT_EQ(
        commandText(1300, std::to_string(client->clientSlot()) + ";127.0.0.1;" + std::to_string(ownPort)),
        "1");
    EXPECT_EQ(handOver(fileOf("B")), std::optional<bool>(false));
    EXPECT_EQ(handOver(QString()), std::optional<bool>(false));
    EXPECT_TRUE(client->signedOn());
}

// The client of A is signed on with a view open; a later start names another
// project's engine (by hand: its address alone). The client checks it first: it
// runs B, not A, so the client stays signed on to A with its view, says what it
// refused, and the later start hears "refused". One whose project is not known
// (another address, no engine file asked for either side) is put to the user,
// "Nein" first: "Nein" keeps the engine, "Ja" follows.
TEST_F(WhoseEngineTest, ALaterStartToAnotherProjectsEngineLeavesAWorkingClientAsItIs) {
    const QString name = QStringLiteral("lumara-e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance first(name);
    runClientOfA(first);
    ASSERT_FALSE(HasFailure());
    const int portB = startOtherEngineB();
    const QString addressB = QStringLiteral("127.0.0.1:%1").arg(portB);
    const int slot = client->clientSlot();

    QString reason;
    EXPECT_EQ(laterStart(name, {addressB, {}}, &reason), std::optional<int>(SingleInstance::kRefused));
    EXPECT_EQ(reason, QStringLiteral("dort läuft „B“ statt „A“"));
    EXPECT_EQ(client->statusText(),
              QStringLiteral("Abgelehnt: Wechsel zu %1, dort läuft „B“ statt „A“").arg(addressB));
    EXPECT_TRUE(client->signedOn());
    EXPECT_EQ(client->clientSlot(), slot);
    ASSERT_NE(client->viewWindow(0), nullptr);
    EXPECT_TRUE(client->viewWindow(0)->isVisible());
    EXPECT_EQ(client->windowTitle(), QStringLiteral("Lumara - Projekt „A“"));
    Shoot(*client, QStringLiteral("lumara-hand-over-refused"));
    // nobody at the address asked for
    const int nobody = EngineTest::FreePort();
    EXPECT_EQ(laterStart(name, {QStringLiteral("127.0.0.1:%1").arg(nobody), {}}, &reason),
              std::optional<int>(SingleInstance::kRefused));
    EXPECT_EQ(reason, QStringLiteral("dort antwortet keine Zentrale"));
    EXPECT_TRUE(client->signedOn());

    // B's own start (B's engine file): the engine there runs B, and the client
    // shows A: its user decides, asked with both projects named
    QString asked;
    dialogs.expect([&](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(laterStart(name, {addressB, otherFileB()}, &reason),
              std::optional<int>(SingleInstance::kRefused));
    EXPECT_TRUE(asked.contains(QStringLiteral("(Projekt „A“)"))) << asked.toStdString();
    EXPECT_TRUE(client->signedOn());
    EXPECT_EQ(client->expectedEngineFile(), fileOf("A"));

    // no project asked for: the user decides
    client->expectEngineFile(QString());
    dialogs.expect([&](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(laterStart(name, {addressB, {}}, &reason), std::optional<int>(SingleInstance::kRefused));
    EXPECT_EQ(reason, QStringLiteral("vom Benutzer abgelehnt"));
    EXPECT_TRUE(asked.contains(QStringLiteral("%1 (Projekt „B“)").arg(addressB))) << asked.toStdString();
    EXPECT_TRUE(client->signedOn());
    EXPECT_NE(client->viewWindow(0), nullptr);
    dialogs.expect([&](QDialog& d) { qobject_cast<QMessageBox*>(&d)->button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(laterStart(name, {addressB, {}}), std::optional<int>(SingleInstance::kFollows));
    EXPECT_TRUE(waitFor([&] {
        return client->signedOn() && client->windowTitle() == QStringLiteral("Lumara - Projekt „B“");
    })) << shown();
}

// The client of A is signed on at 127.0.0.1:P with a view open. Later starts and
// "Visualisierung" name its engine another way (localhost, this computer's name),
// with and without A's engine file: each only raises it (0); it stays signed on
// with its slot and view. A client started without an engine file (from a menu)
// takes the project of the engine it is signed on to as its own.
TEST_F(WhoseEngineTest, ALaterStartForItsOwnEngineWrittenAnotherWayOnlyRaisesIt) {
    const QString name = QStringLiteral("lumara-e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance first(name);
    runClientOfA(first);
    ASSERT_FALSE(HasFailure());
    const int slot = client->clientSlot();
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const QString p = QString::number(port);
    const struct {
        QString address, file;
        bool fromMenu; // the client was started without an engine file
    } cases[] = {
        {"localhost:" + p, fileOf("A"), false}, // "Visualisierung"
        {"localhost:" + p, {}, false},           // by hand
        {QString::fromLocal8Bit(host) + ':' + p, fileOf("A"), false},
        {QString::fromLocal8Bit(host) + ':' + p, {}, false},
        {"[::1]:" + p, {}, false},
        {"localhost:" + p, fileOf("A"), true},
        {QString::fromLocal8Bit(host) + ':' + p, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.address + u'|' + c.file + (c.fromMenu ? "|menu" : "")).toStdString());
        if (c.fromMenu) client->expectEngineFile(QString());
        EXPECT_EQ(laterStart(name, {c.address, c.file}), std::optional<int>(SingleInstance::kRaised)) << shown();
        EXPECT_TRUE(client->signedOn()) << shown();
        EXPECT_EQ(client->clientSlot(), slot);
        ASSERT_NE(client->viewWindow(0), nullptr);
        EXPECT_TRUE(client->viewWindow(0)->isVisible());
        EXPECT_EQ(client->windowTitle(), QStringLiteral("Lumara - Projekt „A“"));
        if (c.fromMenu && !c.file.isEmpty()) {
            EXPECT_EQ(client->expectedEngineFile(), fileOf("A"));
        }
    }
    EXPECT_FALSE(statuses.contains(QStringLiteral("Keine Verbindung"))) << shown();
}

// A client that is not signed on keeps its project: an address alone where
// another project's engine runs is refused as by a client signed on, while its
// sign-on dialog is open and while it shows "Keine Verbindung" after its engine
// ended; it signs on to its own engine when that runs again. Started from a menu
// (no engine file), its project is that of the engine it was signed on to.
TEST_F(WhoseEngineTest, AClientNotSignedOnKeepsItsProject) {
    for (const bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "from a menu" : "for A's engine file");
        const QString name = QStringLiteral("lumara-e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        SingleInstance first(name);
        runClientOfA(first);
        ASSERT_FALSE(HasFailure());
        if (fromMenu) client->expectEngineFile(QString());
        const QString addressB = QStringLiteral("127.0.0.1:%1").arg(otherPort_ ? otherPort_ : startOtherEngineB());
        engine->stop();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung"))) << shown();
        QString reason;
        EXPECT_EQ(laterStart(name, {addressB, {}}, &reason), std::optional<int>(SingleInstance::kRefused));
        EXPECT_EQ(reason, QStringLiteral("dort läuft „B“ statt „A“"));
        EXPECT_EQ(laterStart(name, {QStringLiteral("127.0.0.1:%1").arg(EngineTest::FreePort()), {}}, &reason),
                  std::optional<int>(SingleInstance::kRefused));
        EXPECT_EQ(reason, QStringLiteral("dort antwortet keine Zentrale"));
        EXPECT_TRUE(statuses.contains(QStringLiteral("Abgelehnt: Wechsel zu %1, dort läuft „B“ statt „A“").arg(addressB)))
            << shown();
        Shoot(*client, QStringLiteral("lumara-not-signed-on-refused"));
        startProject("A");
        EXPECT_TRUE(waitFor([&] {
            return client->signedOn() && client->windowTitle() == QStringLiteral("Lumara - Projekt „A“");
        }, 30000)) << shown();
        EXPECT_EQ(panel(), peer());
        client.reset();
        engine->stop();
    }
    EXPECT_EQ(EngineTest::ReadFile(otherFolder_.path() / "syslog.txt").find("Signon Visu"), std::string::npos)
        << "nobody signed on to B";

    // In its sign-on dialog (a project with users): refused, the dialog stays, and
    // the user signs on to A.
    startProject("A", false, true);
    expectedEngineFile = fileOf("A");
    const QString name = QStringLiteral("lumara-e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance first(name);
    bool alone = false;
    QObject::connect(&first, &SingleInstance::alone, [&] { alone = true; });
    first.probe({});
    ASSERT_TRUE(waitFor([&] { return alone; }));
    std::optional<int> inDialog;
    QString reason;
    dialogs.expect([&](QDialog& d) {
        inDialog = laterStart(name, {QStringLiteral("127.0.0.1:%1").arg(otherPort_), {}}, &reason);
        EXPECT_TRUE(d.isVisible()) << "the sign-on dialog stays";
        SignOnAs(QStringLiteral("anna"), QStringLiteral("geheim"))(d);
    });
    startClient();
    client->serveLaterStarts(first);
    EXPECT_TRUE(waitFor([&] { return client->signedOn() && client->currentUser() == QStringLiteral("anna"); },
                        30000))
        << shown();
    EXPECT_EQ(inDialog, std::optional<int>(SingleInstance::kRefused));
    EXPECT_EQ(reason, QStringLiteral("dort läuft „B“ statt „A“"));
    EXPECT_EQ(client->windowTitle(), QStringLiteral("Lumara - Projekt „A“"));
}

// A client of its project that is not signed on (here: not signed on at the
// start) is signed on by a later start for that project, which hears "follows".
TEST_F(WhoseEngineTest, ALaterStartForItsOwnProjectSignsANotConnectedClientOnAgain) {
    startProject("A");
    const QString name = QStringLiteral("lumara-e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance first(name);
    bool alone = false;
    QObject::connect(&first, &SingleInstance::alone, [&] { alone = true; });
    first.probe({});
    ASSERT_TRUE(waitFor([&] { return alone; }));
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRC"), QStringLiteral("127.0.0.1:%1").arg(port));
    setting(QStringLiteral("CONNECT"), QStringLiteral("AUTOCON"), 0);
    expectedEngineFile.clear(); // one started for a project signs on at its start
    startClient(false);
    client->serveLaterStarts(first);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Nicht verbunden: anmelden mit „Verbindung“"))) << shown();
    client->expectEngineFile(fileOf("A"));
    Timings().serverStartPauseMs = 2000;
    EXPECT_EQ(laterStart(name, {QStringLiteral("127.0.0.1:%1").arg(port), fileOf("A")}),
              std::optional<int>(SingleInstance::kFollows));
    // Later starts coming quicker than a sign-on takes (a user pressing again and
    // again; here a sign-on of 2 s): each hears "follows", and the try under way
    // is not begun anew.
    std::optional<int> answer;
    QElapsedTimer asking;
    asking.start();
    while (asking.elapsed() < 20000 && !client->signedOn()) {
        answer = laterStart(name, {QStringLiteral("127.0.0.1:%1").arg(port), fileOf("A")});
        if (!client->signedOn()) {
            EXPECT_EQ(answer, std::optional<int>(SingleInstance::kFollows));
        }
    }
    EXPECT_TRUE(client->signedOn()) << "each later start began the sign-on anew";
    EXPECT_TRUE(waitFor([&] { return client->signedOn() && client->listedTexts().size() == 3; })) << shown();
    EXPECT_EQ(laterStart(name, {QStringLiteral("127.0.0.1:%1").arg(port), fileOf("A")}),
              std::optional<int>(SingleInstance::kRaised));
}

// The program itself: the later start ends with 3 when the running client follows
// the engine file it hands over, with 0 when that client serves it already, with 4
// and a line on standard error when it refuses another project's engine.
TEST_F(WhoseEngineTest, TheProgramsLaterStartSaysWhetherTheRunningClientFollows) {
    startProject("A");
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRO"), QStringLiteral("127.0.0.1"));
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPPORTO"), ownPort);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string program = EngineTest::ProgramPath("Lumara");
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const auto signOns = [&] {
        const std::string log = sysLog();
        int count = 0;
        for (std::size_t at = log.find("Signon Visu"); at != std::string::npos;
             at = log.find("Signon Visu", at + 1))
            ++count;
        return count;
    };
    ChildProcess first({program, address, "--engine-file", fileOf("A").toStdString()},
                       (folder.path() / "lumara-1.txt").string());
    ASSERT_TRUE(first.Spawned());
    ASSERT_TRUE(waitFor([&] { return signOns() == 1; })) << sysLog();
    engine->stop();
    startProject("B", true);
    const int before = signOns();
    ChildProcess second({program, address, "--engine-file", fileOf("B").toStdString()},
                        (folder.path() / "lumara-2.txt").string());
    ASSERT_TRUE(second.Spawned());
    EXPECT_EQ(second.Wait(std::chrono::seconds(10)), std::optional<int>(SingleInstance::kFollows));
    EXPECT_TRUE(waitFor([&] { return signOns() > before; }, 30000)) << sysLog();
    ChildProcess third({program, address, "--engine-file", fileOf("B").toStdString()},
                       (folder.path() / "lumara-3.txt").string());
    ASSERT_TRUE(third.Spawned());
    EXPECT_EQ(third.Wait(std::chrono::seconds(10)), std::optional<int>(SingleInstance::kRaised));
    // by hand, its own engine however written: raised, no new sign-on
    for (const std::string& own : {address, "localhost:" + std::to_string(port)}) {
        ChildProcess byHand({program, own}, (folder.path() / "lumara-own.txt").string());
        ASSERT_TRUE(byHand.Spawned());
        EXPECT_EQ(byHand.Wait(std::chrono::seconds(10)), std::optional<int>(SingleInstance::kRaised)) << own;
    }
    const int signedOnB = signOns();
    // by hand, another project's engine: refused, said on standard error
    const int portB = startOtherEngineB();
    const std::string handOutput = (folder.path() / "lumara-4.txt").string();
    ChildProcess byHand({program, "127.0.0.1:" + std::to_string(portB)}, handOutput);
    ASSERT_TRUE(byHand.Spawned());
    EXPECT_EQ(byHand.Wait(std::chrono::seconds(10)), std::optional<int>(SingleInstance::kRefused));
    EXPECT_NE(EngineTest::ReadFile(handOutput).find("bleibt bei seiner Zentrale"), std::string::npos)
        << EngineTest::ReadFile(handOutput);
    EXPECT_EQ(EngineTest::ReadFile(otherFolder_.path() / "syslog.txt").find("Signon Visu"), std::string::npos)
        << "nobody signed on to B";
    EXPECT_EQ(signOns(), signedOnB) << "the client stayed signed on";
    EXPECT_FALSE(first.Wait(std::chrono::milliseconds(200)).has_value()); // still running
    first.Signal(SIGTERM);
    EXPECT_TRUE(first.Wait(std::chrono::seconds(10)).has_value());
}

// With an own address the engine pushes there, from the address it has towards
// it (here the engine is reached at 127.0.0.2 and the client listens on
// 127.0.0.1: its pushes come from 127.0.0.1). They are taken and painted, with no
// alive check that could read the value instead.
TEST_F(WhoseEngineTest, WithAnOwnAddressSetPushedValuesArePainted) {
    startProject("haus");
    setting(QStringLiteral("CONNECT"), QStringLiteral("ALIVECHECK"), 0);
    ownAddress = QStringLiteral("127.0.0.1");
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRO"), ownAddress);
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPPORTO"), ownPort);
    client = std::make_unique<TLumaraMainF>(QString::fromUtf8(HA_BIN_DIR),
                                            QStringLiteral("127.0.0.2:%1").arg(port));
    QObject::connect(client.get(), &TLumaraMainF::statusChanged, client.get(),
                     [this](const QString& text) { statuses << text; });
    client->show();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << shown();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    client->openView(0);
    TLumaraShowF* wohnen = nullptr;
    ASSERT_TRUE(waitFor([&] { return (wohnen = client->viewWindow(0)) && wohnen->isVisible(); }));
    auto* temp = wohnen->findChild<BarGauge*>(QStringLiteral("Obj_Temperatur"));
    ASSERT_NE(temp, nullptr);
    const int refused = refusedPushes();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(setValue(Home::kTemperatur, "19"), 1);
    EXPECT_TRUE(waitFor([&] { return temp->valueText().trimmed() == QStringLiteral("19"); }))
        << temp->valueText().toStdString() << " " << shown();
    std::printf("painted %lld ms after the set\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(refusedPushes(), refused);
    EXPECT_EQ(client->statusText(), QStringLiteral("Verbunden"));
}

// Pushes the callback server refuses make the engine give the slot up: the
// client says so in the status when it signs on again, until a push arrives.
TEST_F(WhoseEngineTest, PushesThatStopArrivingAreSaid) {
    startProject("haus");
    setting(QStringLiteral("CONNECT"), QStringLiteral("ALIVECHECK"), 1);
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << shown();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    {
        SkervilLibrary library; // the client's, in this process: it refuses everyone now
        ASSERT_EQ(library.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
        library.SetAcceptedPeers("");
    }
    const int refused = refusedPushes();
    ASSERT_EQ(setValue(Home::kTemperatur, "24"), 1);
    ASSERT_TRUE(waitFor([&] { return refusedPushes() > refused; })) << shown();
    const QString said = QStringLiteral("Werte abgewiesen auf 127.0.0.1:%1").arg(ownPort);
    ASSERT_TRUE(waitFor([&] { return statuses.contains(said); }, 30000)) << shown();
    Shoot(*client, QStringLiteral("lumara-pushes-refused"));
    // the new sign-on takes the engine's pushes again: the next one ends the message
    ASSERT_EQ(setValue(Home::kTemperatur, "25"), 1);
    EXPECT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << shown();
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
