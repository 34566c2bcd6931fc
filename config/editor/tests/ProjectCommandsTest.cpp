// The project commands of the main window and the settings window, driven as a
// new user would: new project, views, objects and a macro, save as, restart with
// the automatic load; the project password at open and at start.

#include "config/editor/tests/ProgramFixture.h"

#include "config/hardware/HdwInterfacesF.h"
#include "config/model/ObjectOperations.h"
#include "config/objedit/NewObjF.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/settings/EinstellF.h"
#include "testsupport/windows/EinstellFTestAccess.h"
#include "controls/ExtInpEdt.h"
#include "controls/InputDialog.h"
#include "testsupport/qt/ListTexts.h"
#include "testsupport/qt/WritePicture.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QToolBar>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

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
    // The file dialog chooses the file (or is cancelled with an empty name).
    void chooseFile(const QString& file) {
        script.expect([file](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(files, nullptr) << d.windowTitle().toStdString();
            if (file.isEmpty()) return;
            files->selectFile(file);
            static_cast<QDialog*>(files)->accept();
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
        MainFTestAccess(*p->MainF).ATimer->stop();
        p->MainF->ATimerTimer();
        MainFTestAccess(*p->MainF).ATimer->stop();
        p->MainF->ATimerTimer();
        MainFTestAccess(*p->MainF).ATimer->stop();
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
    EinstellFTestAccess(*settingsWindow).PageControl1->setCurrentWidget(EinstellFTestAccess(*settingsWindow).ViewsPg);
    for (const char* view : {"Erdgeschoss", "Obergeschoss"}) {
        type(QString::fromUtf8(view));
        EinstellFTestAccess(*settingsWindow).NewAnsBtn->click();
    }
    EinstellFTestAccess(*settingsWindow).PageControl1->setCurrentWidget(EinstellFTestAccess(*settingsWindow).ObjectsPg);
    for (const auto& [object, objectType] : {std::pair{"Licht_Kueche", "Schalter"}, std::pair{"Heizung_Bad", "Zahl"},
                                             std::pair{"Rollladen_Flur", "Jalousie"}}) {
        newObject(QString::fromUtf8(object), QString::fromUtf8(objectType));
        EinstellFTestAccess(*settingsWindow).NewObjBtn->click();
    }
    EinstellFTestAccess(*settingsWindow).PageControl1->setCurrentWidget(EinstellFTestAccess(*settingsWindow).MacroPg);
    type("Nachtabsenkung");
    EinstellFTestAccess(*settingsWindow).NewMakroBtn->click();
    const QStringList views = ListTexts(EinstellFTestAccess(*settingsWindow).AnsichtLB);
    const QStringList objects = ListTexts(EinstellFTestAccess(*settingsWindow).ObjLB);
    const QStringList macros = ListTexts(EinstellFTestAccess(*settingsWindow).MakroLB);
    EXPECT_EQ(views, QStringList({"Erdgeschoss", "Obergeschoss"}));
    EXPECT_EQ(objects.size(), 5); // with the clock
    EXPECT_TRUE(macros.contains("Nachtabsenkung"));
    WritePicture(*settingsWindow, QStringLiteral("shots/settings"), "settings-window");
    EinstellFTestAccess(*settingsWindow).btClose->click();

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
    EXPECT_EQ(MainFTestAccess(*second->MainF).ProjNamLb->text(), "Haus");
    MainFTestAccess(*second->MainF).EinstellungenMp->trigger();
    EXPECT_EQ(ListTexts(EinstellFTestAccess(*second->EinstellF).AnsichtLB), views);
    EXPECT_EQ(ListTexts(EinstellFTestAccess(*second->EinstellF).ObjLB), objects);
    EXPECT_EQ(ListTexts(EinstellFTestAccess(*second->EinstellF).MakroLB), macros);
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
    main()->QuickSaveMpClick();
    const QStringList copies = QDir(dataDir()).entryList({"Haus_[0-9]*-[0-9]*.SPG"});
    EXPECT_EQ(copies.size(), 1) << QDir(dataDir()).entryList().join(u' ').toStdString();
    EXPECT_TRUE(model.ProjectChanged);
    EXPECT_EQ(model.ProjectName, "Haus");
    EXPECT_EQ(TMainF::QuickSaveName("/d", "Haus", QDateTime(QDate(2021, 3, 3), QTime(4, 5, 6))),
              "/d/Haus_20210303-040506.SPG");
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
    storeSettings([](ProjectModel& m, ProgramSettings& s) {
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
    main()->ATimerTimer();
    ui().ATimer->stop();
    waitForEngineProbe();
    EXPECT_EQ(started, 1);
}
} // namespace
