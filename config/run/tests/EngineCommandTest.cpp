// The engine commands' answers: refusals of the library ("*A", "*E") are failures, and a
// stop or start that is refused changes nothing.
#include "config/run/tests/RunTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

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
    h.model.EinstData.DravxInCent = false;
    for (const char* refusal : {"*A", "*E"}) {
        h.prompts.messages.clear();
        std::vector<int> codes;
        auto run = h.controller(Answering(h, refusal, &codes));
        run->setPCUlmoActive(QStringLiteral("3.79"), true);
        run->StopExecution();
        EXPECT_EQ(codes, std::vector<int>{300});
        EXPECT_TRUE(run->PCUlmoActive());
        ASSERT_EQ(h.prompts.messages.size(), 1u);
        EXPECT_EQ(h.prompts.messages[0].text, QStringLiteral("Fehler beim Beenden der Dravix"));
        EXPECT_EQ(run->WizardCaption(), QStringLiteral("Ausführung &beenden"));
    }
}

TEST(EngineCommands, AnAnsweredStopEndsTheActiveState) {
    Harness h;
    h.model.EinstData.IPDravx = QStringLiteral("127.0.0.1");
    h.model.EinstData.DravxInCent = false;
    std::vector<int> codes;
    auto run = h.controller(Answering(h, "OK", &codes));
    run->setPCUlmoActive(QStringLiteral("3.79"), true);
    run->StopExecution();
    EXPECT_FALSE(run->PCUlmoActive());
    EXPECT_TRUE(h.prompts.messages.empty());
    EXPECT_EQ(run->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
}

TEST(EngineCommands, WithoutAnEngineAddressNothingIsStartedOrStopped) {
    Harness h;
    h.model.EinstData.IPDravx = QStringLiteral(" 1.2.3 ");
    std::vector<int> codes;
    auto run = h.controller(Answering(h, "OK", &codes));
    run->StartExecution(1);
    run->StopExecution();
    EXPECT_TRUE(codes.empty());
    ASSERT_EQ(h.prompts.messages.size(), 2u);
    for (const Message& m : h.prompts.messages) {
        EXPECT_EQ(m.kind, MessageKind::Warning);
        EXPECT_EQ(m.text, QStringLiteral("IP-Adresse der Zentrale fehlt"));
    }
    EXPECT_FALSE(run->engine().running());
}

TEST(EngineCommands, TheCaptionFollowsModeAndState) {
    Harness h;
    auto run = h.controller();
    h.model.EinstData.DravxInCent = true;
    EXPECT_EQ(run->WizardCaption(), QStringLiteral("C&ompilieren und übertragen"));
    h.model.EinstData.DravxInCent = false;
    EXPECT_EQ(run->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
    run->setPCUlmoActive(QString(), true);
    EXPECT_EQ(run->WizardCaption(), QStringLiteral("Ausführung &beenden"));
}

} // namespace
