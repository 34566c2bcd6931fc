/*
 * Checks that programs built through ByteCodeWriter calls have the same bytes as assembled text or
 * a fixed hex string, and that wrong calls throw. A writer collects statements in call order; a
 * label may be used before it is bound, and finish adds the closing FF. The misuse cases are small
 * functions run inside one parameterized test. Two table tests then take table entries through
 * text and back and check that names don't collide.
 */
#include "common/ByteCodeWriter.h"
#include "common/ByteCodeAssembler.h"
#include "common/ByteCodeDisassembler.h"
#include "common/ByteCodeHex.h"

#include <functional>
#include <set>

#include <gtest/gtest.h>

using namespace bytecode;

namespace {

std::string hexOf(const std::vector<uint8_t>& code) {
    return toCodeHex(code);
}

TEST(ByteCodeWriter, BuildsTheSameBytesAsTheAssembler) {
    ByteCodeWriter w;
    Label on = w.newLabel(), off = w.newLabel(), done = w.newLabel();
    // Calls append in order, so the chain reads like the condition in the text, and no operator is
    // ranked above another. on and off are still unbound here; the later bind calls give them
    // their offsets.
    w.ifThen(Condition()
                 .value(var(1))
                 .op(Cond::GreaterEqual)
                 .value(Expression().operand(var(2)).add().operand(num(5)))
                 .op(Cond::And)
                 .op(Cond::Not)
                 .value(Operand::call(Function::Changed, {obj(4)}))
                 .op(Cond::Or)
                 .value(var(7))
                 .between(num(1), Expression().operand(num(3)).mul().operand(num(4))),
             on, off);
    w.bind(on);
    w.setTrueFor(3, Expression().operand(num(60)).mul().operand(num(5)));
    w.jump(done);
    w.bind(off);
    w.setFalse(3);
    // math opens its own parenthesis, so sqrt needs a close but no open, while the group after
    // negate needs both.
    w.set(9, Expression()
                 .negate()
                 .open()
                 .operand(var(1))
                 .add()
                 .operand(num(2))
                 .close()
                 .mul()
                 .math(Math::Sqrt)
                 .operand(num(16))
                 .close());
    w.set(9, Operand::call(Function::Left, {var(1), num(3)}));
    w.httpRequest(var(1), num(80), ResultVar{2});
    w.setDatapoint(obj(3), var(4), num(21));
    w.mail(var(1), var(2), var(3));
    w.stampNow(ValueRef::variable(5));
    w.wait(Operand::call(Function::Random, {ValueRef::objectValue(3)}));
    w.getSysVar(var(1), ResultVar{6});
    w.bind(done);

    const char* text = R"(
        if v1 >= [v2 + 5] and not changed(o4) or v7 between 1, [3 * 4] then on else off
    on: set v3 = true for [60 * 5]
        jump done
    off:
        set v3 = false
        set v9 = [-(v1 + 2) * sqrt(16)]
        set v9 = left(v1, 3)
        http v1, 80, v2
        setdatapoint o3, v4, 21
        mail v1, v2, v3
        stamp v5
        wait random(o3)
        getsysvar v1, v6
    done:
    )";
    EXPECT_EQ(hexOf(w.finish()), hexOf(assemble(text)));
}

TEST(ByteCodeWriter, ExpressionTwoPlusThreeTimesFour) {
    ByteCodeWriter w;
    w.set(1, Expression().operand(num(2)).add().operand(num(3)).mul().operand(num(4)));
    EXPECT_EQ(hexOf(w.finish()), "B00108010000"
                                 "00A91E0101022B0101032A0101041FFF");
}

TEST(ByteCodeWriter, LabelsAreFixedUpForwardAndBackward) {
    ByteCodeWriter w;
    Label top = w.newLabel(), bottom = w.newLabel();
    w.bind(top);
    w.nop();                // 0
    w.jump(bottom);         // 1..6
    w.jumpRelative(top);    // 7..12, field at 9
    w.jumpRelative(bottom); // 13..18, field at 15
    w.bind(bottom);         // 19: the closing FF
    // The jump stores 19, or 13 in hex. The relative jumps subtract the offset of their field: 0 -
    // 9 = -9 is F7FFFFFF, and 19 - 15 = 4.
    EXPECT_EQ(hexOf(w.finish()), "E2B10113000000B106F7FFFFFFB10604000000FF");
}

