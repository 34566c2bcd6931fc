// The project commands of the main window and the settings window, driven as a
// new user would: new project, views, objects and a macro, save as, restart with
// the automatic load; the project password at open and at start.

#include "config/editor/tests/ProgramFixture.h"

#include "config/editor/RunWiring.h"
#include "testsupport/windows/RunControllerTestAccess.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/objedit/ObjDefF.h"
#include "config/run/RunController.h"
#include "config/viewedit/LayoutF.h"
#include "common/qt/SettingsStore.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/windows/MakroPageControls.h"
#include "testsupport/windows/ObjDefFControls.h"
#include "config/model/ObjectOperations.h"
#include "config/objedit/NewObjF.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectLock.h"
#include "config/settings/EinstellF.h"
#include "testsupport/windows/EinstellFControls.h"
#include "controls/ExtInpEdt.h"
#include "controls/InputDialog.h"
#include "testsupport/qt/ListTexts.h"
#include "testsupport/qt/WritePicture.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <csignal>
#include <unistd.h>

namespace quintor {

namespace {

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ProjectCommandsTest : public ProgramFixture {
protected:
    // The input dialog gets the text and OK.
    void type(const QString& text) {
        script.expect([text](QDialog& d) {
            auto* input = qobject_cast<TEingabeF*>(&d);
            ASSERT_NE(input, nullptr) << d.windowTitle().toStdString();
            input->findChild<TExtInpEdt*>("EingFeld")->setText(text);
            input->findChild<QPushButton*>("OKBtn")->click();
        });
    }
    // The new-object dialog gets the name and the type and OK.
    void newObject(const QString& name, const QString& type) {
        script.expect([name, type](QDialog& d) {
            auto* dialog = qobject_cast<TNewObjF*>(&d);
            ASSERT_NE(dialog, nullptr) << d.windowTitle().toStdString();
            dialog->findChild<TExtInpEdt*>("ObjNam")->setText(name);
            auto* types = dialog->findChild<QListWidget*>("ObjTypBox");
            types->setCurrentItem(types->findItems(type, Qt::MatchExactly).value(0));
            dialog->findChild<QPushButton*>("OKBtn")->click();
        });
    }
    // The project password dialog: each entry in turn with OK; none left: Cancel.
    void password(QStringList entries, const QString& shot = {}) {
        script.expect([entries, shot](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Projekt-Kennwort");
            auto* edit = d.findChild<QLineEdit*>("PasswEd");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            if (!shot.isEmpty()) WritePicture(d, QStringLiteral("shots/settings"), shot);
            for (const QString& entry : entries) {
                edit->setText(entry);
                d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            }
        });
    }
    // A program of its own on the same folders, as a second start would be.
    std::unique_ptr<QuintordeskProgram> startAgain(ProjectModel& m, ProgramSettings& s) {
        s.ProgramDir = programDir;
        auto p = std::make_unique<QuintordeskProgram>(m, s);
        MainFTestAccess::setKeyWindowRounds(*p->MainF, 1);
        MainFControls(*p->MainF).ATimer->stop();
        MainFTestAccess::tick(*p->MainF);
        finishStartUp(*p->MainF);
        MainFControls(*p->MainF).ATimer->stop();
        MainFTestAccess::tick(*p->MainF);
        MainFControls(*p->MainF).ATimer->stop();
        waitForEngineProbe(p->MainF.get());
        return p;
    }
    // A project with a password, left as the last project of an earlier run.
    QString protectedProject(bool centralMode) {
        QDir().mkpath(dataDir());
        ProjectModel m;
        ProgramSettings s;
        s.DataDir = dataDir();
        CreateClockObj(m);
        CreateObj(m, "Tresorlicht", true, false);
        m.EinstData.ProjPassw = "geheim";
        const QString file = dataDir() + "/Tresor.SPG";
        EXPECT_TRUE(SaveProjectFile(m, s, file, SaveMode::Normal));
        storeSettings([&](ProjectModel& sm, ProgramSettings& ss) {
            sm.ProjectFileName = file;
            sm.EinstData.AutoLoad = true;
            if (!centralMode) sm.EinstData.CentTypeName = "PC";
            ss.FirstRun = false;
        });
        return file;
    }
};

TEST_F(ProjectCommandsTest, NewUserRoadFromAnEmptyHomeSurvivesARestart) {
    ASSERT_FALSE(QFileInfo::exists(dataDir()));
    script.expectMessage(); // the first-run hint, and no error
    start();
    ASSERT_EQ(script.messages.size(), 1);
    ASSERT_TRUE(QFileInfo(dataDir()).isDir());
    EXPECT_EQ(QFileInfo(dataDir()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    WritePicture(*main(), QStringLiteral("shots/settings"), "main-window");

    type("Haus");
    ui().Neu1->trigger();
    EXPECT_EQ(ui().ProjNamLb->text(), "Haus");
    ui().EinstellungenMp->trigger();
    TEinstellF* settingsWindow = program->EinstellF.get();
    ASSERT_TRUE(settingsWindow->isVisible());
    EinstellFControls(*settingsWindow).PageControl1->setCurrentWidget(EinstellFControls(*settingsWindow).ViewsPg);
    for (const char* view : {"Erdgeschoss", "Obergeschoss"}) {
        type(QString::fromUtf8(view));
        EinstellFControls(*settingsWindow).NewAnsBtn->click();
    }
    EinstellFControls(*settingsWindow).PageControl1->setCurrentWidget(EinstellFControls(*settingsWindow).ObjectsPg);
    for (const auto& [object, objectType] : {std::pair{"Licht_Kueche", "Schalter"}, std::pair{"Heizung_Bad", "Zahl"},
                                             std::pair{"Rollladen_Flur", "Jalousie"}}) {
        newObject(QString::fromUtf8(object), QString::fromUtf8(objectType));
        EinstellFControls(*settingsWindow).NewObjBtn->click();
    }
    EinstellFControls(*settingsWindow).PageControl1->setCurrentWidget(EinstellFControls(*settingsWindow).MacroPg);
    type("Nachtabsenkung");
    EinstellFControls(*settingsWindow).NewMakroBtn->click();
    const QStringList views = ListTexts(EinstellFControls(*settingsWindow).AnsichtLB);
    const QStringList objects = ListTexts(EinstellFControls(*settingsWindow).ObjLB);
    const QStringList macros = ListTexts(EinstellFControls(*settingsWindow).MakroLB);
    EXPECT_EQ(views, QStringList({"Erdgeschoss", "Obergeschoss"}));
    EXPECT_EQ(objects.size(), 5); // with the clock
    EXPECT_TRUE(macros.contains("Nachtabsenkung"));
    WritePicture(*settingsWindow, QStringLiteral("shots/settings"), "settings-window");
    EinstellFControls(*settingsWindow).btClose->click();

    const QString file = dataDir() + "/Haus.SPG";
    chooseFile(file);
    ui().Speichernunter1->trigger();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(model.ProjectName, "Haus");
    EXPECT_FALSE(model.ProjectChanged);
    EXPECT_EQ(QDir(dataDir()).entryList({"*.SPG", "*.spg"}), QStringList{"Haus.SPG"});
    EXPECT_TRUE(main()->close());
    EXPECT_EQ(script.messages.size(), 1) << script.messages.join(u'|').toStdString();
    program.reset();

    // Second start: the project comes back by itself.
    ProjectModel again;
    ProgramSettings againSettings;
    auto second = startAgain(again, againSettings);
    EXPECT_EQ(MainFControls(*second->MainF).ProjNamLb->text(), "Haus");
    MainFControls(*second->MainF).EinstellungenMp->trigger();
    EXPECT_EQ(ListTexts(EinstellFControls(*second->EinstellF).AnsichtLB), views);
    EXPECT_EQ(ListTexts(EinstellFControls(*second->EinstellF).ObjLB), objects);
    EXPECT_EQ(ListTexts(EinstellFControls(*second->EinstellF).MakroLB), macros);
    second.reset();

    // The file reads back into the model with the same lists, and what the model
    // writes from it reads back and writes the same lines again.
    auto readBack = [&](const QString& from, ProjectModel& into) {
        ProgramSettings s;
        s.DataDir = dataDir();
        into.InitGlobalDefs();
        LoadProjectFile(into, s, from);
        QStringList names = into.ObjList.texts();
        names.sort();
        return names;
    };
    QStringList sortedObjects = objects;
    sortedObjects.sort();
    ProjectModel read, reread;
    EXPECT_EQ(readBack(file, read), sortedObjects);
    EXPECT_EQ(read.ViewList.texts(), views);
    ProgramSettings writeSettings;
    writeSettings.DataDir = dataDir();
    const QString copy = dataDir() + "/Kopie.SPG", copy2 = dataDir() + "/Kopie2.SPG";
    ASSERT_TRUE(SaveProjectFile(read, writeSettings, copy, SaveMode::Normal));
    EXPECT_EQ(readBack(copy, reread), sortedObjects);
    EXPECT_EQ(reread.ViewList.texts(), views);
    ASSERT_TRUE(SaveProjectFile(reread, writeSettings, copy2, SaveMode::Normal));
    const QByteArrayList a = bytesOf(copy).split('\n'), b = bytesOf(copy2).split('\n');
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) ++differing;
    EXPECT_LE(differing, 3) << "beyond the header, file name and checksum lines";

    QProcess tool;
    tool.start(QStringLiteral(HA_BIN_DIR "/qvxtool"), {QStringLiteral("check"), file});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
}

TEST_F(ProjectCommandsTest, QuickSaveWritesAStampedCopyAndKeepsTheChangeMark) {
    script.expectMessage();
    start();
    type("Haus");
    ui().Neu1->trigger();
    CreateObj(model, "Licht", true, false);
    ASSERT_TRUE(model.ProjectChanged);
    MainFControls(*main()).QuickSaveMp->trigger();
    const QStringList copies = QDir(dataDir()).entryList({"Haus_[0-9]*-[0-9]*.SPG"});
    EXPECT_EQ(copies.size(), 1) << QDir(dataDir()).entryList().join(u' ').toStdString();
    EXPECT_TRUE(model.ProjectChanged);
    EXPECT_EQ(model.ProjectName, "Haus");
    EXPECT_EQ(QuickSaveName("/d", "Haus", QDateTime(QDate(2021, 3, 3), QTime(4, 5, 6))),
              "/d/Haus_20210303-040506.SPG");
}

// The example home cut short opens with its warning; "Speichern" asks before it
// writes over the damaged file, and Return there is "Nein": the file stays as it was.
TEST_F(ProjectCommandsTest, ReturnOnTheDamagedFileQuestionKeepsTheFile) {
    script.expectMessage();
    start();
    QDir().mkpath(dataDir());
    const QString file = dataDir() + "/Haus.SPG";
    const QByteArray whole = bytesOf(HA_SOURCE_DIR "/examples/home/Haus.SPG");
    const QByteArray damaged = whole.left(whole.lastIndexOf("\r\n", whole.size() - 3) + 2);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damaged);
    }
    chooseFile(file);
    script.expectMessage(); // the file's data are not ok
    ui().ffnen1->trigger();
    ASSERT_EQ(model.DamagedFileName, QFileInfo(file).absoluteFilePath());
    model.ProjectChanged = true;
    script.expect([](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr) << d.windowTitle().toStdString();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        WritePicture(*box, QStringLiteral("shots/settings"), "damaged-file-question");
        QTest::keyClick(box, Qt::Key_Return);
    });
    ui().Speichern1->trigger();
    EXPECT_EQ(bytesOf(file), damaged);
    EXPECT_TRUE(model.ProjectChanged);
    ASSERT_EQ(script.messages.size(), 3) << script.messages.join(u'|').toStdString();
    EXPECT_TRUE(
        script.messages.last().startsWith(QString::fromUtf8("Das Projekt wurde aus der beschädigten Datei")));
}

