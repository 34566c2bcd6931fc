// The transfer to the central unit's engine control program and the start of the
// visualisation client: started from the program folder with their arguments, or a clear
// message when they are missing.
#include "config/run/tests/RunTestSupport.h"
#include "config/run/RunFiles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace quintor {

namespace {

using namespace RunTest;

class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        BuildHome(h_.model, Q(project_.path() / "Haus.SPG"), EngineTest::FreePort());
        h_.settings.DataDir = Q(project_.path());
        h_.settings.ProgramDir = Q(programs_.path());
    }
    // A program that writes its arguments, one a line, to <name>.args in its folder.
    void RecordingProgram(const std::string& name) {
        const fs::path p = programs_.path() / name;
        const std::string out = (programs_.path() / name).string() + ".args";
        WriteFile(p, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + out + ".tmp\"\nmv \"" + out +
                         ".tmp\" \"" + out + "\"\n");
        ::chmod(p.c_str(), 0755);
    }
    std::string Arguments(const std::string& name) {
        const fs::path file = programs_.path() / (name + ".args");
        for (int i = 0; i < 2000 && !fs::exists(file); ++i)
            PauseWithEvents(10);
        return ReadFile(file);
    }

    TempFolder project_;
    TempFolder programs_;
    Harness h_;
};

TEST_F(Transfer, TheEngineFileGoesToTheControlProgram) {
    if (!fs::exists(EngineTest::ProgramPath("ZephCompile"))) GTEST_SKIP() << "ZephCompile is not built";
    fs::create_symlink(EngineTest::ProgramPath("ZephCompile"), programs_.path() / "ZephCompile");
    RecordingProgram("DravixWin");
    TEinstData& e = h_.model.EinstData;
    e.DravxInCent = true;
    e.IPDravx = QStringLiteral("192.0.2.10"); // the central unit, never called
    auto run = h_.controller();
    std::vector<bool> busy;
    QObject::connect(run.get(), &TRunController::transferBusy,
                     [&busy](bool on, const QString&) { busy.push_back(on); });
    RunToEnd(*run, [&] { run->WizardBtClick(); });
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
    EXPECT_TRUE(fs::exists(project_.path() / "Haus.QVE"));
    EXPECT_FALSE(fs::exists(project_.path() / "Haus.QVP"));
    EXPECT_EQ(h_.settings.CurExeFile, Q(project_.path() / "Haus.QVE"));
    EXPECT_EQ(Arguments("DravixWin"), "&;" + project_.path().string() + "/;Haus.QVE\n");
    EXPECT_EQ(h_.log.pgmMessages.size(), 2); // after the compile and before the hand-over
    // The hand-over values for the control program.
    EXPECT_NE(ReadFile(h_.xdg.user().toStdString() + "/Zelvaro/DravixWin.ini").find("TRANSFILE=Haus.QVE"),
              std::string::npos);
}

TEST_F(Transfer, AMissingControlProgramIsNamed) {
    if (!fs::exists(EngineTest::ProgramPath("ZephCompile"))) GTEST_SKIP() << "ZephCompile is not built";
    fs::create_symlink(EngineTest::ProgramPath("ZephCompile"), programs_.path() / "ZephCompile");
    h_.model.EinstData.DravxInCent = true;
    h_.model.EinstData.IPDravx = QStringLiteral("192.0.2.10");
    auto run = h_.controller();
    EXPECT_FALSE(RunToEnd(*run, [&] { run->TransferToCentral(); }));
    ASSERT_EQ(h_.prompts.shown.size(), 1u);
    EXPECT_TRUE(h_.prompts.shown[0].text.contains(Q(programs_.path() / "DravixWin")))
        << h_.prompts.all().toStdString();
}

// ... and the project's engine file, so that it signs on to no other project's engine.
TEST_F(Transfer, TheClientGetsLocalhostAndTheEnginePortWhileTheEngineRunsHere) {
    RecordingProgram("Lumara");
    h_.model.EinstData.DravxInCent = false;
    h_.model.EinstData.PortDravx = 2117; // a changed engine port reaches the client
    auto run = h_.controller();
    run->setPcEngineActive(QString(), true);
    QSignalSpy called(run.get(), &TRunController::visualisationCalled);
    run->Visualisierung1Click();
    EXPECT_FALSE(called.isEmpty());
    EXPECT_EQ(Arguments("Lumara"), "localhost:2117\n--engine-file\n" +
                                       ProjectRunFiles(h_.model, h_.settings).pcEngine().toStdString() + "\n");
    EXPECT_TRUE(h_.prompts.shown.empty());
}

