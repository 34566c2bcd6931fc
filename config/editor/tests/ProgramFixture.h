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

// The main window's start-up pacing and clock, set by the tests.
struct MainFTestAccess {
    static void setKeyWindowRounds(TMainF& w, int rounds) { w.KeyWindowRounds = rounds; }
    static void setLastAutoSave(TMainF& w, const QDateTime& when) { w.LastAutoSave = when; }
    static void setRunMode(TMainF& w, unsigned char mode) { w.RunMode = mode; }
};

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetBeepHook([this](BeepKind kind) { beeps.push_back(kind); });
        programDir = programFolder.path();
        for (const char* name : {"MOD6000.QVX", "MOD2000.QVX", "MODEXT.QVX", "DEV6000.QVX", "Devices"})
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
        main()->ATimer->stop();
        main()->ATimerTimer(); // start-up step
        main()->ATimer->stop();
        main()->ATimerTimer(); // running from now on
        main()->ATimer->stop();
        waitForEngineProbe();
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
