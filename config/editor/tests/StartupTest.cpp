// The program's start-up step, the key that switches the hardware off, the
// automatic loading of the last project and what closing stores.

#include "config/editor/tests/ProgramFixture.h"

#include "common/qt/Clock.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectFileWriter.h"
#include "config/peers/PeerRegistration.h"
#include "config/peers/PeerService.h"
#include "testsupport/SilentListener.h"
#include "testsupport/config/PeerServiceTestAccess.h"
#include "testsupport/qt/SimPeers.h"

#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

namespace quintor {

namespace {

using StartupTest = ProgramFixture;

// The box comes up during start(), so its answer has to be set up beforehand. After that the test
// covers the whole first run: an empty project with just the clock, menus enabled, and the
// first-run mark stored at closing.
TEST_F(StartupTest, FirstStartOnEmptyFoldersShowsTheFirstRunBoxAndAnEmptyProject) {
    script.expectMessage();
    start();
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages[0].startsWith("Hinweise beim ersten Programmstart"));
    EXPECT_EQ(main()->windowTitle(), "Quintor ZephX");
    EXPECT_EQ(main()->pos(), QPoint(0, 0));
    ASSERT_EQ(model.ObjList.count(), 1);
    EXPECT_EQ(model.ObjList.text(0), "Uhr");
    EXPECT_EQ(ui().ProjNamLb->text(), "...");
    // Start-up is over at step 2, and the timer then runs at its slow pace of 30000 ms, one tick
    // every half minute.
    EXPECT_EQ(main()->startStep(), 2);
    EXPECT_EQ(ui().ATimer->interval(), 30000);
    for (QMenu* menu : {ui().ProjectHM, ui().ExecuteHM, ui().ConfigHM})
        EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(ui().ToolBar1->isEnabled());
    EXPECT_TRUE(ui().MenHdw->isEnabled());
    EXPECT_TRUE(ui().ModulAuswBtn->isEnabled());
    EXPECT_FALSE(model.ModuleTable.empty()); // the catalogue was read
    EXPECT_FALSE(model.ProjectChanged);
    EXPECT_TRUE(beeps.empty());

    // Start-up itself does not store the first-run mark: before the close the settings are either
    // empty or lack it, and close() writes it.
    EXPECT_TRUE(settingsFile().isEmpty() || !settingsFile().contains("FIRSTRUN"));
    EXPECT_TRUE(main()->close());
    const QByteArray stored = settingsFile();
    EXPECT_TRUE(stored.contains("FIRSTRUN"));