// A project another running program has open (its lock file beside the project)
// is opened only after a warning, whose default "Nein" leaves the project shown
// as it was; a stale lock (its process gone) is taken over without a word, and
// the lock goes with the project.
TEST_F(ProjectCommandsTest, ASecondProgramOpeningTheSameProjectIsWarned) {
    script.expectMessage();
    start();
    QDir().mkpath(dataDir());
    const QString file = dataDir() + "/Haus.SPG";
    ASSERT_TRUE(QFile::copy(HA_SOURCE_DIR "/examples/home/Haus.SPG", file));
    const QString lock = ProjectLockFileName(file);
    const auto writeLock = [&](qint64 pid) {
        QFile out(lock);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray::number(pid) + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    };
    writeLock(::getppid()); // a running process that is not this one
    {
        // every holder is named: a second running one here, one on another computer
        QFile out(lock);
        ASSERT_TRUE(out.open(QIODevice::Append));
        out.write("1 " + QSysInfo::machineHostName().toUtf8() + "\n4711 anderer-rechner\n");
    }
    const QString shownBefore = model.ProjectFileName;
    chooseFile(file);
    script.expect([](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr) << d.windowTitle().toStdString();
        EXPECT_TRUE(box->text().contains(QStringLiteral("bereits in einem anderen Quintordesk geöffnet "
                                                        "(Prozesse %1, 1 und auf einem anderen Rechner).")
                                             .arg(::getppid())))
            << box->text().toStdString();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        WritePicture(*box, QStringLiteral("shots/settings"), "project-open-elsewhere");
        QTest::keyClick(box, Qt::Key_Return);
    });
    ui().ffnen1->trigger();
    EXPECT_EQ(model.ProjectFileName, shownBefore);
    EXPECT_FALSE(model.ObjList.contains("Licht_Wohnzimmer"));

    // A lock whose process has ended is stale: the project opens and the lock is ours.
    // (pid_max itself is never a process id)
    const qint64 noProcess = bytesOf("/proc/sys/kernel/pid_max").trimmed().toLongLong();
    ASSERT_GT(noProcess, 0);
    writeLock(noProcess);
    chooseFile(file);
    ui().ffnen1->trigger();
    EXPECT_TRUE(model.ObjList.contains("Licht_Wohnzimmer"));
    EXPECT_EQ(ReadLockHolders(lock), (QList<LockHolder>{{::getpid(), QSysInfo::machineHostName()}}));
    EXPECT_FALSE(ProjectLockHolder(file)); // our own lock holds nobody back here

    // A new project gives the lock up.
    type("Neu");
    ui().Neu1->trigger();
    EXPECT_FALSE(QFile::exists(lock));
}