TEST(ByteCodeWriter, IfTargetsCountFromTheThenField) {
    // An IF whose B1 stands at 100 has its THEN field at 103; offset 10 leads to 113.
    ByteCodeWriter w;
    // The nops move the IF away from offset 0, so a target counted from the wrong place would give
    // different bytes.
    for (int i = 0; i < 100; ++i)
        w.nop();
    w.ifThen(Condition().value(var(1)), Target::at(113), Target::at(103));
    std::vector<uint8_t> code = w.finish();
    ASSERT_EQ(code.size(), 100u + 3 + 8 + 6 + 1 + 1);
    // Head and targets only: 113 - 103 = 10 is 0A, and 103 - 103 = 0.
    EXPECT_EQ(hexOf({code.begin() + 100, code.begin() + 111}), "B105000A00000000000000");

    ByteCodeWriter a(IfTargets::Absolute);
    a.ifThen(Condition(), Target::at(113), Target::at(-1));
    // Absolute targets are stored as given: 113 is 71 in hex and -1 is FFFFFFFF, although neither
    // lies inside this short program.
    EXPECT_EQ(hexOf(a.finish()), "B1050071000000FFFFFFFFE0FF");
}

TEST(ByteCodeWriter, FinishEmptiesTheWriter) {
    ByteCodeWriter w;
    w.nop();
    EXPECT_EQ(hexOf(w.finish()), "E2FF");
    // finish adds FF even to an empty writer, so the second call gives one byte and not the first
    // program again.
    EXPECT_EQ(hexOf(w.finish()), "FF");
}

TEST(ByteCodeWriter, GenericControlMatchesNamedMethod) {
    ByteCodeWriter named, generic;
    named.setPoint(obj(3), var(4));
    generic.control(Control::SetPoint, {obj(3), var(4)});
    EXPECT_EQ(hexOf(named.finish()), hexOf(generic.finish()));
}

struct Misuse {
    const char* name;
    // Kept as a function so that the throwing call runs inside the test's try and not while the
    // parameter list is built.
    std::function<void()> run;
    const char* message;
};

void PrintTo(const Misuse& m, std::ostream* os) {
    *os << m.name;
}

class WriterMisuse : public testing::TestWithParam<Misuse> {};

