// SIGTERM and SIGINT arrive as endRequested on the loop's thread, each one; a
// second object does not take them over; the end of the object puts the default
// handling back. A signal sent from another thread arrives the same way.
#include "common/qt/EndSignals.h"
#include "common/qt/tests/waits/QtLoopTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

namespace {

void (*HandlerOf(int signal))(int) {
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(EndSignals, EachSignalArrivesOnTheLoopAndTheDefaultComesBack) {
    TestCoreApp();
    std::vector<int> seen;
    {
        TEndSignals endSignals;
        ASSERT_TRUE(endSignals.installed());
        TEndSignals second;
        EXPECT_FALSE(second.installed());
        QObject::connect(&endSignals, &TEndSignals::endRequested, [&seen](int s) { seen.push_back(s); });
        ::raise(SIGTERM);
        std::thread([] { ::kill(::getpid(), SIGINT); }).join();
        EXPECT_TRUE(RunLoopUntil([&seen] { return seen.size() == 2; }));
        EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT}));
    }
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL);
    // A new object takes them again.
    TEndSignals again;
    EXPECT_TRUE(again.installed());
}

} // namespace
