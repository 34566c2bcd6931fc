/*
 * Pins down the rules by which a runtime value changes its type, along four routes that differ on
 * purpose in their results. GetVarValueAs reads a variable as a wanted type, ValueToText adds a
 * text form while the type stays, ConvertValue changes a value in place and reports success, and
 * SetValueFromText parses a text by the type already set. Tables of cases run through Check, which
 * compares the type, the payload and, where given, the text. The variables and the list names come
 * from the fixture; the decimal separator is a global setting shared by the tests.
 */
#include "engine/core/convert/ValueConvert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "ProjectFixture.h"

namespace {

using T = TRtValueType;

// Exactly 20081 * 86400, so conversions to whole days leave no remainder. The morning value below
// adds 10 * 3600 + 15 * 60 + 30 = 36930 seconds.
constexpr int kChristmasEve = 1734998400;        // 24.12.2024 00:00 local seconds
constexpr int kChristmasEveMorning = 1735035330; // 24.12.2024 10:15:30

// The pointer must not be null, since a std::string is built from it. A value without any text is
// made with MakeText(std::nullopt) instead, and the two behave differently: an empty text reads as
// true, a missing one as false.
TRtValue TextValue(const char* s) {
    return TRtValue::MakeText(std::string(s));
}
// Times, dates and list items share the integer payload; the type argument decides what the number
// means.
TRtValue Int(int v, T type = T::rvInt) {
    return TRtValue::MakeInt(v, type);
}

struct Expect {
    T type;
    // A double represents each 32-bit integer exactly, so the cast back in Check loses nothing. It
    // is not compared for rvText and None.
    double number; // the int payload, or the double for rvDouble
    const char* text = nullptr;
};

void Check(const TRtValue& v, const Expect& e, const std::string& what) {
    EXPECT_EQ(v.Type, e.type) << what;
    if (e.type == T::rvDouble) {
        EXPECT_DOUBLE_EQ(v.Double(), e.number) << what;
    } else if (e.type == T::rvBool) {
        EXPECT_EQ(v.Bool(), e.number != 0) << what;
    } else if (e.type != T::rvText && e.type != T::None) {
        EXPECT_EQ(v.Int(), static_cast<int>(e.number)) << what;
    }
    if (e.text) {
        EXPECT_EQ(v.Text.value_or("<none>"), e.text) << what;
    }
}

class ValueConvertTest : public ProjectFixture {
protected:
    // Runs after a failed assertion too, so a test that switched to the decimal point cannot pass
    // it on to the next.
    void TearDown() override {
        UseDecimalPoint = false;
        ProjectFixture::TearDown();
    }
};

TEST_F(ValueConvertTest, ReadPlainVariableAs) {
    struct Case {
        TRtValue value;
        T wanted;
        Expect result;
    };
    // A number read as a date counts days: 3 becomes 259200 seconds, and 2.7 is cut to 2 days.
    // Back to a double the date gives days again, 20081.0, but as an integer it hands out its
    // seconds unscaled. Pairs with no sensible conversion, such as a Boolean as a time or a date
    // as a Boolean, give 0 of the wanted type. A text has to parse as a whole: "4x" is 0, not 4.
    // In "1.234,5" the point groups thousands and the comma starts the decimals.
    const std::initializer_list<Case> cases = {
        {TRtValue::MakeBool(true), T::rvInt, {T::rvInt, 1}},
        {TRtValue::MakeBool(true), T::rvDouble, {T::rvDouble, 1.0}},
        {TRtValue::MakeBool(false), T::rvText, {T::rvText, 0, "FALSCH"}},
        {TRtValue::MakeBool(true), T::rvTime, {T::rvTime, 0}},
        {Int(5), T::rvBool, {T::rvBool, 1}},
        {Int(0), T::rvBool, {T::rvBool, 0}},
        {Int(-7), T::rvText, {T::rvText, 0, "-7"}},
        {Int(3), T::rvDate, {T::rvDate, 3 * 86400}},
        {Int(3), T::rvDouble, {T::rvDouble, 3.0}},
        {TRtValue::MakeDouble(0.5), T::rvBool, {T::rvBool, 1}},
        {TRtValue::MakeDouble(-2.9), T::rvInt, {T::rvInt, -2}},
        {TRtValue::MakeDouble(1e12), T::rvInt, {T::rvInt, INT_MAX}}, // saturates
        {TRtValue::MakeDouble(NAN), T::rvInt, {T::rvInt, 0}},
        {TRtValue::MakeDouble(2.7), T::rvDate, {T::rvDate, 2 * 86400}},
        {TRtValue::MakeDouble(3.14159), T::rvText, {T::rvText, 0, "3,14"}},
        {TextValue("FALSCH"), T::rvBool, {T::rvBool, 1}}, // any present text is true
        {TextValue(""), T::rvBool, {T::rvBool, 1}},
        {TRtValue::MakeText(std::nullopt), T::rvBool, {T::rvBool, 0}},
        {TRtValue::MakeText(std::nullopt), T::rvText, {T::rvText, 0, ""}},
        {TextValue("42"), T::rvInt, {T::rvInt, 42}},
        {TextValue("4x"), T::rvInt, {T::rvInt, 0}},
        {TextValue("1.234,5"), T::rvDouble, {T::rvDouble, 1234.5}},
        {TextValue("abc"), T::rvDouble, {T::rvDouble, 0.0}},
        {TextValue("7:30"), T::rvTime, {T::rvTime, 27000}},
        {TextValue("24.12.2024"), T::rvDate, {T::rvDate, kChristmasEve}},
        {TextValue("24.12.2024 10:15:30"), T::rvDateTime, {T::rvDateTime, kChristmasEveMorning}},
        {TextValue("Ein"), T::rvListItem, {T::rvText, 0, "Ein"}}, // no list text
        {Int(36000, T::rvTime), T::rvText, {T::rvText, 0, "10:00:00"}},
        {Int(36000, T::rvTime), T::rvDouble, {T::rvDouble, 36000.0}},
        {Int(36000, T::rvTime), T::rvDate, {T::rvDate, 0}},
        {Int(kChristmasEveMorning, T::rvDateTime), T::rvTime, {T::rvTime, 36930}},
        {Int(kChristmasEveMorning, T::rvDateTime), T::rvDate, {T::rvDate, kChristmasEve}}, // the day's start
        {Int(kChristmasEveMorning, T::rvDateTime), T::rvText, {T::rvText, 0, "24.12.2024 10:15:30"}},
        {Int(kChristmasEve, T::rvDate), T::rvText, {T::rvText, 0, "24.12.2024"}},
        {Int(kChristmasEve, T::rvDate), T::rvDouble, {T::rvDouble, 20081.0}},
        {Int(kChristmasEve, T::rvDate), T::rvBool, {T::rvBool, 0}},
        {Int(kChristmasEve, T::rvDate), T::rvInt, {T::rvInt, kChristmasEve}},
        {Int(9, T::rvListItem), T::rvTime, {T::rvTime, 0}},
        {Int(9), T::None, {T::rvInt, 9}}, // its own type
    };
    for (const Case& c : cases) {
        // One variable serves all cases, so the conversion has to go by the type of the value it
        // holds at the moment.
        plainVar->Value = c.value;
        Check(GetVarValueAs(*plainVar, c.wanted), c.result,
              "type " + std::to_string(int(c.value.Type)) + " as " + std::to_string(int(c.wanted)));
    }
}

TEST_F(ValueConvertTest, DoubleTextFollowsTheDecimalSeparatorSetting) {
    plainVar->Value = TRtValue::MakeDouble(3.14159);
    plainVar->Decimals = 2;
    EXPECT_EQ(*GetVarValueAs(*plainVar, T::rvText).Text, "3,14");
    UseDecimalPoint = true;
    EXPECT_EQ(*GetVarValueAs(*plainVar, T::rvText).Text, "3.14");
    plainVar->Decimals = 200; // more than 9 decimals are taken as 9
    EXPECT_EQ(*GetVarValueAs(*plainVar, T::rvText).Text, "3.141590000");

    // The text form of ValueToText uses the owner's OF= and always '.'.
    UseDecimalPoint = false;
    lightVar->Value = TRtValue::MakeDouble(3.14159);
    EXPECT_EQ(*ValueToText(*lightVar, 0, true).Text, "3.14");
    // With -1 no fixed number of decimals applies, and the digits come out unrounded.
    lightObject->Decimals = -1;
    EXPECT_EQ(*ValueToText(*lightVar, 0, true).Text, "3.14159");
    plainVar->Value = TRtValue::MakeDouble(2.5);
    EXPECT_EQ(*ValueToText(*plainVar, 0, true).Text, "2.50"); // no owner: 2 decimals
}

TEST_F(ValueConvertTest, ReadListVariables) {
    struct Case {
        TRtVariable* var;
        TRtValue value;
        T wanted;
        Expect result;
    };
    // Names match without regard to case, including the umlaut: \xDC finds the \xFC of item 2. A
    // text that is no item comes back as rvText, so a caller has to look at the type of the
    // result. The two variables treat digits differently: lightVar takes "5" as item 5, though no
    // name belongs to it, while typedVar knows only its names and leaves "5" a text.
    const std::initializer_list<Case> cases = {
        {lightVar, Int(1, T::rvListItem), T::rvText, {T::rvText, 0, "Ein"}},
        {lightVar, Int(7, T::rvListItem), T::rvText, {T::rvText, 0, "<none>"}}, // no such item
        {lightVar, TextValue("Ein"), T::rvListItem, {T::rvListItem, 1}},
        {lightVar, TextValue("ein"), T::rvListItem, {T::rvListItem, 1}},
        {lightVar, TextValue("GR\xDCN"), T::rvListItem, {T::rvListItem, 2}},
        {lightVar, TextValue("5"), T::rvListItem, {T::rvListItem, 5}},
        {lightVar, TextValue("Halb"), T::rvListItem, {T::rvText, 0, "Halb"}},
        {typedVar, TextValue("Halb"), T::rvListItem, {T::rvListItem, 1}},
        {typedVar, TextValue("5"), T::rvListItem, {T::rvText, 0, "5"}},
        {typedVar, Int(2, T::rvListItem), T::rvText, {T::rvText, 0, "Voll"}},
        {typedVar, Int(2, T::rvListItem), T::rvInt, {T::rvInt, 2}},
        {typedVar, Int(2, T::rvListItem), T::rvDouble, {T::rvDouble, 2.0}},
    };
    for (const Case& c : cases) {
        c.var->Value = c.value;
        Check(GetVarValueAs(*c.var, c.wanted), c.result, c.var->Name + " " + c.value.Text.value_or(""));
    }
}

TEST_F(ValueConvertTest, ValueToTextForms) {
    struct Case {
        TRtValue value;
        // 0 writes the name of a list item, 2 its number. Without a matching name, 0 falls back to
        // the number as well, where GetVarValueAs gives no text.
        std::uint8_t listMode;
        const char* text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {TRtValue::MakeBool(true), 0, "WAHR"},
             {Int(1, T::rvListItem), 0, "Ein"},
             {Int(1, T::rvListItem), 2, "1"},
             {Int(9, T::rvListItem), 0, "9"}, // no name: the number
             {Int(-12), 0, "-12"},
             {Int(3723, T::rvTime), 0, "01:02:03"},
             {Int(kChristmasEve, T::rvDate), 0, "24.12.2024"},
             {Int(kChristmasEveMorning, T::rvDateTime), 0, "24.12.2024 10:15:30"},
             {TextValue("frei"), 0, "frei"},
         }) {
        lightVar->Value = c.value;
        const TRtValue v = ValueToText(*lightVar, c.listMode, true);
        // The text is added beside the payload; the value does not become an rvText.
        EXPECT_EQ(v.Type, c.value.Type);
        EXPECT_EQ(v.Text.value_or("<none>"), c.text);
    }
    // With false as the last argument no text is made for a number, but a text value still brings
    // its own.
    lightVar->Value = Int(4);
    EXPECT_FALSE(ValueToText(*lightVar, 0, false).Text);
    lightVar->Value = TextValue("frei");
    EXPECT_EQ(*ValueToText(*lightVar, 0, false).Text, "frei");
}