// Another window X has the project open; this one, Y, opens it too with "Ja"
// ("Trotzdem öffnen") and becomes a second holder (a stale holder is dropped on
// the way). When Y opens another project or makes a new one, the lock stays,
// naming X alone, so a third window opening the project is asked; the file goes
// only with its last holder.
TEST_F(ProjectCommandsTest, TwoWindowsOnOneProjectHoldItsLockTogether) {
    script.expectMessage();
    start();
    QDir().mkpath(dataDir());
    const QString file = dataDir() + "/Haus.SPG";
    const QString other = dataDir() + "/Garten.SPG";
    ASSERT_TRUE(QFile::copy(HA_SOURCE_DIR "/examples/home/Haus.SPG", file));
    ASSERT_TRUE(QFile::copy(HA_SOURCE_DIR "/examples/home/Haus.SPG", other));
    const QString lock = ProjectLockFileName(file);
    const QString host = QSysInfo::machineHostName();
    const qint64 noProcess = bytesOf("/proc/sys/kernel/pid_max").trimmed().toLongLong();
    const LockHolder x{::getppid(), host}; // a running process that is not this one
    {
        QFile out(lock);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::number(x.pid) + ' ' + host.toUtf8() + '\n' + QByteArray::number(noProcess) +
                  ' ' + host.toUtf8() + '\n');
    }
    const auto openAnyway = [&](const QString& project) {
        chooseFile(project);
        script.expect([](QDialog& d) {
            auto* box = qobject_cast<QMessageBox*>(&d);
            ASSERT_NE(box, nullptr) << d.windowTitle().toStdString();
            box->button(QMessageBox::Yes)->click();
        });
        ui().ffnen1->trigger();
    };
    openAnyway(file);
    ASSERT_TRUE(model.ObjList.contains("Licht_Wohnzimmer"));
    const LockHolder y{::getpid(), host};
    EXPECT_EQ(ReadLockHolders(lock), (QList<LockHolder>{x, y}));

    // Y opens another project: X still holds P
    chooseFile(other);
    ui().ffnen1->trigger();
    EXPECT_EQ(ReadLockHolders(lock), QList<LockHolder>{x});
    EXPECT_EQ(ProjectLockHolder(file), std::optional<qint64>(x.pid)); // the next window is asked
    EXPECT_EQ(ReadLockHolders(ProjectLockFileName(other)), QList<LockHolder>{y});

    // back to P with "Ja", then a new project: the same
    openAnyway(file);
    EXPECT_EQ(ReadLockHolders(lock), (QList<LockHolder>{x, y}));
    EXPECT_FALSE(QFile::exists(ProjectLockFileName(other)));
    type("Neu");
    ui().Neu1->trigger();
    EXPECT_EQ(ReadLockHolders(lock), QList<LockHolder>{x});

    // X has gone: its holding is stale, and the next opening is not asked
    {
        QFile out(lock);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray::number(noProcess) + '\n' + host.toUtf8() + '\n'); // the older form
    }
    EXPECT_FALSE(ProjectLockHolder(file));
    script.expect([](QDialog& d) { // the new project is not saved
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr) << d.windowTitle().toStdString();
        box->button(QMessageBox::No)->click();
    });
    chooseFile(file);
    ui().ffnen1->trigger();
    EXPECT_EQ(ReadLockHolders(lock), QList<LockHolder>{y});
    type("Neu");
    ui().Neu1->trigger();
    EXPECT_FALSE(QFile::exists(lock));
}

