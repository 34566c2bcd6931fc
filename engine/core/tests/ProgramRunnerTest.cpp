/*
 * Runs small macro programs, given as raw bytes or as source text, and checks how each run ends
 * and what it leaves behind. A test loads code into a program object, runs it and looks at the
 * result code, the variables, the program's state and the log. A run that returns Yield has
 * stopped part way with Resume set, and the next Run carries on from there. Program texts name
 * variables and objects by number, which follows the order of their creation, so the creating
 * calls must stay in step with the texts. The last tests let programs of several objects call or
 * queue one another.
 */
#include "engine/core/macro/ProgramRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/ExecQueue.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/core/tests/MacroTestSupport.h"

namespace {

using T = TRtValueType;

class ProgramRunnerTest : public MacroTest {};

struct RunCase {
    const char* name;
    std::vector<std::uint8_t> code;
    int result;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name when a test fails;
// it has to stay in the namespace of RunCase.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunResults : public ProgramRunnerTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunResults, OfBareCode) {
    Load(program, GetParam().code);
    EXPECT_EQ(Run(), GetParam().result);
}

// No bytes at all give NoCode, while a lone end byte is a complete run. A missing end byte is no
// error either, as the run then stops at the code length. The case names become parts of the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    All, RunResults,
    ::testing::Values(RunCase{"OnlyTheEndByte", {0xFF}, RunResult::GoOn},
                      RunCase{"Empty", {}, RunResult::NoCode},
                      RunCase{"NoOperations", {0xE2, 0xE2, 0xFF}, RunResult::GoOn},
                      RunCase{"PadRun", {0xFE, 0xFE, 0xFE, 0xFE, 0xE2, 0xFF}, RunResult::GoOn},
                      // five pad bytes and the slot byte of an add-on marker, here 0x05
                      RunCase{"AddOnMarker", {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0x05, 0xFF}, RunResult::GoOn},
                      RunCase{"NoStatement", {0xE2, 0x05, 0xFF}, RunResult::NoStatement},
                      RunCase{"UnknownControlCode", {0xB1, 0x63, 0xFF}, RunResult::Stop},
                      RunCase{"ValueWithoutOperandToken", {0xB0, 0x02, 0x08, 0, 0, 0, 0, 0xA0, 0xFF},
                              RunResult::ValueNoOperand},
                      RunCase{"ValueWithoutVariableKind", {0xB0, 0x01, 0x07, 0, 0, 0, 0, 0xA0, 0xFF},
                              RunResult::ValueBad},
                      RunCase{"ValueOfUnknownVariable", {0xB0, 0x01, 0x08, 0x63, 0, 0, 0, 0xA0, 0xFF},
                              RunResult::ValueBad},
                      RunCase{"ValueWithUnknownOperation", {0xB0, 0x01, 0x08, 0, 0, 0, 0, 0xAA, 0xFF},
                              RunResult::ValueBad},
                      RunCase{"CodeWithoutEndByte", {0xE2, 0xE2}, RunResult::GoOn}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramRunnerTest, WithoutCurrentProgram) {
    CurrentProgram.store(nullptr);
    // Calls RunProgram directly, so that it meets the null pointer stored above.
    EXPECT_EQ(RunProgram(), RunResult::NoProgram);
}

// The same three bytes give two results: with length 1 the run ends before it gets to 05, with
// length 100 it reaches 05 and reports NoStatement.
TEST_F(ProgramRunnerTest, CodeLengthBoundsTheRun) {
    Load(program, std::vector<std::uint8_t>{0xE2, 0x05, 0xFF});
    program->CodeLength = 1; // the byte 05 lies beyond the code
    EXPECT_EQ(Run(), RunResult::GoOn);
    program->CodeLength = 100; // more than the program holds
    EXPECT_EQ(Run(), RunResult::NoStatement);
}

// The type of the start value matters as much as its number, because a statement is expected to
// keep it: true turns the double 7.5 into 1.0 and the int 7 into 1.
struct ValueCase {
    const char* name;
    const char* statement; // on v1
    TRtValue start;
    TRtValue expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ValueStatements : public ProgramRunnerTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueStatements, SetTheVariable) {
    const ValueCase& c = GetParam();
    TRtObject* list = AddObject("LISTE", 'S', c.start); // v1
    list->ViewFields.edit().ListText = "1Z:Aus;2Z:Halb;3Z:Ein;";
    // Three items have the values 0 to 2, so last gives 2, and next goes from 0 to 1 but from 2
    // back to 0.
    list->MaxValue = 3;
    EXPECT_EQ(RunText(c.statement), RunResult::GoOn);
    const TRtValue& v = list->ValueVar->Value;
    EXPECT_EQ(v.Type, c.expected.Type);
    // Bool, int and list item values are all compared through Int; only doubles need the tolerant
    // comparison.
    if (v.Type == T::rvDouble)
        EXPECT_DOUBLE_EQ(v.Double(), c.expected.Double());
    else
        EXPECT_EQ(v.Int(), c.expected.Int());
}

INSTANTIATE_TEST_SUITE_P(
    All, ValueStatements,
    ::testing::Values(
        ValueCase{"False", "set v1 = false", TRtValue::MakeBool(true), TRtValue::MakeBool(false)},
        ValueCase{"True", "set v1 = true", TRtValue::MakeBool(false), TRtValue::MakeBool(true)},
        ValueCase{"TrueOfDouble", "set v1 = true", TRtValue::MakeDouble(7.5), TRtValue::MakeDouble(1.0)},
        ValueCase{"TrueOfInt", "set v1 = true", TRtValue::MakeInt(7), TRtValue::MakeInt(1)},
        ValueCase{"Last", "set v1 = last", TRtValue::MakeInt(0, T::rvListItem), TRtValue::MakeInt(2, T::rvListItem)},
        ValueCase{"Next", "set v1 = next", TRtValue::MakeInt(0, T::rvListItem), TRtValue::MakeInt(1, T::rvListItem)},
        ValueCase{"NextWraps", "set v1 = next", TRtValue::MakeInt(2, T::rvListItem),
                  TRtValue::MakeInt(0, T::rvListItem)},
        ValueCase{"Own", "set v1 = own", TRtValue::MakeInt(7), TRtValue::MakeInt(1)},
        ValueCase{"Expression", "set v1 = [3 * 4]", TRtValue::MakeDouble(0.0), TRtValue::MakeDouble(12.0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramRunnerTest, TrueForArmsTheOwnersReset) {
    TRtObject* lamp = AddObject("LAMPE", 'S', TRtValue::MakeBool(false)); // v1
    EXPECT_EQ(RunText("set v1 = true for [60 * 2]"), RunResult::GoOn);
    EXPECT_TRUE(lamp->ValueVar->Value.Bool());
    EXPECT_TRUE(lamp->ResetTimer);
    // The bracketed duration is worked out first, 60 * 2 = 120, and added to the current time. The
    // exact comparison needs a clock that stands still between the run and this line.
    EXPECT_EQ(lamp->ResetDue, NowLocal() + 120);
    ASSERT_TRUE(lamp->ResetValue);
    EXPECT_EQ(lamp->ResetValue->Type, T::rvBool);
    EXPECT_FALSE(lamp->ResetValue->Bool());
}

// A variable made by Var has no owning object that could hold the reset. The statement then leaves
// it false, yet the run goes on and the next line still sets v2.
TEST_F(ProgramRunnerTest, TrueForWithoutOwnerGoesOn) {
    TRtVariable* loose = Var(TRtValue::MakeBool(false)); // v1
    TRtVariable* after = Var(TRtValue::MakeInt(0));      // v2
    EXPECT_EQ(RunText("set v1 = true for 10\nset v2 = 3"), RunResult::GoOn);
    EXPECT_FALSE(loose->Value.Bool());
    EXPECT_EQ(after->Value.Int(), 3);
}

// Both kinds of jump lead forward here, and each skips one assignment to v1. If either failed to
// skip, v1 would end as 1 or 2 instead of 0. Neither jump makes the run yield.
TEST_F(ProgramRunnerTest, ForwardJumpSkips) {
    TRtVariable* skipped = Var(TRtValue::MakeInt(0)); // v1
    TRtVariable* reached = Var(TRtValue::MakeInt(0)); // v2
    EXPECT_EQ(RunText("jump on\nset v1 = 1\non: set v2 = 1\njumprel done\nset v1 = 2\ndone:"), RunResult::GoOn);
    EXPECT_EQ(skipped->Value.Int(), 0);
    EXPECT_EQ(reached->Value.Int(), 1);
}

// The jump back to top ends the run with Yield, so each pass needs a Run of its own. The first two
// runs leave v1 at 1 and 2; the third makes it 3, takes the way out and returns GoOn. Had a
// resumed run started at the beginning, v1 = 0 would be executed again and the count would stick
// at 1.
TEST_F(ProgramRunnerTest, LoopPassCostsOneRun) {
    TRtVariable* count = Var(TRtValue::MakeInt(0)); // v1
    Load(program, "set v1 = 0\n"
                  "top: set v1 = [v1 + 1]\n"
                  "     if v1 < 3 then back else out\n"
                  "back: jumprel top\n"
                  "out:");
    for (int pass = 1; pass <= 2; ++pass) {
        EXPECT_EQ(Run(), RunResult::Yield);
        EXPECT_EQ(count->Value.Int(), pass);
        EXPECT_TRUE(program->Resume);
    }
    EXPECT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(count->Value.Int(), 3);
    EXPECT_FALSE(program->Resume);
    EXPECT_EQ(Run(), RunResult::Yield); // a new run starts from the beginning
    EXPECT_EQ(count->Value.Int(), 1);
}

// A server thread sets a variable the looping program reads, while the
// program writes unwatched variables and its own watched value.
TEST_F(ProgramRunnerTest, LoopReadsValuesAnotherThreadSets) {
    TRtVariable* copy = Var(TRtValue::MakeInt(0));  // v1
    TRtVariable* input = Var(TRtValue::MakeInt(0)); // v2
    TRtVariable* count = Var(TRtValue::MakeInt(0)); // v3
    Load(program, "top: set v1 = [v2 + 1]\n"
                  "     set v3 = [v3 + 1]\n"
                  "     set v0 = [v3 % 2]\n"
                  "     if v3 < 2000 and v2 >= 0 then top else out\n"
                  "out:");
    std::atomic<bool> done{false};
    std::thread server([&] {
        // The numbers run from 1 to 1000000 and start over, so v2 is never negative and the loop
        // condition depends on v3 alone.
        for (int k = 1; !done.load(); k = k % 1000000 + 1)
            SetVarValueBySource(input, TRtValue::MakeInt(k), ChangeSource::RpcSet, 0);
    });
    int runs = 0;
    // Passes 1 to 1999 find v3 below 2000 and yield; pass 2000 leaves the loop, which makes 1999
    // counted runs.
    while (Run() == RunResult::Yield)
        ++runs;
    // The flag must be set before the join, since the server thread loops until it sees it.
    done = true;
    server.join();
    EXPECT_EQ(runs, 1999);
    EXPECT_EQ(count->Value.Int(), 2000);
    // How far the server got is a matter of timing. Only the lower bound is certain: v1 is v2 + 1,
    // and v2 is at least 0.
    EXPECT_GE(copy->Value.Int(), 1);
}

TEST_F(ProgramRunnerTest, JumpOutsideTheCodeEndsWithALogLine) {
    Load(program, "nop\njump #14");
    // Pins the length, so that the target 14 is sure to lie outside the code.
    ASSERT_EQ(program->CodeLength, 8);
    EXPECT_EQ(Run(), RunResult::Ended);
    EXPECT_EQ(program->ProgramCounter, 0);
    EXPECT_FALSE(program->Resume);
    Load(program, "jump #7");
    EXPECT_EQ(Run(), RunResult::Ended);
    Load(program, "jump #-1");
    EXPECT_EQ(Run(), RunResult::Ended);
    // The log gathers the lines of all three runs. The target -1 appears as 4294967295, its value
    // as an unsigned 32-bit number.
    EXPECT_EQ(Log(), "10.03.2020/06:00:00: IPP - Ung\xFC" "ltger Programmzeiger bei  PROG ->0->14 \n"
                     "10.03.2020/06:00:00: IPP - Ung\xFC" "ltger Programmzeiger bei  PROG ->0->7 \n"
                     "10.03.2020/06:00:00: IPP - Ung\xFC" "ltger Programmzeiger bei  PROG ->0->4294967295 \n");
}

// Unlike running off the end of the code, the end statement returns Ended and puts the program
// counter back to 0.
TEST_F(ProgramRunnerTest, EndResetsTheProgram) {
    TRtVariable* after = Var(TRtValue::MakeInt(0)); // v1
    EXPECT_EQ(RunText("nop\nend\nset v1 = 1"), RunResult::Ended);
    EXPECT_EQ(after->Value.Int(), 0);
    EXPECT_EQ(program->ProgramCounter, 0);
}

TEST_F(ProgramRunnerTest, WaitYieldsUntilItsWakeUpTime) {
    TRtVariable* after = Var(TRtValue::MakeInt(0)); // v1
    Load(program, "wait [5 * 60]\nset v1 = 1");
    // The wait stores now + 5 * 60 = 300 seconds and gives up the run; v1 is set only by the run
    // after it.
    EXPECT_EQ(Run(), RunResult::Yield);
    EXPECT_EQ(program->WaitState, 1);
    EXPECT_EQ(program->WakeUpTime, NowLocal() + 300);
    EXPECT_TRUE(program->Resume);
    EXPECT_EQ(after->Value.Int(), 0);
    program->WaitState = 0; // what the scheduler does once the time has come
    EXPECT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(after->Value.Int(), 1);
}

// A wait that fails must leave neither Resume nor WaitState set, or the program would count as
// waiting.
TEST_F(ProgramRunnerTest, WaitWithoutDuration) {
    Load(program, std::vector<std::uint8_t>{0xB1, 0x15, 0xB1, 0x04, 0xFF});
    EXPECT_EQ(Run(), RunResult::WaitNoDuration);
    EXPECT_FALSE(program->Resume);
    EXPECT_EQ(program->WaitState, 0);
}

class CallTest : public ProgramRunnerTest {
protected:
    void SetUp() override {
        // The base class sets up first; A, B and mark then get the numbers that the program texts
        // below rely on.
        ProgramRunnerTest::SetUp();
        a = AddObject("A", 'M', TRtValue::MakeBool(false)); // o1, v1
        b = AddObject("B", 'M', TRtValue::MakeBool(false)); // o2, v2
        mark = Var(TRtValue::MakeInt(0));                  // v3
    }
    TRtObject* a = nullptr;
    TRtObject* b = nullptr;
    TRtVariable* mark = nullptr;
};

// B adds 10 and its end statement ends only B's own run; the caller goes on and adds 1, which
// makes 11.
TEST_F(CallTest, CallRunsTheProgramAndComesBack) {
    Load(b, "set v3 = [v3 + 10]\nend");
    EXPECT_EQ(RunText("call o2\nset v3 = [v3 + 1]"), RunResult::GoOn);
    EXPECT_EQ(mark->Value.Int(), 11);
    EXPECT_EQ(CurrentProgram.load(), nullptr);
}

// A adds 1 and calls B, which adds 10. A is still running, so B's call of it fails and B never
// adds 1000. Back in A, 100 is added: 111. A program that calls itself is refused likewise, as is
// the unknown object 99.
TEST_F(CallTest, CallOfAProgramOnTheChainIsRefused) {
    Load(a, "set v3 = [v3 + 1]\ncall o2\nset v3 = [v3 + 100]");
    Load(b, "set v3 = [v3 + 10]\ncall o1\nset v3 = [v3 + 1000]");
    EXPECT_EQ(Run(a), RunResult::GoOn);
    EXPECT_EQ(mark->Value.Int(), 111); // B's call of A ended B's run
    Load(a, "call o1");
    EXPECT_EQ(Run(a), RunResult::CallFailed);
    Load(a, "call o99");
    EXPECT_EQ(Run(a), RunResult::CallFailed);
}

TEST_F(CallTest, LongCallChainsAreCut) {
    std::vector<TRtObject*> chain;
    for (int i = 0; i < 40; ++i)
        chain.push_back(AddObject(Named('C', i), 'M', TRtValue::MakeBool(false)));
    // Needs a loop of its own, because each text names the number of the next object, which must
    // exist by then.
    for (int i = 0; i < 40; ++i) {
        std::string text = "set v3 = [v3 + 1]\n";
        text += i + 1 < 40 ? "call " + O(chain[i + 1]) : std::string("nop");
        Load(chain[i], text);
    }
    EXPECT_EQ(Run(chain[0]), RunResult::GoOn);
    // The first program and 32 nested calls each add 1; the next call is refused. The failure
    // stays with the program that made the call, so the outermost run still returns GoOn.
    EXPECT_EQ(mark->Value.Int(), 33);
}

TEST_F(CallTest, StartQueuesTheProgram) {
    AllocExecQueue(ObjCount());
    EXPECT_EQ(RunText("start o2"), RunResult::GoOn);
    EXPECT_TRUE(b->Queued);
    EXPECT_EQ(RunText("start o99"), RunResult::StartFailed);
    EXPECT_EQ(Log(), "");
}

TEST_F(CallTest, StartWithAFullQueueLogsTheOverflow) {
    AllocExecQueue(ObjCount());
    // With Last on the final entry there is no room left for another program.
    ExecQueue.Last = static_cast<int>(ExecQueue.Entries.size()) - 1;
    EXPECT_EQ(RunText("start o2"), RunResult::StartFailed);
    EXPECT_FALSE(b->Queued);
    // The literal is split after the escape because b and e are hex digits and would be read as
    // part of it.
    EXPECT_EQ(Log(), "10.03.2020/06:00:00: SE1 - \xDC" "berlauf der Ausf\xFC" "hrungswarteschlange\n");
}

} // namespace
