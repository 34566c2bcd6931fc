// Decoded text expressions and compound conditions against the byte code:
// random programs run both ways must leave the same results, branches and
// texts; a double's text follows its value, decimals and separator; texts
// are cut at the same length; and decoded runs share their variables with
// other threads (for the thread sanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <string>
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
using Bytes = std::vector<std::uint8_t>;

// v1 the branch taken, v2 the text target; the operands v3..v13:
// int 7, int -3, double 2.5 (one decimal), double NaN, bool true, bool false,
// text "12", time 01:00:00, no text, double -0.04 (two decimals), int 0;
// v14 is the watched text value of the object NOTIZ.
class DecodedRunsTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        Var(TRtValue::MakeInt(0));                                           // v1
        Var(TRtValue::MakeText("?"));                                        // v2
        Var(TRtValue::MakeInt(7));                                           // v3
        Var(TRtValue::MakeInt(-3));                                          // v4
        Var(TRtValue::MakeDouble(2.5), 1);                                   // v5
        Var(TRtValue::MakeDouble(std::numeric_limits<double>::quiet_NaN())); // v6
        Var(TRtValue::MakeBool(true));                                       // v7
        Var(TRtValue::MakeBool(false));                                      // v8
        Var(TRtValue::MakeText("12"));                                       // v9
        Var(TRtValue::MakeInt(3600, T::rvTime));                             // v10
        Var(TRtValue::MakeText(std::nullopt));                               // v11
        Var(TRtValue::MakeDouble(-0.04), 2);                                 // v12
        Var(TRtValue::MakeInt(0));                                           // v13
        note = AddObject("NOTIZ", 'T', TRtValue::MakeText("")); // v14
        AllocExecQueue(ObjCount());
        AllocChangedList(ObjCount());
    }
    void TearDown() override {
        UseDecimalPoint = false;
        FreeExecQueueAndChangedList();
        MacroTest::TearDown();
    }

    int RunWay(bool decoded) { return decoded ? RunObjectProgram(*program) : RunObjectProgramFromByteCode(*program); }

    // How many records of the kind the program's decoded form holds.
    int DecodedRecords(TDecodedRecord::TKind kind) const {
        int n = 0;
        if (const TDecodedProgram* form = program->Decoded.Form.get())
            for (const TDecodedRecord& r : form->Records)
                n += r.Kind == kind ? 1 : 0;
        return n;
    }

    static void Put(Bytes& code, std::initializer_list<std::uint8_t> bytes) { code.insert(code.end(), bytes); }
    static void PutInt(Bytes& code, std::int32_t v) {
        const Bytes le = Le32(v);
        code.insert(code.end(), le.begin(), le.end());
    }
    static void PutVariable(Bytes& code, int index) {
        Put(code, {0x01, 0x08});
        PutInt(code, index);
    }

    TRtObject* note = nullptr;
};

constexpr std::uint8_t kCond(bytecode::Cond c) { return static_cast<std::uint8_t>(c); }

