// Every arithmetic and comparison operator on int, double, bool and text
// operands (and a constant), with the results pinned: the interpreter must
// give exactly these, whatever way it computes them, with decoded runs on
// and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/ByteCode.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/macro/DecodedProgram.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/tests/MacroTestSupport.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

using T = TRtValueType;

// v1..v5 receive the results (int, double, bool, text, time); the operands:
// v6 int 7, v7 double -2.5, v8 bool true, v9 text "12" on the left and
// v10 int -3, v11 double 0.5, v12 bool false, v13 text "5" on the right.
class OperatorTableTest : public MacroTest {
protected:
    // A variable's number is the order in which it was added, and the program texts, the tables
    // and the hand-written byte sequences name variables by that number. Add new ones at the end:
    // tests and the derived fixture go on from v15.
    void SetUp() override {
        MacroTest::SetUp();
        Var(TRtValue::MakeInt(0));            // v1
        Var(TRtValue::MakeDouble(0));         // v2
        Var(TRtValue::MakeBool(false));       // v3
        Var(TRtValue::MakeText(""));          // v4
        Var(TRtValue::MakeInt(0, T::rvTime)); // v5
        Var(TRtValue::MakeInt(7));            // v6
        Var(TRtValue::MakeDouble(-2.5));      // v7
        Var(TRtValue::MakeBool(true));        // v8
        Var(TRtValue::MakeText("12"));        // v9
        Var(TRtValue::MakeInt(-3));           // v10
        Var(TRtValue::MakeDouble(0.5));       // v11
        Var(TRtValue::MakeBool(false));       // v12
        Var(TRtValue::MakeText("5"));         // v13
        Var(TRtValue::MakeInt(0));            // v14: the branch taken
    }

    // Runs decoded, or all from the byte code (the reference).
    void SetDecodedRuns(bool on) { decoded_ = on; }
    // Runs the given object, or the fixture's program when none is given, in the mode chosen by
    // SetDecodedRuns. Nothing is loaded here, so calling it again after a yield resumes the code
    // where it stopped.
    int Run(TRtObject* object = nullptr) {
        TRtObject& p = object ? *object : *program;
        return decoded_ ? RunObjectProgram(p) : RunObjectProgramFromByteCode(p);
    }
    int RunText(std::string_view text) {
        Load(program, text);
        return Run();
    }

private:
    bool decoded_ = true;
};

constexpr bool kDecoded[] = {true, false};

// The target's type decides how the operands are read, so one expression has five results. "v6 /
// v11" is 7 / 0.5 = 14 for a double target, but for an int target 0.5 is cut to 0, and a division
// by 0 gives 0.
struct ArithmeticRow {
    const char* expression;
    // The operands are cut to whole numbers before the operator, not the result after it: "v7 *
    // v10" is -2 * -3 = 6, though -2.5 * -3 is 7.5.
    int asInt;
    // The remainder works on whole numbers here too: "v7 % v13" is -2 % 5 = -2. The uneven
    // quotients are written with 17 digits, enough to fix a double exactly.
    double asDouble;
    // Variables count as 0 or 1, a constant keeps its number, and a result other than 0 is stored
    // as 1: "v6 - v10" is 1 - 1 = 0, "v6 - 3" is 1 - 3 = -2 and so 1, "v6 / 3" is 1 / 3 = 0.
    int asBool; // the stored bool's byte
    // Negative operands are read as unsigned 32-bit numbers, and a result beyond the int range is
    // held at its limit. v10 counts as 4294967293, so "v6 + v10" gives 2147483647 and "v6 - v10"
    // gives -2147483648; v7 counts as 4294967294, so "v7 / v13" is 858993458. A bool operand
    // counts as 0 here, which makes "v8 + v13" 5.
    int asTime;
    // '+' joins the operands' texts from left to right and does not add: 7 and "5" give "75", not
    // 12. The doubles show no decimals here, so 0.5 appears as "0" and -2.5 as "-2". The other
    // operators give no text.
    const char* asText; // "?" where the text expression is refused
    int textRun;        // the run's result for the text target
};

