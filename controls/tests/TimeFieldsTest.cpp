// The time fields: digits corrected while they are typed, the messages of the
// configurable field, and its final check.

#include "controls/Beep.h"
#include "controls/ClockInp.h"
#include "controls/ClockInpE.h"
#include "controls/ClockRules.h"
#include "controls/FloatInp.h"
#include "testsupport/qt/GuiTestApp.h"

namespace {

// Collects what the fields send out on two ways: messages to the owner go into the recorder, beeps
// go into the vector.
class TimeFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBeepHook([this](BeepKind kind) { beeps.push_back(kind); });
    }
    // The hook holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed, or a later beep would write into a dead object.
    void TearDown() override { SetBeepHook({}); }

    ErrorRecorder owner;
    std::vector<BeepKind> beeps;
};

TEST_F(TimeFieldsTest, ConfigurableFieldCorrectsAndReports) {
    struct Row {
        unsigned char mode;
        bool sunMask;
        QString typed;
        QString expected;
        std::vector<int> lParams;
    };
    // The last column lists the states sent while typing, 1 for an error and 0 for its end. Typing
    // "71" gives both: the 7 is corrected to 2 and reported, then the 1 replaces it and ends the
    // error.
    const std::vector<Row> rows = {
        {3, false, "7", "2 :  :  ", {1}},
        {3, false, "71", "1 :  :  ", {1, 0}}, // the next digit replaces the selection
        {3, false, "29", "23:  :  ", {1}},
        {3, false, "125958", "12:59:50", {1}}, // last seconds digit in steps of 5
        {3, false, "127", "12:5 :  ", {1}},
        {4, false, "997", "99:5 :  ", {1}},   // duration: hours unlimited
        {4, false, "000057", "00:00:57", {}}, // no steps of 5 for a duration
        {0, false, "9999", "99:99:  ", {}},
        {2, true, "SA12", "SA:12:  ", {}}, // sun-time reference left to the dialog
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("mode %1 typing %2").arg(r.mode).arg(r.typed).toStdString());
        TClockInpE field;
        if (r.sunMask) field.setInputMask(QString::fromLatin1(TClockInpE::kSunTimeMask));
        field.Init(5, r.mode);
        owner.listen(field);
        field.setCursorPosition(0);
        // The recorder outlives the field of each row, so it is emptied here, and only messages
        // caused by the typing are compared.
        owner.received.clear();
        TypeText(&field, r.typed);
        EXPECT_EQ(field.displayText(), r.expected);
        EXPECT_EQ(owner.states(), r.lParams);
        for (const auto& m : owner.received) {
            EXPECT_EQ(m.inputId, 5);
        }
    }
}

TEST_F(TimeFieldsTest, CorrectionSelectsFromTheCaretAndExitClearsTheError) {
    TClockInpE field;
    field.Init(2, 3);
    owner.listen(field);
    field.setCursorPosition(0);
    TypeChar(&field, u'7');
    EXPECT_EQ(field.selectionStart(), 0);
    // The selection runs from the corrected digit to the end of the text, here all 8 characters of
    // "2 :  :  ", so the next key overwrites the correction.
    EXPECT_EQ(field.selectedText().size(), 8);
    EXPECT_TRUE(field.hasError());
    field.MaskEditExit();
    EXPECT_FALSE(field.hasError());
    // A second exit without an error must stay silent: the list below holds one 0, not two.
    field.MaskEditExit();
    EXPECT_EQ(owner.states(), (std::vector<int>{1, 0}));
    // This field reports through messages alone, unlike the plain clock field, which beeps.
    EXPECT_TRUE(beeps.empty());
}

