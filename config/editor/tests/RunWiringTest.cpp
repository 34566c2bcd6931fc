// The wizard command of the main window on the example home: compiled, the engine started
// here without hardware, the caption "Ausführung &beenden", and the same command stopping
// it; a faulty macro line opens the object editor at that line. Pictures of the windows
// go to pictures/ in the build folder.
#include "config/editor/tests/ProgramFixture.h"

#include "config/editor/tests/MessageWindowsControls.h"
#include "config/editor/EndOnSignal.h"
#include "config/editor/RunWiring.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectFileReader.h"
#include "config/objedit/MakroPage.h"
#include "config/objedit/ObjDefF.h"
#include "testsupport/windows/ObjDefFControls.h"
#include "testsupport/windows/MakroPageControls.h"
#include "config/run/RunController.h"
#include "testsupport/windows/RunControllerTestAccess.h"
#include "common/qt/PeerCall.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/SilentListener.h"
#include "testsupport/config/PeerServiceTestAccess.h"
#include "testsupport/qt/SimPeers.h"
#include "config/peers/PeerService.h"
#include "testsupport/qt/WritePicture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>

#include <csignal>
#include <utility>

namespace quintor {

namespace {

void Picture(QWidget& w, const char* name) {
    WritePicture(w, QStringLiteral("pictures"), QString::fromLatin1(name));
}

class RunWiringTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (const char* name : {"ZephCompile", "Dravix"})
            if (!QFile::exists(QStringLiteral(HA_BIN_DIR "/") + QString::fromLatin1(name)))
                GTEST_SKIP() << name << " is not built";
        link(QStringLiteral("ZephCompile"));
        link(QStringLiteral("Dravix"));
        port = EngineTest::FreePort();
        storeSettings([this](ProjectModel& m, ProgramSettings&) {
            m.EinstData.CentTypeName = QStringLiteral("PC");
            m.EinstData.IPDravx = QStringLiteral("127.0.0.1");
            m.EinstData.PortDravx = port;
        });
        settings.FirstRun = false;
        start();
        // The example home, opened as the open command does.
        project = dataDir() + QStringLiteral("/Haus.SPG");
        QFile::copy(QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG"), project);
        model.ClearProject();
        ASSERT_EQ(LoadProjectFile(model, settings, project), LoadResult::Loaded);
        model.ProjectName = QStringLiteral("Haus");
        model.EinstData.IPDravx = QStringLiteral("127.0.0.1");
        model.EinstData.PortDravx = port;
        model.EinstData.HardwareDisabled = true; // the key pressed at start
        run = WireRunController(*program, settings, [this](const QString& object, int line, const QString& message) {
            jumps << QStringLiteral("%1:%2:%3").arg(object).arg(line).arg(message);
            if (openEditor) program->GoToObj(object, line, message);
        });
        RunControllerTestAccess::pauses(*run).afterStopRequest = 200;
    }
    void TearDown() override {
        if (run && run->engine().running()) {
            run->engine().kill();
            WaitEnded(run->engine(), 5000);
        }
        ProgramFixture::TearDown();
    }