// The text target starts as "?", the others as 99 (99.5, false).
const ArithmeticRow kArithmetic[] = {
        {"v6 + v10", 4, 4, 1, 2147483647, "7-3", 1},
        {"v6 + v11", 7, 7.5, 1, 7, "70", 1},
        {"v6 + v12", 7, 7, 1, 7, "7FALSCH", 1},
        {"v6 + v13", 12, 12, 1, 12, "75", 1},
        {"v6 + 3", 10, 10, 1, 10, "73", 1},
        {"v7 + v10", -5, -5.5, 1, 2147483647, "-2-3", 1},
        {"v7 + v11", -2, -2, 1, 2147483647, "-20", 1},
        {"v7 + v12", -2, -2.5, 1, 2147483647, "-2FALSCH", 1},
        {"v7 + v13", 3, 2.5, 1, 2147483647, "-25", 1},
        {"v7 + 3", 1, 0.5, 1, 2147483647, "-23", 1},
        {"v8 + v10", -2, -2, 1, 2147483647, "WAHR-3", 1},
        {"v8 + v11", 1, 1.5, 1, 0, "WAHR0", 1},
        {"v8 + v12", 1, 1, 1, 0, "WAHRFALSCH", 1},
        {"v8 + v13", 6, 6, 1, 5, "WAHR5", 1},
        {"v8 + 3", 4, 4, 1, 3, "WAHR3", 1},
        {"v9 + v10", 9, 9, 1, 2147483647, "12-3", 1},
        {"v9 + v11", 12, 12.5, 1, 12, "120", 1},
        {"v9 + v12", 12, 12, 1, 12, "12FALSCH", 1},
        {"v9 + v13", 17, 17, 1, 17, "125", 1},
        {"v9 + 3", 15, 15, 1, 15, "123", 1},
        {"200 + v10", 197, 197, 1, 2147483647, "200-3", 1},
        {"200 + v11", 200, 200.5, 1, 200, "2000", 1},
        {"200 + v12", 200, 200, 1, 200, "200FALSCH", 1},
        {"200 + v13", 205, 205, 1, 205, "2005", 1},
        {"200 + 3", 203, 203, 1, 203, "2003", 1},
        {"v6 - v10", 10, 10, 0, -2147483648, "?", -102},
        {"v6 - v11", 7, 6.5, 0, 7, "?", -102},
        {"v6 - v12", 7, 7, 1, 7, "?", -102},
        {"v6 - v13", 2, 2, 0, 2, "?", -102},
        {"v6 - 3", 4, 4, 1, 4, "?", -102},
        {"v7 - v10", 1, 0.5, 0, 1, "?", -102},
        {"v7 - v11", -2, -3, 0, 2147483647, "?", -102},
        {"v7 - v12", -2, -2.5, 1, 2147483647, "?", -102},
        {"v7 - v13", -7, -7.5, 0, 2147483647, "?", -102},
        {"v7 - 3", -5, -5.5, 1, 2147483647, "?", -102},
        {"v8 - v10", 4, 4, 0, -2147483648, "?", -102},
        {"v8 - v11", 1, 0.5, 0, 0, "?", -102},
        {"v8 - v12", 1, 1, 1, 0, "?", -102},
        {"v8 - v13", -4, -4, 0, -5, "?", -102},
        {"v8 - 3", -2, -2, 1, -3, "?", -102},
        {"v9 - v10", 15, 15, 0, -2147483648, "?", -102},
        {"v9 - v11", 12, 11.5, 0, 12, "?", -102},
        {"v9 - v12", 12, 12, 1, 12, "?", -102},
        {"v9 - v13", 7, 7, 0, 7, "?", -102},
        {"v9 - 3", 9, 9, 1, 9, "?", -102},
        {"200 - v10", 203, 203, 1, -2147483648, "?", -102},
        {"200 - v11", 200, 199.5, 1, 200, "?", -102},
        {"200 - v12", 200, 200, 1, 200, "?", -102},
        {"200 - v13", 195, 195, 1, 195, "?", -102},
        {"200 - 3", 197, 197, 1, 197, "?", -102},
        {"v6 * v10", -21, -21, 1, 2147483647, "?", -102},
        {"v6 * v11", 0, 3.5, 1, 0, "?", -102},
        {"v6 * v12", 0, 0, 0, 0, "?", -102},
        {"v6 * v13", 35, 35, 1, 35, "?", -102},
        {"v6 * 3", 21, 21, 1, 21, "?", -102},
        {"v7 * v10", 6, 7.5, 1, 2147483647, "?", -102},
        {"v7 * v11", 0, -1.25, 1, 0, "?", -102},
        {"v7 * v12", 0, 0, 0, 0, "?", -102},
        {"v7 * v13", -10, -12.5, 1, 2147483647, "?", -102},
        {"v7 * 3", -6, -7.5, 1, 2147483647, "?", -102},
        {"v8 * v10", -3, -3, 1, 0, "?", -102},
        {"v8 * v11", 0, 0.5, 1, 0, "?", -102},
        {"v8 * v12", 0, 0, 0, 0, "?", -102},
        {"v8 * v13", 5, 5, 1, 0, "?", -102},
        {"v8 * 3", 3, 3, 1, 0, "?", -102},
        {"v9 * v10", -36, -36, 1, 2147483647, "?", -102},
        {"v9 * v11", 0, 6, 1, 0, "?", -102},
        {"v9 * v12", 0, 0, 0, 0, "?", -102},
        {"v9 * v13", 60, 60, 1, 60, "?", -102},
        {"v9 * 3", 36, 36, 1, 36, "?", -102},
        {"200 * v10", -600, -600, 1, 2147483647, "?", -102},
        {"200 * v11", 0, 100, 1, 0, "?", -102},
        {"200 * v12", 0, 0, 0, 0, "?", -102},
        {"200 * v13", 1000, 1000, 1, 1000, "?", -102},
        {"200 * 3", 600, 600, 1, 600, "?", -102},
        {"v6 / v10", -2, -2.3333333333333335, 1, 0, "?", -102},
        {"v6 / v11", 0, 14, 1, 0, "?", -102},
        {"v6 / v12", 0, 0, 0, 0, "?", -102},
        {"v6 / v13", 1, 1.3999999999999999, 1, 1, "?", -102},
        {"v6 / 3", 2, 2.3333333333333335, 0, 2, "?", -102},
        {"v7 / v10", 0, 0.83333333333333337, 1, 1, "?", -102},
        {"v7 / v11", 0, -5, 1, 0, "?", -102},
        {"v7 / v12", 0, 0, 0, 0, "?", -102},
        {"v7 / v13", 0, -0.5, 1, 858993458, "?", -102},
        {"v7 / 3", 0, -0.83333333333333337, 0, 1431655764, "?", -102},
        {"v8 / v10", 0, -0.33333333333333331, 1, 0, "?", -102},
        {"v8 / v11", 0, 2, 1, 0, "?", -102},
        {"v8 / v12", 0, 0, 0, 0, "?", -102},
        {"v8 / v13", 0, 0.20000000000000001, 1, 0, "?", -102},
        {"v8 / 3", 0, 0.33333333333333331, 0, 0, "?", -102},
        {"v9 / v10", -4, -4, 1, 0, "?", -102},
        {"v9 / v11", 0, 24, 1, 0, "?", -102},
        {"v9 / v12", 0, 0, 0, 0, "?", -102},
        {"v9 / v13", 2, 2.3999999999999999, 1, 2, "?", -102},
        {"v9 / 3", 4, 4, 0, 4, "?", -102},
        {"200 / v10", -66, -66.666666666666671, 1, 0, "?", -102},
        {"200 / v11", 0, 400, 1, 0, "?", -102},
        {"200 / v12", 0, 0, 0, 0, "?", -102},
        {"200 / v13", 40, 40, 1, 40, "?", -102},
        {"200 / 3", 66, 66.666666666666671, 1, 66, "?", -102},
        {"v6 % v10", 1, 1, 0, 7, "?", -102},
        {"v6 % v11", 0, 0, 0, 0, "?", -102},
        {"v6 % v12", 0, 0, 0, 0, "?", -102},
        {"v6 % v13", 2, 2, 0, 2, "?", -102},
        {"v6 % 3", 1, 1, 1, 1, "?", -102},
        {"v7 % v10", -2, -2, 0, 1, "?", -102},
        {"v7 % v11", 0, 0, 0, 0, "?", -102},
        {"v7 % v12", 0, 0, 0, 0, "?", -102},
        {"v7 % v13", -2, -2, 0, 4, "?", -102},
        {"v7 % 3", -2, -2, 1, 2, "?", -102},
        {"v8 % v10", 1, 1, 0, 0, "?", -102},
        {"v8 % v11", 0, 0, 0, 0, "?", -102},
        {"v8 % v12", 0, 0, 0, 0, "?", -102},
        {"v8 % v13", 1, 1, 0, 0, "?", -102},
        {"v8 % 3", 1, 1, 1, 0, "?", -102},
        {"v9 % v10", 0, 0, 0, 12, "?", -102},
        {"v9 % v11", 0, 0, 0, 0, "?", -102},
        {"v9 % v12", 0, 0, 0, 0, "?", -102},
        {"v9 % v13", 2, 2, 0, 2, "?", -102},
        {"v9 % 3", 0, 0, 1, 0, "?", -102},
        {"200 % v10", 2, 2, 0, 200, "?", -102},
        {"200 % v11", 0, 0, 0, 0, "?", -102},
        {"200 % v12", 0, 0, 0, 0, "?", -102},
        {"200 % v13", 0, 0, 0, 0, "?", -102},
        {"200 % 3", 2, 2, 1, 2, "?", -102},
};

