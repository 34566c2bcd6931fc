/*
 * Assigns expressions to v1 in small macro programs and checks the value left there. Well-formed
 * expressions go in as text through RunText; malformed ones are loaded as bytes, started with Run,
 * and must leave v1 alone. The type v1 has beforehand decides how the result is stored. Variables
 * are numbered in the order of the Var calls, so a test that assigns creates its target first. The
 * last tests call ExpandObjectRefs directly, without a program.
 */
#include "engine/core/macro/Expressions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/tests/MacroTestSupport.h"

namespace {

using T = TRtValueType;

class ExpressionsTest : public MacroTest {};

// The expected value is a double for every type: it holds each 32-bit integer exactly, and also
// 2147483648, which an int cannot.
struct NumberCase {
    const char* name;
    const char* value; // the right side of "set v1 = ..."
    T type;            // v1's type
    double expected;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class NumberExpressions : public ExpressionsTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberExpressions, GiveTheirValue) {
    const NumberCase& c = GetParam();
    TRtValue start;
    start.Type = c.type;
    TRtVariable* target = Var(start);
    // These must follow the target in just this order, because the cases name them as v2, v3 and
    // v4.
    Var(TRtValue::MakeDouble(1.5));     // v2
    Var(TRtValue::MakeInt(INT32_MIN));  // v3
    Var(TRtValue::MakeInt(-1));         // v4
    ASSERT_EQ(IndexOf(target), 1);
    ASSERT_EQ(RunText(std::string("set v1 = ") + c.value), RunResult::GoOn);
    if (c.type == T::rvDouble)
        EXPECT_DOUBLE_EQ(target->Value.Double(), c.expected);
    else
        EXPECT_EQ(target->Value.Int(), static_cast<std::int32_t>(c.expected));
}

// A division by zero counts as 0 and the rest goes on: 5 + 7 / 0 + 1 gives 5 + 0 + 1 = 6. The
// smallest int over -1 is 2147483648, one too many for an int, so it is clamped, while a double
// keeps it. A number assigned to a date counts days: 2 gives 2 * 86400 = 172800, and 100000 days
// would be 8640000000, so they are clamped too.
INSTANTIATE_TEST_SUITE_P(
    All, NumberExpressions,
    ::testing::Values(NumberCase{"TimesBeforePlus", "[2 + 3 * 4]", T::rvInt, 14},
                      NumberCase{"Parentheses", "[(2 + 3) * 4]", T::rvInt, 20},
                      NumberCase{"LeftToRight", "[10 - 4 - 3]", T::rvInt, 3},
                      NumberCase{"Modulo", "[7 % 3]", T::rvInt, 1},
                      NumberCase{"DivideTruncates", "[7 / 2]", T::rvInt, 3},
                      NumberCase{"DivideAsDouble", "[7 / 2]", T::rvDouble, 3.5},
                      NumberCase{"DivideByZero", "[7 / 0]", T::rvInt, 0},
                      NumberCase{"ModuloByZero", "[7 % 0]", T::rvInt, 0},
                      NumberCase{"DivideByZeroLeavesTheSum", "[5 + 7 / 0 + 1]", T::rvInt, 6},
                      NumberCase{"SmallestIntOverMinusOne", "[v3 / v4]", T::rvInt, 2147483647},
                      NumberCase{"SmallestIntOverMinusOneAsDouble", "[v3 / v4]", T::rvDouble, 2147483648.0},
                      NumberCase{"SmallestIntModuloMinusOne", "[v3 % v4]", T::rvInt, 0},
                      NumberCase{"TooLargeIsClamped", "[100000 * 100000]", T::rvInt, 2147483647},
                      NumberCase{"TooSmallIsClamped", "[0 - 100000 * 100000]", T::rvInt, -2147483647.0 - 1},
                      NumberCase{"SquareRoot", "[sqrt(16)]", T::rvInt, 4},
                      NumberCase{"SquareRootOfNegative", "[sqrt(-1) + 2]", T::rvInt, 2},
                      NumberCase{"LogarithmOfZero", "[ln(0)]", T::rvDouble, 0.0},
                      NumberCase{"Absolute", "[abs(-3) * 2]", T::rvInt, 6},
                      NumberCase{"Cosine", "[cos(0) + 1]", T::rvInt, 2},
                      NumberCase{"UnaryMinus", "[-5 + 2]", T::rvInt, -3},
                      NumberCase{"DoubleVariable", "[v2 * 2 + 1]", T::rvDouble, 4.0},
                      NumberCase{"ByteConstantAsDouble", "200", T::rvDouble, 200.0},
                      NumberCase{"AllBitsSetAsDouble", "-1", T::rvDouble, -1.0},
                      NumberCase{"AllBitsSetAsInt", "-1", T::rvInt, -1},
                      NumberCase{"ConstantAsDateIsDays", "2", T::rvDate, 172800},
                      NumberCase{"DaysBeyondTheIntRangeAreClamped", "[100000]", T::rvDate, 2147483647}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpressionsTest, TextExpressionJoinsTheTextForms) {
    TRtVariable* text = Var(TRtValue::MakeText(std::nullopt)); // v1
    Var(TRtValue::MakeText("Temp "));                          // v2
    Var(TRtValue::MakeDouble(21.5), 1);                        // v3, NK=1
    Var(TRtValue::MakeInt(-7));                                // v4
    ASSERT_EQ(RunText("set v1 = [v2 + v3]"), RunResult::GoOn);
    EXPECT_EQ(text->Value.Text, "Temp 21,5");
    // Numbers are joined as text, not summed first: "Temp ", "5", "-7" and "1000" give "Temp
    // 5-71000".
    ASSERT_EQ(RunText("set v1 = [v2 + 5 + v4 + 1000]"), RunResult::GoOn);
    EXPECT_EQ(text->Value.Text, "Temp 5-71000");
    ASSERT_EQ(RunText("set v1 = 42"), RunResult::GoOn);
    EXPECT_EQ(text->Value.Text, "42");
}

TEST_F(ExpressionsTest, TextExpressionStopsAtABytesThatIsNoOperand) {
    TRtVariable* text = Var(TRtValue::MakeText("old")); // v1
    // 1E 01 01 'A' 2B 01 07 ...: kind 7 is no operand; the text ends there.
    Load(program, Join({{0xB0, 0x01, 0x08}, Le32(1), {0xA9, 0x1E, 0x01, 0x01, 'A', 0x2B, 0x01, 0x07, 0x1F, 0xFF}}));
    // The "A" read before the bad operand is not stored: a failed expression assigns nothing, not
    // even its valid beginning.
    EXPECT_EQ(Run(), RunResult::ValueBad);
    EXPECT_EQ(text->Value.Text, "old");
}

struct RefusedCase {
    const char* name;
    std::vector<std::uint8_t> expression; // after "set v1 ="
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedExpressions : public ExpressionsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedExpressions, LeaveTheVariableAndEndTheRun) {
    TRtVariable* target = Var(TRtValue::MakeInt(9)); // v1
    // The bytes before the expression stand for "set v1 =", and 0xFF closes the program. In the
    // case cut short, this 0xFF comes where the operand after '+' should be.
    Load(program, Join({{0xB0, 0x01, 0x08}, Le32(1), {0xA9}, GetParam().expression, {0xFF}}));
    EXPECT_EQ(Run(), RunResult::ValueBad);
    EXPECT_EQ(target->Value.Int(), 9);
}

// Wraps the constant 5 in the given number of parentheses: Nested(2) gives 1E ( ( 01 01 05 ) ) 1F.
// The brackets balance, so only the depth can make such an expression fail.
std::vector<std::uint8_t> Nested(int depth) {
    std::vector<std::uint8_t> e{0x1E};
    e.insert(e.end(), static_cast<std::size_t>(depth), '(');
    e.insert(e.end(), {0x01, 0x01, 0x05});
    e.insert(e.end(), static_cast<std::size_t>(depth), ')');
    e.push_back(0x1F);
    return e;
}

// Fifteen levels are the first depth refused, as fourteen still fit in the test below. The unknown
// variable has index 0x63, which is 99, while only v1 exists.
INSTANTIATE_TEST_SUITE_P(
    All, RefusedExpressions,
    ::testing::Values(RefusedCase{"DeeperThanTheStack", Nested(15)},
                      RefusedCase{"CloseWithNothingOpen", {0x1E, 0x01, 0x01, 0x05, ')', ')', 0x1F}},
                      RefusedCase{"CutByTheEndOfTheCode", {0x1E, 0x01, 0x01, 0x05, '+'}},
                      RefusedCase{"OperandOfNoKind", {0x01, 0x07}},
                      RefusedCase{"UnknownVariable", {0x01, 0x08, 0x63, 0x00, 0x00, 0x00}},
                      RefusedCase{"FunctionWithoutValue", {0x01, 0x64, 0x01, 0x63}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpressionsTest, FourteenNestedParenthesesFit) {
    TRtVariable* target = Var(TRtValue::MakeInt(9)); // v1
    Load(program, Join({{0xB0, 0x01, 0x08}, Le32(1), {0xA9}, Nested(14), {0xFF}}));
    EXPECT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(target->Value.Int(), 5);
}

TEST_F(ExpressionsTest, ReadersStopAtTheEndOfTheCode) {
    // The 4-byte index is cut by the end of the code: nothing is read past it.
    Load(program, std::vector<std::uint8_t>{0xB0, 0x01, 0x08, 0x01, 0x00});
    EXPECT_EQ(Run(), RunResult::ValueBad);
    CurrentProgram.store(program);
    // Position 3 is the first byte of the index, of which two of the four bytes are there.
    program->ProgramCounter = 3;
    // A cut number reads as 0, not as the 1 that the two remaining bytes would give.
    EXPECT_EQ(ReadCodeInt32(), 0);
    EXPECT_EQ(program->ProgramCounter, 5);
    // A look past the end gives 255, the same value as the 0xFF that closes the other programs.
    EXPECT_EQ(PeekCode(), 255);
}

struct ExpandCase {
    const char* name;
    const char* text;
    const char* expected;
};

void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }

class ExpandRefs : public ExpressionsTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandRefs, ReplaceObjectNamesByTheirValues) {
    AddObject("LAMPE", 'S', TRtValue::MakeBool(true));
    TRtValue v = TRtValue::MakeText(GetParam().text);
    ExpandObjectRefs(v);
    EXPECT_EQ(v.Text, GetParam().expected);
}

// An unknown name is replaced by nothing, but a malformed reference stops the expansion and leaves
// the rest as it is. In "a > %<LAMPE>" the reference itself is whole, yet the '>' before it is
// enough to stop.
INSTANTIATE_TEST_SUITE_P(
    All, ExpandRefs,
    ::testing::Values(ExpandCase{"KnownObject", "Wert: %<LAMPE>", "Wert: WAHR"},
                      ExpandCase{"NameIsUpperCased", "%<lampe>/%<Lampe>", "WAHR/WAHR"},
                      ExpandCase{"UnknownObjectIsRemoved", "Wert: %<NIEMAND>", "Wert: "},
                      ExpandCase{"NoClosingBracketEndsTheExpansion", "%<LAMPE> und %<LAMPE", "WAHR und %<LAMPE"},
                      ExpandCase{"EmptyNameEndsTheExpansion", "a %<> %<LAMPE>", "a %<> %<LAMPE>"},
                      ExpandCase{"BracketBeforeEndsTheExpansion", "a > %<LAMPE>", "a > %<LAMPE>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpressionsTest, SelfReferenceExpansionIsBounded) {
    AddObject("SELBST", 'T', TRtValue::MakeText("(%<SELBST>)"));
    TRtValue v = TRtValue::MakeText("%<SELBST>");
    ExpandObjectRefs(v);
    ASSERT_TRUE(v.Text);
    // Each replacement puts one more pair of parentheses around the reference, so its position
    // counts the rounds. The length is 256 on each side plus the 9 characters of the reference,
    // 521 in all.
    EXPECT_EQ(v.Text->find("%<SELBST>"), 256u);
    EXPECT_EQ(v.Text->size(), 256u * 2 + 9);
}

TEST_F(ExpressionsTest, ExpandLeavesOtherValuesAlone) {
    TRtValue v = TRtValue::MakeInt(7);
    // The value is still an integer, and its type decides: a reference in Text is not expanded.
    v.Text = "%<LAMPE>";
    ExpandObjectRefs(v);
    EXPECT_EQ(v.Text, "%<LAMPE>");
}

} // namespace