TEST_F(TimeFieldsTest, FinalCheckOfTheConfigurableField) {
    struct Row {
        unsigned char mode;
        bool sunMask;
        QString text;
        int result;
    };
    // A result of 0 accepts the text and -1 refuses it. An empty field passes, mode 4 lets 99
    // hours through, and mode 0 does not even check minutes and seconds.
    const std::vector<Row> rows = {
        {2, false, "12:00:57", -1}, // seconds above 55, also without steps of 5
        {2, false, "12:00:55", 0},  {2, false, "", 0},
        {2, true, "SA:10:00", -1},                              // the hours are no number
        {4, false, "99:59:00", 0},  {2, false, "1 :00:00", -1}, // blank after a digit
        {2, false, "12:0 :00", -1}, {0, false, "99:99:99", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        TClockInpE field;
        if (r.sunMask) field.setInputMask(QString::fromLatin1(TClockInpE::kSunTimeMask));
        field.Init(1, r.mode);
        field.setText(r.text);
        EXPECT_EQ(field.CheckInp(), r.result) << field.displayText().toStdString();
    }
    // A leading blank of a part is accepted.
    TClockInpE field;
    field.Init(1, 2);
    field.setText("12:00:00");
    field.setCursorPosition(0);
    // Deleting under the input mask leaves a blank in place of the 1 and does not shift the rest.
    // The text is asserted first, so that the check is known to judge a leading blank.
    PressKey(&field, Qt::Key_Delete);
    ASSERT_EQ(field.displayText(), " 2:00:00");
    EXPECT_EQ(field.CheckInp(), 0);
}

// Each rule of the clock table finds its digit impossible in a text and possible
// once it has made the correction; a possible time passes every rule.
TEST(ClockRules, EachRuleCorrectsItsPositionToAPossibleDigit) {
    const char* impossible[] = {"3 :  :  ", "SX:  :  ", "24:  :  ", "12:6 :  ", "12:00:6 ", "12:00:07"};
    // The texts are paired with the rules by index, so an added rule needs its own text at the
    // same place. The assertion also stops the loop from reading past the end of the array.
    ASSERT_EQ(ClockRules().size(), std::size(impossible));
    for (std::size_t i = 0; i < ClockRules().size(); ++i) {
        const ClockRule& rule = ClockRules()[i];
        QString text = QString::fromLatin1(impossible[i]);
        SCOPED_TRACE(impossible[i]);
        EXPECT_TRUE(rule.impossible(text));
        // Positions in the rules count from 1 and QString indexes from 0: the 6 in "12:6 :  " is
        // character 4 at index 3. The caret goes back to that same index, in front of the
        // corrected digit.
        text[rule.position - 1] = rule.to;
        EXPECT_FALSE(rule.impossible(text));
        EXPECT_EQ(rule.caret, rule.position - 1);
        for (const char* fine : {"23:59:55", "  :  :  ", "SA:10:00"})
            EXPECT_FALSE(rule.impossible(QString::fromLatin1(fine))) << fine;
    }
}

TEST_F(TimeFieldsTest, ClockFieldCorrectsWithAPlainBeep) {
    struct Row {
        QString typed;
        QString expected;
        int caret;
    };
    // The caret column is the index of the corrected digit, with separators counted: in "127" the
    // 7 lands behind the colon at index 3 and becomes 5.
    const std::vector<Row> rows = {
        {"7", "2 :  :  ", 0},
        {"29", "23:  :  ", 1},
        {"127", "12:5 :  ", 3},
        {"125957", "12:59:50", 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        TClockInp field;
        field.setCursorPosition(0);
        beeps.clear();
        TypeText(&field, r.typed);
        EXPECT_EQ(field.displayText(), r.expected);
        ASSERT_FALSE(beeps.empty());
        EXPECT_EQ(beeps.back(), BeepKind::Plain);
        EXPECT_EQ(field.selectionStart(), r.caret);
        // Only the corrected digit is selected here, whereas the configurable field selects up to
        // the end.
        EXPECT_EQ(field.selectedText().size(), 1);
    }
}

TEST_F(TimeFieldsTest, FloatFieldKeepsANumber) {
    struct Row {
        QChar separator;
        QString text;
        QString expected;
    };
    // The text is cut at the first character that cannot continue a number: with a comma as
    // separator "12.5" ends at the dot and leaves "12". Beginnings such as "-" and "12," stay,
    // since a number can still grow from them.
    const std::vector<Row> rows = {
        {u',', "12,5", "12,5"},   {u',', "12.5", "12"}, {u',', "-", "-"},       {u',', "abc", ""},
        {u',', "1,5e3", "1,5e3"}, {u',', "1.000", "1"}, {u'.', "12.5", "12.5"}, {u',', "12,", "12,"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        TFloatInp field;
        // The separator has to be set before the text, because it decides where the text is cut.
        field.setDecimalSeparator(r.separator);
        field.setText(r.text);
        EXPECT_EQ(field.text(), r.expected);
    }
}

} // namespace
