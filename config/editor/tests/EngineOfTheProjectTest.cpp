// Whose engine and whose client: the program shows "aktiv" only for the engine that
// runs the project open (opening another looks again and names the one that runs),
// ends another's engine only after a question naming its project, asks at its close
// whether the engine goes on running, and "Visualisierung" hands a running client
// the project's engine (never ending it), or raises it while that engine does not
// run. A real engine (and client) on a free port.

#include "config/editor/tests/ProgramFixture.h"

#include "common/qt/ClientInstance.h"
#include "common/qt/PortHolder.h"
#include "config/editor/RunWiring.h"
#include "config/run/RunController.h"
#include "testsupport/ServedEngineFixture.h"
#include "testsupport/qt/WritePicture.h"
#include "testsupport/windows/RunControllerTestAccess.h"

#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace quintor {

namespace {

class EngineOfTheProjectTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (!QFile::exists(QStringLiteral(HA_BIN_DIR "/Dravix"))) GTEST_SKIP() << "Dravix is not built";
        port = EngineTest::FreePort();
        folder = QString::fromStdString(engineFolder.path().string());
        // Two projects: "haus", whose engine runs, and "Wohnung".
        for (const QString& name : {QStringLiteral("haus"), QStringLiteral("Wohnung")})
            ASSERT_TRUE(QFile::copy(HA_SOURCE_DIR "/examples/home/Haus.SPG", folder + u'/' + name + QStringLiteral(".SPG")));
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile((engineFolder.path() / "haus.QVP").string(),
                                               EngineTest::FixtureHome(port), {}, &error))
            << error;
        ASSERT_TRUE(engine.start(engineFolder.path(), engineFolder.path() / "haus.QVP", port)) << engine.output();
        storeLocalEngine(port);
        // As main() builds it: the windows, then the run commands, then the start-up.
        program = std::make_unique<QuintordeskProgram>(model, settings, static_cast<QuintordeskApplication*>(qApp));
        run = WireRunController(*program, settings);
        runStartUp();
        // The version request's answer decides at once; the status line is then read.
        PauseWithEvents(50);
    }
    void TearDown() override {
        if (run && run->client().running()) {
            run->CloseVisualisation();
            WaitEnded(run->client(), 10000);
        }
        ProgramFixture::TearDown();
    }

    void open(const QString& name) {
        chooseFile(folder + u'/' + name + QStringLiteral(".SPG"));
        ui().ffnen1->trigger();
        ASSERT_EQ(model.ProjectName, name);
    }
    bool engineRuns() { return !engine.exited(); }
    QString status() const { return ui().StatusPanel1->text(); }
    bool shownActive() const { return main()->PCUlmoActive() && !ui().ActivePn->isHidden(); }
    QString engineNamed() const {
        return QStringLiteral("Auf Port %1 läuft die Dravix des Projekts „haus“ (Prozess %2)").arg(port).arg(engine.pid());
    }

    EngineTest::TempFolder engineFolder;
    EngineTest::EngineProcess engine;
    QString folder;
    int port = 0;
    TRunController* run = nullptr;
};

// A second program with no project open (or another one) does not show the engine of
// "haus" as its own, names it, and ends it only after a question naming the project.
TEST_F(EngineOfTheProjectTest, AnotherProjectsEngineIsNamedNotShownAndNotEndedUnasked) {
    EXPECT_FALSE(shownActive());
    EXPECT_EQ(status(), engineNamed());
    EXPECT_EQ(ui().WizardMp->text(), "C&ompilieren und starten");
    WritePicture(*main(), QStringLiteral("shots/settings"), "main-window-other-projects-engine");

    // With no project open the run command compiles nothing, with a message about it.
    script.expectMessage();
    RunToEnd(*run, [this] { ui().WizardMp->trigger(); });
    EXPECT_EQ(script.messages.value(0), TRunController::NoProjectText());
    EXPECT_TRUE(engineRuns());

    // The stop command (as a menu left open offers it) asks, naming the project;
    // Return takes "Nein" and the engine runs on.
    script.expect([this](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(QString::fromUtf8("des Projekts „haus“"))) << box->text().toStdString();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        WritePicture(*box, QStringLiteral("shots/settings"), "stop-other-projects-engine");
        QTest::keyClick(box, Qt::Key_Return);
    });
    RunToEnd(*run, [this] { run->EndUlmoBtClick(); });
    EXPECT_TRUE(engineRuns());
    EXPECT_TRUE(status().startsWith("Die Dravix wurde nicht beendet")) << status().toStdString();

    // Another project open: still named, not shown.
    open(QStringLiteral("Wohnung"));
    EXPECT_FALSE(shownActive());
    EXPECT_EQ(status(), engineNamed() + QStringLiteral(", nicht dieses Projekt"));
    EXPECT_TRUE(engineRuns());
}

