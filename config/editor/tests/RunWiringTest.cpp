// The wizard command of the main window on the example home: compiled, the engine started
// here without hardware, the caption "Ausführung &beenden", and the same command stopping
// it; a faulty macro line opens the object editor at that line. Pictures of the windows
// go to pictures/ in the build folder.
#include "config/editor/tests/ProgramFixture.h"

#include "config/editor/MsgListF.h"
#include "config/editor/RunWiring.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/model/ProjectFileReader.h"
#include "config/run/RunController.h"
#include "testsupport/EngineProcess.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolBar>

namespace {

void Picture(QWidget& w, const char* name) {
    const QString dir = QStringLiteral(HA_BIN_DIR "/../pictures");
    QDir().mkpath(dir);
    w.grab().save(dir + u'/' + QString::fromLatin1(name));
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
        });
        run->Pauses.afterStopRequest = 200;
    }
    void TearDown() override {
        if (run && run->engine().running()) {
            run->engine().kill();
            run->engine().waitEnded(5000);
        }
        ProgramFixture::TearDown();
    }

    int port = 0;
    QString project;
    TRunController* run = nullptr;
    QStringList jumps;
};

TEST_F(RunWiringTest, TheWizardStartsAndStopsTheEngineOnTheExampleHome) {
    TMainF& w = *main();
    EXPECT_EQ(w.WizardMp->text(), QStringLiteral("C&ompilieren und starten"));
    EXPECT_TRUE(w.WizardMp->isEnabled());
    Picture(w, "run-main-stopped.png");

    w.WizardMp->trigger();
    ASSERT_TRUE(w.PCUlmoActive()) << script.messages.join(u'\n').toStdString();
    EXPECT_EQ(w.WizardMp->text(), QStringLiteral("Ausführung &beenden"));
    EXPECT_TRUE(w.EndUlmoBt->isVisible());
    EXPECT_FALSE(w.WizardBt->isVisible());
    EXPECT_FALSE(w.ActivePn->isHidden());
    EXPECT_EQ(program->HdwInterfacesF->findChild<QLabel*>("PCDravixActivePn")->text(), QStringLiteral("aktiv"));
    EXPECT_TRUE(QFile::exists(dataDir() + QStringLiteral("/Haus.QVP")));
    Picture(w, "run-main-running.png");
    Picture(*program->HdwInterfacesF, "run-hardware-running.png");

    w.WizardMp->trigger();
    EXPECT_FALSE(w.PCUlmoActive());
    EXPECT_EQ(w.WizardMp->text(), QStringLiteral("C&ompilieren und starten"));
    EXPECT_TRUE(run->engine().waitEnded(10000));
    EXPECT_EQ(run->engine().exitStatus(), EngineTest::EngineProcess::kQuitStatus);
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(u'\n').toStdString();
}

TEST_F(RunWiringTest, AFaultyMacroLineOpensTheObjectEditorAtThatLine) {
    TPSObj* taster = model.ObjList.find(QStringLiteral("Taster"));
    ASSERT_NE(taster, nullptr);
    taster->AnwList.setText(1, QStringLiteral("-Lampe einschalten"));
    model.ProjectChanged = true;
    main()->RunTBtn->trigger();
    ASSERT_EQ(jumps.size(), 1) << model.SysMsgList.count();
    EXPECT_TRUE(jumps[0].startsWith(QStringLiteral("Taster:2:Syntaxfehler in Zeile: Lampe einschalten")))
        << jumps[0].toStdString();
    EXPECT_TRUE(jumps[0].contains(QStringLiteral(" - Objektname nicht gefunden"))) << jumps[0].toStdString();
    EXPECT_FALSE(main()->PCUlmoActive());
    EXPECT_TRUE(main()->ToolBar1->isEnabled());
    // The listing as the message list shows it.
    program->MsgListF->show();
    Picture(*program->MsgListF, "run-listing.png");
    EXPECT_TRUE(program->MsgListF->MsgBoxMe->toPlainText().contains(QStringLiteral("Objektname nicht gefunden")));
}

} // namespace