    int port = 0;
    QString project;
    TRunController* run = nullptr;
    QStringList jumps;
    bool openEditor = false; // the jump opens the object editor, as the program wires it
};

TEST_F(RunWiringTest, TheWizardStartsAndStopsTheEngineOnTheExampleHome) {
    TMainF& w = *main();
    EXPECT_EQ(MainFControls(w).WizardMp->text(), QStringLiteral("C&ompilieren und starten"));
    EXPECT_TRUE(MainFControls(w).WizardMp->isEnabled());
    Picture(w, "run-main-stopped");

    RunToEnd(*run, [&] { MainFControls(w).WizardMp->trigger(); });
    ASSERT_TRUE(w.PCUlmoActive()) << script.messages.join(u'\n').toStdString();
    EXPECT_EQ(MainFControls(w).WizardMp->text(), QStringLiteral("Ausführung &beenden"));
    EXPECT_TRUE(MainFControls(w).EndUlmoBt->isVisible());
    EXPECT_FALSE(MainFControls(w).WizardBt->isVisible());
    EXPECT_FALSE(MainFControls(w).ActivePn->isHidden());
    EXPECT_EQ(program->HdwInterfacesF->findChild<QLabel*>("PCDravixActivePn")->text(), QStringLiteral("aktiv"));
    EXPECT_TRUE(QFile::exists(dataDir() + QStringLiteral("/Haus.QVP")));
    Picture(w, "run-main-running");
    Picture(*program->HdwInterfacesF, "run-hardware-running");

    RunToEnd(*run, [&] { MainFControls(w).WizardMp->trigger(); });
    EXPECT_FALSE(w.PCUlmoActive());
    EXPECT_EQ(MainFControls(w).WizardMp->text(), QStringLiteral("C&ompilieren und starten"));
    EXPECT_TRUE(WaitEnded(run->engine(), 10000));
    EXPECT_EQ(run->engine().exitStatus(), EngineTest::EngineProcess::kQuitRequestStatus);
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'\n').toStdString();
}

// An engine that accepts and never answers: the stop command leaves the window
// painted and taking input, its run commands disabled under the wait cursor, and
// shows the failure once the call's deadline has passed.
TEST_F(RunWiringTest, ASilentEngineLeavesTheWindowResponsiveAndFailsAfterTheDeadline) {
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    model.EinstData.PortDravx = silent.port();
    RunControllerTestAccess::pauses(*run).engineCallLimit = 1500;
    run->setPcEngineActive(QStringLiteral("3.79"), true);
    TMainF& w = *main();
    w.show();
    ASSERT_TRUE(MainFControls(w).WizardMp->isEnabled());

    int ticks = 0;
    int earlyMessages = 0;
    bool seenWaiting = false;
    QElapsedTimer clock;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        if (clock.elapsed() < 1400) earlyMessages += script.messages.size() - 1; // after the question
        if (!run->busy() || seenWaiting) return;
        // While the call waits: painted, the run commands off, the wait cursor on.
        seenWaiting = !MainFControls(w).WizardMp->isEnabled() && !MainFControls(w).EndUlmoBt->isEnabled() &&
                      !MainFControls(w).RunTBtn->isEnabled() && QApplication::overrideCursor() &&
                      QApplication::overrideCursor()->shape() == Qt::WaitCursor && !w.grab().isNull();
        if (seenWaiting) Picture(w, "run-main-waiting");
    });
    tick.start(20);
    clock.start();
    // The silent stand-in is a program of this test, not the project's engine: asked
    // first, the stop goes on.
    script.expectMessage(QMessageBox::Yes);
    script.expectMessage(); // the failure, answered with OK
    EXPECT_FALSE(RunToEnd(*run, [&] { MainFControls(w).WizardMp->trigger(); }));
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_GE(ticks, 20) << "the event loop stood still";
    EXPECT_TRUE(seenWaiting);
    EXPECT_EQ(earlyMessages, 0);
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_TRUE(script.messages[0].endsWith(QStringLiteral("Trotzdem beenden?"))) << script.messages[0].toStdString();
    EXPECT_EQ(script.messages[1], QStringLiteral("Fehler beim Beenden der Dravix"));
    EXPECT_TRUE(MainFControls(w).WizardMp->isEnabled());
    EXPECT_TRUE(MainFControls(w).RunTBtn->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.PCUlmoActive());
    silent.close();
    clock.start();
    while (TPeerCall::givenUpPending() > 0 && clock.elapsed() < 20000)
        PauseWithEvents(10);
}