// Operands of every kind the decoded conditions read (and some they leave
// to the byte code: a text, a time), comparisons, NOT, AND, OR and
// parentheses in random order, balanced or not.
TEST_F(DecodedRunsTest, RandomCompoundConditionsTakeTheByteCodeBranches) {
    std::mt19937 random(39);
    const std::uint8_t tokens[] = {kCond(bytecode::Cond::Equal),   kCond(bytecode::Cond::NotEqual),
                                   kCond(bytecode::Cond::Less),    kCond(bytecode::Cond::LessEqual),
                                   kCond(bytecode::Cond::Greater), kCond(bytecode::Cond::GreaterEqual),
                                   kCond(bytecode::Cond::Not),     kCond(bytecode::Cond::And),
                                   kCond(bytecode::Cond::Or),      kCond(bytecode::Cond::Open),
                                   kCond(bytecode::Cond::Close)};
    int conditions = 0;
    int decodedConditions = 0;
    for (int round = 0; round < 3000; ++round) {
        // 177 5 0 <then> <else> tokens 224; THEN: set v1 = 1, ELSE: set v1 = 2.
        Bytes tail;
        const int length = 1 + static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i) {
            const unsigned pick = random() % 10;
            if (pick < 5) {
                // Mostly ints, doubles (NaN too) and bools; now and then a text or a time.
                static constexpr int kOperands[] = {3, 4, 5, 6, 7, 8, 13, 3, 5, 7, 9, 10};
                const unsigned which = random() % 15;
                if (which < std::size(kOperands))
                    PutVariable(tail, kOperands[which]);
                else if (which < 14)
                    Put(tail, {0x01, 0x01, static_cast<std::uint8_t>(random() % 10)});
                else {
                    Put(tail, {0x01, 0x02});
                    PutInt(tail, static_cast<std::int32_t>(random() % 7) - 3);
                }
            } else {
                tail.push_back(tokens[random() % std::size(tokens)]);
            }
        }
        tail.push_back(kCond(bytecode::Cond::End));
        const int thenAt = 11 + static_cast<int>(tail.size());
        Bytes code = {0xB1, 0x05, 0x00};
        PutInt(code, thenAt - 3);
        PutInt(code, thenAt + 12 - 3);
        code.insert(code.end(), tail.begin(), tail.end());
        for (const std::uint8_t branch : {1, 2})
            Put(code, {0xB0, 0x01, 0x08, 1, 0, 0, 0, 0xA9, 0x01, 0x01, branch, 0xFF});

        SCOPED_TRACE("round " + std::to_string(round));
        Load(program, code);
        VariableAt(1)->Value = TRtValue::MakeInt(0);
        const int plainResult = RunWay(false);
        const int plainBranch = VariableAt(1)->Value.Int();
        for (int run = 0; run < 2; ++run) {
            VariableAt(1)->Value = TRtValue::MakeInt(0);
            program->ProgramCounter = 0;
            ASSERT_EQ(RunWay(true), plainResult);
            ASSERT_EQ(VariableAt(1)->Value.Int(), plainBranch);
        }
        ++conditions;
        decodedConditions += DecodedRecords(TDecodedRecord::TKind::Condition) +
                             DecodedRecords(TDecodedRecord::TKind::Compare);
    }
    // Most of them ran decoded (the others read a text or a time).
    EXPECT_GT(decodedConditions, conditions / 2);
}

// Text expressions of constants and variables of every type, into a plain
// text variable and into a watched one, with either decimal separator, run
// twice decoded (the second run with the texts kept from the first) and
// again after the operands changed.
TEST_F(DecodedRunsTest, RandomTextExpressionsJoinAsFromTheByteCode) {
    std::mt19937 random(56);
    int decodedTexts = 0;
    for (int round = 0; round < 1500; ++round) {
        const int target = random() % 3 == 0 ? 14 : 2;
        Bytes code = {0xB0, 0x01, 0x08};
        PutInt(code, target);
        Put(code, {0xA9, 0x1E});
        const int parts = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < parts; ++i) {
            if (i > 0)
                code.push_back(0x2B);
            const unsigned pick = random() % 15;
            if (pick < 12)
                PutVariable(code, pick == 11 ? target : 3 + static_cast<int>(pick) % 11);
            else if (pick == 12)
                Put(code, {0x01, 0x01, static_cast<std::uint8_t>(random() % 256)});
            else {
                Put(code, {0x01, 0x02});
                PutInt(code, static_cast<std::int32_t>(random()));
            }
        }
        Put(code, {0x1F, 0xFF});
        UseDecimalPoint = random() % 2 == 0;

        SCOPED_TRACE("round " + std::to_string(round));
        Load(program, code);
        struct Outcome {
            int result;
            std::optional<std::string> text;
            bool marked;
            bool operator==(const Outcome&) const = default;
        };
        const auto outcome = [&](bool decoded) {
            VariableAt(target)->Value = TRtValue::MakeText("start");
            note->ValueChanged = false;
            program->ProgramCounter = 0;
            const int result = RunWay(decoded);
            return Outcome{result, VariableAt(target)->Value.Text, note->ValueChanged};
        };
        for (int change = 0; change < 2; ++change) {
            const Outcome plain = outcome(false);
            EXPECT_TRUE(outcome(true) == plain) << "first decoded run";
            EXPECT_TRUE(outcome(true) == plain) << "second decoded run";
            decodedTexts += DecodedRecords(TDecodedRecord::TKind::Text);
            // One of: a double changes its value, the other its decimals, the
            // separator flips.
            const unsigned what = random() % 3;
            if (what == 0)
                VariableAt(5)->Value = TRtValue::MakeDouble(VariableAt(5)->Value.Double() * -1.5);
            else if (what == 1)
                VariableAt(12)->Decimals = static_cast<std::uint8_t>((VariableAt(12)->Decimals + 1 + random() % 10) % 12);
            else
                UseDecimalPoint = !UseDecimalPoint;
        }
        VariableAt(5)->Value = TRtValue::MakeDouble(2.5);
        VariableAt(12)->Decimals = 2;
    }
    EXPECT_GT(decodedTexts, 1500);
}