// A failed conversion still switches the type to the target and sets the payload to 0, but a
// source text such as "17a" is kept. After success a non-text value has no text left. Callers
// therefore need the return value to tell a failed 0 from a real one.
TEST_F(ValueConvertTest, ConvertValueInPlace) {
    struct Case {
        TRtValue value;
        T target;
        // List names come from the variable. Without it "Ein" cannot be resolved, and item 2 turns
        // into "2" where the variable would supply its name.
        bool withVar;
        bool ok;
        Expect result;
    };
    // Booleans follow stricter rules here than in GetVarValueAs: only "WAHR" is true, and any
    // other text shown is false yet counts as converted. A double is truncated first, so 0.5
    // becomes 0 and false, while -1.5 becomes -1 and true. Item 5 has no name, so turning it into
    // a text fails and leaves none.
    const std::initializer_list<Case> cases = {
        {TextValue("WAHR"), T::rvBool, false, true, {T::rvBool, 1, "<none>"}},
        {TextValue("wahr"), T::rvBool, false, true, {T::rvBool, 0}},
        {TextValue("FALSCH"), T::rvBool, false, true, {T::rvBool, 0}},
        {TRtValue::MakeDouble(0.5), T::rvBool, false, true, {T::rvBool, 0}}, // truncated first
        {TRtValue::MakeDouble(-1.5), T::rvBool, false, true, {T::rvBool, 1}},
        {TextValue("Ein"), T::rvListItem, true, true, {T::rvListItem, 1, "<none>"}},
        {TextValue("Ein"), T::rvListItem, false, false, {T::rvListItem, 0, "Ein"}},
        {TextValue("Blau"), T::rvListItem, true, false, {T::rvListItem, 0, "Blau"}},
        {TextValue(" 17 "), T::rvInt, false, true, {T::rvInt, 17, "<none>"}},
        {TextValue("17a"), T::rvInt, false, false, {T::rvInt, 0, "17a"}},
        {TextValue("12,5"), T::rvDouble, false, true, {T::rvDouble, 12.5, "<none>"}},
        {TextValue("x"), T::rvDouble, false, false, {T::rvDouble, 0, "x"}},
        {TextValue("1234567890123456789012345678901"), T::rvDouble, false, false, {T::rvDouble, 0}},
        {TextValue("10:00:00"), T::rvTime, false, true, {T::rvTime, 36000, "<none>"}},
        {Int(2, T::rvListItem), T::rvText, true, true, {T::rvText, 0, "Gr\xFCn"}},
        {Int(2, T::rvListItem), T::rvText, false, true, {T::rvText, 0, "2"}},
        {Int(5, T::rvListItem), T::rvText, true, false, {T::rvText, 0, "<none>"}},
        {TRtValue::MakeDouble(3.14159), T::rvText, true, true, {T::rvText, 0, "3.14"}},
        {Int(3), T::rvText, false, true, {T::rvText, 0, "3"}},
        {Int(kChristmasEveMorning, T::rvDateTime), T::rvDate, false, true, {T::rvDate, kChristmasEve}},
        {Int(7), T::rvInt, false, true, {T::rvInt, 7}},
    };
    for (const Case& c : cases) {
        // ConvertValue overwrites its argument, so it works on a copy and the label below can
        // still use the source text.
        TRtValue v = c.value;
        const std::string what = c.value.Text.value_or("payload") + " to " + std::to_string(int(c.target));
        EXPECT_EQ(ConvertValue(c.target, v, c.withVar ? lightVar : nullptr), c.ok) << what;
        Check(v, c.result, what);
    }

    // A stale text of a non-text value goes when it becomes a text.
    TRtValue filled = Int(4);
    filled.Text = "old";
    EXPECT_TRUE(ConvertValue(T::rvText, filled, nullptr));
    EXPECT_EQ(*filled.Text, "4");
}