TEST_F(OperatorTableTest, ArithmeticGivesThePinnedResults) {
    for (const bool decoded : kDecoded) {
        SetDecodedRuns(decoded);
        for (const ArithmeticRow& row : kArithmetic) {
            SCOPED_TRACE(std::string(row.expression) + (decoded ? " decoded" : " from the byte code"));
            // Set back for each row so that a run which stores nothing is noticed: no row expects
            // 99 in the int and time targets or 99.5 in the double one.
            VariableAt(1)->Value = TRtValue::MakeInt(99);
            VariableAt(2)->Value = TRtValue::MakeDouble(99.5);
            VariableAt(3)->Value = TRtValue::MakeBool(false);
            VariableAt(4)->Value = TRtValue::MakeText("?");
            VariableAt(5)->Value = TRtValue::MakeInt(99, T::rvTime);
            const std::string value = std::string(" = [") + row.expression + "]";
            ASSERT_EQ(RunText("set v1" + value), RunResult::GoOn);
            EXPECT_EQ(VariableAt(1)->Value.Int(), row.asInt);
            ASSERT_EQ(RunText("set v2" + value), RunResult::GoOn);
            EXPECT_EQ(VariableAt(2)->Value.Double(), row.asDouble);
            ASSERT_EQ(RunText("set v3" + value), RunResult::GoOn);
            EXPECT_EQ(VariableAt(3)->Value.Payload[0], row.asBool);
            ASSERT_EQ(RunText("set v5" + value), RunResult::GoOn);
            EXPECT_EQ(VariableAt(5)->Value.Int(), row.asTime);
            // Checked against the row and not against GoOn, since a refusal is a regular outcome
            // here: the run returns -102 and the target keeps its "?".
            EXPECT_EQ(RunText("set v4" + value), row.textRun);
            EXPECT_EQ(VariableAt(4)->Value.Text, row.asText);
        }
    }
}

// The left operand's type leads the comparison. With text on the left the right side is compared
// as text, so "12" < "5" is true for v9 and v13, while v6 on the left compares 7 with 5 as
// numbers. With the bool v8 on the left the six operators take the same branch: ELSE against the
// false v12, THEN against the other operands of the table.
struct ComparisonRow {
    const char* left;
    const char* right;
    // The branch of == != < <= > >= in that order: T THEN, E ELSE.
    const char* branches;
};

const ComparisonRow kComparisons[] = {
        {"v6", "v10", "ETEETT"},
        {"v6", "v11", "ETEETT"},
        {"v6", "v12", "ETEETT"},
        {"v6", "v13", "ETEETT"},
        {"v6", "3", "ETEETT"},
        {"v7", "v10", "ETEETT"},
        {"v7", "v11", "ETTTEE"},
        {"v7", "v12", "ETTTEE"},
        {"v7", "v13", "ETTTEE"},
        {"v7", "3", "ETTTEE"},
        {"v8", "v10", "TTTTTT"},
        {"v8", "v11", "TTTTTT"},
        {"v8", "v12", "EEEEEE"},
        {"v8", "v13", "TTTTTT"},
        {"v8", "3", "TTTTTT"},
        {"v9", "v10", "ETEETT"},
        {"v9", "v11", "ETEETT"},
        {"v9", "v12", "ETTTEE"},
        {"v9", "v13", "ETTTEE"},
        {"v9", "3", "ETTTEE"},
        {"200", "v10", "ETEETT"},
        {"200", "v11", "ETEETT"},
        {"200", "v12", "ETEETT"},
        {"200", "v13", "ETEETT"},
        {"200", "3", "ETEETT"},
};