// A project in a folder this program may not write to: the opening says so (no
// lock is possible), and a save names the missing right and "Speichern unter"
// rather than a faulty name; the file stays as it was.
TEST_F(ProjectCommandsTest, AnUnwritableFolderIsSaidAtOpeningAndSaving) {
    script.expectMessage();
    start();
    const QString dir = dataDir() + "/schreibgeschuetzt";
    QDir().mkpath(dir);
    const QString file = dir + "/Haus.SPG";
    ASSERT_TRUE(QFile::copy(HA_SOURCE_DIR "/examples/home/Haus.SPG", file));
    // no write right: taken away, or (as root, whom rights do not stop) the folder made immutable
    const bool root = ::geteuid() == 0;
    if (root ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir}) != 0
             : !QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner))
        GTEST_SKIP() << "the folder cannot be made unwritable here";
    const auto restore = qScopeGuard([&] {
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir});
        else
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (QFile probe(dir + "/probe"); probe.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "the folder stays writable";
    const QByteArray before = bytesOf(file);
    const QString said =
        QStringLiteral("Keine Schreibrechte in %1; Speichern unter … wählt einen Ordner, in den "
                       "geschrieben werden kann")
            .arg(dir);
    chooseFile(file);
    script.expectMessage();
    ui().ffnen1->trigger();
    ASSERT_TRUE(model.ObjList.contains("Licht_Wohnzimmer"));
    EXPECT_EQ(script.messages.value(script.messages.size() - 1), said)
        << script.messages.join(u'|').toStdString();
    EXPECT_FALSE(QFile::exists(ProjectLockFileName(file)));
    model.ProjectChanged = true;
    script.expectMessage();
    ui().Speichern1->trigger();
    EXPECT_TRUE(script.messages.value(script.messages.size() - 1).contains(said))
        << script.messages.join(u'|').toStdString();
    EXPECT_EQ(bytesOf(file), before);
}

