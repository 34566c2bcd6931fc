// Another project's engine holds the port: the start of ours fails with the message
// naming it (never "läuft"), an engine found running counts as this project's only
// when it runs this project's engine file, and a found engine that dies is shown as
// ended without anyone acting.
#include "config/run/tests/RunTestSupport.h"

#include "config/model/ProjectFileWriter.h"

#include "common/qt/PeerCall.h"
#include "common/qt/PortHolder.h"
#include "testsupport/SilentListener.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quintor {

namespace {

using namespace RunTest;

// A home in its own folder, named after its project file, run by its own controller.
struct RunningHome {
    RunningHome(const fs::path& folder, const QString& name, int port) {
        fs::create_directories(folder);
        file = Q(folder / (name.toStdString() + ".SPG"));
        BuildHome(h.model, file, port);
        h.model.ProjectName = name;
        h.settings.DataDir = Q(folder);
        controller = h.controller();
        QObject::connect(controller.get(), &TRunController::statusText,
                         [this](const QString& text) { status << text; });
    }
    ~RunningHome() {
        if (controller->engine().running()) {
            controller->engine().kill();
            WaitEnded(controller->engine(), 5000);
        }
    }
    bool start() {
        return RunToEnd(*controller, [&] { controller->WizardBtClick(); }) && controller->PCUlmoActive();
    }
    Harness h;
    QString file;
    std::unique_ptr<TRunController> controller;
    QStringList status;
};

class OurEngineAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        const auto built = [](const char* program) { return fs::exists(EngineTest::ProgramPath(program)); };
        if (!built("ZephCompile") || !built("Dravix") || !built("libSkervil.so"))
            GTEST_SKIP() << "ZephCompile, Dravix or libSkervil.so is not built";
        port_ = EngineTest::FreePort();
    }
    TempFolder folder_;
    int port_ = 0;
};