TEST_F(OperatorTableTest, ComparisonsTakeThePinnedBranches) {
    const char* const operators[] = {"==", "!=", "<", "<=", ">", ">="};
    for (const bool decoded : kDecoded) {
        SetDecodedRuns(decoded);
        for (const ComparisonRow& row : kComparisons) {
            for (int i = 0; i < 6; ++i) {
                const std::string condition = std::string(row.left) + " " + operators[i] + " " + row.right;
                SCOPED_TRACE(condition + (decoded ? " decoded" : " from the byte code"));
                // 0 stands for no branch taken: the program stores 1 or 2, and the check below
                // turns 0, 1 and 2 into '?', 'T' and 'E'. A '?' matches no row, so an IF that
                // falls through to the end fails.
                VariableAt(14)->Value = TRtValue::MakeInt(0);
                ASSERT_EQ(RunText("if " + condition +
                                  " then yes else no\n"
                                  "yes: set v14 = 1\n"
                                  "     jump done\n"
                                  "no:  set v14 = 2\n"
                                  "done:"),
                          RunResult::GoOn);
                EXPECT_EQ("?TE"[VariableAt(14)->Value.Int()], row.branches[i]);
            }
        }
    }
}

// Compound conditions over the operand types (and NaN, a list item, an
// expression and built-in functions), with the branches pinned.
struct CompoundRow {
    const char* condition;
    char branch; // T THEN, E ELSE
};

// The rows with v15 and v19 need the variables of OperatorTableMoreTypes. v15 is NaN, so "v15 >=
// v15" is false, and the "not" before it, which covers the whole comparison, makes it true. In "v6
// between v10, v11" 7 lies outside -3 to 0.5, hence ELSE. v19 is item 1, counted from 0, in a list
// of two, so "islast" holds.
const CompoundRow kCompound[] = {
        {"v6 > v7 and not v12", 'T'},
        {"not (v8 and v12) or v6 < v10", 'T'},
        {"(v6 == 7 and (v11 < 1 or v9 > v13)) and not (v12)", 'T'},
        {"v15 == v15 or not (v15 < 1)", 'T'},
        {"not v15 >= v15 and v8", 'T'},
        {"v15 != v15 and v15 != 0", 'T'},
        {"v7 < v6 and v12 != v8 and v11 >= 0", 'T'},
        {"((v8))", 'T'},
        {"not (not (v12)) or v12", 'T'},
        {"v9 == 12 and v13 < v9", 'E'},
        {"v8 == 1 and v12 == v11", 'E'},
        {"v6 == v8 or v7 <= v12", 'T'},
        {"v10 < v7 and v11 > v12", 'T'},
        {"v12 != v7 and v8 == v7", 'E'},
        {"[v6 * 2] == 14 and ([v7] < 0 or v6)", 'T'},
        {"v12 or v8 and len(v9) == 2", 'T'},
        {"changed(o1) or v6 > 100", 'E'},
        {"v8 isfalse or v6 istrue and v12 isfalse", 'T'},
        {"v6 between v10, v11", 'E'},
        {"v11 between 0, 1 and not v7 > 0", 'T'},
        {"(v12 or (v8 and (v6 < 8 or v12)) and v11 != v7) or v12", 'T'},
        {"not v12 and not (v8 and not v12)", 'E'},
        {"v19 == v9 or v19 == 1 and v19 islast", 'T'},
};

// The text forms a text expression joins, with '.' and ',' as the decimal
// separator of doubles.
struct TextRow {
    const char* expression;
    const char* withComma;
    const char* withPoint;
};

// A double takes its variable's number of decimals, held at nine: v16 with 1 decimal is "-0,0",
// keeping its sign, and v17 with 12 decimals is "0,666666667", which joined gives
// "-0,00,666666667". The text variable without a value, v18, adds nothing. The last row joins 0,12
// and 2,67 and 12345678901,2 and -0,000 and 1000000000,000.
const TextRow kTexts[] = {
        {"[v6 + v7 + v8 + v12]", "7-2WAHRFALSCH", "7-2WAHRFALSCH"},
        {"[v16 + v17]", "-0,00,666666667", "-0.00.666666667"},
        {"[v18 + v9 + v18]", "12", "12"},
        {"[v19 + v20]", "Ein08:00:05", "Ein08:00:05"},
        {"[v15 + 7:i32 + -1]", "nan7-1", "nan7-1"},
        {"[200 + 100000 + v11]", "2001000000", "2001000000"},
        // Ties round to even, 2.675 lies below its decimal, large values
        // keep every digit, a rounding that carries into the next digit.
        {"[v21 + v22 + v23 + v24 + v25]", "0,122,6712345678901,2-0,0001000000000,000",
         "0.122.6712345678901.2-0.0001000000000.000"},
};

