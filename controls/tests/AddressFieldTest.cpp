// The FS20/FHT address field: digit corrections, their notices, the exit check.

#include "controls/Beep.h"
#include "controls/ELVSpezInp.h"
#include "testsupport/qt/GuiTestApp.h"

namespace {

// Records both ways in which a field reports a correction: the messages to its owner and the
// beeps.
class AddressFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBeepHook([this](BeepKind kind) { beeps.push_back(kind); });
    }
    // The hook captures this fixture, so it must be emptied before the fixture is destroyed, or a
    // later beep would write into a dead vector.
    void TearDown() override { SetBeepHook({}); }

    ErrorRecorder owner;
    std::vector<BeepKind> beeps;
};

TEST_F(AddressFieldTest, TypingCorrectsFS20DigitsAndReports) {
    struct Row {
        unsigned char mode;
        QString typed;
        QString digits;
        std::vector<int> lParams;
    };
    // In lParams 1 reports a correction and 0 clears it. Typing "1259" goes: 1 and 2 pass, 5
    // becomes a selected 4 (1), then 9 clears the error (0), replaces that 4 and is itself
    // corrected to 4 (1), which leaves "124".
    const std::vector<Row> rows = {
        {TELVSpezInp::FS20Address, u"7"_qs, u"4"_qs, {1}},
        {TELVSpezInp::FS20Address, u"0"_qs, u"1"_qs, {1}},
        {TELVSpezInp::FS20Address, u"12341234"_qs, u"12341234"_qs, {}},
        {TELVSpezInp::FS20Address, u"123412341234"_qs, u"123412341234"_qs, {}},
        // the next digit replaces the selected correction and clears the error first
        {TELVSpezInp::FS20Address, u"71"_qs, u"1"_qs, {1, 0}},
        {TELVSpezInp::FS20HouseCode, u"1259"_qs, u"124"_qs, {1, 0, 1}}, // 9 replaces the selected 4
        {TELVSpezInp::HMSAddress, u"90785"_qs, u"90785"_qs, {}},
        {TELVSpezInp::FHTCode, u"0999"_qs, u"0999"_qs, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("mode %1 typing %2").arg(r.mode).arg(r.typed).toStdString());
        TELVSpezInp field;
        field.Init(1, r.mode);
        owner.listen(field);
        field.setCursorPosition(0);
        // Emptied after the setup, so that only messages caused by typing are compared.
        owner.received.clear();
        beeps.clear();
        TypeText(&field, r.typed);
        EXPECT_EQ(field.Digits(), r.digits);
        EXPECT_EQ(owner.states(), r.lParams);
        // Only messages with state 1 beep; clearing an error is silent.
        size_t corrections = 0;
        for (const auto& m : owner.received) {
            EXPECT_EQ(m.inputId, 1);
            corrections += m.state == 1;
        }
        EXPECT_EQ(beeps.size(), corrections);
    }
}

// The blank at index 2 of "12 4" is filled with 1 and selected, so the next key typed would
// replace it.
TEST_F(AddressFieldTest, GapBeforeTheLastDigitBecomesOne) {
    TELVSpezInp field;
    field.Init(3, TELVSpezInp::FS20Address);
    owner.listen(field);
    field.SetDigits(u"12 4"_qs);
    EXPECT_EQ(field.Digits(), u"1214"_qs);
    EXPECT_EQ(owner.states(), std::vector<int>{1});
    EXPECT_EQ(field.selectedText(), u"1"_qs);
    EXPECT_EQ(field.selectionStart(), 2);
}

TEST_F(AddressFieldTest, SelectionSkipsTheLiterals) {
    TELVSpezInp field;
    field.Init(1, TELVSpezInp::FS20Address);
    owner.listen(field);
    // Eleven valid digits and an 8, which is corrected to 4 and selected. The selection must count
    // the four literal characters shown before it.
    field.SetDigits(u"111111111118"_qs);
    EXPECT_EQ(field.displayText(), u"1111 1111 - 1114"_qs);
    EXPECT_EQ(field.selectionStart(), 15); // digit 12 is shown at 11 + 4
}

TEST_F(AddressFieldTest, ExitCheckAndCheckInp) {
    TELVSpezInp field;
    field.Init(2, TELVSpezInp::FS20Address);
    owner.listen(field);
    // Four digits are no error while they are being entered; only leaving the field reports the
    // address as incomplete.
    field.SetDigits(u"1234"_qs);
    field.MaskEditExit();
    EXPECT_TRUE(field.hasError());
    EXPECT_EQ(owner.states(), std::vector<int>{1});
    EXPECT_EQ(field.CheckInp(), 0);
    field.SetDigits(u"123412341234"_qs);
    // Emptied between SetDigits and the exit, so that the check below covers the exit alone.
    owner.received.clear();
    field.MaskEditExit();
    EXPECT_FALSE(field.hasError());
    EXPECT_TRUE(owner.received.empty());
    field.clear();
    EXPECT_EQ(field.CheckInp(), 0);

    TELVSpezInp hms;
    hms.Init(2, TELVSpezInp::HMSAddress);
    owner.listen(hms);
    // Two digits leave the HMS address incomplete, and here CheckInp itself refuses with -1, while
    // the FS20 field above gives 0.
    hms.SetDigits(u"90"_qs);
    EXPECT_EQ(hms.CheckInp(), -1);
}

} // namespace
