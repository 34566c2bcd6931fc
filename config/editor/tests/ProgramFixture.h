// A configuration program on temporary settings folders and a temporary program
// folder holding links to the built communication library and catalogue.
#pragma once

#include "testsupport/qt/TempXdg.h"
#include "config/editor/Application.h"
#include "config/editor/MainF.h"
#include "config/editor/ProgramBlock.h"
#include "config/editor/parts/StartKeyWindow.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "controls/Beep.h"
#include "testsupport/qt/ScriptedDialogs.h"
#include "testsupport/qt/WindowChild.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quintor {

// The main window's start-up pacing, clock and run mode, set by the tests; no
// control sets them.
struct MainFTestAccess {
    static void setKeyWindowRounds(TMainF& w, int rounds) { w.keyWindow_->setRounds(rounds); }
    static void setLastAutoSave(TMainF& w, const QDateTime& when) { w.projectFiles_.setLastAutoSave(when); }
    static void setRunMode(TMainF& w, unsigned char mode) { w.RunMode = mode; }
    // How long each unregistration call may take when the program closes.
    static void setUnregisterGrace(TMainF& w, int ms) { w.unregisterGraceMs_ = ms; }
    // One tick of the window's timer.
    static void tick(TMainF& w) { w.ATimerTimer(); }
};

// The main window's controls as the tests reach them, by object name:
// MainFControls(window).WizardMp.
struct MainFControls {
    explicit MainFControls(TMainF& window) : w(window) {}
    TMainF& w;
    QToolBar* ToolBar1 = child<QToolBar>(w, "ToolBar1");
    QAction* NewBtn = child<QAction>(w, "NewBtn");
    QAction* OpenTBtn = child<QAction>(w, "OpenTBtn");
    QAction* SaveBtn = child<QAction>(w, "SaveBtn");
    QAction* ViewBtn = child<QAction>(w, "ViewBtn");
    QAction* WizardBt = child<QAction>(w, "WizardBt");
    QAction* EndUlmoBt = child<QAction>(w, "EndUlmoBt");
    QAction* RunTBtn = child<QAction>(w, "RunTBtn");
    QAction* MsgListBtn = child<QAction>(w, "MsgListBtn");
    QAction* ModulAuswBtn = child<QAction>(w, "ModulAuswBtn");
    QAction* EinstellBtn = child<QAction>(w, "EinstellBtn");
    QAction* HdwTBtn = child<QAction>(w, "HdwTBtn");
    QAction* Hdw2Btn = child<QAction>(w, "Hdw2Btn");
    QAction* HelpTBtn = child<QAction>(w, "HelpTBtn");
    QLabel* ProjNamLb = child<QLabel>(w, "ProjNamLb");
    QLabel* ActivePn = child<QLabel>(w, "ActivePn");
    QLabel* StatusPanel0 = child<QLabel>(w, "StatusPanel0");
    QLabel* StatusPanel1 = child<QLabel>(w, "StatusPanel1");
    QTimer* ATimer = child<QTimer>(w, "ATimer");
    QMenu* ProjectHM = child<QMenu>(w, "ProjectHM");
    QMenu* ExecuteHM = child<QMenu>(w, "ExecuteHM");
    QMenu* MessagesHM = child<QMenu>(w, "MessagesHM");
    QMenu* ConfigHM = child<QMenu>(w, "ConfigHM");
    QMenu* HelpHM = child<QMenu>(w, "HelpHM");
    QAction* WizardMp = child<QAction>(w, "WizardMp");
    QAction* HelpFileMP = child<QAction>(w, "HelpFileMP");
    QAction* MenHdw = child<QAction>(w, "MenHdw");
    QAction* ModulAuswMp = child<QAction>(w, "ModulAuswMp");
    QAction* EinstellungenMp = child<QAction>(w, "EinstellungenMp");
    QAction* DruckenMp = child<QAction>(w, "DruckenMp");
    QAction* AnwSimMp = child<QAction>(w, "AnwSimMp");
    QAction* EndAppMp = child<QAction>(w, "EndAppMp");
    QAction* Neu1 = child<QAction>(w, "Neu1");
    QAction* ffnen1 = child<QAction>(w, "ffnen1");
    QAction* Speichern1 = child<QAction>(w, "Speichern1");
    QAction* Speichernunter1 = child<QAction>(w, "Speichernunter1");
    QAction* QuickSaveMp = child<QAction>(w, "QuickSaveMp");
    QAction* SicherheitMp = child<QAction>(w, "SicherheitMp");
    QAction* UserMp = child<QAction>(w, "UserMp");
    QAction* ProjectPasswMp = child<QAction>(w, "ProjectPasswMp");
    QAction* ImportMp = child<QAction>(w, "ImportMp");
    QAction* VisualisierungMp = child<QAction>(w, "VisualisierungMp");
    QAction* CompileMM = child<QAction>(w, "CompileMM");
    QAction* ConnectWizardMp = child<QAction>(w, "ConnectWizardMp");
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

    // Stores an engine run on this PC at 127.0.0.1:port, without BidCoS, past the first run.
    void storeLocalEngine(int port) {
        storeSettings([port](ProjectModel& m, ProgramSettings& s) {
            m.EinstData.CentTypeName = QStringLiteral("PC");
            m.EinstData.IPDravx = QStringLiteral("127.0.0.1");
            m.EinstData.PortDravx = port;
            m.EinstData.DeactivateBidCos = true;
            s.FirstRun = false;
        });
        settings.FirstRun = false;
    }

    // Creates the program and runs the start-up step by its timer ticks.
    void start(int keyRounds = 1) {
        program =
            std::make_unique<QuintordeskProgram>(model, settings, static_cast<QuintordeskApplication*>(qApp));
        runStartUp(keyRounds);
    }
    // Runs the start-up step of the program made by its timer ticks.
    void runStartUp(int keyRounds = 1) {
        MainFTestAccess::setKeyWindowRounds(*main(), keyRounds);
        ui().ATimer->stop();
        MainFTestAccess::tick(*main()); // start-up step
        finishStartUp(*main());
        ui().ATimer->stop();
        MainFTestAccess::tick(*main()); // running from now on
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
    MainFControls ui() const { return MainFControls(*main()); }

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