// Adds the operands that the compound and text tables need: NaN, doubles with decimals, a text
// without a value, a list item and a time. EdgeCasesRunAsFromTheByteCode uses the plain fixture
// and gives v15 to v19 other contents, so rows cannot be moved between the two.
class OperatorTableMoreTypes : public OperatorTableTest {
protected:
    void SetUp() override {
        OperatorTableTest::SetUp();
        Var(TRtValue::MakeDouble(std::numeric_limits<double>::quiet_NaN())); // v15
        Var(TRtValue::MakeDouble(-0.04), 1);                                 // v16
        Var(TRtValue::MakeDouble(2.0 / 3.0), 12);                            // v17: decimals beyond 9
        Var(TRtValue::MakeText(std::nullopt));                               // v18
        // AddObject makes the value variable along with the object, so it takes the next free
        // number, v19, and must stay between v18 and v20.
        TRtObject* lamp = AddObject("LAMPE", 'S', TRtValue::MakeInt(1, T::rvListItem)); // o1, v19
        lamp->ViewFields.edit().ListText = "1Z:Aus;2Z:Ein;";
        lamp->MaxValue = 2;
        Var(TRtValue::MakeInt(8 * 3600 + 5, T::rvTime)); // v20
        Var(TRtValue::MakeDouble(0.125), 2);             // v21
        Var(TRtValue::MakeDouble(2.675), 2);             // v22
        Var(TRtValue::MakeDouble(12345678901.25), 1);    // v23
        Var(TRtValue::MakeDouble(-1e-20), 3);            // v24
        Var(TRtValue::MakeDouble(999999999.9996), 3);    // v25
    }
    void TearDown() override {
        UseDecimalPoint = false;
        FreeExecQueueAndChangedList();
        OperatorTableTest::TearDown();
    }
};

TEST_F(OperatorTableMoreTypes, CompoundConditionsTakeThePinnedBranches) {
    for (const bool decoded : kDecoded) {
        SetDecodedRuns(decoded);
        for (const CompoundRow& row : kCompound) {
            SCOPED_TRACE(std::string(row.condition) + (decoded ? " decoded" : " from the byte code"));
            VariableAt(14)->Value = TRtValue::MakeInt(0);
            ASSERT_EQ(RunText(std::string("if ") + row.condition +
                              " then yes else no\n"
                              "yes: set v14 = 1\n"
                              "     jump done\n"
                              "no:  set v14 = 2\n"
                              "done:"),
                      RunResult::GoOn);
            EXPECT_EQ("?TE"[VariableAt(14)->Value.Int()], row.branch);
        }
    }
}

TEST_F(OperatorTableMoreTypes, TextExpressionsJoinThePinnedTexts) {
    TRtObject* note = AddObject("NOTIZ", 'T', TRtValue::MakeText("125"));
    AllocChangedList(ObjCount());
    const std::string target = V(note->ValueVar);
    for (const bool decoded : kDecoded) {
        SetDecodedRuns(decoded);
        for (const bool point : {false, true}) {
            UseDecimalPoint = point;
            for (const TextRow& row : kTexts) {
                SCOPED_TRACE(std::string(row.expression) + (decoded ? " decoded" : " from the byte code"));
                VariableAt(4)->Value = TRtValue::MakeText("?");
                ASSERT_EQ(RunText(std::string("set v4 = ") + row.expression), RunResult::GoOn);
                EXPECT_EQ(VariableAt(4)->Value.Text, point ? row.withPoint : row.withComma);
            }
        }
        UseDecimalPoint = false;
        // An object's text value is watched: the text reaches it through the
        // setter, which marks the object changed when the text differs.
        SCOPED_TRACE(decoded ? "decoded" : "from the byte code");
        // The start value equals the first sum: "12" + "5" is "125" again and must not mark the
        // object, while "5" + "12" is "512" and must.
        note->ValueVar->Value = TRtValue::MakeText("125");
        note->ValueChanged = false;
        ASSERT_EQ(RunText("set " + target + " = [v9 + v13]"), RunResult::GoOn);
        EXPECT_FALSE(note->ValueChanged);
        ASSERT_EQ(RunText("set " + target + " = [v13 + v9]"), RunResult::GoOn);
        EXPECT_EQ(note->ValueVar->Value.Text, "512");
        EXPECT_TRUE(note->ValueChanged);

        // An operand that no '+' follows joins only as the first to give text.
        const std::uint8_t v6 = 6;
        const std::uint8_t v18 = 18;
        // With v6 first, "7" joins although no '+' follows it, then "12" and "3" make it "7123".
        // v18 has no text to give, so the result starts with "12" and is "123".
        for (const auto& [first, text] : {std::pair{v6, "7123"}, std::pair{v18, "123"}}) {
            VariableAt(4)->Value = TRtValue::MakeText("?");
            Load(program,
                 Join({{0xB0, 0x01, 0x08, 4, 0, 0, 0, 0xA9, 0x1E, 0x01, 0x08, first, 0, 0, 0, 0x08, 9, 0, 0, 0},
                       {0x2B, 0x01, 0x01, 3, 0x1F, 0xFF}}));
            ASSERT_EQ(Run(), RunResult::GoOn);
            EXPECT_EQ(VariableAt(4)->Value.Text, text);
        }
    }
}

// What a run leaves behind: its result and the int and double targets as
// stored (type, payload, attached text), the branch taken and whether the
// watched variable's object was marked changed.
struct RunOutcome {
    int result;
    TRtValue asInt;
    TRtValue asDouble;
    int branch;
    bool marked;
};

// Values are compared by their stored parts and not through Double(), because a NaN is unequal to
// itself as a number and two equal runs would then not match.
bool operator==(const RunOutcome& a, const RunOutcome& b) {
    auto same = [](const TRtValue& x, const TRtValue& y) {
        return x.Type == y.Type && x.Payload == y.Payload && x.Text == y.Text;
    };
    return a.result == b.result && same(a.asInt, b.asInt) && same(a.asDouble, b.asDouble) && a.branch == b.branch &&
           a.marked == b.marked;
}

// GoogleTest finds this by its name and argument type and uses it to show both outcomes when a
// comparison fails.
void PrintTo(const RunOutcome& o, std::ostream* os) {
    *os << "result " << o.result << ", int " << o.asInt.Int() << ", double " << o.asDouble.Double() << ", branch "
        << o.branch << ", marked " << o.marked;
}