// A program that holds the engine's port, takes connections and never answers:
// the engine started here ends at once (its port is taken), and that is reported
// then, not when a call to the port holder gives up; the status line says what
// happens meanwhile and what became of it.
// The engine started here is killed: within the time the window takes to see its
// child's end it shows that the engine ended (no "aktiv", the start command offered),
// and the start command starts it again; the central's address may be a network name.
TEST_F(RunWiringTest, AKilledEngineIsShownEndedAndStartedAgain) {
    TMainF& w = *main();
    QLabel* hardwareState = program->HdwInterfacesF->findChild<QLabel*>("PCDravixActivePn");
    for (const QString& address : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        SCOPED_TRACE(address.toStdString());
        model.EinstData.IPDravx = address;
        model.EinstData.IPCentr = address;
        RunToEnd(*run, [&] { MainFControls(w).WizardMp->trigger(); });
        ASSERT_TRUE(w.PCUlmoActive()) << script.messages.join(u'\n').toStdString();
        EXPECT_FALSE(MainFControls(w).ActivePn->isHidden());
        run->engine().kill();
        QElapsedTimer clock;
        clock.start();
        while (w.PCUlmoActive() && clock.elapsed() < 20000)
            PauseWithEvents(10);
        EXPECT_FALSE(w.PCUlmoActive());
        EXPECT_TRUE(MainFControls(w).ActivePn->isHidden());
        EXPECT_TRUE(MainFControls(w).WizardBt->isVisible());
        EXPECT_FALSE(MainFControls(w).EndUlmoBt->isVisible());
        EXPECT_EQ(MainFControls(w).WizardMp->text(), QStringLiteral("C&ompilieren und starten"));
        EXPECT_NE(hardwareState->text(), QStringLiteral("aktiv"));
        EXPECT_EQ(MainFControls(w).StatusPanel1->text(), QStringLiteral("Die Dravix wurde durch ein Signal (SIGKILL) beendet"));
        Picture(w, "run-main-engine-killed");
        // Started again, and stopped by the same command.
        RunToEnd(*run, [&] { MainFControls(w).WizardMp->trigger(); });
        ASSERT_TRUE(w.PCUlmoActive()) << script.messages.join(u'\n').toStdString();
        RunToEnd(*run, [&] { MainFControls(w).WizardMp->trigger(); });
        EXPECT_FALSE(w.PCUlmoActive());
        EXPECT_TRUE(WaitEnded(run->engine(), 10000));
        EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'\n').toStdString();
    }
}

TEST_F(RunWiringTest, APortHolderThatNeverAnswersIsReportedAsSoonAsTheEngineEnds) {
    SilentListener holder;
    ASSERT_GT(holder.port(), 0);
    model.EinstData.PortDravx = holder.port();
    RunControllerTestAccess::pauses(*run).engineCallLimit = 600000;
    RunControllerTestAccess::pauses(*run).engineAnswerLimit = 600000;
    PeerServiceTestAccess::library(*program->Peers)
        .SetCallTimeouts(600000, 600000); // only our engine's end may end the wait
    TMainF& w = *main();
    w.show();
    QStringList status;
    QObject::connect(run, &TRunController::statusText, [&](const QString& text) { status << text; });
    script.expectMessage();
    bool finished = false;
    QObject::connect(run, &TRunController::commandFinished, [&] { finished = true; });

    MainFControls(w).WizardMp->trigger();
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 60000));
    const QString taken = QStringLiteral("Port %1 ist belegt: dort empfängt schon das Programm „%2“ (Prozess %3). "
                                         "Die Dravix wurde beendet.")
                              .arg(holder.port())
                              .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                              .arg(::getpid());
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Fehler beim Starten der Dravix\n") + taken});
    EXPECT_EQ(status,
              QStringList(
                  {QStringLiteral("Die Dravix wird gestartet …"),
                   QStringLiteral("Fehler beim Starten der Dravix: Port %1 ist belegt").arg(holder.port())}));
    EXPECT_EQ(MainFControls(w).StatusPanel1->text(), status.value(1));
    EXPECT_FALSE(w.PCUlmoActive());
    Picture(w, "run-main-port-taken");
    PeerServiceTestAccess::library(*program->Peers).SetCallTimeouts(0, 0);
    holder.close();
    QElapsedTimer clock;
    clock.start();
    while (TPeerCall::givenUpPending() > 0 && clock.elapsed() < 20000)
        PauseWithEvents(10);
}