// "Neu…" and "Speichern": the new project's lock lies beside its file in the project
// folder from the first save on (none in the working folder, none beside the project
// before, which gave its own up); "Speichern unter" takes it to the new file.
TEST_F(ProjectCommandsTest, ANewProjectHoldsItsLockBesideItsFileFromItsFirstSave) {
    script.expectMessage();
    start();
    QDir().mkpath(dataDir());
    const QString before = dataDir() + "/Haus.SPG";
    ASSERT_TRUE(QFile::copy(HA_SOURCE_DIR "/examples/home/Haus.SPG", before));
    chooseFile(before);
    ui().ffnen1->trigger();
    ASSERT_TRUE(QFile::exists(ProjectLockFileName(before)));
    type("Imp");
    ui().Neu1->trigger();
    EXPECT_FALSE(QFile::exists(ProjectLockFileName(before)));
    EXPECT_FALSE(QFile::exists(ProjectLockFileName("Imp.SPG")));
    ui().Speichern1->trigger();
    const QString imp = dataDir() + "/Imp.SPG";
    ASSERT_TRUE(QFile::exists(imp));
    EXPECT_EQ(ReadLockHolders(ProjectLockFileName(imp)),
              (QList<LockHolder>{{::getpid(), QSysInfo::machineHostName()}}));
    EXPECT_EQ(QDir(dataDir()).entryList({"*.lock"}, QDir::Files), QStringList{"Imp.SPG.lock"});
    EXPECT_FALSE(QFile::exists(ProjectLockFileName("Imp.SPG"))); // the working folder
    QDir().mkpath(dataDir() + "/neu");
    const QString moved = dataDir() + "/neu/Imp2.SPG";
    chooseFile(moved);
    ui().Speichernunter1->trigger();
    EXPECT_EQ(QDir(dataDir()).entryList({"*.lock"}, QDir::Files), QStringList{});
    EXPECT_TRUE(QFile::exists(ProjectLockFileName(moved)));
    EXPECT_EQ(script.messages.size(), 1) << script.messages.join(u'|').toStdString();
}

TEST_F(ProjectCommandsTest, ProjectNameKeepsTheCaseTheUserChose) {
    script.expectMessage();
    start();
    type("haus");
    ui().Neu1->trigger();
    chooseFile(dataDir() + "/haus.spg");
    ui().Speichernunter1->trigger();
    main()->SaveCurFile(); // a second save makes a backup beside it
    const QStringList files = QDir(dataDir()).entryList({"haus.*"}, QDir::Files);
    EXPECT_TRUE(files.contains("haus.spg")) << files.join(u' ').toStdString();
    EXPECT_FALSE(files.contains("haus.SPG")) << files.join(u' ').toStdString();
}

TEST_F(ProjectCommandsTest, RefusedPasswordAtAutoloadLeavesNothingToOverwrite) {
    const QString file = protectedProject(true);
    const QByteArray before = bytesOf(file);
    password({}, "project-password"); // Cancel
    start();
    EXPECT_EQ(model.ProjectName, "...");
    EXPECT_TRUE(model.ProjectFileName.isEmpty());
    EXPECT_FALSE(model.ObjList.contains("Tresorlicht"));
    EXPECT_EQ(ui().ProjNamLb->text(), "...");
    // Saving asks for a new name; cancelled, the protected file stays as it was.
    chooseFile({});
    ui().Speichern1->trigger();
    chooseFile({});
    ui().QuickSaveMp->trigger();
    EXPECT_TRUE(main()->close());
    EXPECT_EQ(bytesOf(file), before);
}

