/*
 * Checks how program bytes are turned into text and which malformed bytes are refused. Bytes come
 * from hex strings or from assembled text; disassemble prints them, and the result is compared
 * with fixed text or sent back through assemble. Broken programs go through one parameterized test
 * that compares the reported offset and part of the message. The last test lists the operand
 * indexes with indexFields and reads each one back from the bytes. IF targets are read as relative
 * unless IfTargets::Absolute is passed.
 */
#include "common/ByteCodeDisassembler.h"
#include "common/ByteCodeAssembler.h"
#include "common/ByteCodeHex.h"

#include <gtest/gtest.h>

using namespace bytecode;

namespace {

std::vector<uint8_t> bytes(const std::string& hex) {
    return fromCodeHex(hex);
}

TEST(ByteCodeDisassembler, PrintsLabelsAtStatementTargetsOnly) {
    // jump to the nop (a statement), jump into the middle of a jump, relative jump out of the program
    std::vector<uint8_t> code = bytes("E2 B1 01 00000000 B1 01 03000000 B1 06 F0FFFFFF FF");
    // The nop is at 0, the two jumps at 1 and 7, the relative jump at 13. Target 0 starts a
    // statement and gets a label; target 3 is inside the first jump's target field, so it stays a
    // number. The relative field is at 15 and holds -16, which leads to 15 - 16 = -1, before the
    // program.
    EXPECT_EQ(disassemble(code), "L0:\n"
                                 "    nop\n"
                                 "    jump L0\n"
                                 "    jump #3\n"
                                 "    jumprel #-1\n");
}

// A label is named after its byte offset. The IF takes 3 bytes for its head, 8 for two targets, 6
// for v1, 1 for ==, 3 for the constant and 1 for E0, 22 in all. So the nop is at 22 and the
// closing FF at 23, which counts as a target although no statement is printed for it.
TEST(ByteCodeDisassembler, LabelsTheClosingEndByte) {
    std::string text = "    if v1 == 1 then L22 else L23\n"
                       "L22:\n"
                       "    nop\n"
                       "L23:\n";
    std::vector<uint8_t> code = assemble(text);
    EXPECT_EQ(code.size(), 24u);
    EXPECT_EQ(disassemble(code), text);
}

TEST(ByteCodeDisassembler, AbsoluteIfTargetsAreDeclared) {
    // The IF fills bytes 0 to 17, so the absolute target 12000000, or 18, is the closing FF. Read
    // as relative it counts from the THEN field at 3 and gives 3 + 18 = 21.
    std::vector<uint8_t> code = bytes("B1 05 00 12000000 12000000 0108 01000000 E0 FF");
    EXPECT_EQ(disassemble(code, IfTargets::Absolute), ".iftargets absolute\n"
                                                      "    if v1 then L18 else L18\n"
                                                      "L18:\n");
    // No mode is passed to assemble: the .iftargets line in the text selects it.
    EXPECT_EQ(assemble(disassemble(code, IfTargets::Absolute)), code);
    // the same bytes read with relative targets point outside the program
    EXPECT_EQ(disassemble(code), "    if v1 then #21 else #21\n");
}

// A constant has a one-byte form (01) and a four-byte form (02). The wide 5 needs its :i32 suffix,
// or it would come back as one byte; 256 doesn't fit in one byte, so it needs none.
TEST(ByteCodeDisassembler, ConstantsKeepTheirWidth) {
    EXPECT_EQ(disassemble(bytes("B0 0108 01000000 A9 0102 05000000 FF")), "    set v1 = 5:i32\n");
    EXPECT_EQ(disassemble(bytes("B0 0108 01000000 A9 0101 05 FF")), "    set v1 = 5\n");
    EXPECT_EQ(disassemble(bytes("B0 0108 01000000 A9 0102 00010000 FF")), "    set v1 = 256\n");
}

TEST(ByteCodeDisassembler, RoundTripsAProgram) {
    const char* text = R"(
        .iftargets absolute
        marker 8
    loop:
        if ( v1 == [v2 * (3 + v4) % 7] or not lowbattery(o2) ) and time between 79200, 21600 then hot else cold
    hot:
        set v5 = [extract(v6, v7, v8) + name(o9) + mid(v6, 1, 2)]
        setdatapoint o1, [v2 + v3], [-(sqrt(v4) / 2)]
        sms v1, v2, v3, v4
        wait random([dewpoint(v1, v2) * 60])
        jumprel loop
    cold:
        set v5 = true for age(v3)
        pad 2
        stamp none
        jump #-5
    )";
    std::vector<uint8_t> code = assemble(text);
    // Names such as loop and hot aren't in the bytes, so the printed text differs from the input
    // and the bytes are compared first. Printing a second time must then give the same text.
    std::string again = disassemble(code, IfTargets::Absolute);
    EXPECT_EQ(assemble(again), code);
    EXPECT_EQ(disassemble(assemble(again), IfTargets::Absolute), again);
}