// Closing with a gateway that was registered and has gone silent: the status line
// says that the program closes and what it waits for, no command can start, and
// the window closes at the close's limit although the unregistration calls alone
// would wait much longer.
TEST_F(RunWiringTest, ClosingWithASilentGatewayShowsItAndEndsAtTheLimit) {
    SilentListener gateway;
    ASSERT_GT(gateway.port(), 0);
    auto* entry = new THdwInterface;
    entry->Name = QStringLiteral("GatewayStumm");
    entry->IType = 10;
    entry->SysID = 6000;
    entry->IPAdr = QStringLiteral("127.0.0.1:") + QString::number(gateway.port());
    entry->Connected = true; // registered earlier
    model.HdwInterfList.add(entry->Name, entry);
    PeerServiceTestAccess::setPeerDeadline(*program->Peers, 600000);
    TMainF& w = *main();
    MainFTestAccess::setUnregisterGrace(w, 600000); // only the close's own limit ends the wait
    PeerServiceTestAccess::library(*program->Peers).SetCallTimeouts(600000, 600000);
    w.show();
    bool closed = false;
    QObject::connect(&w, &TMainF::closed, [&] { closed = true; });

    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(MainFControls(w).StatusPanel1->text(),
              QStringLiteral("Das Programm wird beendet: Abmeldung bei Zentrale und Gateways …"));
    EXPECT_FALSE(w.menuBar()->isEnabled());
    EXPECT_FALSE(MainFControls(w).ToolBar1->isEnabled());
    Picture(w, "close-silent-gateway");
    ASSERT_TRUE(WaitUntil([&] { return closed; }, 60000));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(entry->Connected);
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'\n').toStdString();
    PeerServiceTestAccess::library(*program->Peers).SetCallTimeouts(0, 0);
    gateway.close();
    QElapsedTimer clock;
    clock.start();
    while (TPeerCall::givenUpPending() > 0 && clock.elapsed() < 20000)
        PauseWithEvents(10);
}

// SIGTERM while the engine runs and the project has an unsaved change: no window
// asks, the change is in the automatic backup beside the project file (the project
// file itself unchanged), the engine has ended and the main window closed.
TEST_F(RunWiringTest, SigtermKeepsTheUnsavedChangeInTheBackupAndEndsTheEngine) {
    QObject handling;
    EndOnSignals(*program, settings, *run, &handling);
    ASSERT_TRUE(RunToEnd(*run, [&] { MainFControls(*main()).WizardMp->trigger(); }));
    ASSERT_TRUE(main()->PCUlmoActive());
    const pid_t engine = run->engine().pid();
    ASSERT_GT(engine, 0);
    CreateObj(model, QStringLiteral("Kellerlicht"), true, false);
    model.ProjectChanged = true;
    bool closed = false;
    QObject::connect(main(), &TMainF::closed, [&closed] { closed = true; });

    ::kill(::getpid(), SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (!closed && clock.elapsed() < 30000)
        PauseWithEvents(10);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'\n').toStdString();
    EXPECT_FALSE(run->engine().running());
    EXPECT_NE(::kill(engine, 0), 0) << "the engine still runs";
    for (const auto& [file, kept] : {std::pair{dataDir() + QStringLiteral("/Haus.SPA"), true}, std::pair{project, false}}) {
        ProjectModel read;
        read.InitGlobalDefs();
        ASSERT_EQ(LoadProjectFile(read, settings, file), LoadResult::Loaded) << file.toStdString();
        EXPECT_EQ(read.ObjList.contains(QStringLiteral("Kellerlicht")), kept) << file.toStdString();
    }
}

