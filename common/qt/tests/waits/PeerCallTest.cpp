/*
 * Checks how TPeerCall runs a blocking function on another thread and hands its result to the
 * caller's loop, or gives it up on a deadline, a cancel or its own destruction. TGate keeps a call
 * blocked for as long as a test wants, and TFinished records what was delivered and on which
 * thread. The count of given-up calls is static and so shared by the tests; each test that gives
 * up a call therefore waits for it to drain before it ends.
 */
#include "common/qt/PeerCall.h"
#include "common/qt/tests/waits/QtLoopTestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A call that blocks until the test opens the gate, as a silent peer does.
struct TGate {
    // Only the gate holds the promise. If a failed ASSERT leaves the test early, destroying the
    // promise makes the future ready, and a blocked call wakes instead of waiting forever.
    std::shared_ptr<std::promise<void>> open = std::make_shared<std::promise<void>>();
    // Must follow open, since members are initialised in order and this one takes its future from
    // it.
    std::shared_future<void> opened = open->get_future().share();
    std::shared_ptr<std::atomic<bool>> returned = std::make_shared<std::atomic<bool>>(false);
    TPeerCall::TCall Call(int value) const {
        // Captures copies rather than the gate itself, so a given-up call can still use them after
        // the test's gate is gone.
        return [opened = opened, returned = returned, value] {
            opened.wait();
            returned->store(true);
            return QVariant(value);
        };
    }
};

struct TFinished {
    std::vector<TPeerCallResult> results;
    std::vector<QThread*> threads;
    void Watch(TPeerCall& call) {
        // Connected without a context object, so the lambda runs on whichever thread emits, and
        // threads shows where finished really came from.
        QObject::connect(&call, &TPeerCall::finished, [this](const TPeerCallResult& result) {
            results.push_back(result);
            threads.push_back(QThread::currentThread());
        });
    }
};

// False if a given-up call is still blocked after the default 5 seconds, so the gate has to be
// opened first.
bool GivenUpDrained() {
    return RunLoopUntil([] { return TPeerCall::givenUpPending() == 0; });
}

} // namespace

TEST(PeerCall, ResultArrivesOnTheCallersThreadFromAnotherThread) {
    TestCoreApp();
    TPeerCall call;
    TFinished finished;
    finished.Watch(call);
    std::atomic<QThread*> callThread{nullptr};
    ASSERT_TRUE(call.start(
        [&callThread] {
            callThread = QThread::currentThread();
            return QVariant(QStringLiteral("Version 3"));
        },
        5s));
    EXPECT_TRUE(call.running());
    EXPECT_FALSE(call.start([] { return QVariant(); }, 5s)) << "a second call while one runs";
    // Even if the other thread has already returned, its result waits for the caller's loop, which
    // has not run since start().
    EXPECT_TRUE(finished.results.empty()) << "never delivered before the loop runs";
    ASSERT_TRUE(RunLoopUntil([&] { return !finished.results.empty(); }));
    ASSERT_EQ(finished.results.size(), 1u);
    EXPECT_FALSE(finished.results[0].TimedOut);
    EXPECT_EQ(finished.results[0].Value.toString(), QStringLiteral("Version 3"));
    EXPECT_EQ(finished.threads[0], QThread::currentThread());
    EXPECT_NE(callThread.load(), QThread::currentThread());
    EXPECT_FALSE(call.running());
    // The same object runs the next call.
    ASSERT_TRUE(call.start([] { return QVariant(7); }, 5s));
    ASSERT_TRUE(RunLoopUntil([&] { return finished.results.size() == 2; }));
    EXPECT_EQ(finished.results[1].Value.toInt(), 7);
}

TEST(PeerCall, DeadlineGivesTimedOutAndDropsTheLateResult) {
    TestCoreApp();
    TGate gate;
    TPeerCall call;
    TFinished finished;
    finished.Watch(call);
    ASSERT_TRUE(call.start(gate.Call(1), 50ms));
    ASSERT_TRUE(RunLoopUntil([&] { return !finished.results.empty(); }));
    ASSERT_EQ(finished.results.size(), 1u);
    EXPECT_TRUE(finished.results[0].TimedOut);
    EXPECT_FALSE(finished.results[0].Value.isValid());
    EXPECT_FALSE(call.running());
    // The gate is still shut, so the timeout was reported without waiting for the call to return.
    EXPECT_FALSE(*gate.returned) << "the loop ran on while the call still blocked";

    // A new call starts while the given-up one still blocks, and answers alone.
    ASSERT_TRUE(call.start([] { return QVariant(2); }, 5s));
    ASSERT_TRUE(RunLoopUntil([&] { return finished.results.size() == 2; }));
    EXPECT_EQ(finished.results[1].Value.toInt(), 2);
    // The first call is still blocked at the gate and stays counted, although the second has
    // finished.
    EXPECT_GE(TPeerCall::givenUpPending(), 1);

    gate.open->set_value();
    EXPECT_TRUE(GivenUpDrained());
    // Gives a wrongly posted late result time to arrive, which would make the size 3.
    RunLoopFor(100);
    EXPECT_EQ(finished.results.size(), 2u) << "the late result was delivered";
}

TEST(PeerCall, CancelledCallNeverFinishes) {
    TestCoreApp();
    TGate gate;
    TPeerCall call;
    TFinished finished;
    finished.Watch(call);
    ASSERT_TRUE(call.start(gate.Call(1), 100ms));
    // Takes effect at once: running() is false although the call is still blocked at the gate.
    call.cancel();
    EXPECT_FALSE(call.running());
    gate.open->set_value();
    EXPECT_TRUE(GivenUpDrained());
    RunLoopFor(200); // past the deadline too
    EXPECT_TRUE(finished.results.empty());
}

TEST(PeerCall, OwnerDestroyedWhileTheCallBlocks) {
    TestCoreApp();
    TGate gate;
    int delivered = 0;
    {
        QObject window;
        auto* call = new TPeerCall(&window);
        QObject::connect(call, &TPeerCall::finished, &window, [&delivered] { ++delivered; });
        // The gate opens only after this scope, so a destructor that waited for the call would
        // hang here. The 5 s deadline keeps a timeout out of the picture.
        ASSERT_TRUE(call->start(gate.Call(1), 5s));
    } // the window closes: its call is given up without waiting for it
    gate.open->set_value();
    EXPECT_TRUE(GivenUpDrained());
    RunLoopFor(50);
    EXPECT_EQ(delivered, 0);
}

TEST(PeerCall, OwnerDestroyedWithTheResultPosted) {
    TestCoreApp();
    int delivered = 0;
    std::atomic<bool> returned{false};
    {
        TPeerCall call;
        QObject::connect(&call, &TPeerCall::finished, [&delivered] { ++delivered; });
        ASSERT_TRUE(call.start(
            [&returned] {
                returned = true;
                return QVariant(1);
            },
            5s));
        // The loop does not run: the answer waits as a posted event.
        while (!returned) QThread::msleep(1);
        // The flag is set just before the function returns, so this leaves time for the result to
        // be posted. Sleeping instead of running the loop keeps it undelivered until the object is
        // destroyed.
        QThread::msleep(20);
    }
    // Would deliver the posted result now if destroying the object had not dropped it.
    RunLoopFor(50);
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(GivenUpDrained());
}