// One refused program. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct Malformed {
    const char* name;
    const char* hex;
    // Position of the byte at fault, which is one past the last byte when the code ends too early:
    // E2 alone gives 1.
    long long offset;
    const char* message;
};

void PrintTo(const Malformed& m, std::ostream* os) {
    *os << m.name;
}

class MalformedCode : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedCode, IsRefusedWithItsOffset) {
    const Malformed& m = GetParam();
    std::vector<uint8_t> code = bytes(m.hex);
    try {
        disassemble(code);
        FAIL() << "no error";
    } catch (const ByteCodeError& e) {
        EXPECT_EQ(e.offset(), m.offset) << e.what();
        EXPECT_NE(std::string(e.what()).find(m.message), std::string::npos) << e.what();
        // rfind with start 0 can match only at the very beginning, so the offset must be a prefix
        // of the message.
        EXPECT_EQ(std::string(e.what()).rfind("offset " + std::to_string(m.offset) + ": ", 0), 0u)
            << e.what();
    }
}

// After B0 01 08 01000000 A9 the value starts at offset 8. In ParensTooDeep 1E is at 8 and the
// first parenthesis at 9, so the fifteenth is at 9 + 14 = 23. In CallsTooDeep each call adds 5
// bytes, so the seventeenth starts at 8 + 16 * 5 = 88 and is reported at its second byte, 89. In
// FinalFfInsideAnArgument the last FF belongs to the jump target, so the end byte is missed at 6.
INSTANTIATE_TEST_SUITE_P(
    All, MalformedCode,
    testing::Values(
        Malformed{"Empty", "", 0, "empty program"}, Malformed{"MissingEnd", "E2", 1, "does not end with FF"},
        Malformed{"EndNotLast", "FF E2", 0, "before the last byte"},
        Malformed{"UnknownStatement", "00 FF", 0, "unknown statement byte 00"},
        Malformed{"ValueWithoutOperandToken", "B0 02 08 01000000 A0 FF", 1, "operand token"},
        Malformed{"ValueWithoutVariableKind", "B0 01 04 01000000 A0 FF", 2, "variable kind"},
        Malformed{"TruncatedVariable", "B0 01 08 0100", 3, "inside the 4-byte variable index"},
        Malformed{"UnknownValueOperation", "B0 01 08 01000000 A3 FF", 7, "unknown value operation A3"},
        Malformed{"ValueMissing", "B0 01 08 01000000 A9 FF", 8,
                  "expected an operand (01) or an expression (1E)"},
        Malformed{"UnknownOperandKind", "B0 01 08 01000000 A9 01 03 05 FF", 9, "unknown operand kind 3"},
        Malformed{"TruncatedConstant", "B0 01 08 01000000 A9 01 02 0500", 10, "inside the 4-byte constant"},
        Malformed{"UnknownFunction", "B0 01 08 01000000 A9 01 64 01 63 FF", 11, "unknown function"},
        Malformed{"FunctionListUnclosed", "B0 01 08 01000000 A9 01 64 06 07 28 010101 FF", 16,
                  "')' of the argument list"},
        Malformed{"ExpressionAfterOperator", "B0 01 08 01000000 A9 1E 010102 2B FF", 13,
                  "expected an operand, '('"},
        Malformed{"ExpressionUnclosed", "B0 01 08 01000000 A9 1E 010102", 12, "code ends where an operator"},
        Malformed{"ParenUnclosed", "B0 01 08 01000000 A9 1E 28 010102 1F FF", 13, "')' or an operator"},
        Malformed{"ParenNeverOpened", "B0 01 08 01000000 A9 1E 010102 29 1F FF", 12,
                  "an operator or the expression end"},
        Malformed{"LetterWithoutParen", "B0 01 08 01000000 A9 1E 49 010110 1F FF", 10,
                  "function letter without '('"},
        Malformed{"LetterUnknown", "B0 01 08 01000000 A9 1E 42 28 010110 29 1F FF", 9, "found 42"},
        Malformed{"ParensTooDeep",
                  "B0 01 08 01000000 A9 1E 28282828282828282828282828282828 010101 "
                  "29292929292929292929292929292929 1F FF",
                  23, "nested more than 14"},
        Malformed{
            "CallsTooDeep",
            "B0 01 08 01000000 A9 01640607 28 01640607 28 01640607 28 01640607 28 01640607 28 01640607 28"
            " 01640607 28 01640607 28 01640607 28 01640607 28 01640607 28 01640607 28 01640607 28 01640607 28"
            " 01640607 28 01640607 28 01640607 28 010101 2929292929292929292929292929292929 FF",
            89, "nested more than 16"},
        Malformed{"UnknownControl", "B1 63 FF", 1, "unknown control code 99"},
        Malformed{"TruncatedJump", "B1 01 000000", 2, "inside the 4-byte jump target"},
        Malformed{"IfByteNotZero", "B1 05 01 00000000 00000000 E0 FF", 2, "byte after the IF code"},
        Malformed{"IfWithoutEnd", "B1 05 00 00000000 00000000 0108 02000000", 17,
                  "condition token or the end E0"},
        Malformed{"IfUnknownToken", "B1 05 00 00000000 00000000 07 E0 FF", 11, "unknown condition token 07"},
        Malformed{"IfBetweenOneValue", "B1 05 00 00000000 00000000 0108 02000000 F0 010101 E0 FF", 21,
                  "expected an operand (01) or an expression (1E), found E0"},
        Malformed{"RefWrongKind", "B1 19 28 04 07 02000000 29 FF", 4,
                  "expected 08 or 10 in an object reference"},
        Malformed{"RefWithoutObjectKind", "B1 19 28 08 02000000 29 FF", 3, "object kind of a reference"},
        Malformed{"RefUnclosed", "B1 19 28 04 08 02000000 FF", 9, "')' of an object reference"},
        Malformed{"ValueRefWrongLead", "B1 20 28 02 05000000 29 FF", 3,
                  "expected 04 or 01 in a value reference"},
        Malformed{"ValueRefWrongKind", "B1 20 28 01 04 05000000 29 FF", 4,
                  "expected 08 or 10 in a value reference"},
        Malformed{"DatapointWithoutComma", "B1 39 28 04 08 03000000 29 0108 04000000 010115 FF", 16, "','"},
        Malformed{"UnknownJob", "B9 10 28 29 FF", 1, "unknown job kind 16"},
        Malformed{"JobMissingArgument", "B9 11 28 0108 02000000 29 FF", 9, "',' between arguments"},
        Malformed{"JobSurplusArgument",
                  "B9 20 28 010101 2C 010101 2C 010101 2C 0108 01000000 2C 010101 29 FF", 21,
                  "')' of the argument list"},
        Malformed{"JobResultNotVariable", "B9 11 28 0108 02000000 2C 010150 2C 0101 05 29 FF", 15,
                  "variable kind of a result variable"},
        Malformed{"RandomOfConstant", "B0 01 08 01000000 A9 01 64 01 12 01 01 05 FF", 13,
                  "'(' of a value reference"},
        Malformed{"MarkerWithoutSlot", "FE FE FE FE FE", 5, "slot byte of an add-on marker"},
        Malformed{"PadsOnly", "FE FE", 2, "does not end with FF"},
        Malformed{"FinalFfInsideAnArgument", "B1 01 000000FF", 6, "does not end with FF"}),
    [](const testing::TestParamInfo<Malformed>& i) { return std::string(i.param.name); });

} // namespace

