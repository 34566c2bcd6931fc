// A configuration program on temporary settings folders and a temporary program
// folder holding links to the built communication library and catalogue.
#pragma once

#include "testsupport/qt/TempXdg.h"
#include "config/editor/Application.h"
#include "config/editor/MainF.h"
#include "config/editor/ProgramBlock.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "controls/Beep.h"
#include "testsupport/qt/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quintor {

// The main window's start-up pacing, clock and access rights, set by the tests, and its
// controls: MainFTestAccess(window).NewBtn.
struct MainFTestAccess {
    static void setKeyWindowRounds(TMainF& w, int rounds) { w.KeyWindowRounds = rounds; }
    static void setLastAutoSave(TMainF& w, const QDateTime& when) { w.LastAutoSave = when; }
    static void setRunMode(TMainF& w, unsigned char mode) { w.RunMode = mode; }
    static bool lumaraWasCalledByMain(const TMainF& w) { return w.LumaraWasCalledByMain; }

    explicit MainFTestAccess(TMainF& window) : w(window) {}
    TMainF& w;
    QToolBar* ToolBar1 = w.ToolBar1;
    QAction* NewBtn = w.NewBtn;
    QAction* OpenTBtn = w.OpenTBtn;
    QAction* SaveBtn = w.SaveBtn;
    QAction* ViewBtn = w.ViewBtn;
    QAction* WizardBt = w.WizardBt;
    QAction* EndUlmoBt = w.EndUlmoBt;
    QAction* RunTBtn = w.RunTBtn;
    QAction* MsgListBtn = w.MsgListBtn;
    QAction* ModulAuswBtn = w.ModulAuswBtn;
    QAction* EinstellBtn = w.EinstellBtn;
    QAction* HdwTBtn = w.HdwTBtn;
    QAction* Hdw2Btn = w.Hdw2Btn;
    QAction* HelpTBtn = w.HelpTBtn;
    QLabel* ProjNamLb = w.ProjNamLb;
    QLabel* ActivePn = w.ActivePn;
    QLabel* StatusPanel0 = w.StatusPanel0;
    QLabel* StatusPanel1 = w.StatusPanel1;
    QTimer* ATimer = w.ATimer;
    QMenu* ProjectHM = w.ProjectHM;
    QMenu* ExecuteHM = w.ExecuteHM;
    QMenu* MessagesHM = w.MessagesHM;
    QMenu* ConfigHM = w.ConfigHM;
    QMenu* HelpHM = w.HelpHM;
    QAction* WizardMp = w.WizardMp;
    QAction* HelpFileMP = w.HelpFileMP;
    QAction* MenHdw = w.MenHdw;
    QAction* ModulAuswMp = w.ModulAuswMp;
    QAction* EinstellungenMp = w.EinstellungenMp;
    QAction* DruckenMp = w.DruckenMp;
    QAction* AnwSimMp = w.AnwSimMp;
    QAction* EndAppMp = w.EndAppMp;
    QAction* Neu1 = w.Neu1;
    QAction* ffnen1 = w.ffnen1;
    QAction* Speichern1 = w.Speichern1;
    QAction* Speichernunter1 = w.Speichernunter1;
    QAction* QuickSaveMp = w.QuickSaveMp;
    QAction* SicherheitMp = w.SicherheitMp;
    QAction* UserMp = w.UserMp;
    QAction* ProjectPasswMp = w.ProjectPasswMp;
    QAction* ImportMp = w.ImportMp;
    QAction* VisualisierungMp = w.VisualisierungMp;
    QAction* CompileMM = w.CompileMM;
    QAction* ConnectWizardMp = w.ConnectWizardMp;
};

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetBeepHook([this](BeepKind kind) { beeps.push_back(kind); });
        programDir = programFolder.path();
        for (const char* name : {"MOD6000.QVX", "MOD2000.QVX", "MODEXT.QVX", "DEV6000.QVX", "DEV2000.QVX",
                                 "DEV7000.QVX", "DEV14000.QVX", "Devices"})
            link(QString::fromLatin1(name));
        link(QStringLiteral("libSkervil.so"));
        settings.ProgramDir = programDir;
    }
    void TearDown() override {
        program.reset();
        SetBeepHook({});
    }

    void link(const QString& name) {
        QFile::link(QStringLiteral(HA_BIN_DIR "/") + name, programDir + u'/' + name);
    }
    // The default project folder under the test's own XDG data home.
    QString dataDir() const { return xdg.data() + QStringLiteral("/Zelvaro/SPG"); }

    // Stores settings as an earlier run would have left them.
    template <class F> void storeSettings(F change) {
        ProjectModel m;
        ProgramSettings s;
        s.ProgramDir = programDir;
        LoadSettings(m, s);
        change(m, s);
        SaveSettings(m, s);
    }

    // Creates the program and runs the start-up step by its timer ticks.
    void start(int keyRounds = 1) {
        program =
            std::make_unique<QuintordeskProgram>(model, settings, static_cast<QuintordeskApplication*>(qApp));
        MainFTestAccess::setKeyWindowRounds(*main(), keyRounds);
        ui().ATimer->stop();
        main()->ATimerTimer(); // start-up step
        finishStartUp(*main());
        ui().ATimer->stop();
        main()->ATimerTimer(); // running from now on
        ui().ATimer->stop();
        waitForEngineProbe();
    }
    // The start-up step's key window is a timer: the loop runs until it has closed
    // and the step has ended.
    static void finishStartUp(TMainF& w) {
        for (int i = 0; i < 20000 && !w.startUpDone(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        ASSERT_TRUE(w.startUpDone());
    }
    // The engine probe runs beside the window; its answer arrives as an event.
    void waitForEngineProbe(TMainF* window = nullptr) {
        TMainF* w = window ? window : main();
        for (int i = 0; i < 20000 && !w->engineProbeDone(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        ASSERT_TRUE(w->engineProbeDone());
    }
    TMainF* main() const { return program->MainF.get(); }
    MainFTestAccess ui() const { return MainFTestAccess(*main()); }

    QByteArray settingsFile() const {
        QFile f(xdg.user() + QStringLiteral("/Zelvaro/Quintorix.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempXdgFolders xdg;
    QTemporaryDir programFolder;
    QString programDir;
    ProjectModel model;
    ProgramSettings settings;
    ScriptedDialogs script;
    std::vector<BeepKind> beeps;
    std::unique_ptr<QuintordeskProgram> program;
};

} // namespace quintor
