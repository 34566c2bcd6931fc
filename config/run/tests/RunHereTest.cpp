// The run command without an engine address asks whether to run the project on this
// PC; a program we started is collected as soon as it ends.
#include "config/run/tests/RunTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>

namespace quintor {

namespace {

using namespace RunTest;

TEST(RunHere, NoKeepsTheCentralModeAndGivesTheWarning) {
    Harness h;
    TEinstData& e = h.model.EinstData;
    e.DravxInCent = true;
    e.CentTypeName.clear();
    e.IPDravx.clear();
    auto run = h.controller();
    RunToEnd(*run, [&] { run->WizardBtClick(); }); // the recording prompts answer No
    ASSERT_EQ(h.prompts.shown.size(), 2u) << h.prompts.all().toStdString();
    EXPECT_EQ(h.prompts.shown[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(h.prompts.shown[0].text, TRunController::RunHereQuestion());
    EXPECT_EQ(h.prompts.shown[1].kind, MessageKind::Warning);
    EXPECT_EQ(h.prompts.shown[1].text, "IP-Adresse der Zentrale fehlt");
    EXPECT_TRUE(e.DravxInCent);
    EXPECT_TRUE(e.CentTypeName.isEmpty());
    EXPECT_EQ(h.log.waitsShown, 0); // nothing compiled
    EXPECT_EQ(run->WizardCaption(), "C&ompilieren und übertragen");
}

TEST(RunHere, AnEngineAddressIsNeverAskedFor) {
    Harness h;
    TEinstData& e = h.model.EinstData;
    e.DravxInCent = true;
    e.IPDravx = "127.0.0.1";
    e.IPAdrOwn = "127.0.0.1";
    h.settings.ProgramDir = h.data.path() + "/leer"; // no compiler: nothing is started
    auto run = h.controller();
    RunToEnd(*run, [&] { run->WizardBtClick(); });
    for (const Message& m : h.prompts.shown)
        EXPECT_NE(m.text, TRunController::RunHereQuestion());
    EXPECT_TRUE(e.DravxInCent);
}

TEST(OwnProgramEnd, AnEndedChildIsCollectedAtOnce) {
    OwnProgram child;
    ASSERT_TRUE(child.start("/bin/sh", {"-c", "sleep 0.2; exit 3"}, QString()));
    const pid_t pid = child.pid();
    QObject context;
    bool ended = false;
    child.watchEnd(&context, [&ended] { ended = true; });
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    EXPECT_EQ(child.exitStatus(), 3);
    // Collected: no zombie is left to wait for.
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace

} // namespace quintor