TEST_P(WriterMisuse, Throws) {
    try {
        GetParam().run();
        FAIL() << "no error";
    } catch (const ByteCodeError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// Some errors appear at the call itself, others only when the result is taken: an expression that
// ends after an operator could still be continued, so bytes() is what refuses it. The target 1 <<
// 31 is one above the largest signed 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    All, WriterMisuse,
    testing::Values(
        Misuse{"RefWhereValue", [] { ByteCodeWriter().wait(Operand::call(Function::Len, {obj(1)})); },
               "must be a value"},
        Misuse{"ValueWhereRef", [] { ByteCodeWriter().control(Control::Hide, {var(1)}); },
               "must be an object reference"},
        Misuse{"TooFewArgs",
               [] {
                   ByteCodeWriter().control(Control::Mail, {var(1), var(2)});
               },
               "3 to 4 arguments"},
        Misuse{"TooManyArgs", [] { ByteCodeWriter().control(Control::End, {var(1)}); }, "takes 0 arguments"},
        Misuse{"RandomOfConstant", [] { Operand::call(Function::Random, {num(5)}); },
               "expression or a value"},
        Misuse{"JumpThroughControl", [] { ByteCodeWriter().control(Control::Jump); }, "jump()"},
        Misuse{"UnknownJob", [] { ByteCodeWriter().job(Job(99), {}); }, "unknown job kind"},
        Misuse{"OperandAfterOperand", [] { Expression().operand(num(1)).operand(num(2)); }, "operand where"},
        Misuse{"OperatorFirst", [] { Expression().add(); }, "operator where"},
        Misuse{"EndsAfterOperator", [] { Expression().operand(num(1)).add().bytes(); },
               "ends after an operator"},
        Misuse{"UnclosedParen", [] { Expression().open().operand(num(1)).bytes(); }, "unclosed"},
        Misuse{"CloseWithoutOpen", [] { Expression().operand(num(1)).close(); }, "misplaced ')'"},
        Misuse{"NegateAfterTimes", [] { Expression().operand(num(2)).mul().negate(); }, "unary minus"},
        Misuse{"TooDeep",
               [] {
                   Expression e;
                   // The bound is inclusive, so this opens one parenthesis more than
                   // kMaxParenDepth.
                   for (int i = 0; i <= kMaxParenDepth; ++i)
                       e.open();
               },
               "nested parentheses"},
        Misuse{"CallsTooDeep",
               [] {
                   Operand o = var(1);
                   for (int i = 0; i <= kMaxCallDepth; ++i)
                       o = Operand::call(Function::Upper, {o});
               },
               "nested more than"},
        Misuse{"ConstantTooLarge", [] { num(int64_t(1) << 32); }, "32 bits"},
        Misuse{"PadRunOfFive",
               [] {
                   // The limit is on the run of FE bytes across statements: 3 + 2 = 5 would read
                   // as the start of a marker.
                   ByteCodeWriter w;
                   w.pad(3);
                   w.pad(2);
               },
               "five make an add-on marker"},
        Misuse{"MarkerAfterPad",
               [] {
                   // Five FE in a row make the marker, so after one pad the marker's own last FE
                   // would be read as the slot and 08 as the next statement.
                   ByteCodeWriter w;
                   w.pad(1);
                   w.marker(8);
               },
               "marker right after pad"},
        Misuse{"UnboundLabel",
               [] {
                   ByteCodeWriter w;
                   // An unbound label is accepted here, because forward jumps need it; finish is
                   // where it must be bound.
                   w.jump(w.newLabel());
                   w.finish();
               },
               "never bound"},
        Misuse{"LabelBoundTwice",
               [] {
                   ByteCodeWriter w;
                   Label l = w.newLabel();
                   w.bind(l);
                   w.bind(l);
               },
               "bound twice"},
        Misuse{"TargetTooFar", [] { ByteCodeWriter().jump(Target::at(int64_t(1) << 31)); }, "32 bits"},
        Misuse{"IfFormChangedLate",
               [] {
                   ByteCodeWriter w;
                   w.ifThen(Condition(), Target::at(0), Target::at(0));
                   w.setIfTargets(IfTargets::Absolute);
               },
               "after an IF"},
        Misuse{"ConditionEndToken", [] { Condition().op(Cond::End); }, "end token"},
        Misuse{"ValueStatementWithoutValue",
               [] { ByteCodeWriter().valueStatement(1, ValueOp::Set, nullptr); }, "needs a value"}),
    [](const testing::TestParamInfo<Misuse>& i) { return std::string(i.param.name); });

// Every table entry: the assembler knows its name, the disassembler prints it back the same way.
std::string sampleArg(ArgKind k) {
    switch (k) {
    case ArgKind::Value:
        return "v2";
    case ArgKind::Ref:
        return "o3";
    case ArgKind::ValueRef:
        return "v4";
    case ArgKind::ResultVar:
        return "v5";
    case ArgKind::RandomTime:
        return "[60]";
    default:
        return "";
    }
}

// Commas in the layout are skipped and written here as text instead. The first argument gets open
// in front, later ones a comma, so a Ref and a Value between parentheses give (o3, v2). Without
// arguments the result is empty and close is left out too, so now doesn't become now().
std::string sampleArgs(const ArgLayout& l, const char* open, const char* close) {
    std::string out;
    for (ArgKind k : l.args())
        if (k != ArgKind::Comma) out += (out.empty() ? open : ", ") + sampleArg(k);
    return out.empty() ? out : out + close;
}

TEST(ByteCodeTables, EveryEntryRoundTripsThroughText) {
    // The text must be spelled exactly as the disassembler prints it, with four blanks before each
    // statement, because the test ends by comparing text and not bytes.
    std::string program;
    for (const FunctionInfo& f : functionTable())
        program += "    set v1 = " + std::string(f.name) + sampleArgs(f.layout, "(", ")") + "\n";
    for (const ControlInfo& c : controlTable()) {
        // These take targets, which the argument samples can't supply.
        if (c.code == Control::Jump || c.code == Control::JumpRelative || c.code == Control::If) continue;
        program += "    " + std::string(c.name) + sampleArgs(c.layout, " ", "") + "\n";
    }
    for (const JobInfo& j : jobTable())
        program += "    " + std::string(j.name) + sampleArgs(j.layout, " ", "") + "\n";
    // A token without operands is accepted, except between, whose two bounds must follow. Target
    // -1 lies before the program, so it prints as a number again and not as a label.
    for (const CondInfo& c : condTable())
        if (c.token != Cond::Between) program += "    if " + std::string(c.name) + " then #-1 else #-1\n";
    std::vector<uint8_t> code = assemble(program);
    EXPECT_EQ(disassemble(code), program);
}

TEST(ByteCodeTables, NamesAndCodesAreUnique) {
    // Function and math names share one set because both are written as names inside expressions,
    // where a name in both tables would be ambiguous.
    std::set<std::string_view> names;
    std::set<uint32_t> codes;
    for (const FunctionInfo& f : functionTable()) {
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        EXPECT_TRUE(codes.insert(uint32_t(f.id)).second) << f.name;
        // Compares addresses: the lookup by bytes has to return this very table entry and not just
        // an equal one.
        EXPECT_EQ(findFunction(uint8_t(f.kind()), f.group(), f.code()), &f);
    }
    for (const MathInfo& m : mathTable())
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
    // These statement words have no entry in the control or job table, so they are put in first to
    // keep an entry from reusing them.
    std::set<std::string_view> statements{"set", "nop", "pad", "marker"};
    for (const ControlInfo& c : controlTable())
        EXPECT_TRUE(statements.insert(c.name).second) << c.name;
    for (const JobInfo& j : jobTable())
        EXPECT_TRUE(statements.insert(j.name).second) << j.name;
    // A condition word that was also a function name could be read either way inside an IF.
    for (const CondInfo& c : condTable())
        EXPECT_EQ(findFunction(c.name), nullptr) << c.name;
}

} // namespace