// The engine this program started runs "Haus"; another project opened is not shown
// as running (the status line names the one that runs), the first one opened again
// is; starting the other project ends our engine first and says so.
TEST_F(OurEngineAnswers, OurEngineIsShownOnlyForTheProjectItRuns) {
    RunningHome home(folder_.path() / "haus", QStringLiteral("Haus"), port_);
    ASSERT_TRUE(home.start()) << home.h.prompts.all().toStdString();
    const pid_t engine = home.controller->engine().pid();
    const QString houseFile = home.file;

    home.h.model.ProjectName = QStringLiteral("Wohnung");
    home.h.model.ProjectFileName = Q(folder_.path() / "haus" / "Wohnung.SPG");
    home.controller->projectOpened();
    EXPECT_FALSE(home.controller->PCUlmoActive());
    EXPECT_EQ(home.controller->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
    ASSERT_FALSE(home.status.isEmpty());
    EXPECT_EQ(home.status.last(), QStringLiteral("Auf Port %1 läuft die Dravix des Projekts „Haus“ (Prozess %2), "
                                                 "nicht dieses Projekt")
                                      .arg(port_)
                                      .arg(engine));
    EXPECT_TRUE(home.controller->engine().running()); // ours, left running until another start

    home.h.model.ProjectName = QStringLiteral("Haus");
    home.h.model.ProjectFileName = houseFile;
    home.controller->projectOpened();
    EXPECT_TRUE(home.controller->PCUlmoActive());
    EXPECT_EQ(home.controller->WizardCaption(), QStringLiteral("Ausführung &beenden"));

    // Another project's start ends our engine of "Haus" first.
    home.h.model.ProjectName = QStringLiteral("Wohnung");
    home.h.model.ProjectFileName = Q(folder_.path() / "haus" / "Wohnung.SPG");
    ASSERT_TRUE(SaveProjectFile(home.h.model, home.h.settings, home.h.model.ProjectFileName, SaveMode::Normal));
    home.controller->projectOpened();
    home.h.model.ProjectChanged = true;
    EXPECT_TRUE(home.start()) << home.h.prompts.all().toStdString();
    EXPECT_TRUE(home.status.contains(QStringLiteral("Die Dravix des Projekts „Haus“ wird beendet …")))
        << home.status.join(u'|').toStdString();
    EXPECT_NE(home.controller->engine().pid(), engine);
    EXPECT_TRUE(FindPortHolder(port_).runsEngineFile(Q(folder_.path() / "haus" / "Wohnung.QVP")));
}

TEST_F(OurEngineAnswers, AnotherProjectsEngineOnThePortGivesThePortTakenMessageAndNoRunningState) {
    RunningHome demo(folder_.path() / "demo", QStringLiteral("Demo"), port_);
    ASSERT_TRUE(demo.start()) << demo.h.prompts.all().toStdString();
    const pid_t demoPid = demo.controller->engine().pid();

    RunningHome mine(folder_.path() / "mine", QStringLiteral("Haus"), port_);
    std::vector<bool> activeSeen;
    QObject::connect(mine.controller.get(), &TRunController::engineActiveChanged,
                     [&activeSeen](bool on) { activeSeen.push_back(on); });
    EXPECT_FALSE(RunToEnd(*mine.controller, [&] { mine.controller->WizardBtClick(); }));
    EXPECT_FALSE(mine.controller->PCUlmoActive());
    EXPECT_TRUE(activeSeen.empty() || activeSeen == std::vector<bool>{false});
    ASSERT_EQ(mine.h.prompts.shown.size(), 1u) << mine.h.prompts.all().toStdString();
    EXPECT_EQ(mine.h.prompts.shown[0].text,
              QStringLiteral("Fehler beim Starten der Dravix\nPort %1 ist belegt: dort empfängt schon die Dravix "
                             "des Projekts „Demo“ (Prozess %2). Die Dravix wurde beendet.")
                  .arg(port_)
                  .arg(demoPid));
    EXPECT_FALSE(mine.status.contains(QStringLiteral("Die Dravix läuft"))) << mine.status.join(u'|').toStdString();
    EXPECT_EQ(mine.status.value(mine.status.size() - 1),
              QStringLiteral("Fehler beim Starten der Dravix: Port %1 ist belegt").arg(port_));
    EXPECT_TRUE(WaitEnded(mine.controller->engine(), 10000));
    EXPECT_EQ(mine.controller->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
    // The demo's engine runs on, untouched.
    EXPECT_TRUE(demo.controller->engine().running());
    EXPECT_EQ(FindPortHolder(port_).pid, demoPid);
}

TEST_F(OurEngineAnswers, AFoundEngineIsThisProjectsOnlyWhenItRunsThisProjectsFileAndItsEndIsSeen) {
    RunningHome demo(folder_.path() / "demo", QStringLiteral("Demo"), port_);
    ASSERT_TRUE(demo.start()) << demo.h.prompts.all().toStdString();
    const pid_t demoPid = demo.controller->engine().pid();

    // A second program with another project finds the demo's engine at its start.
    RunningHome other(folder_.path() / "mine", QStringLiteral("Haus"), port_);
    other.controller->engineFound(QStringLiteral("4.1"));
    EXPECT_FALSE(other.controller->PCUlmoActive());
    EXPECT_EQ(other.status.value(0),
              QStringLiteral("Auf Port %1 läuft die Dravix des Projekts „Demo“ (Prozess %2), nicht dieses Projekt")
                  .arg(port_)
                  .arg(demoPid));
    EXPECT_EQ(other.controller->WizardCaption(), QStringLiteral("C&ompilieren und starten"));

    // A second program on the demo's own project: its engine, shown running.
    RunningHome same(folder_.path() / "demo", QStringLiteral("Demo"), port_);
    same.controller->engineFound(QStringLiteral("4.1"));
    EXPECT_TRUE(same.controller->PCUlmoActive());
    EXPECT_EQ(same.controller->WizardCaption(), QStringLiteral("Ausführung &beenden"));
    // Opening another project there: no longer this project's.
    same.h.model.ProjectFileName = Q(folder_.path() / "mine" / "Haus.SPG");
    same.controller->projectOpened();
    EXPECT_FALSE(same.controller->PCUlmoActive());
    same.h.model.ProjectFileName = Q(folder_.path() / "demo" / "Demo.SPG");
    same.controller->engineFound(QStringLiteral("4.1"));
    ASSERT_TRUE(same.controller->PCUlmoActive());

    // The engine is killed from outside: the program that found it sees its end.
    demo.controller->engine().kill();
    QElapsedTimer clock;
    clock.start();
    while (same.controller->PCUlmoActive() && clock.elapsed() < 20000)
        PauseWithEvents(20);
    EXPECT_FALSE(same.controller->PCUlmoActive());
    EXPECT_EQ(same.status.value(same.status.size() - 1),
              QStringLiteral("Die Dravix (Prozess %1) läuft nicht mehr").arg(demoPid));
    EXPECT_EQ(same.controller->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
}

// The lookup itself: nothing on a free port, this process on a port it listens on.
TEST(PortHolderLookup, NamesTheProcessListeningOnThePort) {
    const PortHolder none = FindPortHolder(EngineTest::FreePort());
    if (!none.tablesRead) GTEST_SKIP() << "no socket tables on this machine";
    EXPECT_FALSE(none.listening);
    SilentListener listener;
    ASSERT_GT(listener.port(), 0);
    const PortHolder self = FindPortHolder(listener.port());
    EXPECT_TRUE(self.listening);
    EXPECT_EQ(self.pid, ::getpid());
    EXPECT_TRUE(self.description().startsWith(QStringLiteral("das Programm „"))) << self.description().toStdString();
    EXPECT_FALSE(self.heldByOtherThan(::getpid()));
    EXPECT_TRUE(self.heldByOtherThan(::getpid() + 1));
    listener.close();
}

} // namespace

} // namespace quintor
