/*
 * Checks the assembler from both sides: program texts that must give exact bytes, compared as hex,
 * and faulty texts that must throw ByteCodeError. The faulty ones form a table of BadText rows,
 * each run as a test of its own that compares the reported line and part of the message. A new
 * error case needs only a new row.
 */
#include "common/ByteCodeAssembler.h"
#include "common/ByteCodeHex.h"

#include <gtest/gtest.h>

using namespace bytecode;

namespace {

// Mixes CRLF and LF line ends, blank lines, tabs and trailing blanks, none of which may leave a
// byte in the output.
TEST(ByteCodeAssembler, CommentsLabelsAndBlankLines) {
    const char* text = "; a program\r\n"
                       "\n"
                       "start: again:  nop   ; both labels name offset 0\n"
                       "  jump again\n"
                       "\tjumprel start\t\n";
    // The nop is E2 at offset 0, and the jump takes offsets 1 to 6 with the absolute target 0. The
    // relative jump starts at 7 with its operand at 9; F7FFFFFF is -9 in little-endian order, so
    // the distance counts from the operand's own offset back to 0. The closing FF belongs to no
    // statement in the text.
    EXPECT_EQ(toCodeHex(assemble(text)), "E2B10100000000B106F7FFFFFFFF");
}

TEST(ByteCodeAssembler, LabelNamesMayLookLikeKeywords) {
    // Label names leave no trace in the bytes, so the same program with plain names serves as the
    // expected value. The last label stands at the end of the text with no statement after it, and
    // is still a valid target.
    EXPECT_EQ(toCodeHex(assemble("if v1 then then else else\nthen: nop\nelse:")),
              toCodeHex(assemble("if v1 then a else b\na: nop\nb:")));
}

TEST(ByteCodeAssembler, RawBytesForProgramsTheEngineMustRefuse) {
    // The raw bytes pass through unchecked between the two E2 of the nops, with blanks or commas
    // between them and digits in either case.
    EXPECT_EQ(toCodeHex(assemble("nop\n.bytes B1 63, 0a ; unknown control code\nnop")), "E2B1630AE2FF");
}

// One faulty program and the error it must give.
struct BadText {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    const char* text;
    // Counted from 1, and names the line of the fault, not the last line read.
    int line;
    // Only a part of the full message, so the wording around it may change without breaking the
    // row.
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadText. Without it a failing row would be printed as raw bytes.
void PrintTo(const BadText& b, std::ostream* os) {
    *os << b.name;
}

class BadAssembly : public testing::TestWithParam<BadText> {};

TEST_P(BadAssembly, IsRefusedWithItsLine) {
    const BadText& b = GetParam();
    try {
        assemble(b.text);
        // Reached only if assemble() accepted the text. FAIL records the failure and returns; it
        // is not caught below.
        FAIL() << "no error";
    } catch (const ByteCodeError& e) {
        // Both checks print the whole message, so a failing row shows what the assembler really
        // said. An exception of another type is not caught here and fails the test.
        EXPECT_EQ(e.line(), b.line) << e.what();
        EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, BadAssembly,
    testing::Values(
        BadText{"UnknownStatement", "nop\nbogus o1", 2, "unknown statement 'bogus'"},
        BadText{"NotAStatement", "5", 1, "expected a statement"},
        BadText{"SetWithoutVariable", "set x = 1", 1, "expected a variable"},
        BadText{"SetWithoutEquals", "set v1 1", 1, "expected '='"},
        BadText{"ValueMissing", "set v1 =", 1, "expected a value"},
        BadText{"OperandMissing", "set v1 = [2 +]", 1, "expected a value"},
        BadText{"ParenUnclosed", "set v1 = [(2]", 1, "expected ')' or an operator"},
        BadText{"BracketUnclosed", "set v1 = [2", 1, "expected ']' or an operator"},
        BadText{"UnaryMinusAfterTimes", "set v1 = [2 * -v1]", 1, "unary minus only at the start of a sum"},
        BadText{"ByteTooLarge", "set v1 = 300:u8", 1, "1-byte constant holds 0 to 255"},
        BadText{"ConstantTooLarge", "set v1 = 4294967296", 1, "does not fit into 32 bits"},
        BadText{"NumberTooLong", "set v1 = 1234567890123", 1, "number too large"},
        BadText{"MalformedNumber", "set v1 = 12abc", 1, "malformed number"},
        BadText{"IndexTooLarge", "set v3000000000 = 1", 1, "index does not fit"},
        BadText{"BadCharacter", "set v1 = $", 1, "unexpected character '$'"},
        BadText{"ParensTooDeep", "set v1 = [((((((((((((((( 1 )))))))))))))))]", 1, "nested parentheses"},
        BadText{
            "CallsTooDeep",
            "set v1 = upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper("
            "upper(upper(upper(v1)))))))))))))))))",
            1, "nested more than 16"},
        BadText{"UnknownFunction", "set v1 = frobnicate(v2)", 1, "unknown function 'frobnicate'"},
        BadText{"FunctionArgumentMissing", "set v1 = left(v1)", 1, "expected ',' or ')'"},
        BadText{"FunctionTakesNoArguments", "set v1 = now()", 1, "unexpected '('"},
        BadText{"RandomOfConstant", "set v1 = random(5)", 1, "expected an [expression] or a value reference"},
        BadText{"RefExpected", "hide v1", 1, "expected an object reference"},
        BadText{"ValueRefExpected", "stamp 5", 1, "expected a value reference"},
        BadText{"ResultVariableExpected", "getsysvar v1, o2", 1, "expected a result variable"},
        BadText{"SurplusArgument", "hide o1, o2", 1, "unexpected ','"},
        BadText{"MissingArgument", "mail v1, v2", 1, "expected ',' and the next argument"},
        BadText{"JumpWithoutTarget", "jump", 1, "expected a label or #position"},
        BadText{"UndefinedLabel", "nop\njump nowhere\nnop", 2, "label 'nowhere' is never defined"},
        BadText{"LabelTwice", "a: nop\na: nop", 2, "label 'a' defined twice"},
        BadText{"IfWithoutThen", "if v1 == 2", 1, "IF without 'then'"},
        BadText{"IfWithoutElse", "if v1 then a\na:", 1, "expected 'else'"},
        BadText{"BetweenWithoutComma", "if v1 between 1 2 then a else a\na:", 1,
                "',' between the two bounds"},
        BadText{"PadTooLong", "pad 5", 1, "expected a number from 1 to 4"},
        BadText{"PadRunMakesMarker", "pad 3\npad 2", 2, "five make an add-on marker"},
        BadText{"MarkerSlotTooLarge", "marker 256", 1, "expected a number from 0 to 255"},
        BadText{"BytesOddDigits", ".bytes B1 0", 1, "hex digits come in pairs"},
        BadText{"BytesNotHex", ".bytes B1 XY", 1, "not a hex digit"},
        BadText{"BytesEmpty", ".bytes ; nothing", 1, ".bytes without bytes"},
        BadText{"UnknownDirective", ".org 5", 1, "unknown directive '.org'"},
        BadText{"IfTargetsUnknown", ".iftargets sideways", 1, "expected 'absolute' or 'relative'"},
        BadText{"IfTargetsTooLate", "if v1 then a else a\n.iftargets absolute\na:", 2, "after an IF"}),
    [](const testing::TestParamInfo<BadText>& i) { return std::string(i.param.name); });

} // namespace
