// The engine commands' answers: refusals of the library ("*A", "*E") are failures, and a
// stop or start that is refused changes nothing.
#include "config/run/tests/RunTestSupport.h"

#include "config/model/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace quintor {

namespace {

using namespace RunTest;

TEST(EngineAnswer, RefusalsAndNoAnswerAreFailures) {
    struct Case {
        int result;
        const char* reply;
        bool answered;
    };
    const Case cases[] = {
        {1, "3.79 - 201021", true}, {1, "OK", true},       {1, "*A", false}, {1, "*E", false},
        {1, "*ERROR", false},       {0, "3.79", false},    {-1, "", false},  {-2, "OK", false},
        {1, "", true},              {1, "A*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRunController::EngineAnswered(c.result, c.reply), c.answered) << c.result << " " << c.reply;
}

// A library that answers every command with the same text.
RunHooks Answering(Harness& h, const char* reply, std::vector<int>* codes) {
    RunHooks hooks = h.hooks();
    hooks.comDravix = [reply, codes](char* buffer, int code, int size, const QString&, int) {
        codes->push_back(code);
        std::strncpy(buffer, reply, size_t(size) - 1);
        return 1;
    };
    return hooks;
}

TEST(EngineCommands, ARefusedStopLeavesTheEngineActive) {
    Harness h;
    h.model.EinstData.IPDravx = QStringLiteral("127.0.0.1");
    h.model.EinstData.PortDravx = EngineTest::FreePort(); // no engine of another test or person there
    h.model.EinstData.DravxInCent = false;
    for (const char* refusal : {"*A", "*E"}) {
        h.prompts.clear();
        std::vector<int> codes;
        auto run = h.controller(Answering(h, refusal, &codes));
        run->setPcEngineActive(QStringLiteral("3.79"), true);
        RunToEnd(*run, [&] { run->StopExecution(); });
        EXPECT_EQ(codes, std::vector<int>{300});
        EXPECT_TRUE(run->PCUlmoActive());
        ASSERT_EQ(h.prompts.shown.size(), 1u);
        EXPECT_EQ(h.prompts.shown[0].text, QStringLiteral("Fehler beim Beenden der Dravix"));
        EXPECT_EQ(run->WizardCaption(), QStringLiteral("Ausführung &beenden"));
    }
}

TEST(EngineCommands, AnAnsweredStopEndsTheActiveState) {
    Harness h;
    h.model.EinstData.IPDravx = QStringLiteral("127.0.0.1");
    h.model.EinstData.PortDravx = EngineTest::FreePort(); // no engine of another test or person there
    h.model.EinstData.DravxInCent = false;
    std::vector<int> codes;
    auto run = h.controller(Answering(h, "OK", &codes));
    run->setPcEngineActive(QStringLiteral("3.79"), true);
    RunToEnd(*run, [&] { run->StopExecution(); });
    EXPECT_FALSE(run->PCUlmoActive());
    EXPECT_TRUE(h.prompts.shown.empty());
    EXPECT_EQ(run->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
}

// An engine found running that has ended since: its port refuses the stop request's
// connection, so the stop says that it runs no more, with no error, and offers the start.
TEST(EngineCommands, TheStopOfAFoundEngineThatHasEndedSaysItRunsNoMore) {
    Harness h;
    h.model.EinstData.IPDravx = QStringLiteral("127.0.0.1");
    h.model.EinstData.PortDravx = EngineTest::FreePort(); // nothing listens there
    h.model.EinstData.DravxInCent = false;
    auto run = h.controller();
    run->setPcEngineActive(QStringLiteral("3.79"), true);
    QStringList status;
    QObject::connect(run.get(), &TRunController::statusText, [&status](const QString& text) { status << text; });
    EXPECT_TRUE(RunToEnd(*run, [&] { run->WizardBtClick(); }));
    EXPECT_FALSE(run->PCUlmoActive());
    EXPECT_TRUE(h.prompts.shown.empty()) << h.prompts.all().toStdString();
    EXPECT_EQ(status, QStringList{QStringLiteral("Die Dravix läuft nicht mehr")});
    EXPECT_EQ(run->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
}

TEST(EngineCommands, WithoutAnEngineAddressNothingIsStartedOrStopped) {
    Harness h;
    h.model.EinstData.IPDravx = QStringLiteral(" 1.2.3 ");
    std::vector<int> codes;
    auto run = h.controller(Answering(h, "OK", &codes));
    RunToEnd(*run, [&] { run->StartExecution(1); });
    RunToEnd(*run, [&] { run->StopExecution(); });
    EXPECT_TRUE(codes.empty());
    ASSERT_EQ(h.prompts.shown.size(), 2u);
    for (const Message& m : h.prompts.shown) {
        EXPECT_EQ(m.kind, MessageKind::Warning);
        EXPECT_EQ(m.text, QStringLiteral("IP-Adresse der Zentrale fehlt"));
    }
    EXPECT_FALSE(run->engine().running());
}

// The engine as the wizard starts it: from the program folder, on the project's engine file,
// in the project folder, "NOHDW" only in PC mode with the hardware switched off, and the
// current time tables deleted as configured. A stand-in engine notes what it got.
TEST(EngineCommands, TheWizardStartsTheEngineWithItsArguments) {
    struct Case {
        const char* name;
        bool central;
        bool hardwareOff;
        const char* arguments;
    };
    const Case cases[] = {
        {"PC mode, hardware off", false, true, "/Haus.QVP NOHDW"},
        {"PC mode, hardware on", false, false, "/Haus.QVP"},
        {"central mode on this PC", true, true, "/Haus.QVP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder project, programs;
        const fs::path engine = programs.path() / "Dravix";
        // It runs until the test has taken its answer (a file "go"), as an engine
        // would, so that the answer is not taken for another program's.
        WriteFile(engine, "#!/bin/sh\nls > seen.tmp; echo \"$@\" > args.tmp; pwd > pwd.tmp\n"
                          "mv seen.tmp seen.txt; mv args.tmp args.txt; mv pwd.tmp pwd.txt\n"
                          "i=0; while [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n");
        ::chmod(engine.c_str(), 0755);
        for (const char* tt : {"ObjTT.TCF", "MacTT.TCF", "PSiTT.TCF"})
            WriteFile(project.path() / tt, "x");
        Harness h;
        BuildHome(h.model, Q(project.path() / "Haus.SPG"), 4711);
        h.settings.ProgramDir = Q(programs.path());
        TEinstData& e = h.model.EinstData;
        e.DravxInCent = c.central;
        e.HardwareDisabled = c.hardwareOff;
        e.DelObjTTPC = true;
        e.DelPSiTTPC = true;
        h.model.ProjectChanged = false;
        h.model.CodeCompiled = true; // nothing to compile
        h.model.CompiledSettings = CompiledSettingsText(h.model, h.settings);
        std::vector<int> codes;
        auto run = h.controller(Answering(h, "3.79 - 201021", &codes));
        RunToEnd(*run, [&] { run->WizardBtClick(); });
        EXPECT_TRUE(run->PCUlmoActive()) << h.prompts.all().toStdString();
        EXPECT_EQ(codes, std::vector<int>{10});
        WriteFile(project.path() / "go", "");
        EXPECT_EQ(run->WizardCaption(), c.central ? QStringLiteral("C&ompilieren und übertragen")
                                                  : QStringLiteral("Ausführung &beenden"));
        for (int i = 0; i < 2000 && !fs::exists(project.path() / "pwd.txt"); ++i)
            PauseWithEvents(10);
        EXPECT_EQ(ReadFile(project.path() / "args.txt"), project.path().string() + c.arguments + "\n");
        EXPECT_EQ(ReadFile(project.path() / "pwd.txt"), project.path().string() + "\n");
        const std::string seen = ReadFile(project.path() / "seen.txt");
        EXPECT_EQ(seen.find("ObjTT.TCF"), std::string::npos);
        EXPECT_EQ(seen.find("PSiTT.TCF"), std::string::npos);
        EXPECT_NE(seen.find("MacTT.TCF"), std::string::npos);
        EXPECT_TRUE(WaitEnded(run->engine(), 10000));
    }
}

// An engine that does not answer: missing from the program folder, or ending at once (an
// engine file it cannot load). The start is reported as failed with the reason.
TEST(EngineCommands, AnEngineThatDoesNotAnswerIsAFailedStart) {
    TempFolder project, programs;
    Harness h;
    BuildHome(h.model, Q(project.path() / "Haus.SPG"), 4711);
    h.settings.ProgramDir = Q(programs.path());
    h.model.EinstData.DravxInCent = false;
    RunHooks hooks = h.hooks();
    hooks.comDravix = [](char*, int, int, const QString&, int) { return SKERVIL_FAILED; };
    auto run = h.controller(std::move(hooks));

    RunToEnd(*run, [&] { run->StartExecution(1); });
    ASSERT_EQ(h.prompts.shown.size(), 1u);
    EXPECT_TRUE(h.prompts.shown[0].text.startsWith(QStringLiteral("Fehler beim Starten der Dravix")));
    EXPECT_TRUE(h.prompts.shown[0].text.contains(Q(programs.path() / "Dravix")));

    const fs::path engine = programs.path() / "Dravix";
    WriteFile(engine, "#!/bin/sh\nexit 254\n");
    ::chmod(engine.c_str(), 0755);
    h.prompts.clear();
    RunToEnd(*run, [&] { run->StartExecution(1); });
    ASSERT_EQ(h.prompts.shown.size(), 1u);
    EXPECT_EQ(h.prompts.shown[0].text,
              QStringLiteral("Fehler beim Starten der Dravix") + u'\n' + QStringLiteral("Engine-Datei nicht geladen, Exit-Status 254"));
    EXPECT_FALSE(run->PCUlmoActive());
}

TEST(EngineCommands, TheCaptionFollowsModeAndState) {
    Harness h;
    auto run = h.controller();
    h.model.EinstData.DravxInCent = true;
    EXPECT_EQ(run->WizardCaption(), QStringLiteral("C&ompilieren und übertragen"));
    h.model.EinstData.DravxInCent = false;
    EXPECT_EQ(run->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
    run->setPcEngineActive(QString(), true);
    EXPECT_EQ(run->WizardCaption(), QStringLiteral("Ausführung &beenden"));
}

} // namespace

} // namespace quintor