// The client started from here is closed at the program's end (SIGTERM to it alone);
// one that ends by itself is collected at once.
TEST_F(Transfer, TheClientStartedHereIsClosedAndCollected) {
    const fs::path p = programs_.path() / "Lumara";
    WriteFile(p, "#!/bin/sh\nexec sleep 30\n");
    ::chmod(p.c_str(), 0755);
    auto run = h_.controller();
    run->setPcEngineActive(QString(), true);
    run->StartVisualisation();
    ASSERT_TRUE(run->client().running());
    const pid_t pid = run->client().pid();
    run->CloseVisualisation();
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
        PauseWithEvents(10);
    EXPECT_NE(::kill(pid, 0), 0) << "ended and collected, no zombie";
    EXPECT_EQ(run->client().exitStatus(), 128 + SIGTERM);
}

// A client that ignores SIGTERM is killed after the bound, so the program's end
// never waits for it longer; the end is reported once it has ended.
TEST_F(Transfer, AClientThatIgnoresTheCloseIsKilledAfterTheBound) {
    const fs::path p = programs_.path() / "Lumara";
    WriteFile(p, "#!/bin/sh\ntrap '' TERM\nexec sleep 30\n");
    ::chmod(p.c_str(), 0755);
    auto run = h_.controller();
    RunControllerTestAccess::pauses(*run).clientStopLimit = 300;
    run->setPcEngineActive(QString(), true);
    run->StartVisualisation();
    ASSERT_TRUE(run->client().running());
    PauseWithEvents(200); // the script has set its trap
    bool ended = false;
    run->CloseVisualisation([&ended] { ended = true; });
    for (int i = 0; i < 1000 && !ended; ++i)
        PauseWithEvents(10);
    ASSERT_TRUE(ended);
    EXPECT_EQ(run->client().exitStatus(), 128 + SIGKILL);
    // None running: the end is reported at once.
    bool again = false;
    run->CloseVisualisation([&again] { again = true; });
    EXPECT_TRUE(again);
}

// Without the project's engine running here (the engine in the central unit, or
// stopped on this PC) the client goes without parameters: it uses its own stored
// connection.
TEST_F(Transfer, TheClientStartsWithoutArgumentsOtherwise) {
    for (const bool central : {true, false}) {
        SCOPED_TRACE(central ? "engine in the central unit" : "engine on this PC, stopped");
        RecordingProgram("Lumara");
        fs::remove(programs_.path() / "Lumara.args");
        h_.model.EinstData.DravxInCent = central;
        auto run = h_.controller();
        QSignalSpy status(run.get(), &TRunController::statusText);
        run->StartVisualisation();
        EXPECT_EQ(Arguments("Lumara"), "");
        EXPECT_TRUE(fs::exists(programs_.path() / "Lumara.args"));
        EXPECT_TRUE(status.isEmpty());
        EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
    }
}

// A client running while the project's engine is stopped: a later start without
// parameters brings it to the front (the client's answer 0), and it goes on running.
TEST_F(Transfer, AClientRunningIsRaisedWhileTheEngineIsStopped) {
    const fs::path p = programs_.path() / "Lumara";
    const std::string calls = (programs_.path() / "call").string();
    // The first start stays; each later one records its arguments and answers 0.
    WriteFile(p, "#!/bin/sh\nif [ ! -e \"" + calls + "0\" ]; then : > \"" + calls + "0\"; exec sleep 30; fi\n"
                 "echo \"$#\" > \"" + calls + "1.tmp\"\nmv \"" + calls + "1.tmp\" \"" + calls + "1\"\nexit 0\n");
    ::chmod(p.c_str(), 0755);
    h_.model.EinstData.DravxInCent = false;
    auto run = h_.controller();
    run->StartVisualisation();
    ASSERT_TRUE(run->client().running());
    const pid_t pid = run->client().pid();
    for (int i = 0; i < 2000 && !fs::exists(calls + "0"); ++i)
        PauseWithEvents(10);
    QSignalSpy status(run.get(), &TRunController::statusText);
    run->StartVisualisation();
    const QString raised = QStringLiteral("Die Visualisierung (Prozess %1) läuft bereits").arg(pid);
    for (int i = 0; i < 2000 && !(status.size() > 0 && status.last()[0].toString() == raised); ++i)
        PauseWithEvents(10);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last()[0].toString(), raised);
    EXPECT_EQ(ReadFile(calls + "1"), "0\n"); // no parameters
    EXPECT_TRUE(run->client().running());
    EXPECT_EQ(run->client().pid(), pid);
    EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
    bool ended = false;
    run->CloseVisualisation([&ended] { ended = true; });
    for (int i = 0; i < 1000 && !ended; ++i)
        PauseWithEvents(10);
}

TEST_F(Transfer, AMissingClientIsNamed) {
    auto run = h_.controller();
    run->setPcEngineActive(QString(), true);
    QSignalSpy called(run.get(), &TRunController::visualisationCalled);
    run->StartVisualisation();
    ASSERT_EQ(h_.prompts.shown.size(), 1u);
    EXPECT_TRUE(h_.prompts.shown[0].text.contains(Q(programs_.path() / "Lumara")));
    EXPECT_FALSE(called.isEmpty());
}

} // namespace

} // namespace quintor