// The same program, run decoded: each change of a double operand's value,
// decimals or of the decimal separator shows in the next text.
TEST_F(DecodedRunsTest, ADoublesTextFollowsItsValueDecimalsAndSeparator) {
    Load(program, "set v2 = [v5 + 0]");
    ASSERT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(VariableAt(2)->Value.Text, "2,50");
    ASSERT_EQ(DecodedRecords(TDecodedRecord::TKind::Text), 1);
    VariableAt(5)->Value = TRtValue::MakeDouble(3.25);
    VariableAt(5)->Decimals = 2;
    ASSERT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(VariableAt(2)->Value.Text, "3,250");
    UseDecimalPoint = true;
    ASSERT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(VariableAt(2)->Value.Text, "3.250");
    VariableAt(5)->Decimals = 0;
    ASSERT_EQ(Run(), RunResult::GoOn);
    EXPECT_EQ(VariableAt(2)->Value.Text, "30");
}

// A text longer than a text expression builds is cut at the same place both
// ways, also where the target is one of its own operands.
TEST_F(DecodedRunsTest, LongTextsAreCutAsFromTheByteCode) {
    for (const char* statement : {"set v2 = [v9 + v9 + 5]", "set v2 = [v2 + v9 + v2]"}) {
        SCOPED_TRACE(statement);
        Load(program, statement);
        std::optional<std::string> texts[2];
        for (const bool decoded : {false, true}) {
            VariableAt(9)->Value = TRtValue::MakeText(std::string(20000, 'x'));
            VariableAt(2)->Value = TRtValue::MakeText(std::string(17000, 'y'));
            ASSERT_EQ(RunWay(decoded), RunResult::GoOn);
            texts[decoded] = VariableAt(2)->Value.Text;
        }
        ASSERT_TRUE(texts[1]);
        EXPECT_EQ(texts[1]->size(), 32785U);
        EXPECT_TRUE(texts[0] == texts[1]);
    }
}

