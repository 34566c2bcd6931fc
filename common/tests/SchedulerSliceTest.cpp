#include "common/SchedulerSlice.h"
#include "testsupport/SchedulerSlices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sched.h>
#include <sys/resource.h>
#include <thread>

namespace {

using std::chrono::microseconds;

// Runs body on a thread of its own, so the test's thread keeps its settings.
template <typename Body>
void OnThread(Body body) {
    std::thread thread(body);
    thread.join();
}

// The slice is the calling thread's alone, and neither its policy nor its nice value
// changes: no priority is raised, none lowered. A thread of the idle policy is left
// as it is.
TEST(SchedulerSlice, TheCallingThreadGetsTheSliceAndKeepsPolicyAndNiceValue) {
    const bool slices = EngineTest::KernelTakesSlices();
    const microseconds mainBefore = CurrentSchedulerSlice();
    struct Case {
        int policy;
        int nice;
        bool taken; // where the kernel takes slices
    };
    for (const Case& c : {Case{SCHED_OTHER, 0, true}, Case{SCHED_OTHER, 5, true}, Case{SCHED_BATCH, 3, true},
                          Case{SCHED_IDLE, 0, false}}) {
        SCOPED_TRACE(c.policy * 100 + c.nice);
        OnThread([&] {
            sched_param none{};
            ASSERT_EQ(::sched_setscheduler(0, c.policy, &none), 0);
            ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, c.nice), 0); // raising nice needs no rights
            const microseconds before = CurrentSchedulerSlice();
            EXPECT_EQ(AskSchedulerSlice(microseconds(200)), slices && c.taken);
            EXPECT_EQ(CurrentSchedulerSlice(), slices && c.taken ? microseconds(200) : before);
            EXPECT_EQ(::sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, c.policy);
            EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), c.nice);
        });
    }
    EXPECT_EQ(CurrentSchedulerSlice(), mainBefore);
}

// A thread started by one that asked begins with the default slice: only the threads
// that ask run with the short one.
TEST(SchedulerSlice, ThreadsStartedAfterwardsKeepTheDefaultSlice) {
    if (!EngineTest::KernelTakesSlices()) GTEST_SKIP() << "the kernel takes no slice per thread";
    OnThread([] {
        const microseconds before = CurrentSchedulerSlice();
        ASSERT_TRUE(AskSchedulerSlice());
        OnThread([&] { EXPECT_EQ(CurrentSchedulerSlice(), before); });
        EXPECT_EQ(CurrentSchedulerSlice(), kShortSchedulerSlice);
    });
}

// The kernel's shortest slice is what is asked for by default; shorter asks are raised to it.
TEST(SchedulerSlice, TheDefaultIsTheShortestSliceTheKernelTakes) {
    if (!EngineTest::KernelTakesSlices()) GTEST_SKIP() << "the kernel takes no slice per thread";
    OnThread([] {
        ASSERT_TRUE(AskSchedulerSlice(microseconds(10)));
        EXPECT_EQ(CurrentSchedulerSlice(), kShortSchedulerSlice);
        ASSERT_TRUE(AskSchedulerSlice(microseconds(300)));
        ASSERT_TRUE(AskSchedulerSlice());
        EXPECT_EQ(CurrentSchedulerSlice(), kShortSchedulerSlice);
    });
}

} // namespace
