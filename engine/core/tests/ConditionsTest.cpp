/*
 * Runs small programs with an IF and checks which branch is taken, where its jump targets lead and
 * how the run ends. SetUp creates the variables in a fixed order, because conditions address them
 * by number. The parameterized cases write 1 or 2 into v9, so a 0 there means that no branch ran.
 * Some jump tests load hand-built code instead of text, which lets them choose the target fields
 * freely, and others check the program counter and the Resume flag as well.
 */
#include <gtest/gtest.h>

#include "engine/core/file/EngineFile.h"
#include "engine/core/tests/MacroTestSupport.h"

namespace {

using T = TRtValueType;

// Variables of every kind the conditions test, at fixed indices.
class ConditionsTest : public MacroTest {
protected:
    // Each Var call takes the next index and the object takes v7 for its value. A variable added
    // in the middle would shift the later ones and silently change what the conditions test, so
    // add new ones at the end.
    void SetUp() override {
        MacroTest::SetUp();
        Var(TRtValue::MakeBool(false));                        // v1
        Var(TRtValue::MakeBool(true));                         // v2
        Var(TRtValue::MakeInt(5));                             // v3
        Var(TRtValue::MakeDouble(2.5));                        // v4
        Var(TRtValue::MakeText("Hallo"));                      // v5
        Var(TRtValue::MakeInt(23 * 3600, T::rvTime));          // v6: 23:00
        TRtObject* lamp = AddObject("LAMPE", 'S', TRtValue::MakeInt(1, T::rvListItem)); // o1, v7
        // Items count from 0, so the value 1 is named Ein, and with a MaxValue of 2 it is also the
        // last item. The comparison with v11 and the islast case depend on both.
        lamp->ViewFields.edit().ListText = "1Z:Aus;2Z:Ein;";
        lamp->MaxValue = 2;
        Var(TRtValue::MakeText("Mittwoch"));                   // v8
        result = Var(TRtValue::MakeInt(0));                    // v9
        Var(TRtValue::MakeText("Hallu"));                      // v10
        Var(TRtValue::MakeText("Ein"));                        // v11
        Var(TRtValue::MakeText("Quatsch"));                    // v12
        // Together with 23:00 in v6 and 12:00 in v14 this tests a range from 79200 (22:00) to
        // 21600 (06:00). As the first limit is the larger one, the range runs across midnight:
        // 23:00 and 05:00 are inside, 12:00 is outside.
        Var(TRtValue::MakeInt(5 * 3600, T::rvTime));           // v13: 05:00
        Var(TRtValue::MakeInt(12 * 3600, T::rvTime));          // v14: 12:00
        Var(TRtValue::MakeText("23:**:**"));                   // v15
        // The two masks are complements, and only the fourth place tells them apart. It belongs to
        // Wednesday, counting from Sunday, so Mittwoch fits this mask and not the next.
        Var(TRtValue::MakeText("0001000"));                    // v16
        Var(TRtValue::MakeText("1110111"));                    // v17
        Var(TRtValue::MakeText("Sonntags"));                   // v18
        // Stops the test here if the numbering has shifted, since the programs write their outcome
        // to v9 by number.
        ASSERT_EQ(IndexOf(result), 9);
    }
    void TearDown() override {
        // The flag outlives the fixture; left on, it would make later tests read their relative
        // targets as absolute ones.
        AbsoluteJumpTargets = false;
        MacroTest::TearDown();
    }

