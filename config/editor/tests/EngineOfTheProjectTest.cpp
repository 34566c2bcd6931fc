// Whose engine and whose client: the program shows "aktiv" only for the engine that
// runs the project open (opening another looks again and names the one that runs),
// ends another's engine only after a question naming its project, asks at its close
// whether the engine goes on running, and "Visualisierung" replaces a client of
// another project by one of the project open. A real engine (and client) on a free port.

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
    EXPECT_EQ(engine.exitStatus(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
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
    EXPECT_EQ(engine.exitStatus(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

// "Visualisierung" while a client of another project runs (not started here): that
// client is ended and one on this project's engine started; the status line says so.
TEST_F(EngineOfTheProjectTest, VisualisationReplacesAClientOfAnotherProject) {
    if (!QFile::exists(QStringLiteral(HA_BIN_DIR "/Lumara"))) GTEST_SKIP() << "Lumara is not built";
    link(QStringLiteral("Lumara"));
    open(QStringLiteral("haus"));
    ASSERT_TRUE(shownActive());
    QProcess other;
    other.start(programDir + QStringLiteral("/Lumara"),
                {QStringLiteral("localhost:%1").arg(port), QStringLiteral("--engine-file"), folder + "/Wohnung.QVP"});
    ASSERT_TRUE(other.waitForStarted(10000));
    const qint64 otherPid = other.processId();
    const QString channel = ClientInstanceSocket(QStringLiteral("Lumara"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FindLocalSocketHolder(channel).pid == otherPid; }, 20000));

    QElapsedTimer clock;
    clock.start();
    ui().VisualisierungMp->trigger();
    EXPECT_EQ(status(), QStringLiteral("Die Visualisierung des Projekts „Wohnung“ (Prozess %1) wird beendet …")
                            .arg(otherPid));
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return FindLocalSocketHolder(channel).pid == run->client().pid(); }, 10000));
    const PortHolder client = FindLocalSocketHolder(channel);
    EXPECT_TRUE(client.runsEngineFile(folder + "/haus.QVP")) << client.engineFile.toStdString();
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(status(), QStringLiteral("Die Visualisierung des Projekts „Wohnung“ (Prozess %1) wurde beendet und "
                                       "für dieses Projekt neu gestartet")
                            .arg(otherPid))
        << status().toStdString();

    // Again: the client shows this project and stays.
    const pid_t shown = run->client().pid();
    ui().VisualisierungMp->trigger();
    EXPECT_EQ(run->client().pid(), shown);
    EXPECT_EQ(status(), QStringLiteral("Die Visualisierung des Projekts „haus“ (Prozess %1) läuft bereits").arg(shown));
}

} // namespace

} // namespace quintor
