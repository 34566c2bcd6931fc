// The character modes of the entry field: what survives typing, which messages
// the owner gets, and the final check.

#include "controls/ExtInpEdt.h"
#include "controls/Beep.h"
#include "testsupport/qt/GuiTestApp.h"

#include <QSignalBlocker>

namespace {

// One row: the text typed key by key, what is left of it, and the messages sent, in order. In
// lParams 0 clears an earlier error and other values report one.
struct Typing {
    int mode;
    int maxcnt;
    QString typed;
    QString expected;
    std::vector<int> lParams;
};

class ExtInpEdtTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBeepHook([this](BeepKind kind) { beeps.push_back(kind); });
        renew();
    }
    // A new field listened to by owner (a field keeps its error state).
    TExtInpEdt& renew() {
        field_ = std::make_unique<TExtInpEdt>();
        owner.listen(*field_);
        return *field_;
    }
    // Drops the hook before the vector it writes to is gone.
    void TearDown() override { SetBeepHook({}); }

    std::unique_ptr<TExtInpEdt> field_;
    ErrorRecorder owner;
    std::vector<BeepKind> beeps;
};

TEST_F(ExtInpEdtTest, TypingKeepsOnlyTheModesCharacters) {
    // For mode 0 with at most 4 characters, "a b!?€" goes: "a b!" fills the field, '?' is one too
    // many (2), '€' first clears that error (0) and is then refused too (2). With maxcnt 0 the
    // same text stays whole, so 0 sets no limit.
    const std::vector<Typing> cases = {
        {10, 32, "Abc_1", "Abc_1", {}},
        {10, 32, "1a", "a", {1, 0}},     // first-character rule, error then cleared
        {10, 32, "ab c", "abc", {1, 0}}, // a blank inside a name
        {10, 3, "abcd", "abc", {2}},     // cut to maxcnt
        {3, 32, "1a", "a", {1}},         // leading digit: no error state, no clearing
        {12, 32, QString::fromUtf8("Grün"), QString::fromUtf8("Grün"), {}},
        {12, 32, QString::fromUtf8("Straße"), "Strae", {1, 0}},
        {12, 32, QString::fromUtf8("a€"), "a", {1}}, // above 0xFF
        {45, 0, "ab:1", "AB:1", {}},
        {0, 4, QString::fromUtf8("a b!?€"), "a b!", {2, 0, 2}},
        {0, 0, QString::fromUtf8("a b!?€"), QString::fromUtf8("a b!?€"), {}},
        {1, 32, " x1", "x1", {1, 0}},
        {1, 32, "x 1", "x 1", {}},
        {11, 0, "1fg", "1f", {1}},
        {6, 0, "-12a", "-12", {1}},
        {9, 0, "1,5.x", "1,5.", {1}},
        {4, 0, QString::fromUtf8("Ab é?"), QString::fromUtf8("Ab é"), {1}},
        {5, 0, "a-b c", "a-b c", {}},
        {2, 0, QString::fromUtf8("Äß-Ö"), QString::fromUtf8("ÄßÖ"), {1, 0}},
        {7, 0, QString::fromUtf8(" Ä_ß."), QString::fromUtf8(" Ä_ß"), {1}},
        {13, 0, "1ab_", "1ab", {1}},
    };
    for (const Typing& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 typing \"%2\"").arg(c.mode).arg(c.typed).toStdString());
        TExtInpEdt& edit = renew();
        edit.Init(7, static_cast<short>(c.maxcnt), c.mode, 0);
        // Init and listening come first, so only messages from typing are left to compare.
        owner.received.clear();
        beeps.clear();
        TypeText(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.expected);
        EXPECT_EQ(owner.states(), c.lParams);
        // One beep is expected for each error; a clearing 0 makes no sound.
        const auto errors =
            std::count_if(c.lParams.begin(), c.lParams.end(), [](int l) { return l != 0; });
        EXPECT_EQ(static_cast<long>(beeps.size()), errors);
        for (const auto& m : owner.received) {
            EXPECT_EQ(m.inputId, 7);
        }
    }
}

TEST_F(ExtInpEdtTest, RemovalPutsTheCaretWhereTheCharacterWas) {
    TExtInpEdt& edit = *field_;
    edit.Init(1, 32, 10, 0);
    edit.setText("abcd");
    // The caret stands in the middle, so a field that put it at the end after removing a character
    // would show 4 instead of 2.
    edit.setCursorPosition(2);
    TypeChar(&edit, u' ');
    EXPECT_EQ(edit.text(), "abcd");
    EXPECT_EQ(edit.cursorPosition(), 2);
    EXPECT_TRUE(edit.hasError());

    // The 9 breaks the first-character rule at position 0. It first clears the error left by the
    // blank and then raises its own, hence 1, 0, 1 in all.
    edit.setCursorPosition(0);
    TypeChar(&edit, u'9');
    EXPECT_EQ(edit.text(), "abcd");
    EXPECT_EQ(edit.cursorPosition(), 0);
    EXPECT_EQ(owner.states(), (std::vector<int>{1, 0, 1}));
}

// setText is filtered like typing, with a beep for the blank removed. FinalCheck has to get round
// this to put bad text into a field.
TEST_F(ExtInpEdtTest, ProgramTextPassesTheSameFilter) {
    TExtInpEdt& edit = *field_;
    edit.Init(1, 32, 10, 0);
    edit.setText("a b");
    EXPECT_EQ(edit.text(), "ab");
    EXPECT_EQ(beeps.size(), 1u);
}

TEST_F(ExtInpEdtTest, FinalCheck) {
    struct Check {
        int mode;
        QString text;
        bool result;
        QString after;
        std::vector<int> lParams;
    };
    // A repaired text still counts as accepted, except in mode 1: there the leading blank is
    // removed without a message or beep, yet the result is false.
    const std::vector<Check> cases = {
        {12, " x", true, " x", {}},   {1, " ab", false, "ab", {}}, // removed silently
        {10, "1ab", true, "ab", {1}},                              // repaired, still accepted
        {4, "_a", true, "a", {1}},    {3, "a b", true, "ab", {1}},
        {6, "", true, "", {}},        {8, "???", true, "???", {}},
    };
    for (const Check& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 \"%2\"").arg(c.mode).arg(c.text).toStdString());
        TExtInpEdt& edit = renew();
        edit.Init(1, 32, c.mode, 0);
        {
            // With signals blocked the text is not filtered on entry, so CheckInp meets it as
            // written. The block ends with the braces, before the check, or the expected messages
            // would be lost.
            const QSignalBlocker quiet(&edit);
            edit.setText(c.text);
        }
        owner.received.clear();
        beeps.clear();
        EXPECT_EQ(edit.CheckInp(), c.result);
        EXPECT_EQ(edit.text(), c.after);
        EXPECT_EQ(owner.states(), c.lParams);
        // None of these rows expects a clearing 0, so beeps and messages are equal in number.
        EXPECT_EQ(beeps.size(), c.lParams.size());
    }
}

} // namespace