TEST_F(ProjectCommandsTest, WrongPasswordIsAskedAgainAndTheRightOneOpens) {
    protectedProject(true);
    password({"falsch", "geheim"});
    script.expectMessage(); // "Falsches Kennwort"
    start();
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0], "Falsches Kennwort");
    EXPECT_EQ(model.ProjectName, "Tresor");
    EXPECT_TRUE(model.ObjList.contains("Tresorlicht"));
    EXPECT_EQ(main()->runMode(), 1);
}

TEST_F(ProjectCommandsTest, RefusedPasswordOnThisPcLocksSavingAndRunning) {
    const QString file = protectedProject(false);
    const QByteArray before = bytesOf(file);
    password({});
    start();
    EXPECT_EQ(main()->runMode(), 0);
    EXPECT_TRUE(model.ObjList.contains("Tresorlicht")); // stays loaded, locked
    for (QAction* a : {ui().Speichern1, ui().QuickSaveMp, ui().SaveBtn, ui().EinstellBtn})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(ui().ProjectHM->isEnabled());
    EXPECT_FALSE(ui().ExecuteHM->isEnabled());
    main()->SaveCurFile();
    EXPECT_EQ(bytesOf(file), before);

    // Opening it again asks again; the right password unlocks.
    chooseFile(file);
    password({"geheim"});
    ui().OpenTBtn->trigger();
    EXPECT_EQ(main()->runMode(), 1);
    EXPECT_TRUE(ui().ProjectHM->isEnabled());
    EXPECT_TRUE(ui().Speichern1->isEnabled());
}

TEST_F(ProjectCommandsTest, CommandsOfLaterWindowsWaitDisabledUntilTheirHookIsSet) {
    script.expectMessage();
    start();
    // The program wires the dialogs that exist.
    for (QAction* a : {ui().DruckenMp, ui().UserMp, ui().AnwSimMp, ui().ConnectWizardMp,
                       ui().ProjectPasswMp})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Without their hooks the commands wait disabled.
    main()->hooks() = EditorHooks{};
    main()->refreshCommands();
    for (QAction* a : {ui().ViewBtn, ui().RunTBtn, ui().CompileMM, ui().DruckenMp, ui().UserMp,
                       ui().AnwSimMp, ui().ConnectWizardMp, ui().ProjectPasswMp}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_EQ(a->toolTip(), ComesLaterHint()) << a->text().toStdString();
    }
    for (QAction* a : {ui().NewBtn, ui().OpenTBtn, ui().SaveBtn, ui().EinstellBtn, ui().Neu1,
                       ui().ffnen1, ui().Speichernunter1, ui().QuickSaveMp})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(ui().NewBtn->icon().isNull()); // pictures, not letters

    int compiled = -1;
    main()->hooks().compileProject = [&](int mode) { compiled = mode; };
    QString opened;
    main()->hooks().openDialog = [&](const QString& name) {
        opened = name;
        return true;
    };
    main()->hooks().dialogNames << DialogNames::Print;
    main()->refreshCommands();
    ASSERT_TRUE(ui().CompileMM->isEnabled());
    ui().CompileMM->trigger();
    EXPECT_EQ(compiled, 0);
    ASSERT_TRUE(ui().DruckenMp->isEnabled());
    ui().DruckenMp->trigger();
    EXPECT_EQ(opened, DialogNames::Print);
    EXPECT_FALSE(ui().UserMp->isEnabled());
}

TEST_F(ProjectCommandsTest, AutostartOnThisPcStartsExecutionOnceTheProbeHasAnswered) {
    // The last project, loaded at the start: the autostart runs it (with no project
    // loaded there would be nothing to start).
    QDir().mkpath(dataDir());
    const QString file = dataDir() + "/Haus.SPG";
    ASSERT_TRUE(QFile::copy(HA_SOURCE_DIR "/examples/home/Haus.SPG", file));
    storeSettings([&file](ProjectModel& m, ProgramSettings& s) {
        m.ProjectFileName = file;
        m.EinstData.CentTypeName = "PC";
        m.EinstData.IPDravx = "127.0.0.1";
        m.EinstData.PortDravx = 1; // nothing answers there
        m.EinstData.AutoLoad = true;
        m.EinstData.Autostart = true;
        s.FirstRun = false;
    });
    program = std::make_unique<QuintordeskProgram>(model, settings);
    int started = 0;
    main()->hooks().startExecution = [&] { ++started; };
    main()->refreshCommands();
    MainFTestAccess::setKeyWindowRounds(*main(), 1);
    ui().ATimer->stop();
    MainFTestAccess::tick(*main());
    finishStartUp(*main());
    ui().ATimer->stop();
    waitForEngineProbe();
    EXPECT_EQ(started, 1);
}