TEST(ByteCodeIndexFields, FindsEveryVariableAndObjectIndex) {
    using K = bytecode::IndexField::Kind;
    // The constants 300 and 9, the targets and the two none references carry no index and must be
    // missing from the result. The assigned v3 and the result variable v10 do count.
    const std::vector<uint8_t> code = bytecode::assemble(
        "    if v1 > 300 and changed(o2) then a else b\n"
        "a:  set v3 = [v4 + age(v5) + age(o6)]\n"
        "    jumprel b\n"
        "b:  setdatapoint o7, v8, 9\n"
        "    getsysvar v9, v10\n"
        "    call none\n"
        "    stamp none\n");
    std::vector<bytecode::IndexField> fields = bytecode::indexFields(code);
    std::vector<std::pair<K, int32_t>> kinds;
    for (const auto& f : fields) {
        kinds.push_back({f.kind, f.index});
        // The field holds its index little-endian at its offset.
        ASSERT_LE(f.offset + 4, code.size());
        // Each byte is widened to uint32_t before its shift, so the high byte of a negative index
        // isn't shifted into the sign bit of an int. The ASSERT before it ends the test if the
        // offset is too large to read four bytes.
        const int32_t stored = int32_t(uint32_t(code[f.offset]) | uint32_t(code[f.offset + 1]) << 8 |
                                       uint32_t(code[f.offset + 2]) << 16 | uint32_t(code[f.offset + 3]) << 24);
        EXPECT_EQ(stored, f.index);
    }
    // The fields are expected in the order of their bytes, so the whole list is compared and not
    // just its contents.
    EXPECT_EQ(kinds, (std::vector<std::pair<K, int32_t>>{{K::Variable, 1},
                                                         {K::Object, 2},
                                                         {K::Variable, 3},
                                                         {K::Variable, 4},
                                                         {K::Variable, 5},
                                                         {K::Object, 6},
                                                         {K::Object, 7},
                                                         {K::Variable, 8},
                                                         {K::Variable, 9},
                                                         {K::Variable, 10}}));
    EXPECT_EQ(fields[0].offset, 13u); // B1 05 00, two targets, 01 08
    // The code breaks off one byte into the index; the scan throws instead of returning a partial
    // list.
    EXPECT_THROW(bytecode::indexFields(std::vector<uint8_t>{0xB0, 0x01, 0x08, 0x01}), bytecode::ByteCodeError);
}
