// Built-in functions as programs use them: each case sets a variable of the
// given type from a function call and reads the value back as its text form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/macro/MailQueue.h"
#include "engine/core/tests/MacroTestSupport.h"
#include "engine/core/convert/ValueConvert.h"

namespace {

// Fixes the clock and supplies the text operands as variables, since the calls below pass their
// texts as variable references.
class BuiltinFunctions : public MacroTest {
protected:
    // The clock takes UTC. 05:00 becomes 06:00 in Berlin because on 11 March local time is still
    // one hour ahead, as summer time starts on the last Sunday of the month.
    void SetUp() override {
        MacroTest::SetUp();
        // Wednesday 11.03.2020 06:00:00 in Berlin.
        clock.Set(UtcSeconds(2020, 3, 11, 5, 0, 0));
        // The order matters: the first test picks these texts by position, 0 to 10, so a new one
        // belongs at the end.
        for (const char* text :
             {"ABCDEF", "a;b;c", "KEY=12;X", "Hallo", "ll", "z", "=", ";", "X", "a-b-c", "-"})
            texts.push_back(V(Var(TRtValue::MakeText(text))));
    }

    // The text form of the function's result in a variable of the type.
    std::string Eval(const std::string& call, TRtValueType type) {
        // The type is set before the call, because it decides the form in which the function's
        // result is stored.
        TRtValue start;
        start.Type = type;
        if (type == TRtValueType::rvText) start.Text = std::string();
        TRtVariable* result = Var(start, 2);
        // A failed expectation does not leave the helper, so the comparison in the caller still
        // runs and shows the value found.
        EXPECT_EQ(RunText("set " + V(result) + " = " + call), 1) << call;
        const TRtValue text = ValueToText(*result, 0, true);
        return text.Text.value_or("<none>");
    }