// Opening the project the engine runs shows it running, opening another names it,
// and back again; the engine of the project open is stopped without a question.
TEST_F(EngineOfTheProjectTest, OpeningAnotherProjectLooksAgain) {
    open(QStringLiteral("haus"));
    EXPECT_TRUE(shownActive());
    EXPECT_EQ(ui().WizardMp->text(), "Ausführung &beenden");
    open(QStringLiteral("Wohnung"));
    EXPECT_FALSE(shownActive());
    EXPECT_EQ(status(), engineNamed() + QStringLiteral(", nicht dieses Projekt"));
    EXPECT_EQ(ui().WizardMp->text(), "C&ompilieren und starten");
    open(QStringLiteral("haus"));
    EXPECT_TRUE(shownActive());
    RunToEnd(*run, [this] { ui().WizardMp->trigger(); });
    EXPECT_FALSE(shownActive());
    ASSERT_TRUE(engine.waitExit(10000)) << engine.output();
    EXPECT_EQ(engine.exitStatus(), EngineTest::EngineProcess::kQuitRequestStatus) << engine.output();
}

// Closing the program while the project's engine runs asks whether it goes on; "Ja"
// is the default, "Nein" stops it before the window goes.
TEST_F(EngineOfTheProjectTest, ClosingAsksWhetherTheEngineGoesOn) {
    open(QStringLiteral("haus"));
    ASSERT_TRUE(shownActive());
    script.expect([](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), TMainF::EngineAtCloseQuestion(QStringLiteral("haus")));
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        WritePicture(*box, QStringLiteral("shots/settings"), "close-while-the-engine-runs");
        box->button(QMessageBox::No)->click();
    });
    main()->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !main()->isVisible(); }, 20000));
    ASSERT_TRUE(engine.waitExit(10000)) << engine.output();
    EXPECT_EQ(engine.exitStatus(), EngineTest::EngineProcess::kQuitRequestStatus) << engine.output();
}