    TRtVariable* result = nullptr;
};

// The name also becomes part of the test's name, so it has to be unique and consist of letters,
// digits or underscores.
struct CondCase {
    const char* name;
    const char* condition;
    int branch; // 1 THEN, 2 ELSE, 0 the run ended without a branch
};

// GoogleTest finds this by its argument type and prints the case name instead of the raw bytes of
// the structure.
void PrintTo(const CondCase& c, std::ostream* os) { *os << c.name; }

class Conditions : public ConditionsTest, public ::testing::WithParamInterface<CondCase> {};

TEST_P(Conditions, ChooseTheirBranch) {
    const CondCase& c = GetParam();
    // The jump after the first branch is needed: without it the run would go on into the second
    // one and overwrite the 1 with 2.
    const int run = RunText(std::string("if ") + c.condition +
                            " then yes else no\n"
                            "yes: set v9 = 1\n"
                            "     jump done\n"
                            "no:  set v9 = 2\n"
                            "done:");
    // An operand that cannot be read gives Stop, and v9 keeps the 0 from SetUp.
    EXPECT_EQ(run, c.branch == 0 ? RunResult::Stop : RunResult::GoOn);
    EXPECT_EQ(result->Value.Int(), c.branch);
}

// Conditions are read from left to right, and a true value before an OR ends the reading: in "v2
// or v-1" the bad operand is never reached. A NOT before parentheses passes over them to the next
// test, so "not (v2) and v1" is read as v2 and not v1, which is true. Only with nothing after the
// parentheses does it turn their own result around.
INSTANTIATE_TEST_SUITE_P(
    All, Conditions,
    ::testing::Values(
        CondCase{"FalseBoolean", "v1", 2}, CondCase{"TrueBoolean", "v2", 1}, CondCase{"NotFalse", "not v1", 1},
        CondCase{"AndThenOrFromLeftToRight", "v1 and v2 or v2", 1},
        CondCase{"TrueOrStopsTheEvaluation", "v2 or v2 and v1", 1},
        CondCase{"TrueOrStopsBeforeAnUnreadableOperand", "v2 or v-1", 1},
        CondCase{"UnreadableOperandEndsTheRun", "v1 or v-1", 0},
        CondCase{"Parentheses", "(v1 or v2) and v2", 1},
        CondCase{"ParenthesesAfterAnd", "v2 and (v1 or v1)", 2},
        CondCase{"NotBeforeParenthesesWithNothingAfter", "not (v2)", 2},
        CondCase{"NotBeforeParenthesesAppliesToTheNextTest", "not (v2) and v1", 1},
        CondCase{"IntEqual", "v3 == 5", 1}, CondCase{"IntUnequal", "v3 != 5", 2},
        CondCase{"IntLess", "v3 < 4", 2}, CondCase{"IntGreaterEqual", "v3 >= 5", 1},
        CondCase{"DoubleAgainstInt", "v4 > 2", 1}, CondCase{"DoubleLessEqual", "v4 <= 2", 2},
        CondCase{"TextsByTheirCodes", "v5 < v10", 1}, CondCase{"TextsEqual", "v5 == v5", 1},
        CondCase{"ListItemAgainstItsName", "v7 == v11", 1},
        CondCase{"ListItemAgainstNoName", "v7 == v12", 2},
        CondCase{"ListItemUnequalToNoName", "v7 != v12", 1},
        CondCase{"ListItemIsLast", "v7 islast", 1},
        CondCase{"BooleanExpressionEqual", "[v2] == v2", 1},
        CondCase{"BooleanOnlyEqualOrUnequal", "[v2] > v1", 2},
        CondCase{"IsFalse", "v3 isfalse", 2}, CondCase{"IsTrue", "v3 istrue", 1},
        CondCase{"Expression", "[v3 + 1] == 6", 1},
        CondCase{"BetweenAcrossMidnightLate", "v6 between 79200, 21600", 1},
        CondCase{"BetweenAcrossMidnightEarly", "v13 between 79200, 21600", 1},
        CondCase{"BetweenAcrossMidnightNoon", "v14 between 79200, 21600", 2},
        CondCase{"BetweenInOrder", "v3 between 1, [2 * 3]", 1},
        CondCase{"BetweenWithoutItsValuesEndsTheRun", "v3 between 1, v-1", 0},
        CondCase{"Pattern", "v6 like v15", 1}, CondCase{"PatternOtherHour", "v13 like v15", 2},
        CondCase{"WeekdayInMask", "v8 daymask v16", 1}, CondCase{"WeekdayNotInMask", "v8 daymask v17", 2},
        CondCase{"NoWeekdayName", "v18 daymask v17", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// IF at position 100: B1 05 00, THEN and ELSE fields at 103 and 107, the
// operand at 111, E0 at 117, "set v9 = true" at 118, FF at 126.
std::vector<std::uint8_t> IfAt100(std::int32_t thenField, std::int32_t elseField, int condVar) {
    // The 100 bytes in front keep relative and absolute targets apart; with the IF at 0 the two
    // would differ by only 3.
    std::vector<std::uint8_t> code(100, 0xE2);
    const auto tail = Join({{0xB1, 0x05, 0x00}, Le32(thenField), Le32(elseField), {0x01, 0x08}, Le32(condVar),
                            {0xE0, 0xB0, 0x01, 0x08}, Le32(9), {0xA1, 0xFF}});
    code.insert(code.end(), tail.begin(), tail.end());
    return code;
}

TEST_F(ConditionsTest, RelativeTargetsCountFromTheThenField) {
    // Both targets count from the THEN field at 103, the ELSE target too, although its own field
    // is at 107: 103 + 15 = 118 is the assignment and 103 + 23 = 126 the end byte.
    Load(program, IfAt100(15, 23, 2));
    EXPECT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(result->Value.Int(), 1);
    // Puts v9 back to 0, because the 1 from the first run would hide whether the second one
    // skipped the assignment.
    result->Value = TRtValue::MakeInt(0);
    Load(program, IfAt100(15, 23, 1));
    EXPECT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(result->Value.Int(), 0); // ELSE went to the end byte
}

TEST_F(ConditionsTest, AbsoluteTargets) {
    AbsoluteJumpTargets = true;
    // 118 and 126 are the same places as in the relative test, now given directly as positions in
    // the code.
    Load(program, IfAt100(118, 126, 2));
    EXPECT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(result->Value.Int(), 1);
}

TEST_F(ConditionsTest, TargetOutsideTheCodeEndsTheProgram) {
    // v1 is false, so the ELSE target counts: 103 + 900 = 1003, far behind the last byte at 126.
    // The log entry names this computed position, not the 900 from the field.
    Load(program, IfAt100(15, 900, 1));
    EXPECT_EQ(Run(), RunResult::Ended);
    EXPECT_EQ(program->ProgramCounter, 0);
    EXPECT_FALSE(program->Resume);
    EXPECT_NE(Log().find(" PROG ->0->1003 "), std::string::npos) << Log();
}

TEST_F(ConditionsTest, BackwardTargetYieldsLikeALoop) {
    // Both branches lead back to the start, so the program has no way out by itself. Each backward
    // jump hands control back with Yield, which is what lets Run return.
    const char* text = "top: set v9 = [v9 + 1]\n"
                       "     if v2 then top else top";
    Load(program, text);
    // One Run makes exactly one pass. Resume stays set and the counter is at the target 0, so the
    // next call goes on from there while v9 keeps counting.
    for (int pass = 1; pass <= 3; ++pass) {
        EXPECT_EQ(Run(), RunResult::Yield);
        EXPECT_EQ(result->Value.Int(), pass);
        EXPECT_TRUE(program->Resume);
        EXPECT_EQ(program->ProgramCounter, 0);
    }
}

TEST_F(ConditionsTest, DeepParenthesesAreBounded) {
    std::string condition;
    for (int i = 0; i < 40; ++i)
        condition += "(";
    condition += "v2";
    for (int i = 0; i < 40; ++i)
        condition += ")";
    // The label no stands at the end, so the THEN branch can run into it without a jump and v9
    // keeps its 1.
    EXPECT_EQ(RunText("if " + condition + " then yes else no\nyes: set v9 = 1\nno:"), RunResult::GoOn);
    EXPECT_EQ(result->Value.Int(), 1);
}

} // namespace
