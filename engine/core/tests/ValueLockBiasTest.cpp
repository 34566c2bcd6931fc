// ValueLock's biased way for the thread that runs the programs: program runs
// on one thread and another thread writing and reading values under the lock
// never interleave, while the runner's way is open and after the other thread
// closed it (for the thread sanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/ExecQueue.h"
#include "engine/core/tests/MacroTestSupport.h"
#include "engine/core/values/ValueSetter.h"

namespace {

class ValueLockBiasTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        Var(TRtValue::MakeInt(0)); // v1: counted by the program and the other thread
        Var(TRtValue::MakeInt(0)); // v2: set by the other thread through the setter
        AllocExecQueue(ObjCount());
        AllocChangedList(ObjCount());
        // Each run adds 1 and yields at the jump back.
        Load(program, "loop: set v1 = [v1 + 1]\n"
                      "      jump loop\n");
    }
    void TearDown() override {
        FreeExecQueueAndChangedList();
        MacroTest::TearDown();
    }
};

TEST_F(ValueLockBiasTest, ProgramRunsAndAnotherThreadNeverInterleave) {
    constexpr int kOtherRounds = 20000;
    const unsigned closingsBefore = ValueLock.Closings();
    std::atomic<bool> go{false};
    std::atomic<bool> otherDone{false};
    std::atomic<bool> runnerBiased{false};
    long runs = 0;
    std::thread runner([&] {
        // The runner takes the bias over from whichever thread ran programs before.
        for (int i = 0; i < 1000000 && !ValueLock.BiasedToThisThread(); ++i) {
            EXPECT_EQ(RunObjectProgram(*program), RunResult::Yield);
            ++runs;
        }
        runnerBiased = ValueLock.BiasedToThisThread();
        go = true;
        while (!otherDone.load()) {
            EXPECT_EQ(RunObjectProgram(*program), RunResult::Yield);
            ++runs;
        }
    });
    std::thread other([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < kOtherRounds; ++i) {
            {
                std::lock_guard lock(ValueLock);
                TRtVariable& counted = *VariableAt(1);
                ASSERT_TRUE(StoreUnwatchedIntLocked(counted, counted.Value.Int() + 1));
            }
            SetVarValue(VariableAt(2), TRtValue::MakeInt(i), ChangeSource::RpcSet, 0, ChangeSource::RpcSet);
        }
        otherDone = true;
    });
    other.join();
    runner.join();
    EXPECT_EQ(VariableAt(1)->Value.Int(), runs + kOtherRounds);
    EXPECT_EQ(VariableAt(2)->Value.Int(), kOtherRounds - 1);
    if (TBiasedMutex::BiasAvailable()) {
        EXPECT_TRUE(runnerBiased.load());
        EXPECT_GT(ValueLock.Closings(), closingsBefore);
    }
}

} // namespace