// "Visualisierung" while a client runs that this program did not start: it is
// never ended from here, but handed this project's engine by a later start. One
// of another project that is not connected (its engine does not run here) follows;
// again, it shows this project and stays; one of this project that is not
// connected (at another port) signs on again. A project whose engine does not run
// raises the client running (a later start without parameters), which stays as it is.
TEST_F(EngineOfTheProjectTest, VisualisationHandsTheRunningClientThisProjectsEngine) {
    if (!QFile::exists(QStringLiteral(HA_BIN_DIR "/Lumara"))) GTEST_SKIP() << "Lumara is not built";
    link(QStringLiteral("Lumara"));
    open(QStringLiteral("haus"));
    ASSERT_TRUE(shownActive());
    const QString channel = ClientInstanceSocket(QStringLiteral("Lumara"));
    const auto startOther = [&](QProcess& other, const QString& address, const QString& engineFile) {
        other.start(programDir + QStringLiteral("/Lumara"),
                    {address, QStringLiteral("--engine-file"), engineFile});
        ASSERT_TRUE(other.waitForStarted(10000));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return FindLocalSocketHolder(channel).pid == other.processId(); }, 20000));
    };
    // "Visualisierung" until the status says text (a client still signing on is
    // signed on again, and says so): only a signed-on client answers "läuft bereits".
    const auto askUntil = [&](const QString& text) {
        return QTest::qWaitFor(
            [&] {
                ui().VisualisierungMp->trigger();
                if (!QTest::qWaitFor([&] { return !status().endsWith(QStringLiteral("wird gefragt …")); },
                                     10000))
                    return false;
                if (status() == text) return true;
                QTest::qWait(200);
                return false;
            },
            20000);
    };
    QProcess other;
    startOther(other, QStringLiteral("localhost:%1").arg(port), folder + "/Wohnung.QVP");
    const qint64 otherPid = other.processId();

    QElapsedTimer clock;
    clock.start();
    ui().VisualisierungMp->trigger();
    EXPECT_EQ(status(),
              QStringLiteral("Die Visualisierung des Projekts „Wohnung“ (Prozess %1) wird gefragt …")
                  .arg(otherPid));
    const QString followed =
        QStringLiteral("Die Visualisierung des Projekts „Wohnung“ (Prozess %1) wechselt zu diesem Projekt")
            .arg(otherPid);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == followed; }, 10000)) << status().toStdString();
    std::printf("the running client followed %lld ms after \"Visualisierung\"\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_FALSE(run->client().running()) << "no second client";

    // Again: signed on to this project's engine, it stays.
    const QString stays =
        QStringLiteral("Die Visualisierung des Projekts „haus“ (Prozess %1) läuft bereits").arg(otherPid);
    EXPECT_TRUE(askUntil(stays)) << status().toStdString();

    // Another project whose engine does not run: the running client is raised, untouched.
    open(QStringLiteral("Wohnung"));
    ui().VisualisierungMp->trigger();
    const QString raised = QStringLiteral("(Prozess %1) läuft bereits").arg(otherPid);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status().endsWith(raised); }, 10000)) << status().toStdString();
    EXPECT_EQ(FindLocalSocketHolder(channel).pid, otherPid);
    EXPECT_FALSE(run->client().running());
    other.terminate();
    ASSERT_TRUE(other.waitForFinished(10000));

    // A client of this project that is not connected (another port) signs on again.
    open(QStringLiteral("haus"));
    QProcess lost;
    startOther(lost, QStringLiteral("localhost:%1").arg(EngineTest::FreePort()), folder + "/haus.QVP");
    ui().VisualisierungMp->trigger();
    const QString again =
        QStringLiteral("Die Visualisierung des Projekts „haus“ (Prozess %1) meldet sich neu an")
            .arg(lost.processId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == again; }, 10000)) << status().toStdString();
    EXPECT_TRUE(askUntil(QStringLiteral("Die Visualisierung des Projekts „haus“ (Prozess %1) läuft bereits")
                             .arg(lost.processId())))
        << status().toStdString();
    lost.terminate();
    ASSERT_TRUE(lost.waitForFinished(10000));
}

// The everyday road: a client started from a menu (no engine file) is signed on to
// this project's engine at 127.0.0.1; "Visualisierung" hands it "localhost" and
// the project's engine file: the same engine and project, so it only comes to
// the front ("läuft bereits"), never signs off to "change" to it (while its own
// sign-on is still under way it may say it signs on).
TEST_F(EngineOfTheProjectTest, VisualisationOfAClientSignedOnToThisEngineOnlyRaisesIt) {
    if (!QFile::exists(QStringLiteral(HA_BIN_DIR "/Lumara"))) GTEST_SKIP() << "Lumara is not built";
    link(QStringLiteral("Lumara"));
    open(QStringLiteral("haus"));
    ASSERT_TRUE(shownActive());
    const QString channel = ClientInstanceSocket(QStringLiteral("Lumara"));
    QProcess menu;
    menu.start(programDir + QStringLiteral("/Lumara"), {QStringLiteral("127.0.0.1:%1").arg(port)});
    ASSERT_TRUE(menu.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FindLocalSocketHolder(channel).pid == menu.processId(); }, 20000));
    const QString stays =
        QStringLiteral("Die Visualisierung des Projekts „haus“ (Prozess %1) läuft bereits").arg(menu.processId());
    QStringList said;
    // until it is signed on (a client still signing on is signed on again)
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            ui().VisualisierungMp->trigger();
            if (!QTest::qWaitFor([&] { return !status().endsWith(QStringLiteral("wird gefragt …")); }, 10000))
                return false;
            said << status();
            if (status() == stays) return true;
            QTest::qWait(300);
            return false;
        },
        20000))
        << said.join(u'|').toStdString();
    // signed on now: every further "Visualisierung" only raises it
    for (int again = 0; again < 3; ++again) {
        ui().VisualisierungMp->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !status().endsWith(QStringLiteral("wird gefragt …")); }, 10000));
        EXPECT_EQ(status(), stays);
    }
    EXPECT_EQ(menu.state(), QProcess::Running);
    menu.terminate();
    ASSERT_TRUE(menu.waitForFinished(10000));
}

} // namespace

} // namespace quintor