// The five dialogs of the settings window's general and security pages open from the
// window as the program builds it (the window comes before the program's hooks).
TEST_F(ProjectCommandsTest, SettingsWindowButtonsOpenTheirDialogsAsTheProgramWiresThem) {
    script.expectMessage();
    start();
    ui().EinstellungenMp->trigger();
    TEinstellF* settingsWindow = program->EinstellF.get();
    ASSERT_TRUE(settingsWindow->isVisible());
    EinstellFControls s(*settingsWindow);
    struct Case {
        QWidget* page;
        const char* button;
        const char* title; // of the dialog it opens
    };
    const Case cases[] = {{s.GeneralPg, "&weitere Einstellungen", "Einstellungen zu Sonnenzeiten"},
                          {s.GeneralPg, "&Feiertage", nullptr},
                          {s.GeneralPg, "e-mail-Einstellungen", nullptr},
                          {s.GeneralPg, "A&nwesenheitssimulation", nullptr},
                          {s.SecdataPg, "Benutzer Lumara", "Benutzerverwaltung Lumara"}};
    for (const Case& c : cases) {
        s.PageControl1->setCurrentWidget(c.page);
        QPushButton* button = nullptr;
        for (QPushButton* b : c.page->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(c.button)) button = b;
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_TRUE(button->isEnabled()) << c.button;
        EXPECT_TRUE(button->toolTip().isEmpty()) << c.button;
        QString shown;
        script.expect([&shown](QDialog& d) { shown = d.windowTitle(); });
        button->click();
        EXPECT_FALSE(shown.isEmpty()) << c.button << " opened nothing";
        if (c.title) {
            EXPECT_EQ(shown, QString::fromUtf8(c.title));
        }
    }
    // Locked by the security levels and unlocked again, they come back.
    settingsWindow->setAccessMask(0x80);
    settingsWindow->UpdateButtons();
    settingsWindow->setAccessMask(0);
    settingsWindow->UpdateButtons();
    for (QPushButton* b : s.GeneralPg->findChildren<QPushButton*>())
        EXPECT_TRUE(b->isEnabled() || b->isHidden()) << b->text().toStdString();
}