TEST_F(RunWiringTest, AFaultyMacroLineOpensTheObjectEditorAtThatLine) {
    TPSObj* door = model.ObjList.find(QStringLiteral("Haustuer"));
    ASSERT_NE(door, nullptr);
    door->AnwList.setText(1, QStringLiteral("-Lampe einschalten"));
    model.ProjectChanged = true;
    RunToEnd(*run, [&] { ui().RunTBtn->trigger(); });
    ASSERT_EQ(jumps.size(), 1) << model.SysMsgList.count();
    EXPECT_TRUE(jumps[0].startsWith(QStringLiteral("Haustuer:2:Syntaxfehler in Zeile: Lampe einschalten")))
        << jumps[0].toStdString();
    EXPECT_TRUE(jumps[0].contains(QStringLiteral(" - Objektname nicht gefunden"))) << jumps[0].toStdString();
    EXPECT_FALSE(main()->PCUlmoActive());
    EXPECT_TRUE(ui().ToolBar1->isEnabled());
    // The listing as the message list shows it.
    program->MsgListF->show();
    Picture(*program->MsgListF, "run-listing");
    EXPECT_TRUE(MsgListFControls(*program->MsgListF).MsgBoxMe->toPlainText().contains(QStringLiteral("Objektname nicht gefunden")));
}

// The program's own road: the macro typed on the object editor's macro page, a
// compile with ZephCompile, the faulty line selected in the editor that the
// fault opens, mended there, and the next compile succeeds.
TEST_F(RunWiringTest, ACompileFaultSelectsItsTypedLineInTheObjectEditor) {
    openEditor = true;
    TPSObj* door = model.ObjList.find(QStringLiteral("Haustuer"));
    ASSERT_NE(door, nullptr);
    const QStringList typed = {QStringLiteral("wenn Haustuer geöffnet dann"), QStringLiteral("  Licht_Wohnzimmer einschalten"),
                               QString(), QStringLiteral("  Lampe einschalten"), QStringLiteral("endewenn")};
    script.expect([&](QDialog& d) {
        auto* f = dynamic_cast<TObjDefF*>(&d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(ObjDefFControls(*f).PageControl->currentWidget(), ObjDefFControls(*f).MakroPg);
        MakroPageControls(*ObjDefFControls(*f).macroPage()).AnwMBox->setPlainText(typed.join(u'\n'));
        ObjDefFControls(*f).OKBtn->click();
    });
    main()->hooks().openObjectEditor(door->OwnP, 2, 0);
    ASSERT_EQ(door->AnwList.count(), 5);
    EXPECT_EQ(door->AnwList.text(3), QStringLiteral("-  Lampe einschalten"));

    script.expect([&](QDialog& d) {
        auto* f = dynamic_cast<TObjDefF*>(&d);
        ASSERT_NE(f, nullptr);
        TMakroPage& page = *ObjDefFControls(*f).macroPage();
        EXPECT_EQ(MakroPageControls(page).AnwMBox->textCursor().selectedText(), QStringLiteral("  Lampe einschalten"));
        EXPECT_TRUE(MakroPageControls(page).PgmErrPn->isVisible());
        EXPECT_TRUE(MakroPageControls(page).PgmErrLb->text().contains(QStringLiteral("Objektname nicht gefunden")))
            << MakroPageControls(page).PgmErrLb->text().toStdString();
        Picture(*f, "run-objdef-fault");
        MakroPageControls(page).AnwMBox->textCursor().insertText(QStringLiteral("  Licht_Wohnzimmer ausschalten"));
        ObjDefFControls(*f).OKBtn->click();
    });
    RunToEnd(*run, [&] { ui().RunTBtn->trigger(); });
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_TRUE(jumps[0].startsWith(QStringLiteral("Haustuer:4:"))) << jumps[0].toStdString();
    EXPECT_EQ(door->AnwList.text(3), QStringLiteral("-  Licht_Wohnzimmer ausschalten"));

    RunToEnd(*run, [&] { ui().RunTBtn->trigger(); });
    EXPECT_EQ(jumps.size(), 1);
    QFile listing(dataDir() + QStringLiteral("/Haus.LST"));
    if (!listing.exists()) listing.setFileName(dataDir() + QStringLiteral("/Act_File.LST"));
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    EXPECT_EQ(listing.readLine().trimmed(), QByteArray("SUCCESS"));
}

} // namespace

} // namespace quintor
