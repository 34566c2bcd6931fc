/*
 * Runs an assembled web request statement against faked job slots and checks what the run returns
 * and what state it leaves in the program. The engine's calls go through TFakeJobServices to the
 * static members of FakeJobs, where a test sets the free slots and the result of filling
 * beforehand and afterwards reads what arrived. No job thread runs here, so a test ends the wait
 * itself by setting WaitState to 0 and running the program again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/EngineServices.h"
#include "engine/core/tests/MacroTestSupport.h"

namespace {

// Job slots as a test sees them: a number of free slots, and the last job.
struct FakeJobs {
    static inline int freeSlots = 0;
    static inline int fillResult = 0;
    static inline int threadStarts = 0;
    static inline int lastSlot = -1;
    static inline int lastKind = -1;
    static inline TRtObject* lastOwner = nullptr;

    static bool Start() {
        ++threadStarts;
        return true;
    }
    // The slot handed out is the count left after taking it: with freeSlots 1 the call returns 0,
    // the next one returns -1 and leaves the count at 0.
    static int Take() { return freeSlots > 0 ? --freeSlots : -1; }
    static int Fill(int slot, int kind, TRtObject& owner) {
        lastSlot = slot;
        lastKind = kind;
        lastOwner = &owner;
        SkipToCloseParen(); // the arguments
        // A refused job gives back the slot that Take counted off, so the count is 1 again after a
        // refusal.
        if (fillResult < 0)
            ++freeSlots;
        return fillResult;
    }
};

// The engine's services with FakeJobs as the job slots.
class TFakeJobServices final : public TNoEngineServices {
public:
    bool StartJobThread() override { return FakeJobs::Start(); }
    int TakeFreeSlot() override { return FakeJobs::Take(); }
    int FillSlot(int slot, int kind, TRtObject& owner) override { return FakeJobs::Fill(slot, kind, owner); }
};

class JobStatementTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        // The members are static and outlive a test, so they are set anew here.
        FakeJobs::freeSlots = 1;
        FakeJobs::fillResult = 0;
        FakeJobs::threadStarts = 0;
        FakeJobs::lastKind = -1;
        // Held in an optional so that a test can end the use of the fake services before its run.
        jobsInUse.emplace(jobs);
        // The order of the two Var calls fixes the names used in kHttp: v0 is the program's own
        // value, this one becomes v1 and the next v2.
        after = Var(TRtValue::MakeInt(0)); // v1
        Var(TRtValue::MakeText(std::nullopt)); // v2: the reply
    }
    void TearDown() override {
        jobsInUse.reset();
        MacroTest::TearDown();
    }
    TRtVariable* after = nullptr;
    TFakeJobServices jobs;
    std::optional<TEngineServicesInUse> jobsInUse;
};

// The second statement shows how far a run came: v1 stays 0 while the program waits at the job and
// becomes 1 once it goes on.
constexpr const char* kHttp = "http [v2 + v2], 80, v2\nset v1 = 1";

TEST_F(JobStatementTest, ProgramWaitsForItsJob) {
    Load(program, kHttp);
    EXPECT_EQ(Run(), RunResult::Yield);
    EXPECT_EQ(FakeJobs::threadStarts, 1);
    EXPECT_EQ(FakeJobs::lastKind, 17);
    EXPECT_EQ(FakeJobs::lastOwner, program);
    EXPECT_EQ(program->WaitState, 2);
    EXPECT_EQ(program->WakeUpTime, 0);
    EXPECT_TRUE(program->Resume);
    EXPECT_EQ(after->Value.Int(), 0);
    std::atomic_ref<int>(program->WaitState).store(0); // the job thread is done
    EXPECT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(after->Value.Int(), 1);
}

TEST_F(JobStatementTest, BusySlotsRetryAfterTwoSeconds) {
    FakeJobs::freeSlots = 0;
    // The nop moves the job statement to position 1, so a counter of 1 after the yield differs
    // from a program restarted at 0.
    Load(program, "nop\n" + std::string(kHttp));
    EXPECT_EQ(Run(), RunResult::Yield);
    EXPECT_EQ(program->WaitState, 1);
    EXPECT_EQ(program->WakeUpTime, NowLocal() + 2);
    EXPECT_TRUE(program->Resume);
    EXPECT_EQ(program->ProgramCounter, 1); // still on the job statement
    EXPECT_EQ(FakeJobs::lastKind, -1);
    FakeJobs::freeSlots = 1;
    program->WaitState = 0;
    EXPECT_EQ(Run(), RunResult::Yield);
    EXPECT_EQ(FakeJobs::lastKind, 17);
}

TEST_F(JobStatementTest, RefusedJobsEndTheRun) {
    FakeJobs::fillResult = -9061;
    Load(program, kHttp);
    EXPECT_EQ(Run(), RunResult::Stop);
    EXPECT_EQ(program->WaitState, 0);
    EXPECT_FALSE(program->Resume);
    EXPECT_EQ(FakeJobs::freeSlots, 1);

    // A kind no job runs: refused before a slot is taken.
    FakeJobs::fillResult = 0;
    FakeJobs::lastKind = -1;
    Load(program, std::vector<std::uint8_t>{0xB9, 0x07, 0x28, 0x01, 0x01, 0x05, 0x29, 0xFF});
    // Filling would succeed now, so this stop comes from the kind alone; lastKind still being -1
    // shows that Fill was not called.
    EXPECT_EQ(Run(), RunResult::Stop);
    EXPECT_EQ(program->WaitState, 0);
    EXPECT_EQ(FakeJobs::lastKind, -1);
    EXPECT_EQ(FakeJobs::freeSlots, 1);
}

TEST_F(JobStatementTest, WithoutJobSlotsTheRunEndsWithALogLine) {
    jobsInUse.reset();
    Load(program, kHttp);
    EXPECT_EQ(Run(), RunResult::Stop);
    EXPECT_EQ(program->WaitState, 0);
    // The log holds the umlaut as the single byte FC, not as UTF-8.
    EXPECT_NE(Log().find("IPN - Anweisung nicht verf\xFCgbar bei  PROG ->0->17 "), std::string::npos) << Log();
}

} // namespace
