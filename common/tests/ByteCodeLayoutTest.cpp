// Byte-exact layouts: each program text must assemble to exactly these bytes (the closing FF
// added), and the bytes must disassemble to text that assembles to the same bytes again.

#include "common/ByteCodeAssembler.h"
#include "common/ByteCodeDisassembler.h"
#include "common/ByteCodeHex.h"

#include <gtest/gtest.h>

using namespace bytecode;

namespace {

// One program text and the bytes it must give. Both pointers are borrowed, so a case built from a
// std::string is only good while that string lives.
struct LayoutCase {
    const char* text;
    const char* hex; // without the closing FF; blanks are only for reading
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.text;
}

// Checks both directions. The text is assembled and compared with the expected bytes; then the
// expected bytes, not the assembled ones, are disassembled and assembled again, so a fault in the
// first step doesn't affect the second. All three calls need the same mode, since it decides how
// IF targets are stored. The printed text isn't compared with the input, because different texts
// can give the same bytes: two pad 2 lines and one pad 4 are both FEFEFEFE.
void checkLayout(const LayoutCase& c, IfTargets mode = IfTargets::Relative) {
    std::vector<uint8_t> want = fromCodeHex(std::string(c.hex) + "FF");
    std::vector<uint8_t> got = assemble(c.text, mode);
    // Compared as hex, so a failure shows two byte strings that can be read side by side.
    EXPECT_EQ(toCodeHex(got), toCodeHex(want)) << c.text;
    std::string text = disassemble(want, mode);
    EXPECT_EQ(toCodeHex(assemble(text, mode)), toCodeHex(want)) << text;
}

class ValueStatementLayout : public testing::TestWithParam<LayoutCase> {};
TEST_P(ValueStatementLayout, AssemblesToExactBytes) {
    checkLayout(GetParam());
}
// The index follows 01 08 as four little-endian bytes, then comes the operation; of those listed,
// only A2 and A9 are followed by a value. A plain 5 takes the one-byte form 0101 05, while 300, or
// 12C in hex, needs 0102 2C010000. The one-byte form is unsigned, with FF as 255, so -1 is stored
// wide as FFFFFFFF. An index may be negative too, as in v-1.
INSTANTIATE_TEST_SUITE_P(All, ValueStatementLayout,
                         testing::Values(LayoutCase{"set v1 = false", "B0 01 08 01000000 A0"},
                                         LayoutCase{"set v1 = true", "B0 01 08 01000000 A1"},
                                         LayoutCase{"set v1 = true for 60", "B0 01 08 01000000 A2 01013C"},
                                         LayoutCase{"set v1 = last", "B0 01 08 01000000 A6"},
                                         LayoutCase{"set v1 = next", "B0 01 08 01000000 A7"},
                                         LayoutCase{"set v1 = own", "B0 01 08 01000000 A8"},
                                         LayoutCase{"set v1 = 5", "B0 01 08 01000000 A9 010105"},
                                         LayoutCase{"set v1 = 300", "B0 01 08 01000000 A9 0102 2C010000"},
                                         LayoutCase{"set v1 = 5:i32", "B0 01 08 01000000 A9 0102 05000000"},
                                         LayoutCase{"set v1 = 0xFF:u8", "B0 01 08 01000000 A9 0101 FF"},
                                         LayoutCase{"set v1 = -1", "B0 01 08 01000000 A9 0102 FFFFFFFF"},
                                         LayoutCase{"set v1 = -2147483648",
                                                    "B0 01 08 01000000 A9 0102 00000080"},
                                         LayoutCase{"set v1 = v2", "B0 01 08 01000000 A9 0108 02000000"},
                                         LayoutCase{"set v-1 = 0", "B0 01 08 FFFFFFFF A9 010100"}));

// Expressions, as the value of "set v1 =" (B0 01 08 01000000 A9).
class ExpressionLayout : public testing::TestWithParam<LayoutCase> {};
TEST_P(ExpressionLayout, AssemblesToExactBytes) {
    LayoutCase c = GetParam();
    std::string text = std::string("set v1 = ") + c.text;
    std::string hex = std::string("B0 01 08 01000000 A9 ") + c.hex;
    // text and hex are named locals because the case keeps bare pointers into them; they live
    // until checkLayout returns.
    checkLayout({text.c_str(), hex.c_str()});
}
// Operands and operators are stored in written order, with no rearranging by precedence: 2 + 3 * 4
// becomes 2, 2B, 3, 2A, 4 between 1E and 1F. Unary minus has no byte of its own: -v2 is stored as
// 0 - v2. A minus directly before a number belongs to the constant, so v2 - -5 has 2D followed by
// FBFFFFFF. sqrt is one letter byte before 28, while len and upper are full calls that start with
// 01 64.
INSTANTIATE_TEST_SUITE_P(
    All, ExpressionLayout,
    testing::Values(LayoutCase{"[2 + 3 * 4]", "1E 010102 2B 010103 2A 010104 1F"},
                    LayoutCase{"[(2 + 3) * 4]", "1E 28 010102 2B 010103 29 2A 010104 1F"},
                    LayoutCase{"[7 % 3 / 2 - 1]", "1E 010107 25 010103 2F 010102 2D 010101 1F"},
                    LayoutCase{"[-v2]", "1E 010100 2D 0108 02000000 1F"},
                    LayoutCase{"[-(v2 + 1)]", "1E 010100 2D 28 0108 02000000 2B 010101 29 1F"},
                    LayoutCase{"[3 * (-v2)]", "1E 010103 2A 28 010100 2D 0108 02000000 29 1F"},
                    LayoutCase{"[v2 - -5]", "1E 0108 02000000 2D 0102 FBFFFFFF 1F"},
                    LayoutCase{"[sqrt(16)]", "1E 49 28 010110 29 1F"},
                    LayoutCase{"[abs(v2) + sin(0) * zero(1)]",
                               "1E 4D 28 0108 02000000 29 2B 43 28 010100 29 2A 4E 28 010101 29 1F"},
                    LayoutCase{
                        "[asin(1) + cos(1) + acos(1) + tan(1) + atan(1) + ln(1) + exp(1) + log(1)]",
                        "1E 44 28 010101 29 2B 45 28 010101 29 2B 46 28 010101 29 2B 47 28 010101 29 2B"
                        "   48 28 010101 29 2B 4A 28 010101 29 2B 4B 28 010101 29 2B 4C 28 010101 29 1F"},
                    LayoutCase{"[]", "1E 1F"},
                    // text concatenation: 1E 01 <kind> { 2B 01 <kind> } 1F
                    LayoutCase{"[v2 + v3 + v4]", "1E 0108 02000000 2B 0108 03000000 2B 0108 04000000 1F"},
                    LayoutCase{"[upper(v2) + v3]", "1E 01 64 06 07 28 0108 02000000 29 2B 0108 03000000 1F"},
                    LayoutCase{"[len(v2) + 1]", "1E 01 64 01 54 28 0108 02000000 29 2B 010101 1F"}));

// Built-in functions, as the value of "set v1 =".
class FunctionLayout : public testing::TestWithParam<LayoutCase> {};
// The assignment to v1 is only a carrier, put before both text and bytes so that the table can
// hold the function alone.
TEST_P(FunctionLayout, AssemblesToExactBytes) {
    LayoutCase c = GetParam();
    std::string text = std::string("set v1 = ") + c.text;
    std::string hex = std::string("B0 01 08 01000000 A9 ") + c.hex;
    checkLayout({text.c_str(), hex.c_str()});
}
// A call is 01, then 64 or 69, a group byte and a code byte; now and the others without arguments
// stop there. The reference form depends on the function: changeage(o4) stores 04 08 and the
// index, age(o3) only 04 and the index. For none, 10 is stored and no index follows. random puts
// 01 before a reference but takes an expression as it is. Arguments aren't counted: mid with two
// or three differs only in the bytes before 29.
INSTANTIATE_TEST_SUITE_P(
    All, FunctionLayout,
    testing::Values(LayoutCase{"now", "01 64 01 0C"}, LayoutCase{"tick", "01 64 01 01"},
                    LayoutCase{"weekday", "01 64 01 0A"}, LayoutCase{"sunset", "01 64 01 21"},
                    LayoutCase{"novalue", "01 64 01 39"}, LayoutCase{"holiday", "01 64 01 13"},
                    LayoutCase{"changeage(o4)", "01 64 01 10 28 04 08 04000000 29"},
                    LayoutCase{"origin(o4)", "01 64 01 14 28 04 08 04000000 29"},
                    LayoutCase{"age(o3)", "01 64 01 11 28 04 03000000 29"},
                    LayoutCase{"age(v9)", "01 64 01 11 28 01 08 09000000 29"},
                    LayoutCase{"age(none)", "01 64 01 11 28 01 10 29"},
                    LayoutCase{"random([60])", "01 64 01 12 1E 01013C 1F"},
                    LayoutCase{"random(v2)", "01 64 01 12 01 28 01 08 02000000 29"},
                    LayoutCase{"random(o2)", "01 64 01 12 01 28 04 02000000 29"},
                    LayoutCase{"dewpoint(v2, v3)", "01 64 01 15 28 0108 02000000 2C 0108 03000000 29"},
                    LayoutCase{"pos(v2, v3)", "01 64 01 51 28 0108 02000000 2C 0108 03000000 29"},
                    LayoutCase{"left(v2, 3)", "01 64 06 02 28 0108 02000000 2C 010103 29"},
                    LayoutCase{"mid(v2, 2)", "01 64 06 04 28 0108 02000000 2C 010102 29"},
                    LayoutCase{"mid(v2, 2, 3)", "01 64 06 04 28 0108 02000000 2C 010102 2C 010103 29"},
                    LayoutCase{"replace(v2, v3)", "01 64 06 10 28 0108 02000000 2C 0108 03000000 29"},
                    LayoutCase{"mailresult(1)", "01 64 06 20 28 010101 29"},
                    LayoutCase{"name(o2)", "01 64 06 22 28 04 08 02000000 29"},
                    LayoutCase{"description(none)", "01 64 06 23 28 04 10 29"},
                    LayoutCase{"upper(left(v2, 1))",
                               "01 64 06 07 28 01 64 06 02 28 0108 02000000 2C 010101 29 29"},
                    LayoutCase{"changed(o4)", "01 69 01 01 28 04 08 04000000 29"},
                    LayoutCase{"lowbattery(o4)", "01 69 01 07 28 04 08 04000000 29"},
                    LayoutCase{"commerror(o4)", "01 69 01 08 28 04 08 04000000 29"},
                    LayoutCase{"fileexists(v2)", "01 69 01 05 28 0108 02000000 29"},
                    LayoutCase{"open(v2)", "01 69 09 01 28 0108 02000000 29"}));

class ControlLayout : public testing::TestWithParam<LayoutCase> {};
TEST_P(ControlLayout, AssemblesToExactBytes) {
    checkLayout(GetParam());
}
// The frame around the arguments depends on the statement: play takes its value bare, mail puts
// its values in one pair of parentheses, and setdatapoint closes the reference first and then has
// two bare values with a comma. In wait 30 the last byte 1E is the number 30; it can't be taken
// for the start of an expression, because the 01 01 before it announces a one-byte constant.
INSTANTIATE_TEST_SUITE_P(
    All, ControlLayout,
    testing::Values(
        LayoutCase{"call o2", "B1 02 28 04 08 02000000 29"},
        LayoutCase{"start o2", "B1 03 28 04 08 02000000 29"}, LayoutCase{"end", "B1 04"},
        LayoutCase{"wait 30", "B1 15 01011E"},
        LayoutCase{"wait [v2 * 60]", "B1 15 1E 0108 02000000 2A 01013C 1F"},
        LayoutCase{"disable o2", "B1 16 28 04 08 02000000 29"},
        LayoutCase{"enable o2", "B1 17 28 04 08 02000000 29"},
        LayoutCase{"hide o2", "B1 19 28 04 08 02000000 29"},
        LayoutCase{"show o2", "B1 1A 28 04 08 02000000 29"}, LayoutCase{"hide none", "B1 19 28 04 10 29"},
        LayoutCase{"clearchanged o2", "B1 1F 28 04 08 02000000 29"},
        LayoutCase{"stamp v5", "B1 20 28 01 08 05000000 29"},
        LayoutCase{"stamp o5", "B1 20 28 04 05000000 29"},
        LayoutCase{"timetable o2", "B1 25 28 04 08 02000000 29"},
        LayoutCase{"resend o2", "B1 30 28 04 08 02000000 29"},
        LayoutCase{"readback o2", "B1 31 28 04 08 02000000 29"},
        LayoutCase{"poll o2", "B1 32 28 04 08 02000000 29"},
        LayoutCase{"sendstop o2", "B1 35 28 04 08 02000000 29"},
        LayoutCase{"stopwait o2", "B1 36 28 04 08 02000000 29"},
        LayoutCase{"setdatapoint o3, v4, 21", "B1 39 28 04 08 03000000 29 0108 04000000 2C 010115"},
        LayoutCase{"play v2", "B1 41 0108 02000000"}, LayoutCase{"launch v2", "B1 42 0108 02000000"},
        LayoutCase{"say [v2 + v3]", "B1 43 1E 0108 02000000 2B 0108 03000000 1F"},
        LayoutCase{"setall v2, v3, 1", "B1 51 28 0108 02000000 2C 0108 03000000 2C 010101 29"},
        LayoutCase{"command v2", "B1 59 0108 02000000"},
        LayoutCase{"mail v2, v3, v4", "B1 61 28 0108 02000000 2C 0108 03000000 2C 0108 04000000 29"},
        LayoutCase{"mail v2, v3, v4, v5",
                   "B1 61 28 0108 02000000 2C 0108 03000000 2C 0108 04000000 2C 0108 05000000 29"},
        LayoutCase{"mailalt v2, v3, v4", "B1 62 28 0108 02000000 2C 0108 03000000 2C 0108 04000000 29"},
        LayoutCase{"writeline v2, v3, 2", "B1 71 28 0108 02000000 2C 0108 03000000 2C 010102 29"},
        LayoutCase{"deletefile v2", "B1 72 0108 02000000"}, LayoutCase{"closefile", "B1 73"},
        LayoutCase{"readvalues v2", "B1 77 0108 02000000"}, LayoutCase{"exec v2", "B1 81 0108 02000000"},
        LayoutCase{"sendchannels o2", "B1 91 28 04 08 02000000 29"},
        LayoutCase{"clearchannels o2", "B1 92 28 04 08 02000000 29"},
        LayoutCase{"setpoint o3, v4", "B1 B0 28 04 08 03000000 29 0108 04000000"},
        LayoutCase{"seasondefaults", "B1 B2"}, LayoutCase{"savestate", "B1 B4"},
        LayoutCase{"deadband v2, 1", "B1 BA 28 0108 02000000 2C 010101 29"}));

class JobLayout : public testing::TestWithParam<LayoutCase> {};
TEST_P(JobLayout, AssemblesToExactBytes) {
    checkLayout(GetParam());
}
// The arguments carry no count, so an optional last one shows only as one more comma and value
// before 29. The ports show both constant widths: 80 is 50 in hex and fits one byte, 8080 is 1F90
// and is stored as 901F0000.
INSTANTIATE_TEST_SUITE_P(
    All, JobLayout,
    testing::Values(
        LayoutCase{"http v2, 80", "B9 11 28 0108 02000000 2C 010150 29"},
        LayoutCase{"http v2, 8080, v3", "B9 11 28 0108 02000000 2C 0102 901F0000 2C 0108 03000000 29"},
        LayoutCase{"sms v2", "B9 20 28 0108 02000000 29"},
        LayoutCase{"sms v2, v3, v4, v5",
                   "B9 20 28 0108 02000000 2C 0108 03000000 2C 0108 04000000 2C 0108 05000000 29"},
        LayoutCase{"setsysvar v2, 5", "B9 F1 28 0108 02000000 2C 010105 29"},
        LayoutCase{"setsysvar v2, v3, v4", "B9 F1 28 0108 02000000 2C 0108 03000000 2C 0108 04000000 29"},
        LayoutCase{"getsysvar v2, v3", "B9 F2 28 0108 02000000 2C 0108 03000000 29"},
        LayoutCase{"getsysvar v2, v3, v4", "B9 F2 28 0108 02000000 2C 0108 03000000 2C 0108 04000000 29"}));

class FlowLayout : public testing::TestWithParam<LayoutCase> {};
TEST_P(FlowLayout, AssemblesToExactBytes) {
    checkLayout(GetParam());
}
// A jump stores the offset from the program start: six bytes of jump and one nop put done at 7.
// jumprel counts from its own field: back has it at 3 and stores -3, fwd has it at 2 and stores 6
// - 2 = 4. An IF counts both targets from the THEN field, even ELSE with its field at 7: a is 18 -
// 3 = 15, b is 19 - 3 = 16. In marker 254 the sixth FE is the slot byte, so the four after it are
// padding.
INSTANTIATE_TEST_SUITE_P(
    All, FlowLayout,
    testing::Values(
        LayoutCase{"top: nop\njump top", "E2 B1 01 00000000"},
        LayoutCase{"jump done\nnop\ndone:", "B1 01 07000000 E2"},
        LayoutCase{"back: nop\njumprel back", "E2 B1 06 FDFFFFFF"}, // offset counted from its field
        LayoutCase{"jumprel fwd\nfwd: nop", "B1 06 04000000 E2"}, LayoutCase{"jump #-1", "B1 01 FFFFFFFF"},
        LayoutCase{"jump #3", "B1 01 03000000"},
        // relative IF targets count from the THEN field (offset 3)
        LayoutCase{"if v2 then a else b\na: nop\nb:", "B1 05 00 0F000000 10000000 0108 02000000 E0 E2"},
        LayoutCase{"if then #3 else #0", "B1 05 00 00000000 FDFFFFFF E0"}, LayoutCase{"nop", "E2"},
        LayoutCase{"pad 1", "FE"}, LayoutCase{"pad 4", "FEFEFEFE"}, LayoutCase{"pad 2\npad 2", "FEFEFEFE"},
        LayoutCase{"marker 8", "FEFEFEFEFE 08"}, LayoutCase{"marker 254\npad 4", "FEFEFEFEFE FE FEFEFEFE"}));

TEST(FlowLayout, AbsoluteIfTargets) {
    // The same program as in the relative case: a at 18 and b at 19 are stored as 12 and 13 in
    // hex, without taking off 3.
    checkLayout({"if v2 then a else b\na: nop\nb:", "B1 05 00 12000000 13000000 0108 02000000 E0 E2"},
                IfTargets::Absolute);
    // The directive overrides the relative default of the call. The bytes are then disassembled as
    // relative, where 3 + 18 = 21 and 3 + 19 = 22 lie past the end, so the way back goes through
    // numeric targets and must still give the same bytes.
    checkLayout({".iftargets absolute\nif v2 then a else b\na: nop\nb:",
                 "B1 05 00 12000000 13000000 0108 02000000 E0 E2"});
}

// Condition tokens of an IF with absolute targets #0 and #0.
class ConditionLayout : public testing::TestWithParam<LayoutCase> {};
// Absolute mode keeps the eight target bytes zero; in relative mode target #0 would be stored as
// -3.
TEST_P(ConditionLayout, AssemblesToExactBytes) {
    LayoutCase c = GetParam();
    std::string text = std::string("if ") + c.text + " then #0 else #0";
    std::string hex = std::string("B1 05 00 00000000 00000000 ") + c.hex + " E0";
    checkLayout({text.c_str(), hex.c_str()}, IfTargets::Absolute);
}
// Tokens keep their written order: not stands before its operand, isfalse, istrue and islast after
// theirs. between is F0 followed by two bounds with no separator, so the first bound has to show
// its own end: 79200 is 13560 in hex and takes the four bytes 60350100, and the 1E after them
// starts the second. An empty condition is accepted, and E0 then follows the targets directly.
INSTANTIATE_TEST_SUITE_P(
    All, ConditionLayout,
    testing::Values(
        LayoutCase{"v2 == 5", "0108 02000000 E6 010105"}, LayoutCase{"v2 != 5", "0108 02000000 E7 010105"},
        LayoutCase{"v2 < 5", "0108 02000000 E8 010105"}, LayoutCase{"v2 <= 5", "0108 02000000 E9 010105"},
        LayoutCase{"v2 > 5", "0108 02000000 EA 010105"}, LayoutCase{"v2 >= 5", "0108 02000000 EB 010105"},
        LayoutCase{"v2 like v3", "0108 02000000 EC 0108 03000000"},
        LayoutCase{"weekday daymask v3", "01 64 01 0A ED 0108 03000000"},
        LayoutCase{"v2 isfalse", "0108 02000000 EE"}, LayoutCase{"v2 istrue", "0108 02000000 EF"},
        LayoutCase{"v2 islast", "0108 02000000 F1"},
        LayoutCase{"time between 79200, [6 * 3600]",
                   "01 64 01 02 F0 0102 60350100 1E 010106 2A 0102 100E0000 1F"},
        LayoutCase{"v2 and v3 or not v4", "0108 02000000 E4 0108 03000000 E5 E3 0108 04000000"},
        LayoutCase{"not (v2 or v3) and [v4 + 1] > 3",
                   "E3 28 0108 02000000 E5 0108 03000000 29 E4 1E 0108 04000000 2B 010101 1F EA 010103"},
        LayoutCase{"changed(o4)", "01 69 01 01 28 04 08 04000000 29"}, LayoutCase{"", ""}));

} // namespace