// Sums whose steps leave the integers (past 2^53, uneven divisions,
// saturation), odd item sequences, operands of other types, comparisons of
// mixed types and NaN, and a watched target: decoded runs fall back where
// they must and leave exactly what the byte code leaves.
TEST_F(OperatorTableTest, EdgeCasesRunAsFromTheByteCode) {
    Var(TRtValue::MakeInt(INT32_MIN));                               // v15
    Var(TRtValue::MakeInt(-1));                                      // v16
    Var(TRtValue::MakeInt(INT32_MAX));                               // v17
    Var(TRtValue::MakeDouble(std::numeric_limits<double>::quiet_NaN())); // v18
    TRtObject* watched = AddObject("ZAHL", 'S', TRtValue::MakeInt(0));   // its value variable is v19
    ASSERT_EQ(IndexOf(watched->ValueVar), 19);

    // Many of these leave the int range or the exact range of a double: -2147483648 / -1 is
    // 2147483648, one more than an int holds; 2147483647 squared is near 2^62, past 2^53, where
    // doubles stop holding each integer; cubed it is near 2^93, past 64 bits. A division by 0 also
    // stands in the middle of a sum, so the items after it have to be worked out alike too.
    const std::string sums[] = {
            "[v15 * v15 * v15]", "[v17 * v17 * v17 - 1]", "[v17 * v17 + v17 * v17]", "[7 / 2 * 2]",
            "[0 - 7 / 2]", "[100000 * 100000]", "[0 - 100000 * 100000]", "[v15 / v16]", "[v15 % v16]",
            "[v15 - 1]", "[5 + 7 / 0 + 1]", "[v17 + v17 + v17]", "[v6 + v7]", "[v7 * 2]", "[v8 + 1]",
            "[v9 + 1]", "[v18 + 1]", "[v6 % 0 - v16 % v16]", "5", "v6", "v7", "[v6 * 3 % 7 + v10]",
            "[v15 * v16 % 7]", "[v15 % 7 + v17 % v15]", "[v17 * v17 * v17 % v17 * v16]",
            "[v6 - -2147483648]", "[v17 + 1]", "[v15 + -1]", "[v7 + 1]", "[3 - v6 * 2]",
            "[v6 / -1 + v6 % -1 - v6 / 0]", "[v15 - v17 - v17]", "[0 - v15 * 2 / 4]",
    };
    // Hand-written sequences the assembler does not write: two operands in a
    // row, a leading operator, two operators in a row, an empty expression.
    const std::vector<std::vector<std::uint8_t>> oddSums = {
            {0x1E, 0x01, 0x01, 0x02, 0x01, 0x01, 0x03, 0x1F},
            {0x1E, 0x2D, 0x01, 0x01, 0x03, 0x1F},
            {0x1E, 0x01, 0x01, 0x02, 0x2A, 0x2A, 0x01, 0x01, 0x03, 0x1F},
            {0x1E, 0x1F},
    };
    const std::string tests[] = {"v6 < v7", "v7 < v6", "v7 >= 3", "v8 == v8", "v9 < 3", "v18 != v18",
                                 "v18 < 1", "v15 <= v17", "3 > v16", "v6 == v19"};

    // Puts v1, v2, v14 and the mark back before the run, then reads what it left. v1 starts at 99
    // and v2 at 99.5, so a run that stores nothing differs from one that stores 0.
    auto outcome = [&](const std::function<int()>& run) {
        VariableAt(1)->Value = TRtValue::MakeInt(99);
        VariableAt(2)->Value = TRtValue::MakeDouble(99.5);
        VariableAt(14)->Value = TRtValue::MakeInt(0);
        watched->ValueChanged = false;
        const int result = run();
        return RunOutcome{result, VariableAt(1)->Value, VariableAt(2)->Value, VariableAt(14)->Value.Int(),
                          watched->ValueChanged};
    };
    // The byte code gives the reference and the decoded runs are compared with it, so no results
    // are written down here. The second decoded run shows whether the first one left something
    // behind that changes a result.
    auto bothWays = [&](const std::string& trace, const std::function<int()>& run) {
        SCOPED_TRACE(trace);
        SetDecodedRuns(false);
        const RunOutcome plain = outcome(run);
        SetDecodedRuns(true);
        EXPECT_EQ(outcome(run), plain);
        EXPECT_EQ(outcome(run), plain) << "second decoded run";
    };
    for (const std::string& sum : sums)
        bothWays(sum, [&] {
            // One program stores the sum three times, in the int v1, the double v2 and the watched
            // v19, so the same items are worked out for two target types and once for an object's
            // variable.
            return RunText("set v1 = " + sum + "\nset v2 = " + sum + "\nset v19 = " + sum);
        });
    for (const std::vector<std::uint8_t>& sum : oddSums)
        bothWays("odd sum of " + std::to_string(sum.size()) + " bytes", [&] {
            std::vector<std::uint8_t> code;
            for (std::uint8_t target : {1, 2}) {
                code.insert(code.end(), {0xB0, 0x01, 0x08, target, 0x00, 0x00, 0x00, 0xA9});
                code.insert(code.end(), sum.begin(), sum.end());
            }
            code.push_back(0xFF);
            Load(program, code);
            return Run();
        });
    for (const std::string& test : tests)
        bothWays(test, [&] {
            return RunText("if " + test +
                           " then yes else no\n"
                           "yes: set v14 = 1\n"
                           "     jump done\n"
                           "no:  set v14 = 2\n"
                           "done:");
        });
}