    // A fresh model and fresh settings are loaded, so the values checked below can come only from
    // what the close stored, not from the running program.
    ProjectModel again;
    ProgramSettings s;
    s.ProgramDir = programDir;
    LoadSettings(again, s);
    EXPECT_FALSE(s.FirstRun);
    EXPECT_EQ(again.EinstData.CentTypeCount, static_cast<THdwInterfacesF&>(*program->HdwInterfacesF).centralTypeCount());
    EXPECT_EQ(again.EinstData.MainWinTop, 0);
}

class AutoloadTest : public ProgramFixture {
protected:
    // The base set-up runs first. Then the project file is saved, and last the settings that name
    // it with AutoLoad on, so a later start() finds both. "Flurlicht" is the marker: an empty
    // project has the clock alone, so its presence shows that this file was loaded.
    void SetUp() override {
        ProgramFixture::SetUp();
        // A saved project "Haus" with one more object than the clock.
        ProjectModel m;
        ProgramSettings s;
        s.ProgramDir = programDir;
        s.DataDir = dataDir();
        QDir().mkpath(dataDir());
        CreateClockObj(m);
        CreateObj(m, "Flurlicht", true, false);
        m.ProjectName = "Haus";
        projectFile = dataDir() + "/Haus.SPG";
        ASSERT_TRUE(SaveProjectFile(m, s, projectFile, SaveMode::Normal));
        storeSettings([this](ProjectModel& sm, ProgramSettings&) {
            sm.ProjectFileName = projectFile;
            sm.EinstData.AutoLoad = true;
        });
    }
    QString projectFile;
};

TEST_F(AutoloadTest, LastProjectOpensAndShowsItsName) {
    start();
    EXPECT_EQ(ui().ProjNamLb->text(), "Haus");
    EXPECT_EQ(model.ProjectName, "Haus");
    EXPECT_TRUE(model.ObjList.contains("Flurlicht"));
    EXPECT_TRUE(ui().ActivePn->isHidden());
}

// What a signal end kept (".SPA", newer than the project file) is offered at the
// next start; taken, it is the project, unsaved, until the user saves it.
TEST_F(AutoloadTest, ANewerAutomaticBackupIsOfferedAtTheNextStart) {
    // "Neuelampe" is in this model but not in the project file that SetUp() saved. Finding it
    // after a start therefore tells which of the two files was opened.
    ProjectModel kept;
    ProgramSettings s;
    s.DataDir = dataDir();
    CreateClockObj(kept);
    CreateObj(kept, "Flurlicht", true, false);
    CreateObj(kept, "Neuelampe", true, false);
    // The save is given the project file's own name; the AutoBackup mode puts the result beside it
    // as ".SPA" and leaves the project file as it was.
    ASSERT_TRUE(SaveProjectFile(kept, s, projectFile, SaveMode::AutoBackup));
    const QString backup = dataDir() + "/Haus.SPA";
    QFile spa(backup); // a minute later than the project file
    ASSERT_TRUE(spa.open(QIODevice::ReadWrite));
    // Both files were written moments apart and could carry the same time, so the backup is moved
    // 60 s ahead to be clearly newer. setFileTime() needs the file open, hence the open() before
    // it.
    spa.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    spa.close();
    // The bytes of the project file before the start. They are compared again after the backup was
    // taken, to show that taking it writes nothing to the project file.
    const QByteArray original = [&] {
        QFile f(projectFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    script.expectMessage(QMessageBox::Yes);
    start();
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages[0].startsWith("Es gibt eine automatische Sicherung " + backup))
        << script.messages[0].toStdString();
    EXPECT_TRUE(model.ObjList.contains("Neuelampe"));
    EXPECT_EQ(model.ProjectFileName, projectFile);
    EXPECT_EQ(ui().ProjNamLb->text(), "Haus");
    // The project counts as changed because its content now differs from the file it is named
    // after.
    EXPECT_TRUE(model.ProjectChanged);
    QFile f(projectFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);

    // Declined, the project file opens and the backup stays.
    program.reset();
    // The model outlives the program, so it still holds "Neuelampe" from the first start. It is
    // emptied after the program is gone and before the next one is made, otherwise the check for
    // the declined backup would see old content.
    model.ClearProject();
    script.expectMessage(QMessageBox::No);
    start();
    // The script goes on counting over several starts: one message from the first and one from
    // this one make 2.
    EXPECT_EQ(script.messages.size(), 2);
    EXPECT_FALSE(model.ObjList.contains("Neuelampe"));
    EXPECT_TRUE(model.ObjList.contains("Flurlicht"));
    EXPECT_TRUE(QFile::exists(backup));

    // "Öffnen" of the project offers the backup as well.
    script.expect([&](QDialog& d) {
        auto* files = qobject_cast<QFileDialog*>(&d);
        ASSERT_NE(files, nullptr) << d.windowTitle().toStdString();
        files->selectFile(projectFile);
        // accept() is protected in QFileDialog but public in QDialog, so the call goes through the
        // base class; being virtual, it still runs the file dialog's own version.
        static_cast<QDialog*>(files)->accept();
    });
    script.expectMessage(QMessageBox::Yes);
    // The trigger runs the file dialog and then the question, so both answers are set up above in
    // that order.
    ui().OpenTBtn->trigger();
    ASSERT_EQ(script.messages.size(), 3);
    EXPECT_TRUE(script.messages[2].startsWith("Es gibt eine automatische Sicherung " + backup))
        << script.messages[2].toStdString();
    EXPECT_TRUE(model.ObjList.contains("Neuelampe"));
    EXPECT_EQ(model.ProjectFileName, projectFile);
    EXPECT_TRUE(model.ProjectChanged);
}

// AutoLoad is on here and a project is waiting, so the empty project at the end shows that the key
// press stopped the loading too.
TEST_F(AutoloadTest, KeyInTheFirstSecondSwitchesTheHardwareOffAndSkipsTheProject) {
    script.expectMessage();
    // The program is made by hand instead of through start(), which leaves room to queue the key
    // press before the first tick.
    program = std::make_unique<QuintordeskProgram>(model, settings);
    // With the timer stopped, the start-up step runs just when the test calls tick(), not at a
    // moment that depends on the machine.
    ui().ATimer->stop();
    // A press waiting when the key window opens.
    QCoreApplication::postEvent(main(), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    MainFTestAccess::tick(*main());
    finishStartUp(*main());
    ui().ATimer->stop();
    EXPECT_EQ(beeps, std::vector<BeepKind>{BeepKind::Error});
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0], "Hardwareverbindung deaktiviert.");
    EXPECT_TRUE(main()->hwKeyPressed());
    EXPECT_TRUE(model.EinstData.HardwareDisabled);
    EXPECT_FALSE(model.EinstData.DravxInCent);
    EXPECT_EQ(ui().ProjNamLb->text(), "...");
    EXPECT_FALSE(model.ObjList.contains("Flurlicht"));
    EXPECT_TRUE(model.ObjList.contains("Uhr"));

    // Later presses change nothing.
    MainFTestAccess::tick(*main());
    // sendEvent() delivers at once and leaves the event to the caller, so it can live on the
    // stack. The earlier press was posted, and a posted event must come from the heap because the
    // queue deletes it.
    QKeyEvent late(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QCoreApplication::sendEvent(main(), &late);
    EXPECT_EQ(beeps.size(), 1u);
    EXPECT_EQ(script.messages.size(), 1);
}

TEST_F(StartupTest, ClosingWithChangesAsksAndCancelKeepsWindowAndSettings) {
    script.expectMessage();
    start();
    // The first close writes the settings, so the copy taken below is a real stored state to
    // compare with.
    EXPECT_TRUE(main()->close()); // writes the settings once
    main()->show();
    const QByteArray before = settingsFile();
    // The new position makes the settings differ from the stored ones. Without it a wrongly
    // written file could look the same as before, and the check after Cancel would prove nothing.
    main()->move(40, 30);
    model.ProjectChanged = true;
    script.expectMessage(QMessageBox::Cancel);
    EXPECT_FALSE(main()->close());
    EXPECT_EQ(script.messages.last(), TMainF::UnsavedQuestion());
    EXPECT_TRUE(main()->isVisible());
    EXPECT_EQ(settingsFile(), before);

    // "No" gives up the project's changes but still closes, and the close stores the settings with
    // the moved window.
    script.expectMessage(QMessageBox::No);
    EXPECT_TRUE(main()->close());
    EXPECT_NE(settingsFile(), before);
}

// The close sequence: the closing steps, then the unregistration at a gateway
// that has gone silent, each call given up after its grace, then the close. A
// second close meanwhile neither asks again nor closes.
TEST_F(StartupTest, ClosingUnregistersFirstAndASilentGatewayDoesNotHoldIt) {
    script.expectMessage();
    start();
    SilentListener gateway;
    ASSERT_NE(gateway.port(), 0);
    auto* entry = new THdwInterface;
    entry->Name = "CCU";
    entry->IType = 10;
    entry->SysID = 6000;
    entry->IPAdr = "127.0.0.1:" + QString::number(gateway.port());
    entry->Connected = true; // registered earlier
    model.HdwInterfList.add(entry->Name, entry);
    PeerServiceTestAccess::setRegisterPause(*program->Registration, 1);
    // The deadline is ten times the 60000 that WaitUntil() allows below, so a close within the
    // wait cannot have come from the deadline.
    PeerServiceTestAccess::setPeerDeadline(*program->Peers, 600000); // only the grace ends a call
    // close() returns false while the unregistration is running, so its result does not tell when
    // the window is really gone. The closed signal does.
    bool closed = false;
    QObject::connect(main(), &TMainF::closed, [&] { closed = true; });
    model.ProjectChanged = true;
    script.expectMessage(QMessageBox::No);
    const int asked = script.messages.size();

    EXPECT_FALSE(main()->close()); // the unregistration runs first
    EXPECT_EQ(script.messages.size(), asked + 1);
    EXPECT_TRUE(main()->isVisible());
    // No answer is set up for this second close; the unchanged message count shows that it asked
    // nothing.
    EXPECT_FALSE(main()->close());
    EXPECT_EQ(script.messages.size(), asked + 1);
    ASSERT_TRUE(WaitUntil([&] { return closed; }, 60000));
    EXPECT_FALSE(main()->isVisible());
    // The entry is marked as not connected even though the gateway never answered.
    EXPECT_FALSE(entry->Connected);
    EXPECT_FALSE(program->Registration->registered());
}

TEST_F(StartupTest, ForcedExceptionIsLoggedWithTheLastFiveMessages) {
    script.expectMessage();
    start();
    // Seven messages are two more than the log takes, so the cut shows: numbers 3 to 7 must be
    // there, 1 and 2 not.
    for (int i = 1; i <= 7; ++i)
        model.SysMsgList.add(QStringLiteral("Meldung %1").arg(i));

    // An object whose event handler throws. The event reaches it through the application, so the
    // exception has to be caught and reported there; sendEvent() then returns and the test goes
    // on.
    class Faulty : public QObject {
    protected:
        bool event(QEvent*) override { throw std::runtime_error("Bereichsfehler"); }
    } faulty;
    script.expectMessage();
    QEvent poke(QEvent::User);
    QCoreApplication::sendEvent(&faulty, &poke);
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_TRUE(script.messages[1].startsWith("Laufzeitfehler in Modul Definitions"));
    EXPECT_TRUE(script.messages[1].endsWith("Bereichsfehler"));

    const QStringList logs = QDir(dataDir()).entryList({"MsgError_*.log"});
    ASSERT_EQ(logs.size(), 1);
    // A time in the file name could bring in ':', which Windows does not allow in file names, or
    // '/', which would separate folders.
    EXPECT_FALSE(logs[0].contains(u':'));
    EXPECT_FALSE(logs[0].contains(u'/'));
    QFile log(dataDir() + u'/' + logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Five messages and the line of the error itself make at least 6 lines; a line break at the
    // end adds an empty one.
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("Meldung 3"));
    EXPECT_TRUE(lines[4].startsWith("Meldung 7"));
    EXPECT_TRUE(lines[5].contains(" >Laufzeitfehler in Modul Definitions"));
    EXPECT_TRUE(main()->isVisible()); // the program goes on
}

// RemoveUpdateTemp() is static and needs no program, so this test works without the fixture, in a
// temporary folder that goes with root.
TEST(UpdateTemp, RemovedOnlyInsideTheProgramFolderFollowingNoLinks) {
    QTemporaryDir root;
    const QString outside = root.path() + "/outside";
    QDir().mkpath(outside);
    QFile(outside + "/keep.txt").open(QIODevice::WriteOnly);

    const QString program = root.path() + "/program";
    QDir().mkpath(program + "/_updatetemp/sub");
    QFile(program + "/_updatetemp/sub/old.bin").open(QIODevice::WriteOnly);
    // A link within the folder to be removed: the link has to go, while the file in the folder it
    // points to has to stay.
    QFile::link(outside, program + "/_updatetemp/link");
    EXPECT_TRUE(TMainF::RemoveUpdateTemp(program));
    EXPECT_FALSE(QFileInfo::exists(program + "/_updatetemp"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));

    // The folder itself a link: nothing is followed or removed.
    const QString linked = root.path() + "/linked";
    QDir().mkpath(linked);
    QFile::link(outside, linked + "/_updatetemp");
    EXPECT_FALSE(TMainF::RemoveUpdateTemp(linked));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    // A program folder that does not exist counts as success, as there is nothing to remove.
    EXPECT_TRUE(TMainF::RemoveUpdateTemp(root.path() + "/none"));
}

} // namespace

namespace {

TEST_F(StartupTest, RunningTickShowsTheLastMessageAndAutosavesWhenDue) {
    script.expectMessage();
    start();
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    // The clock reads the local variable by reference, so the test moves time by assigning to now.
    // For the same reason the clock is set back before the test ends and the variable goes away.
    setClock([&] { return now; });
    MainFTestAccess::setLastAutoSave(*main(), now);
    model.EinstData.AutoSave = true;
    model.EinstData.AutoSaveMinutes = 5;
    model.EinstData.SaveFilesCount = 3;
    model.ProjectFileName = dataDir() + "/Haus.SPG";
    model.ProjectName = "Haus";
    model.ProjectChanged = true;
    model.SysMsgList.add("01.03.2026 11:59:00 >Übertragen");

    // 4 * 60 + 59 is 299 s, one second short of the 5 minutes: the tick shows the message but
    // saves nothing. One second more makes 300 s, and the save is due.
    now = now.addSecs(4 * 60 + 59);
    MainFTestAccess::tick(*main());
    EXPECT_EQ(ui().StatusPanel1->text(), "01.03.2026 11:59:00 >Übertragen");
    EXPECT_FALSE(QFileInfo::exists(dataDir() + "/Haus_#1.SPG"));
    now = now.addSecs(1);
    MainFTestAccess::tick(*main());
    EXPECT_TRUE(QFileInfo::exists(dataDir() + "/Haus_#1.SPG"));
    EXPECT_EQ(main()->lastAutoSave(), now);
    // The automatic save writes a numbered copy and not the project file, so the project still
    // counts as changed.
    EXPECT_TRUE(model.ProjectChanged);
    setClock({});
    // While this is set, a close brings up the question about unsaved changes, and no answer is
    // set up for it here.
    model.ProjectChanged = false;
}

TEST_F(StartupTest, AccessMaskLocksItsCommands) {
    script.expectMessage();
    start();
    struct Row {
        int mask;
        bool modules, settingsWindow, hardware;
    };
    // The values of the mask add up: 1 locks the module commands, 8 the settings window and the
    // hardware, and 9 = 8 + 1 locks all three.
    const std::vector<Row> rows = {
        {0, true, true, true}, {1, false, true, true}, {8, true, false, false}, {9, false, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mask);
        // Both are enabled again for each row, so a disabled state comes from this row's mask and
        // is not left over from the row before.
        ui().HdwTBtn->setEnabled(true);
        ui().MenHdw->setEnabled(true);
        main()->setAccessMask(r.mask);
        main()->SetAccessRights();
        EXPECT_EQ(ui().ModulAuswBtn->isEnabled(), r.modules);
        EXPECT_EQ(ui().ModulAuswMp->isEnabled(), r.modules);
        EXPECT_EQ(ui().HdwTBtn->isEnabled(), r.hardware);
        EXPECT_EQ(ui().MenHdw->isEnabled(), r.hardware);
        // The settings command is checked only where the mask locks it; the other rows say nothing
        // about it.
        if (!r.settingsWindow) {
            EXPECT_FALSE(ui().EinstellungenMp->isEnabled());
        }
    }
    // After start-up these menus were enabled; in run mode 0 EnableMenus() has to turn them off.
    MainFTestAccess::setRunMode(*main(), 0);
    main()->EnableMenus();
    EXPECT_FALSE(ui().ProjectHM->isEnabled());
    EXPECT_FALSE(ui().ConfigHM->isEnabled());
}

} // namespace

} // namespace quintor
