// The hardware window's peer calls without a window: what waits, what "Abbruch"
// gives up and what goes on in the background.

#include "config/hardware/parts/tests/PartsFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace quintor {

namespace {

class HdwCallsTest : public PartsFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PartsFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(openParts());
    }
    void TearDown() override {
        release = true; // the workers given up end before the fixture joins them
        PartsFixture::TearDown();
    }
    // A call that holds its worker until released (bounded: 60 s at most).
    auto heldCall(int value) {
        return [this, value] {
            for (int i = 0; i < 6000 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return value;
        };
    }
    std::atomic<bool> release = false;
};

TEST_F(HdwCallsTest, CancelGivesUpTheWaitedCallsAndLeavesTheBackgroundOnes) {
    PeerServiceTestAccess::setPeerDeadline(*peers, 600000);
    QList<int> done;
    const auto keep = [&](std::optional<int> value) { done << value.value_or(-1); };
    calls->callAside(THdwCommand::TestGateway, heldCall(1), keep, false, QStringLiteral("Warte auf A"));
    calls->callAside(THdwCommand::None, heldCall(2), keep, true, QStringLiteral("Hintergrund"));
    calls->callAside(THdwCommand::HueKey, heldCall(3), keep);
    EXPECT_TRUE(calls->waiting());
    EXPECT_EQ(calls->waitText(), "Warte auf A"); // the latest own text; the background's is not shown
    calls->cancel(false);
    EXPECT_FALSE(calls->waiting());
    using Busy = QPair<THdwCommand, bool>;
    EXPECT_EQ(busyChanges, (QList<Busy>{{THdwCommand::TestGateway, true},
                                        {THdwCommand::HueKey, true},
                                        {THdwCommand::HueKey, false},
                                        {THdwCommand::TestGateway, false}}));
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !done.isEmpty(); }, 30000));
    EXPECT_EQ(done, QList<int>{2}); // only the background call's done follows
    EXPECT_EQ(calls->waitText(), "Bitte warten ...");
}

// A call past its deadline ends with nothing and frees its command.
TEST_F(HdwCallsTest, ACallPastItsDeadlineEndsWithNothing) {
    PeerServiceTestAccess::setPeerDeadline(*peers, 300);
    std::optional<std::optional<int>> result;
    calls->callAside(
        THdwCommand::TestCentral, heldCall(5),
        std::function<void(std::optional<int>)>([&](std::optional<int> value) { result = value; }));
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }, 30000));
    EXPECT_FALSE(result->has_value());
    EXPECT_FALSE(calls->waiting());
    EXPECT_EQ(busyChanges.value(1), qMakePair(THdwCommand::TestCentral, false));
}

} // namespace

} // namespace quintor
