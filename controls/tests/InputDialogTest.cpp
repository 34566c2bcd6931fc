// The general input dialog by kind, the text prompt on it, and the list helpers.

#include "controls/InputDialog.h"
#include "controls/Beep.h"
#include "controls/ExtListBox.h"
#include "controls/ExtMemo.h"
#include "controls/InputText.h"
#include "testsupport/qt/ExtListBoxTestAccess.h"
#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/ScriptedDialogs.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

namespace {

// The dialog's controls by their object names.
template <class T> T* part(QDialog& d, const char* name) {
    // A missing or differently typed child is recorded as a failure under its object name, and
    // null is still returned, since the ASSERT_ macros of gtest work only in functions returning
    // void. Callers use the pointer at once, so a control renamed in the dialog needs its string
    // changed here too.
    T* child = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}
TExtInpEdt* field(QDialog& d) { return part<TExtInpEdt>(d, "EingFeld"); }
QListWidget* list(QDialog& d) { return part<QListWidget>(d, "UsrInpLBox"); }
QPushButton* okButton(QDialog& d) { return part<QPushButton>(d, "OKBtn"); }
QPushButton* cancelButton(QDialog& d) { return part<QPushButton>(d, "CancelBtn"); }
QStatusBar* statusBar(QDialog& d) { return part<QStatusBar>(d, "StatusBar"); }

// gtest builds a new fixture for each test, so no mode, text or result leaks from one test to the
// next. Within a test the same dialog is used again through Init, which is how leftovers from an
// earlier use come under test.
class InputDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A silent hook keeps refused input from sounding during the run. A test that wants to
        // count beeps sets its own hook over this one.
        SetBeepHook([](BeepKind) {});
    }
    // The range test installs a hook that refers to a counter local to its body. Emptying the hook
    // here keeps that reference from being called by a later test.
    void TearDown() override { SetBeepHook({}); }
    TEingabeF dialog;
};