// Jumps and IFs to places before, after and outside the code, in both jump
// target modes and with the mode changed after the records were made:
// decoded runs take the same ways, yield at the same places and end as the
// byte code does.
TEST_F(OperatorTableTest, JumpsAndBranchesRunAsFromTheByteCode) {
    // Writes the number low byte first. The cast to unsigned makes the shifts work on the two's
    // complement bits, so -40 becomes D8 FF FF FF.
    auto le32 = [](std::vector<std::uint8_t>& code, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            code.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    };
    // B1 05 00 <then> <else> 01 08 <v14> <comparison> 01 01 03 E0, then set v1 = [v1 + 1]
    auto ifThenElse = [&](std::int32_t thenRaw, std::int32_t elseRaw, std::uint8_t comparison) {
        std::vector<std::uint8_t> code = {0xB1, 0x05, 0x00};
        le32(code, thenRaw);
        le32(code, elseRaw);
        code.insert(code.end(), {0x01, 0x08, 14, 0, 0, 0, comparison, 0x01, 0x01, 0x03, 0xE0});
        const std::vector<std::uint8_t> tail = bytecode::assemble("set v1 = [v1 + 1]");
        code.insert(code.end(), tail.begin(), tail.end() - 1);
        code.push_back(0xFF);
        return code;
    };
    auto jumpTo = [&](std::uint8_t kind, std::int32_t raw) {
        std::vector<std::uint8_t> code = {0xB1, kind};
        le32(code, raw);
        code.push_back(0xFF);
        return code;
    };
    const std::uint8_t kLess = static_cast<std::uint8_t>(bytecode::Cond::Less);
    // With the targets read as they were assembled, the third program skips v1 = 1 and v1 = 5, so
    // v1 goes 0 + 2 = 2 and then 2 * 3 = 6; the fourth counts v14 to 3 and ends with v1 = 3. In
    // the other mode the same bytes may lead elsewhere, and the test asks that both ways of
    // running go there alike.
    const std::vector<std::vector<std::uint8_t>> programs = {
            bytecode::assemble("      set v14 = 0\n"
                               "loop: set v14 = [v14 + 1]\n"
                               "      if v14 < 5 then loop else done\n"
                               "done: set v1 = 7"),
            bytecode::assemble(".iftargets absolute\n"
                               "      set v14 = 0\n"
                               "loop: set v14 = [v14 + 1]\n"
                               "      if v14 < 5 then loop else done\n"
                               "done: set v1 = 7"),
            bytecode::assemble("      jump over\n"
                               "      set v1 = 1\n"
                               "over: set v1 = [v1 + 2]\n"
                               "      jumprel after\n"
                               "      set v1 = 5\n"
                               "after: set v1 = [v1 * 3]"),
            bytecode::assemble("back: set v14 = [v14 + 1]\n"
                               "      if v14 >= 3 then out else back\n"
                               "out:  jump back2\n"
                               "back2: set v1 = [v1 + v14]"),
            ifThenElse(1000000, 0, kLess),   // THEN outside the code, ELSE onto the IF itself
            ifThenElse(-40, 22, kLess),      // before the start
            ifThenElse(22, 2147483647, kLess),
            jumpTo(0x01, -1),
            jumpTo(0x01, 5000),
            jumpTo(0x06, -2),                // onto its own code byte: a yield
    };
    // results holds what each run returned, so two outcomes are equal only if they yielded equally
    // often and stopped at the same counter with the same v1 and v14.
    struct Outcome {
        std::vector<int> results;
        int counter;
        std::int32_t v1;
        std::int32_t v14;
        bool operator==(const Outcome&) const = default;
    };
    auto outcome = [&](const std::vector<std::uint8_t>& code, bool absolute, bool flipAfterFirst) {
        AbsoluteJumpTargets = absolute;
        Load(program, code);
        VariableAt(1)->Value = TRtValue::MakeInt(0);
        VariableAt(14)->Value = TRtValue::MakeInt(0);
        Outcome o{};
        // Bounded because a jump onto itself yields on each run and would not end: after 12 runs
        // the state is compared as it stands. A run that does not yield ends the loop earlier.
        for (int run = 0; run < 12; ++run) {
            o.results.push_back(Run());
            // Switches the mode after the first run, when decoded records already exist: a target
            // worked out in the old mode must not be used in the new one.
            if (flipAfterFirst && run == 0)
                AbsoluteJumpTargets = !absolute;
            if (o.results.back() != RunResult::Yield)
                break;
        }
        o.counter = program->ProgramCounter;
        o.v1 = VariableAt(1)->Value.Int();
        o.v14 = VariableAt(14)->Value.Int();
        return o;
    };
    for (std::size_t i = 0; i < programs.size(); ++i)
        for (const bool absolute : {false, true})
            for (const bool flip : {false, true}) {
                SCOPED_TRACE("program " + std::to_string(i) + (absolute ? " absolute" : " relative") +
                             (flip ? ", mode changed after the first run" : ""));
                SetDecodedRuns(false);
                const Outcome plain = outcome(programs[i], absolute, flip);
                SetDecodedRuns(true);
                EXPECT_TRUE(outcome(programs[i], absolute, flip) == plain);
            }
    AbsoluteJumpTargets = false;
}