// Loops of the shapes decoded runs join or take shortcuts on: a sum of a
// variable and a constant or another variable, a longer sum, and the
// increment with the loop test after it, into plain and watched targets,
// with constants and start values near the int limits, in both jump-target
// modes: run pass by pass both ways (a program that ended runs again from
// its start), every pass yields, ends and leaves the same values, counter
// and marks.
TEST_F(DecodedRunsTest, RandomLoopsRunAsFromTheByteCode) {
    TRtObject* watched = AddObject("ZAEHLER", 'S', TRtValue::MakeInt(0)); // v15
    ASSERT_EQ(IndexOf(watched->ValueVar), 15);
    Var(TRtValue::MakeInt(0)); // v16
    std::mt19937 random(1339);
    const char* const constants[] = {"0", "1", "-1", "2", "3", "7", "-7", "100000", "2147483647", "-2147483648"};
    const char* const operators[] = {"+", "-", "*", "/", "%"};
    const char* const comparisons[] = {"<", "<=", ">", ">=", "==", "!="};
    // Targets and counters: plain ints, the watched int, a double now and then.
    const int targets[] = {1, 13, 16, 1, 13, 15, 5};
    const int counters[] = {16, 16, 13, 15};
    const int operands[] = {1, 3, 4, 13, 15, 16, 3, 4, 5};
    const std::int32_t starts[] = {0, 5, -5, 2147483000, -2147483000};
    const auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    const auto variable = [](int index) { return "v" + std::to_string(index); };
    int fused = 0;
    for (int round = 0; round < 600; ++round) {
        const std::string target = variable(pick(targets));
        const std::string counter = variable(pick(counters));
        std::string sum;
        switch (random() % 4) {
        case 0: // var := var op const
            sum = target + " " + pick(operators) + " " + pick(constants);
            break;
        case 1: // var := var op var
            sum = target + " " + pick(operators) + " " + variable(pick(operands));
            break;
        case 2: // var := var op var op const op const
            sum = target + " + " + variable(pick(operands)) + " " + pick(operators) + " " + pick(constants) + " " +
                  pick(operators) + " " + pick(constants);
            break;
        default: // var := const op var op var
            sum = std::string(pick(constants)) + " " + pick(operators) + " " + variable(pick(operands)) + " " +
                  pick(operators) + " " + variable(pick(operands));
            break;
        }
        const bool thenLoop = random() % 2 == 0;
        const std::string text = std::string(random() % 3 == 0 ? ".iftargets absolute\n" : "") + "loop: set " +
                                 target + " = [" + sum + "]\n      set " + counter + " = [" + counter + " + " +
                                 pick(constants) + "]\n      if " + counter + " " + pick(comparisons) + " " +
                                 (random() % 2 ? std::string(pick(constants)) : variable(pick(operands))) +
                                 (thenLoop ? " then loop else done" : " then done else loop") +
                                 "\ndone: set v1 = [v1 + 1]";
        const std::int32_t start = pick(starts);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + text + ", start " + std::to_string(start));
        AbsoluteJumpTargets = text[0] == '.';
        Load(program, text);
        struct Pass {
            int result;
            int counter;
            TRtValue v1, v5, v13, v15, v16;
            bool marked;
        };
        const auto same = [](const TRtValue& a, const TRtValue& b) {
            return a.Type == b.Type && a.Payload == b.Payload && a.Text == b.Text;
        };
        const auto passes = [&](bool decoded) {
            for (const int v : {1, 13, 15, 16})
                VariableAt(v)->Value = TRtValue::MakeInt(v == 15 ? 0 : start);
            VariableAt(5)->Value = TRtValue::MakeDouble(2.5);
            program->ProgramCounter = 0;
            program->Resume = false;
            std::vector<Pass> out;
            for (int run = 0; run < 40; ++run) {
                watched->ValueChanged = false;
                const int result = RunWay(decoded);
                out.push_back({result, program->ProgramCounter, VariableAt(1)->Value, VariableAt(5)->Value,
                               VariableAt(13)->Value, VariableAt(15)->Value, VariableAt(16)->Value,
                               watched->ValueChanged});
            }
            return out;
        };
        const std::vector<Pass> plain = passes(false);
        const std::vector<Pass> decoded = passes(true);
        ASSERT_EQ(decoded.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            SCOPED_TRACE("pass " + std::to_string(i));
            EXPECT_EQ(decoded[i].result, plain[i].result);
            EXPECT_EQ(decoded[i].counter, plain[i].counter);
            EXPECT_TRUE(same(decoded[i].v1, plain[i].v1)) << decoded[i].v1.Int() << " " << plain[i].v1.Int();
            EXPECT_TRUE(same(decoded[i].v5, plain[i].v5));
            EXPECT_TRUE(same(decoded[i].v13, plain[i].v13)) << decoded[i].v13.Int() << " " << plain[i].v13.Int();
            EXPECT_TRUE(same(decoded[i].v15, plain[i].v15)) << decoded[i].v15.Int() << " " << plain[i].v15.Int();
            EXPECT_TRUE(same(decoded[i].v16, plain[i].v16)) << decoded[i].v16.Int() << " " << plain[i].v16.Int();
            EXPECT_EQ(decoded[i].marked, plain[i].marked);
        }
        if (const TDecodedProgram* form = program->Decoded.Form.get())
            for (const TDecodedRecord& r : form->Records)
                fused += r.CompareNext ? 1 : 0;
    }
    AbsoluteJumpTargets = false;
    // The increment and its loop test ran joined in most rounds.
    EXPECT_GT(fused, 200);
}

// Another thread sets a double operand and reads the text target under
// ValueLock while decoded runs build texts and evaluate compound conditions
// in a loop (for the thread sanitizer): every run ends, and each text is one
// that the loop can build.
TEST_F(DecodedRunsTest, TextsAndConditionsShareTheirVariablesWithOtherThreads) {
    Load(program, "      set v13 = 0\n"
                  "loop: set v2 = [v9 + v5 + v13]\n"
                  "      set v13 = [v13 + 1]\n"
                  "      if v13 < 20 and (v5 >= 0 or not v8) then loop else done\n"
                  "done:");
    VariableAt(2)->Value = TRtValue::MakeText("12");
    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (int n = 0; !stop.load(); ++n) {
            SetVarValue(VariableAt(5), TRtValue::MakeDouble(n % 50 * 0.5), ChangeSource::RpcSet, 0,
                        ChangeSource::RpcSet);
            std::lock_guard lock(ValueLock);
            const TRtValue& text = VariableAt(2)->Value;
            EXPECT_EQ(text.Type, T::rvText);
            EXPECT_TRUE(text.Text && text.Text->rfind("12", 0) == 0);
        }
    });
    for (int run = 0; run < 200; ++run) {
        int result = 0;
        while ((result = Run()) == RunResult::Yield) {
        }
        ASSERT_EQ(result, RunResult::GoOn);
    }
    stop = true;
    other.join();
    EXPECT_EQ(VariableAt(13)->Value.Int(), 20);
    EXPECT_EQ(DecodedRecords(TDecodedRecord::TKind::Condition), 1);
    EXPECT_EQ(DecodedRecords(TDecodedRecord::TKind::Text), 1);
}

} // namespace
