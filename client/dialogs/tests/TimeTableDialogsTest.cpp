// The time-table dialogs' in-cell editing without an engine.

#include "client/dialogs/AnwSimTabF.h"
#include "client/dialogs/MakroTimesTabF.h"
#include "client/dialogs/ObjTimeTableF.h"
#include "client/dialogs/tests/DialogTestSupport.h"
#include "controls/ClockInpE.h"
#include "testsupport/qt/WindowChild.h"

#include <QComboBox>
#include <QPushButton>

namespace lumara {

namespace {

using DialogTest::Script;

// A switch with the values "aus" and "an". Its number 4 matches the 4 in the tables below, which
// tie their rows to an object by that number.
TPSObj Switch(int valCode = 2) {
    TPSObj obj;
    obj.ObjIdxMain = 4;
    obj.ObjNam = QStringLiteral("Pumpe");
    obj.ObjKind = u'U';
    obj.ValCode = static_cast<std::uint16_t>(valCode);
    obj.TypInfo = QStringLiteral("1Z:aus;2Z:an;");
    return obj;
}

// One entry an hour, times being seconds since midnight: Table(2) gives
// "2;4;127&0&0&an;127&3600&0&an;", so entry 1 starts at 01:00:00.
QString Table(int entries) {
    QString text = QString::number(entries) + QStringLiteral(";4;");
    for (int i = 0; i < entries; ++i)
        text += QStringLiteral("127&%1&0&an;").arg(3600 * i);
    return text;
}

TEST(ObjTimeTableF, DurationColumnSunTimesAndOff) {
    TPSObj obj = Switch();
    // The entry reads 25200 seconds, 07:00:00, for 600 seconds, which the fourth column shows as
    // 00:10:00.
    TObjTimeTableF dialog(nullptr, obj, QStringLiteral("1;4;62&25200&600&an;"), true);
    dialog.show();
    EXPECT_EQ(dialog.columnCount(), 4);
    EXPECT_EQ(dialog.cellText(0, 3), QStringLiteral("00:10:00"));
    dialog.selectCell(0, 2);
    dialog.clockEdit()->setText(QStringLiteral("SU"));
    // Selecting another cell closes the open editor and takes over its text, so the result can be
    // read only after this move.
    dialog.selectCell(0, 0);
    EXPECT_EQ(dialog.cellText(0, 2), QStringLiteral("Sonnenuntergang"));
    dialog.valueChoice()->setCurrentText(QStringLiteral("aus"));
    dialog.selectCell(0, 1);
    EXPECT_EQ(dialog.cellText(0, 3), QString()); // "aus" clears the duration
    Script script;
    // The refusal appears while the cell is being selected, so it is scripted beforehand.
    script.expectMessage();
    dialog.selectCell(0, 3);
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Ausschalten für eine bestimmte Dauer wird nicht unterstützt")});
    EXPECT_EQ(dialog.openEditor(), nullptr);
    ClickChild(dialog, "OKBt");
    // The value is written as a number, 0 for "aus", and the cleared duration as 0. Sunset is
    // written as 90002, beyond the 86400 seconds of a day, so it cannot be mistaken for a clock
    // time.
    EXPECT_EQ(dialog.allData(), QStringLiteral("O&Pumpe&1;0&62&90002&0;"));
}

TEST(ObjTimeTableF, InvalidTimeKeepsTheCell) {
    TPSObj obj = Switch(0);
    TObjTimeTableF dialog(nullptr, obj, QStringLiteral("1;4;127&3600&0&an;"), false);
    dialog.show();
    EXPECT_EQ(dialog.columnCount(), 3);
    dialog.selectCell(0, 2);
    // An incomplete time is refused on leaving the cell, and the old 3600 seconds stay as
    // 01:00:00.
    dialog.clockEdit()->setText(QStringLiteral("10"));
    Script script;
    script.expectMessage();
    dialog.selectCell(0, 1);
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Ungültige Uhrzeit")});
    EXPECT_EQ(dialog.cellText(0, 2), QStringLiteral("01:00:00"));
}

TEST(ObjTimeTableF, DeletingKeepsSmallGridsAndShrinksLargeOnes) {
    // The grid has one row more than entries. Deleting from 8 entries keeps the 9 rows, while 18
    // entries go from 19 rows to 18.
    struct Case {
        int entries, rowsAfter;
    } cases[] = {{8, 9}, {18, 18}};
    for (const Case& c : cases) {
        TPSObj obj = Switch(0);
        TObjTimeTableF dialog(nullptr, obj, Table(c.entries), false);
        ASSERT_EQ(dialog.rowCount(), c.entries + 1);
        dialog.selectCell(1, 1);
        dialog.leaveEditor();
        ClickChild(dialog, "DelBtn");
        EXPECT_EQ(dialog.rowCount(), c.rowsAfter) << c.entries;
        // The entry for 02:00:00 has moved up into the deleted row.
        EXPECT_EQ(dialog.cellText(1, 2), QStringLiteral("02:00:00"));
    }
    TPSObj obj = Switch(0);
    TObjTimeTableF dialog(nullptr, obj, Table(2), false);
    Script script;
    script.expectMessage();
    ClickChild(dialog, "DelBtn");
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Kein Eintrag ausgewählt")});
}

TEST(AnwSimTabF, ADeletedRowTakesItsObjectAlong) {
    PSObjList objects;
    objects.push_back(std::make_unique<TPSObj>(Switch()));
    objects.push_back(std::make_unique<TPSObj>(Switch()));
    // A second number lets the two rows refer to different objects.
    objects[1]->ObjIdxMain = 5;
    objects[1]->ObjNam = QStringLiteral("Licht");
    TAnwSimTabF dialog(nullptr, objects, QStringLiteral("2;4&127&3600&-1&0&-1&an;5&127&7200&-1&0&-1&an;"));
    ASSERT_EQ(dialog.rowCount(), 2);
    dialog.selectCell(0, 1);
    ClickChild(dialog, "DelBtn");
    ASSERT_EQ(dialog.rowCount(), 1);
    EXPECT_EQ(dialog.cellText(0, 3), QStringLiteral("Licht"));
    ClickChild(dialog, "OKBt");
    // Time and name must both come from the second row. If the objects did not follow the
    // deletion, 7200 would be sent with "Pumpe".
    EXPECT_EQ(dialog.allData().toStdString(), "1;127&7200&-1&Licht&1&0&-1;");
}

// A start at or after its end is refused with a German text naming the row, the
// dialog staying; sun times and an empty end are not compared.
TEST(AnwSimTabF, AStartNotBeforeItsEndIsRefused) {
    PSObjList objects;
    objects.push_back(std::make_unique<TPSObj>(Switch()));
    struct Case {
        QString from, to;
        bool refused;
    } cases[] = {{"21:00:00", "19:00:00", true}, {"19:00:00", "19:00:00", true}, {"19:00:00", "21:00:00", false},
                 {"SU", "23:00:00", false},      {"21:00:00", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toStdString() + " " + c.to.toStdString());
        // 68400 and 75600 seconds are 19:00:00 and 21:00:00, a valid pair before the edits.
        TAnwSimTabF dialog(nullptr, objects, QStringLiteral("1;4&127&68400&75600&900&2700&an;"));
        dialog.selectCell(0, 1);
        dialog.clockEdit(1)->setText(c.from);
        dialog.selectCell(0, 2);
        dialog.clockEdit(2)->setText(c.to);
        // Leaves the end cell so that its text is taken over before OK.
        dialog.selectCell(0, 0);
        Script script;
        if (c.refused) script.expectMessage();
        ClickChild(dialog, "OKBt");
        // Rejected is also the result of a dialog that has not been closed yet, which is the
        // refused case here.
        EXPECT_EQ(dialog.result(), c.refused ? QDialog::Rejected : QDialog::Accepted);
        if (c.refused) {
            ASSERT_EQ(script.messages.size(), 1);
            EXPECT_EQ(script.messages.first(),
                      QStringLiteral("Zeile 1: Der Beginn „%1“ liegt nicht vor dem Ende „%2“. Bitte eine frühere Zeit "
                                     "unter „zwischen“ oder eine spätere unter „und“ eintragen.")
                          .arg(c.from, c.to));
            EXPECT_TRUE(dialog.allData().startsWith(u"1;4&")); // nothing built: still the engine's text
        }
    }
}

// OK on rows as they came reports no change; an edited or deleted row does.
TEST(AnwSimTabF, ChangedOnlyAfterAnEdit) {
    PSObjList objects;
    objects.push_back(std::make_unique<TPSObj>(Switch()));
    const QString table = QStringLiteral("1;4&127&68400&75600&900&2700&an;");
    TAnwSimTabF untouched(nullptr, objects, table);
    untouched.selectCell(0, 4); // opened and left as it was
    untouched.selectCell(0, 1);
    ClickChild(untouched, "OKBt");
    EXPECT_FALSE(untouched.changed());
    TAnwSimTabF edited(nullptr, objects, table);
    edited.selectCell(0, 4);
    edited.valueChoice()->setCurrentText(QStringLiteral("aus"));
    edited.selectCell(0, 1);
    ClickChild(edited, "OKBt");
    EXPECT_TRUE(edited.changed());
    // The reply is ordered differently from the table received: the object's name replaces its
    // number and "aus" becomes 0.
    EXPECT_EQ(edited.allData().toStdString(), "1;127&68400&75600&Pumpe&0&900&2700;");
}

TEST(MakroTimesTabF, EmptyTableIsDisabledAndSendsNothing) {
    PSObjList objects;
    TMakroTimesTabF dialog(nullptr, objects, QStringLiteral("0;"));
    dialog.show();
    DialogTest::Shoot(dialog, QStringLiteral("lumara-makrotimestab-empty"));
    ClickChild(dialog, "OKBt");
    // An empty text tells the caller that there is nothing to send, even after OK.
    EXPECT_EQ(dialog.allData(), QString());
}

} // namespace

} // namespace lumara