// There is no result to ask for failure: a text that does not parse leaves 0, just like a real 0.
// List items are read by number, so "Ein" gives 0 even though it is a list name elsewhere.
TEST_F(ValueConvertTest, SetValueFromText) {
    struct Case {
        T type;
        const char* text;
        Expect result;
    };
    for (const Case& c : std::initializer_list<Case>{
             {T::rvBool, "WAHR", {T::rvBool, 1}},
             {T::rvBool, "wahr", {T::rvBool, 0}},
             {T::rvListItem, "2", {T::rvListItem, 2}},
             {T::rvListItem, "Ein", {T::rvListItem, 0}}, // by number only
             {T::rvInt, "-15", {T::rvInt, -15}},
             {T::rvInt, "15 Grad", {T::rvInt, 0}},
             {T::rvDouble, "21,5", {T::rvDouble, 21.5}},
             {T::rvText, "hallo", {T::rvText, 0, "hallo"}},
             {T::rvTime, "10:15:30", {T::rvTime, 36930}},
             {T::rvDate, "24.12.2024", {T::rvDate, kChristmasEve}},
             {T::rvDate, "31.12.1899", {T::rvDate, 0}},
             {T::rvDateTime, "24.12.2024 10:15:30", {T::rvDateTime, kChristmasEveMorning}},
         }) {
        TRtValue v;
        // The type has to be set before the call, as it selects the parser.
        v.Type = c.type;
        // A payload other than 0 shows that a failed parse really writes 0; if it left the value
        // alone, "15 Grad" would give 99.
        v.SetInt(99);
        SetValueFromText(v, c.text);
        Check(v, c.result, c.text);
    }
}

} // namespace