    std::vector<std::string> texts; // v1 ...: the texts of SetUp in order
};

TEST_F(BuiltinFunctions, GiveTheirResultInTheWantedType) {
    using T = TRtValueType;
    // These strings are variable references to paste into a call, not the contents: abc names the
    // variable that holds ABCDEF.
    const std::string abc = texts[0], fields = texts[1], keyed = texts[2], hallo = texts[3], ll = texts[4],
                      z = texts[5], eq = texts[6], semi = texts[7], x = texts[8], dashed = texts[9],
                      dash = texts[10];
    // The same call may appear with several types: weekday gives the name Mittwoch as text but the
    // number 3 as int.
    struct Case {
        std::string call;
        T type;
        std::string expected;
    };
    // Text positions count from 1, and a start of 0 acts like 1. A field past the last one gives
    // an empty text, while extract without its start mark gives no text at all. yearday counts
    // from 0: 31 + 29 + 10 = 70 in the leap year 2020. time as int is the seconds since midnight,
    // 6 * 3600 = 21600.
    const Case cases[] = {
        {"weekday", T::rvText, "Mittwoch"},
        {"weekday", T::rvInt, "3"},
        {"day", T::rvInt, "11"},
        {"month", T::rvText, "3"},
        {"year", T::rvInt, "2020"},
        {"hour", T::rvInt, "6"},
        {"minute", T::rvInt, "0"},
        {"yearday", T::rvInt, "70"},
        // Calendar and clock fields give 0 to any type but int and text.
        {"hour", T::rvDouble, "0.00"},
        {"day", T::rvListItem, "0"},
        {"minute", T::rvTime, "00:00:00"},
        {"weekday", T::rvDouble, "0.00"},
        {"month", T::rvDate, "01.01.1970"},
        {"time", T::rvText, "06:00:00"},
        {"time", T::rvInt, "21600"},
        {"today", T::rvText, "11.03.2020"},
        {"today", T::rvListItem, "11"},
        {"now", T::rvText, "11.03.2020 06:00:00"},
        {"now", T::rvDate, "11.03.2020"},
        {"now", T::rvTime, "06:00:00"},
        {"left(" + abc + ", 2)", T::rvText, "AB"},
        {"right(" + abc + ", 2)", T::rvText, "EF"},
        {"mid(" + abc + ", 2, 3)", T::rvText, "BCD"},
        {"mid(" + abc + ", 2)", T::rvText, "BCDEF"},
        {"mid(" + abc + ", 0, 2)", T::rvText, "AB"},
        {"field(" + fields + ", 2)", T::rvText, "b"},
        {"field(" + fields + ", 5)", T::rvText, ""},
        {"field(" + dashed + ", 3, " + dash + ")", T::rvText, "c"},
        {"extract(" + keyed + ", " + eq + ", " + semi + ")", T::rvText, "12"},
        {"extract(" + keyed + ", " + eq + ")", T::rvText, "12;X"},
        {"extract(" + keyed + ", " + z + ", " + semi + ")", T::rvText, "<none>"},
        {"upper(" + hallo + ")", T::rvText, "HALLO"},
        {"lower(" + abc + ")", T::rvText, "abcdef"},
        {"replace(" + hallo + ", " + ll + ", " + x + ")", T::rvText, "HaXo"},
        {"replace(" + hallo + ", " + ll + ")", T::rvText, "Hao"},
        {"pos(" + hallo + ", " + ll + ")", T::rvInt, "3"},
        {"pos(" + hallo + ", " + z + ")", T::rvInt, "0"},
        {"len(" + abc + ")", T::rvInt, "6"},
        {"mid(" + keyed + ", 5, 2)", T::rvInt, "12"},
        {"name(o0)", T::rvText, "PROG"},
        {"dewpoint(20, 50)", T::rvDouble, "9.23"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call, c.type), c.expected) << c.call;
}

TEST_F(BuiltinFunctions, ChangeAgeAndOriginReadTheObject) {
    // The change time lies 90 seconds before NowLocal and the clock stands still, so the age is
    // exactly 90, or 00:01:30 as text.
    TRtObject* lamp = AddObject("LAMP", 'S', TRtValue::MakeInt(0));
    lamp->ChangeTimeVar =
        Var(TRtValue::MakeInt(static_cast<std::int32_t>(NowLocal() - 90), TRtValueType::rvDateTime));
    lamp->LastOrigin = 9;
    EXPECT_EQ(Eval("changeage(" + O(lamp) + ")", TRtValueType::rvText), "00:01:30");
    EXPECT_EQ(Eval("changeage(" + O(lamp) + ")", TRtValueType::rvInt), "90");
    EXPECT_EQ(Eval("age(" + V(lamp->ChangeTimeVar) + ")", TRtValueType::rvInt), "90");
    EXPECT_EQ(Eval("origin(" + O(lamp) + ")", TRtValueType::rvInt), "9");
    // Without a change-time variable the operand has no value and the run ends.
    TRtVariable* result = Var(TRtValue::MakeInt(5));
    EXPECT_LE(RunText("set " + V(result) + " = changeage(" + O(program) + ")"), 0);
    // The target keeps its 5, so the failed operand stored nothing, not even a 0.
    EXPECT_EQ(result->Value.Int(), 5);
}

// The result differs from draw to draw, so 50 draws are checked for their range and for multiples
// of 5 instead of for one value. The limit 600 itself is accepted.
TEST_F(BuiltinFunctions, RandomTimeStaysOnTheFiveSecondGridBelowItsLimit) {
    for (int i = 0; i < 50; ++i) {
        const int seconds = std::stoi(Eval("random([600])", TRtValueType::rvInt));
        EXPECT_GE(seconds, 0);
        EXPECT_LE(seconds, 600);
        EXPECT_EQ(seconds % 5, 0);
    }
}

// The mail results live outside the fixture. They are released first so that older entries cannot
// shift the numbering, and again at the end so that none reach a later test.
TEST_F(BuiltinFunctions, MailResultsAreReadNewestFirst) {
    ReleaseMailResults();
    AddMailResult("first");
    AddMailResult("second");
    EXPECT_EQ(Eval("mailresult(1)", TRtValueType::rvText), "second");
    EXPECT_EQ(Eval("mailresult(2)", TRtValueType::rvText), "first");
    // Only two results exist, so 3 and 5 are both past the end and give no text.
    EXPECT_EQ(Eval("mailresult(3)", TRtValueType::rvText), "<none>");
    EXPECT_EQ(Eval("mailresult(5)", TRtValueType::rvText), "<none>");
    ReleaseMailResults();
}

} // namespace