// A decoded program follows its code: rewritten in place between two runs
// from the start it runs the new bytes, and a loop that yields at its
// backward jump resumes where it stopped.
TEST_F(OperatorTableTest, DecodedRunsFollowTheCode) {
    Load(program, "set v1 = [v1 + 3]");
    VariableAt(1)->Value = TRtValue::MakeInt(0);
    ASSERT_EQ(Run(), RunResult::GoOn);
    TCodeBytes& code = program->Code;
    // The first byte with the value 3 is taken as the constant of the sum. It is changed in place,
    // so neither the length nor the address of the code tells that something is different.
    const auto constant = std::find(code.begin(), code.end(), std::uint8_t{3});
    ASSERT_NE(constant, code.end());
    *constant = 5;
    ASSERT_EQ(Run(), RunResult::GoOn);
    // 3 from the first run plus 5 from the second; a run of the old records would give 6.
    EXPECT_EQ(VariableAt(1)->Value.Int(), 8);

    Load(program, "      set v1 = 0\n"
                  "      set v14 = 0\n"
                  "loop: set v1 = [v1 + v14 * 3 % 7]\n"
                  "      set v14 = [v14 + 1]\n"
                  "      if v14 < 100 then loop else done\n"
                  "done:");
    int yields = 0;
    int result = 0;
    // A run ends at the backward jump. The body is passed 100 times and the IF goes back for v14 =
    // 1 to 99, which makes 99 yields and one last run that reaches the end.
    while ((result = Run()) == RunResult::Yield)
        ++yields;
    EXPECT_EQ(result, RunResult::GoOn);
    EXPECT_EQ(yields, 99);
    int expected = 0;
    for (int i = 0; i < 100; ++i)
        expected += i * 3 % 7;
    EXPECT_EQ(VariableAt(1)->Value.Int(), expected);
}

// A loop resumed at its backward jump after a change between two passes runs
// as from the byte code: new code of the same length, a shorter usable code
// length, a variable table that grew and moved.
TEST_F(OperatorTableTest, AResumedLoopFollowsChangesBetweenItsPasses) {
    const std::string loop = "      set v14 = 0\n"
                             "loop: set v1 = [v1 + v14 * 3 % %d]\n"
                             "      set v14 = [v14 + 1]\n"
                             "      if v14 < 20 then loop else done\n"
                             "done:";
    const auto assemble = [&](int modulus) {
        std::string text = loop;
        // 7 and 11 differ in the constant's value alone, so the ProgramCounter of a loop in
        // progress points to the same place in either code.
        text.replace(text.find("%d"), 2, std::to_string(modulus));
        return bytecode::assemble(text);
    };
    enum class Change { NewCode, ShorterCode, MoreVariables };
    struct Outcome {
        std::vector<int> results;
        std::int32_t v1, v14;
        int counter;
        bool operator==(const Outcome&) const = default;
    };
    for (const Change change : {Change::NewCode, Change::ShorterCode, Change::MoreVariables}) {
        SCOPED_TRACE(static_cast<int>(change));
        const auto outcome = [&](bool decoded) {
            SetDecodedRuns(decoded);
            Load(program, assemble(7));
            VariableAt(1)->Value = TRtValue::MakeInt(0);
            Outcome out{};
            // The first run starts at the top and ends at the first jump back; after the second,
            // v14 is 2 and the loop is in progress when the change comes.
            out.results.push_back(Run());
            out.results.push_back(Run()); // resumed at the loop once
            switch (change) {
            case Change::NewCode:
                // Replaces the bytes and leaves ProgramCounter alone, so the next run goes on
                // inside the loop, now with % 11. Loading the program instead would start it over.
                program->Code = assemble(11);
                break;
            case Change::ShorterCode:
                // Cuts the end of the usable code without touching the bytes, so records made from
                // the longer code must not reach past it.
                program->CodeLength -= 6;
                break;
            case Change::MoreVariables:
                for (int i = 0; i < 200; ++i)
                    Var(TRtValue::MakeInt(i));
                break;
            }
            // Unchanged, the loop would yield 19 times and end with its 20th run, so 40 further
            // passes are a bound for a changed loop that does not end by itself.
            for (int pass = 0; pass < 40 && out.results.back() == RunResult::Yield; ++pass)
                out.results.push_back(Run());
            out.v1 = VariableAt(1)->Value.Int();
            out.v14 = VariableAt(14)->Value.Int();
            out.counter = program->ProgramCounter;
            return out;
        };
        const Outcome plain = outcome(false);
        EXPECT_TRUE(outcome(true) == plain);
        // Two runs come before the change, so more than 3 results show that the loop went on for
        // at least two runs after it; otherwise the two outcomes could be equal without having
        // tried the change.
        EXPECT_GT(plain.results.size(), 3U);
    }
}

// Another thread writes an operand and reads the result through the value
// setter and ValueLock while decoded runs read and write them (for the
// thread sanitizer): every run ends and the result stays an int.
TEST_F(OperatorTableTest, DecodedRunsShareTheirVariablesWithOtherThreads) {
    // v1 is not set back between the 200 runs. A pass adds at most 6, whatever v6 holds, so 200 *
    // 50 * 6 = 60000 is the highest it can reach, far from the limit of an int.
    Load(program, "      set v14 = 0\n"
                  "loop: set v1 = [v1 + v6 * 3 % 7]\n"
                  "      set v14 = [v14 + 1]\n"
                  "      if v14 < 50 then loop else done\n"
                  "done:");
    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (std::int32_t n = 0; !stop.load(); ++n) {
            SetVarValue(VariableAt(6), TRtValue::MakeInt(n % 100), ChangeSource::RpcSet, 0, ChangeSource::RpcSet);
            std::lock_guard lock(ValueLock);
            EXPECT_EQ(VariableAt(1)->Value.Type, T::rvInt);
        }
    });
    for (int run = 0; run < 200; ++run) {
        int result = 0;
        // 49 of the 50 passes end in a yield, so the other thread can write v6 in the middle of a
        // loop as well as between runs.
        while ((result = Run()) == RunResult::Yield) {
        }
        ASSERT_EQ(result, RunResult::GoOn);
    }
    stop = true;
    other.join();
    // Read without the lock, as the other thread has ended. It wrote v6 alone, so the count of
    // passes is 50 whatever it stored.
    EXPECT_EQ(VariableAt(14)->Value.Int(), 50);
}

} // namespace