TEST_F(InputDialogTest, KindsGiveTheFieldItsModeAndLength) {
    struct Row {
        int kind;
        int anz;
        int mode;
        int maxcnt;
    };
    // InpAnz reaches the field only for some kinds: kind 30 with 8 gives a maximum of 8, while
    // kind 10 with 5 still gives 32. The last row stands for kind 0 with a length of 0x10005, of
    // which only the low 16 bits count, so 5 is expected.
    const std::vector<Row> rows = {
        {0, 12, 0, 12},   {10, 5, 1, 32},
        {11, 5, 3, 32},   {17, 5, 7, 32},
        {20, 5, 9, 32},   {30, 8, 9, 8},
        {31, 5, 10, 32},  {32, 9, 2, 9},
        {35, 9, 5, 9},    {39, 4, 11, 4},
        {42, 32, 12, 32}, {45, 6, 45, 6},
        {13, 7, 13, 7},   {0x10005, 0x10005, 0, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        TEingabeF::Request request;
        // 0x10005 in the kind column only marks the row in the trace; the request itself goes out
        // as kind 0.
        request.InpArt = r.kind == 0x10005 ? 0 : r.kind;
        request.InpAnz = r.anz;
        dialog.Init(request);
        EXPECT_EQ(field(dialog)->mode(), r.mode);
        EXPECT_EQ(field(dialog)->maxCount(), r.maxcnt);
    }
    // Kinds 1..9 keep the previous use's mode.
    TEingabeF::Request request;
    // The last row of the loop ran as kind 0 and left mode 0, which is the value expected below.
    // Putting another row at the end changes that expectation.
    request.InpArt = 4;
    dialog.Init(request);
    EXPECT_EQ(field(dialog)->mode(), 0);
}

TEST_F(InputDialogTest, AStartTextIsNoTypingError) {
    // A proposed module name with a blank: the field drops it, the status line stays quiet.
    TEingabeF::Request request;
    request.InpArt = 31;
    request.InpStr = "Schaltaktor 1";
    dialog.Init(request);
    dialog.show();
    EXPECT_EQ(statusBar(dialog)->currentMessage(), "");
    // The same blank that was dropped without a word from the start text is reported once it is
    // typed: the message depends on how the character arrives, not on which one it is.
    TypeChar(field(dialog), u' ');
    EXPECT_EQ(statusBar(dialog)->currentMessage(), TEingabeF::invalidObjectNameText());
}

TEST_F(InputDialogTest, ObjectNameKindExplainsTheRejectedCharacter) {
    TEingabeF::Request request;
    request.InpArt = 31;
    request.InpStr = "Lampe";
    request.InpBez = "Name:";
    dialog.Init(request);
    dialog.show();
    EXPECT_EQ(part<QLabel>(dialog, "BezLb")->text(), "Name:");
    EXPECT_EQ(field(dialog)->text(), "Lampe");
    EXPECT_TRUE(list(dialog)->isHidden());
    // Moves the cursor behind the text without selecting, so the typed characters are appended and
    // "Lampe" becomes "Lampe2" instead of being replaced.
    field(dialog)->end(false);
    TypeChar(field(dialog), u' ');
    EXPECT_EQ(statusBar(dialog)->currentMessage(), TEingabeF::invalidObjectNameText());
    // An accepted character takes the message of the refused one away; no other action is needed.
    TypeChar(field(dialog), u'2');
    EXPECT_EQ(statusBar(dialog)->currentMessage(), "");
    okButton(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.inputResult().InpStr, "Lampe2");

    // Starts from an empty request, so the label, start text and kind of the first half do not
    // carry over.
    request = {};
    request.InpArt = 10;
    dialog.Init(request);
    dialog.show();
    // The refused character comes last on purpose: an accepted one after it would clear the
    // message before it is read.
    TypeText(field(dialog), "a!");
    EXPECT_EQ(statusBar(dialog)->currentMessage(), TEingabeF::invalidCharacterText());
    cancelButton(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel hands back an empty result instead of the request: kind 10 reads as 0, and the "a"
    // that the field had taken is gone.
    EXPECT_EQ(dialog.inputResult().InpArt, 0);
    EXPECT_EQ(dialog.inputResult().InpStr, "");
}

TEST_F(InputDialogTest, ListKindsReturnTheChosenIndex) {
    for (int kind : {90, 95, 100}) {
        SCOPED_TRACE(kind);
        TEingabeF::Request request;
        request.Choices = QStringList{"aus", "an", "halb"};
        request.InpArt = kind;
        // The start value 7 lies beyond the three choices. With no row selected, OK must give -1
        // and not pass the 7 through.
        request.InpWert = 7;
        dialog.Init(request);
        dialog.show();
        EXPECT_EQ(list(dialog)->count(), 3);
        EXPECT_FALSE(list(dialog)->isHidden());
        EXPECT_TRUE(field(dialog)->isHidden());
        okButton(dialog)->click();
        EXPECT_EQ(dialog.inputResult().InpWert, -1); // nothing chosen
        // Shown again without Init, so the three choices are still in the list and only the
        // selection changes.
        dialog.show();
        list(dialog)->setCurrentRow(2);
        okButton(dialog)->click();
        EXPECT_EQ(dialog.inputResult().InpWert, 2);
    }
    // Enter in the list reports the choice.
    QSignalSpy chosen(&dialog, &TEingabeF::inputChosen);
    // Still set up as kind 100 from the last round of the loop. The spy is made after the loop, so
    // the OK clicks there are not in its count.
    dialog.show();
    list(dialog)->setCurrentRow(1);
    PressKey(list(dialog), Qt::Key_Return);
    EXPECT_EQ(dialog.inputResult().InpWert, 1);
    EXPECT_EQ(chosen.count(), 1);
    // The checks above leave open whether Return closes the window, so it is hidden by hand.
    dialog.hide();
}

TEST_F(InputDialogTest, SpinKindStartsAtTheValueAndReturnsIt) {
    TEingabeF::Request request;
    request.InpArt = 200;
    request.MinVal = 0;
    request.MaxVal = 100;
    request.Step = 2;
    request.InpWert = 10;
    dialog.Init(request);
    dialog.show();
    auto* spin = part<QSpinBox>(dialog, "ValueSE");
    EXPECT_FALSE(spin->isHidden());
    EXPECT_EQ(spin->value(), 10);
    // One step adds the requested Step of 2, so 10 becomes 12. The QSpinBox default step of 1
    // would give 11 and show that Step was not applied.
    spin->stepUp();
    okButton(dialog)->click();
    EXPECT_EQ(dialog.inputResult().InpWert, 12);
}

TEST_F(InputDialogTest, InputRequestShowsTheDialogWithoutModality) {
    dialog.Init({});
    // The call must come back while the dialog is still open. A modal exec would hold the test
    // here until somebody closed the window.
    dialog.InputRequest();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    dialog.hide();
}

TEST_F(InputDialogTest, InputTextTrimsOnOkAndClearsOnCancel) {
    ScriptedDialogs script;
    // The script has to be registered before InputText is called, because InputText returns only
    // after the dialog has been answered. The cast holds because the dialog handed to the script
    // is the fixture's own, passed to InputText below.
    script.expect([](QDialog& d) {
        auto& input = static_cast<TEingabeF&>(d);
        EXPECT_EQ(field(input)->mode(), 10); // object name
        EXPECT_EQ(part<QLabel>(input, "BezLb")->text(), "Name:");
        field(input)->end(false);
        // Appended to "Licht" this gives "Licht_2". The two blanks must not reach the caller; a
        // field for object names already refuses a typed blank, as the tests above show.
        TypeText(field(input), "_2  ");
        okButton(input)->click();
    });
    QString text = "Licht";
    // The text argument goes both ways: it fills the field at the start and receives the result.
    // Kind 31 is what gives the field mode 10 in the script.
    EXPECT_TRUE(InputText(dialog, "Umbenennen", "Name:", text, 31, 32));
    EXPECT_EQ(text, "Licht_2");
    EXPECT_EQ(dialog.request().ACaption, "Umbenennen");

    script.expect([](QDialog& d) { cancelButton(d)->click(); });
    text = "bleibt nicht";
    EXPECT_FALSE(InputText(dialog, "Umbenennen", "Name:", text, 0, 32));
    // Cancel empties the caller's text as well as returning false, so a caller that needs the old
    // name must keep its own copy.
    EXPECT_EQ(text, "");
}

// A number kind with a range: the dialog shows the range, takes a number inside it
// ('.' or ',' as the mark), and refuses one outside it with the range named,
// staying open; what is no number cannot be typed.
TEST_F(InputDialogTest, ANumberOutsideTheRangeIsRefusedWithTheRangeNamed) {
    TEingabeF::Request request;
    request.InpArt = 30;
    request.InpBez = "Sollwert";
    request.InpStr = "20,0";
    request.Range = TEingabeF::Request::NumberRange{6, 30};
    int beeps = 0;
    // Takes the place of the silent hook from SetUp and counts only beeps of the Error kind; the
    // comparison adds 1 or 0.
    SetBeepHook([&beeps](BeepKind kind) { beeps += kind == BeepKind::Error; });
    struct Row {
        const char* typed;
        bool taken;
    };
    // Both ends belong to the range, so "6" and "30" are taken. "5,99" and "30,01" show that the
    // value is compared unrounded, since rounding to whole numbers would turn them into 6 and 30.
    // Empty input is refused with the range text as well.
    const std::vector<Row> rows = {{"21,5", true}, {"21.5", true}, {"6", true},     {"30", true},
                                   {"5", false},   {"31", false},  {"-5", false},   {"1000", false},
                                   {"", false},    {"5,99", false}, {"30,01", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        dialog.Init(request);
        dialog.show();
        EXPECT_EQ(part<QLabel>(dialog, "RangeLb")->text(), "Wertebereich: 6 bis 30");
        EXPECT_TRUE(part<QLabel>(dialog, "RangeLb")->isVisible());
        // Removes the start text "20,0", so that the field holds nothing but the typed characters.
        field(dialog)->clear();
        TypeText(field(dialog), r.typed);
        // Every character of the row must get into the field, the minus sign and either decimal
        // mark included; otherwise OK would be judging a different number.
        EXPECT_EQ(field(dialog)->text(), QString::fromLatin1(r.typed));
        // Comparing with the count taken just before OK leaves out the beeps of earlier rows.
        const int before = beeps;
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        okButton(dialog)->click();
        EXPECT_EQ(accepted.count(), r.taken ? 1 : 0);
        EXPECT_EQ(dialog.isVisible(), !r.taken);
        if (r.taken) {
            // The result is the text as typed, not a normalised number: "21.5" keeps its point and
            // "21,5" its comma, so whoever reads it must cope with both marks.
            EXPECT_EQ(dialog.inputResult().InpStr, QString::fromLatin1(r.typed));
            EXPECT_TRUE(statusBar(dialog)->currentMessage().isEmpty());
        } else {
            EXPECT_EQ(statusBar(dialog)->currentMessage(), "Erlaubt sind Werte von 6 bis 30");
            EXPECT_EQ(beeps, before + 1);
            // Any change clears the message, even if the new text is still out of range: "5" turns
            // into "50", which lies above 30, and the status line is empty until the next OK.
            TypeText(field(dialog), "0"); // the next change takes the message away
            EXPECT_TRUE(statusBar(dialog)->currentMessage().isEmpty());
        }
        // A refused row leaves the dialog open; hiding it lets the next row start from a closed
        // one.
        dialog.hide();
    }
    // A letter or a second mark is never typed.
    dialog.Init(request);
    dialog.show();
    field(dialog)->clear();
    // The "a" and the second comma are dropped while the rest stays in order, which leaves "21,5".
    TypeText(field(dialog), "2a1,5,");
    EXPECT_EQ(field(dialog)->text(), "21,5");
    dialog.hide();
    // Without a range nothing is refused and nothing shows one.
    request.Range.reset();
    request.InpArt = 30;
    dialog.Init(request);
    dialog.show();
    EXPECT_FALSE(part<QLabel>(dialog, "RangeLb")->isVisible());
    field(dialog)->clear();
    // The same 1000 was refused above while the range was set, so taking it here shows that the
    // limit came from the range alone.
    TypeText(field(dialog), "1000");
    okButton(dialog)->click();
    EXPECT_EQ(dialog.inputResult().InpStr, "1000");
    EXPECT_FALSE(dialog.isVisible());
}

// What is no number, or no whole number for the whole-number kind, is refused by
// OK and Return with a German text, the dialog staying open: "50,5" never becomes
// 505, and "abc" (whose letters the field drops) never closes the box silently.
TEST_F(InputDialogTest, NoNumberAndNoWholeNumberAreRefusedByName) {
    struct Row {
        int kind;
        bool ranged;
        const char* typed;
        bool byReturn;
        const char* refusal; // empty: taken
    };
    // "abc" leaves the field empty and is refused just like "". "50,5" lies inside 0 to 100, so
    // with a range it is still refused for not being whole, while 500 is whole and gets the range
    // text.
    const std::vector<Row> rows = {
        {20, false, "50,5", false, "Bitte eine ganze Zahl eingeben"},
        {20, false, "50.5", true, "Bitte eine ganze Zahl eingeben"},
        {20, false, "abc", true, "Bitte eine ganze Zahl eingeben"},
        {20, false, "", false, "Bitte eine ganze Zahl eingeben"},
        {20, false, "-12", true, ""},
        {20, true, "50,5", false, "Bitte eine ganze Zahl eingeben"},
        {20, true, "50", true, ""},
        {20, true, "500", false, "Erlaubt sind Werte von 0 bis 100"},
        {30, false, "abc", true, "Bitte eine Zahl eingeben"},
        {30, false, "50,5", true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.kind) + " " + r.typed);
        TEingabeF::Request request;
        request.InpArt = r.kind;
        // The start text is a valid number on purpose: if OK fell back to it when the field is
        // empty, the rows with "" and "abc" would be taken and the test would fail.
        request.InpStr = "7";
        if (r.ranged) request.Range = TEingabeF::Request::NumberRange{0, 100};
        dialog.Init(request);
        dialog.show();
        field(dialog)->clear();
        TypeText(field(dialog), r.typed);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // Return in the field has to pass the same checks as the OK button, so the rows are spread
        // over both ways.
        if (r.byReturn) QTest::keyClick(field(dialog), Qt::Key_Return);
        else okButton(dialog)->click();
        const bool taken = std::string(r.refusal).empty();
        EXPECT_EQ(accepted.count(), taken ? 1 : 0);
        EXPECT_EQ(dialog.isVisible(), !taken);
        if (!taken) EXPECT_EQ(statusBar(dialog)->currentMessage(), QString::fromUtf8(r.refusal));
        else EXPECT_EQ(dialog.inputResult().InpStr, QString::fromLatin1(r.typed));
        dialog.hide();
    }
}

// The box shows a value that changes while it is open until the user types.
TEST_F(InputDialogTest, TheStartTextFollowsUntilTheUserTypes) {
    TEingabeF::Request request;
    request.InpArt = 20;
    request.InpStr = "55";
    dialog.Init(request);
    dialog.show();
    dialog.followStartText("70");
    EXPECT_EQ(field(dialog)->text(), "70");
    okButton(dialog)->click();
    // The new value replaces the start text too, so an untouched box can be told by its result
    // being equal to startText().
    EXPECT_EQ(dialog.inputResult().InpStr, dialog.startText());
    dialog.Init(request);
    dialog.show();
    field(dialog)->clear();
    TypeText(field(dialog), "60");
    // Typing has cut the link: neither the field nor the start text takes the 70. The result 60
    // then differs from the start text 55, which marks it as the user's own entry.
    dialog.followStartText("70");
    EXPECT_EQ(field(dialog)->text(), "60");
    okButton(dialog)->click();
    EXPECT_EQ(dialog.inputResult().InpStr, "60");
    EXPECT_EQ(dialog.startText(), "55");
}

// The name box opens at the mouse, wholly on the screen also at its edges.
TEST_F(InputDialogTest, InputTextOpensWhollyOnTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The bottom right corner is the hard case, because a window opened with its top left corner
    // there would hang over two edges.
    for (const QPoint at : {available.bottomRight(), available.topLeft(), available.center()}) {
        QCursor::setPos(at);
        ScriptedDialogs script;
        script.expect([&](QDialog& d) {
            // Checked inside the script because the dialog is open only while InputText runs.
            // frameGeometry includes the title bar and border, which geometry would leave out.
            EXPECT_TRUE(available.contains(d.frameGeometry())) << at.x() << "," << at.y();
            cancelButton(d)->click();
        });
        QString text;
        InputText(dialog, "Neues Projekt", "Name:", text, 0, 32);
    }
    // Fixed numbers make the placing independent of the real screen. A 300 by 200 window at 700,
    // 550 would end at 1000, 750, so it moves back to 800 - 300 = 500 and 600 - 200 = 400. A
    // window larger than the screen goes to the top left corner.
    const QRect screen(0, 0, 800, 600);
    EXPECT_EQ(PlacedOnScreen({300, 200}, {700, 550}, screen), QPoint(500, 400));
    EXPECT_EQ(PlacedOnScreen({300, 200}, {-50, -20}, screen), QPoint(0, 0));
    EXPECT_EQ(PlacedOnScreen({300, 200}, {100, 100}, screen), QPoint(100, 100));
    EXPECT_EQ(PlacedOnScreen({900, 700}, {100, 100}, screen), QPoint(0, 0));
}

TEST(ExtListBox, DropMovesTheSelectedEntry) {
    TExtListBox list;
    list.resize(200, 400);
    list.show();
    list.addItems({"a", "b", "c", "d", "e", "f"});
    const int row = list.sizeHintForRow(0);
    list.setCurrentRow(1);
    // Half a row is added to hit the middle of row 4, which holds "e". Taking "b" out of row 1
    // moves the later entries up by one, so landing before "e" means index 3: a, c, d, b, e, f.
    ExtListBoxTestAccess::dropAt(list, 4 * row + row / 2); // onto the row of index 4
    EXPECT_EQ(list.item(3)->text(), "b");
    EXPECT_EQ(list.currentRow(), 3);
    // Dropping "a" below the last row appends it, giving c, d, b, e, f, a. That order is why "c"
    // is expected on top at the end.
    list.setCurrentRow(0);
    ExtListBoxTestAccess::dropAt(list, 20 * row); // below the last row
    EXPECT_EQ(list.item(5)->text(), "a");
    list.setCurrentRow(-1);
    ExtListBoxTestAccess::dropAt(list, 0); // nothing selected: nothing moves
    EXPECT_EQ(list.item(0)->text(), "c");
}

TEST(ExtMemo, LineQueries) {
    TExtMemo memo;
    memo.setPlainText("eins\nzwei drei\n\nvier");
    EXPECT_EQ(memo.GetIndex(1), 5);
    EXPECT_EQ(memo.GetLine(7), 1);
    EXPECT_EQ(memo.GetLength(7), 9);
    EXPECT_EQ(memo.GetLength(15), 0);
    EXPECT_EQ(memo.GetIndex(9), -1);
}

} // namespace

namespace {

TEST(SystemQueries, KeyStateFollowsPressAndRelease) {
    // The widget is neither shown nor focused: the key state follows events delivered through the
    // application, whatever their target. IsKeyDown takes only the key, so the release also keeps
    // F5 from staying down for later tests.
    QWidget target;
    EXPECT_FALSE(IsKeyDown(Qt::Key_F5));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_TRUE(IsKeyDown(Qt::Key_F5));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &release);
    EXPECT_FALSE(IsKeyDown(Qt::Key_F5));
    // The height depends on the desktop the test runs on, so only a negative result is ruled out.
    EXPECT_GE(TaskbarHeight(), 0);
}

} // namespace
