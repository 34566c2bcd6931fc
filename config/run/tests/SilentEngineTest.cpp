// An engine that accepts and never answers: the command waits for its call with
// the event loop running, the run commands are disabled meanwhile, and the failure
// is shown once the call's deadline has passed.
#include "config/run/tests/RunTestSupport.h"

#include "common/qt/PeerCall.h"
#include "testsupport/SilentListener.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace quintor {

namespace {

using namespace RunTest;

// The listener closed, the calls given up return; the library they run in stays
// loaded until then.
void CloseAndDrain(SilentListener& silent) {
    silent.close();
    QElapsedTimer clock;
    clock.start();
    while (TPeerCall::givenUpPending() > 0 && clock.elapsed() < 20000)
        PauseWithEvents(10);
    EXPECT_EQ(TPeerCall::givenUpPending(), 0);
}

// The loop's ticks and the messages seen while a command waited.
struct Watch {
    explicit Watch(Harness& h) : h_(h) {
        QObject::connect(&tick, &QTimer::timeout, [this] {
            ++ticks;
            if (clock.elapsed() < quietUntil) messagesEarly += int(h_.prompts.shown.size()) - asked;
        });
        tick.start(20);
        clock.start();
    }
    Harness& h_;
    QTimer tick;
    QElapsedTimer clock;
    int ticks = 0;
    int messagesEarly = 0;
    int asked = 0; // questions answered before the wait
    qint64 quietUntil = 0;
};

TEST(SilentEngine, TheStopFailsAfterTheDeadlineAndTheLoopRunsMeanwhile) {
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    Harness h;
    h.model.EinstData.IPDravx = QStringLiteral("127.0.0.1");
    h.model.EinstData.PortDravx = silent.port();
    h.model.EinstData.DravxInCent = false;
    auto run = h.controller();
    RunControllerTestAccess::pauses(*run).engineCallLimit = 1500;
    run->setPcEngineActive(QStringLiteral("3.79"), true);
    // The silent stand-in is a program of this test, not the project's engine: the stop
    // asks first, and is told to go on.
    h.prompts.answers = {MessageAnswer::Yes};
    std::vector<bool> enabled;
    QObject::connect(run.get(), &TRunController::commandsEnabled, [&enabled](bool on) { enabled.push_back(on); });

    Watch watch(h);
    watch.quietUntil = 1400;
    watch.asked = 1;
    bool refused = false;
    const bool ok = RunToEnd(*run, [&] {
        run->EndUlmoBtClick();
        // Back at once, the call still waiting: no other command starts.
        refused = run->busy() && !run->StartExecution(1) && !run->CompileProject(1);
    });
    const qint64 waited = watch.clock.elapsed();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(ok);
    EXPECT_GE(waited, 1400);
    EXPECT_LT(waited, 8000);
    EXPECT_GE(watch.ticks, 20) << "the event loop stood still";
    EXPECT_EQ(watch.messagesEarly, 0);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    ASSERT_EQ(h.prompts.shown.size(), 2u) << h.prompts.all().toStdString();
    EXPECT_TRUE(h.prompts.shown[0].text.endsWith(QStringLiteral("Trotzdem beenden?")));
    EXPECT_EQ(h.prompts.shown[1].text, QStringLiteral("Fehler beim Beenden der Dravix"));
    EXPECT_TRUE(run->PCUlmoActive());
    EXPECT_FALSE(run->busy());
    CloseAndDrain(silent);
}

// The engine started here runs but its port never answers: the version request is
// repeated until the start's limit, then the start is reported as failed with the
// reason, and that engine, which the window does not show as running, is ended.
TEST(SilentEngine, AStartWhoseEngineNeverAnswersFailsAtItsLimit) {
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    TempFolder project, programs;
    const fs::path engine = programs.path() / "Dravix";
    WriteFile(engine, "#!/bin/sh\nexec sleep 30\n");
    ::chmod(engine.c_str(), 0755);
    Harness h;
    BuildHome(h.model, Q(project.path() / "Haus.SPG"), silent.port());
    h.settings.ProgramDir = Q(programs.path());
    h.model.EinstData.DravxInCent = false;
    auto run = h.controller();
    RunPauses& pauses = RunControllerTestAccess::pauses(*run);
    pauses.engineCallLimit = 400;
    pauses.engineAnswerLimit = 1500;

    Watch watch(h);
    watch.quietUntil = 1400;
    EXPECT_FALSE(RunToEnd(*run, [&] { run->StartExecution(1); }));
    EXPECT_GE(watch.clock.elapsed(), 1400);
    EXPECT_GE(watch.ticks, 20) << "the event loop stood still";
    EXPECT_EQ(watch.messagesEarly, 0);
    ASSERT_EQ(h.prompts.shown.size(), 1u) << h.prompts.all().toStdString();
    EXPECT_EQ(h.prompts.shown[0].text,
              QStringLiteral("Fehler beim Starten der Dravix\nDie Dravix antwortet nicht unter 127.0.0.1:%1 und "
                             "wird beendet.")
                  .arg(silent.port()));
    EXPECT_FALSE(run->PCUlmoActive());
    EXPECT_FALSE(run->engine().running()) << "the engine was left running";
    EXPECT_EQ(run->engine().exitStatus(), 128 + SIGTERM);
    CloseAndDrain(silent);
}

} // namespace

} // namespace quintor