// A new user's first project runs on this PC without the hardware window: new project,
// objects, a macro and a view, then the run command asks whether to run it here,
// compiles with ZephCompile and starts Dravix; "&Visualisierung" starts Lumara on the
// engine's port, which opens the view; closing the program closes the client.
TEST_F(ProjectCommandsTest, FirstProjectRunsOnThisPcAndTheClientShowsItsView) {
    for (const char* name : {"ZephCompile", "Dravix", "Lumara"})
        if (!QFile::exists(QStringLiteral(HA_BIN_DIR "/") + QString::fromLatin1(name)))
            GTEST_SKIP() << name << " is not built";
    for (const char* name : {"ZephCompile", "Dravix", "Lumara"})
        link(QString::fromLatin1(name));
    script.expectMessage(); // the first-start note
    start();
    ASSERT_TRUE(script.messages.value(0).contains("Hardware")) << script.messages.value(0).toStdString();
    EXPECT_FALSE(script.messages.value(0).contains("Kapitel"));
    TRunController* run = WireRunController(*program, settings, {});
    EXPECT_EQ(ui().WizardMp->text(), "C&ompilieren und übertragen");
    // A free port instead of 2110, so that runs side by side do not meet.
    const int port = EngineTest::FreePort();
    model.EinstData.PortDravx = port;

    type("Haus");
    ui().Neu1->trigger();
    ui().EinstellungenMp->trigger();
    TEinstellF* settingsWindow = program->EinstellF.get();
    EinstellFControls s(*settingsWindow);
    s.PageControl1->setCurrentWidget(s.ViewsPg);
    type("Wohnen");
    s.NewAnsBtn->click();
    s.PageControl1->setCurrentWidget(s.ObjectsPg);
    newObject("Licht", "Schalter");
    s.NewObjBtn->click();
    s.PageControl1->setCurrentWidget(s.MacroPg);
    type("Abend");
    s.NewMakroBtn->click();
    // The macro's line, typed on the object editor's macro page.
    s.MakroLB->setCurrentItem(s.MakroLB->findItems("Abend", Qt::MatchExactly).value(0));
    script.expect([](QDialog& d) {
        auto* f = dynamic_cast<TObjDefF*>(&d);
        ASSERT_NE(f, nullptr) << d.windowTitle().toStdString();
        MakroPageControls(*ObjDefFControls(*f).macroPage()).AnwMBox->setPlainText("Licht einschalten");
        ObjDefFControls(*f).OKBtn->click();
    });
    s.EditMakroBtn->click();
    ASSERT_TRUE(model.ObjList.find("Abend"));
    EXPECT_EQ(model.ObjList.find("Abend")->AnwList.count(), 1);
    // The light placed in the view with the view editor.
    s.PageControl1->setCurrentWidget(s.ViewsPg);
    s.AnsichtLB->setCurrentRow(0);
    script.expect([this](QDialog& d) {
        auto* editor = dynamic_cast<TLayoutF*>(&d);
        ASSERT_NE(editor, nullptr) << d.windowTitle().toStdString();
        EXPECT_TRUE(editor->placeObject(model.ObjList.indexOf("Licht"), QPoint(40, 40)));
        editor->accept();
    });
    s.LayOutBtn->click();
    s.btClose->click();
    const QString file = dataDir() + "/Haus.SPG";
    chooseFile(file);
    ui().Speichernunter1->trigger();
    ASSERT_TRUE(QFileInfo::exists(file));
    const int messagesBefore = script.messages.size();

    // The run command: no central address, so it asks; Yes runs the project here.
    script.expectMessage(QMessageBox::Yes);
    RunToEnd(*run, [this] { ui().WizardMp->trigger(); });
    ASSERT_GT(script.messages.size(), messagesBefore);
    EXPECT_EQ(script.messages[messagesBefore], TRunController::RunHereQuestion());
    ASSERT_TRUE(main()->PCUlmoActive()) << script.messages.join(u'\n').toStdString();
    EXPECT_EQ(script.messages.size(), messagesBefore + 1) << script.messages.join(u'\n').toStdString();
    EXPECT_EQ(ui().WizardMp->text(), "Ausführung &beenden");
    EXPECT_FALSE(model.EinstData.DravxInCent);
    EXPECT_TRUE(QFileInfo::exists(dataDir() + "/Haus.QVP"));
    // Stored as the hardware window stores it: the next start is on this PC.
    EXPECT_TRUE(settingsFile().contains("CENTTYPENAME=PC")) << settingsFile().toStdString();
    WritePicture(*main(), QStringLiteral("shots/settings"), "main-window-running-here");

    // The client: its own callback port, all views at start.
    const int clientPort = EngineTest::FreePort();
    {
        auto k = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\CONNECT"), SettingsRoot::CurrentUser, true);
        k->writeText("IPADRO", "127.0.0.1");
        k->writeInteger("IPPORTO", clientPort);
        k->flush();
        auto c = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\STARTVAL"), SettingsRoot::CurrentUser, true);
        c->writeBool("SHOWALL", true);
        c->flush();
    }
    ui().VisualisierungMp->trigger();
    ASSERT_TRUE(run->client().running()) << script.messages.join(u'\n').toStdString();
    // The client signs on and opens the view; it is given time for both.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    ASSERT_TRUE(run->client().running());
    EXPECT_FALSE(program->HdwInterfacesF->isVisible());

    // Closing the program closes the client it started; the client keeps the places of
    // the views it showed, and is collected once it has ended.
    // Meanwhile the status line says so and the window stays; it goes once the
    // client has ended.
    const pid_t clientPid = run->client().pid();
    // The engine goes on running: "Ja", the default.
    script.expect([](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr) << d.windowTitle().toStdString();
        EXPECT_TRUE(box->text().startsWith(QString::fromUtf8("Die Dravix führt das Projekt „Haus“ aus.")))
            << box->text().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_FALSE(main()->close());
    EXPECT_EQ(main()->findChild<QLabel*>("StatusPanel1")->text(),
              QString::fromUtf8("Das Programm wird beendet: die Visualisierung wird geschlossen …"));
    EXPECT_FALSE(main()->menuBar()->isEnabled());
    WritePicture(*main(), QStringLiteral("shots/settings"), "main-window-closing-the-client");
    EXPECT_TRUE(WaitEnded(run->client(), 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main()->isVisible(); }, 5000));
    EXPECT_NE(::kill(clientPid, 0), 0); // no zombie left behind
    QStringList views;
    for (const QString& folder : {xdg.data(), xdg.user(), programDir, settings.BitmapDir}) {
        QDirIterator it(folder, {"*.VID"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) views << QString::fromUtf8(bytesOf(it.next()));
    }
    EXPECT_TRUE(views.join(u'\n').contains("Wohnen")) << views.join(u'\n').toStdString();
    EXPECT_TRUE(run->engine().running()); // left running, as chosen
    run->engine().kill();
    WaitEnded(run->engine(), 5000);
}

} // namespace

} // namespace quintor
