// The time-table page on its own: which objects offer it, its value choices,
// the editors laid over the cells and the rows written on OK.
#include "config/objedit/tests/ObjEditTestSupport.h"
#include "config/objedit/TimeTablePage.h"

#include "config/model/NewObject.h"
#include "config/model/ObjectTimeTable.h"
#include "config/model/TypeTables.h"
#include "testsupport/config/QueuedPrompts.h"
#include "controls/ClockInpE.h"
#include "testsupport/qt/WindowChild.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Exercises TTimeTablePage without the object editor around it. A test creates an object of some
// type, lets the page load its rows, fills cells through the editors laid over the grid and calls
// apply(), after which the rows are read back as text from the object's TimeTabList. The fixture
// gives every test its own model and prompt queue; the queue records messages and button sets and
// hands out prepared answers.
class TimeTablePage : public ::testing::Test {
protected:
    TimeTablePage() {
        PrepareTypedModel(m, prompts);
    }
    ~TimeTablePage() override { m.setPrompts(nullptr); }
    PPSObj make(const QString& name, const QString& type) {
        return CreateNewObject(m, PlanNewObject(name, type), name);
    }
    // A failed ASSERT ends this helper, not the test. Column 0 uses the value box, any other
    // column the day box.
    void chooseValue(TTimeTablePage& p, int row, int column, const QString& text) {
        p.selectCell(row, column);
        auto* box = column == 0 ? p.valueBox() : p.dayBox();
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }
    void typeTime(TTimeTablePage& p, int row, int column, const QString& typed) {
        p.selectCell(row, column);
        TClockInpE* edit = column == 2 ? p.clockEdit() : p.durationEdit();
        // isVisibleTo asks whether the editor would show if the grid did, so the check also holds
        // in tests that never show the page.
        ASSERT_TRUE(edit->isVisibleTo(p.grid()));
        edit->selectAll();
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, typed);
    }
    // Declared before m and so destroyed after it; the destructor also detaches it from the model.
    QueuedPrompts prompts;
    ProjectModel m;
};

TEST_F(TimeTablePage, ASwitchGetsItsRowsWithDurationsAndSunTimes) {
    const PPSObj lamp = make(u"Licht_Garten"_s, u"Schalter"_s);
    lamp->ValCode = 2; // a plain switch: with durations
    TTimeTablePage page(m, lamp);
    page.resize(420, 300);
    ASSERT_TRUE(page.offered());
    page.load();
    // Value, day, time and duration. The dimmer and the macro below have three columns, as they
    // take no duration.
    EXPECT_EQ(page.columns(), 4);
    EXPECT_EQ(page.grid()->horizontalHeaderItem(3)->text(), u"Dauer"_s);
    chooseValue(page, 0, 0, u"an"_s);
    chooseValue(page, 0, 1, u"Montag-Freitag"_s);
    typeTime(page, 0, 2, u"063000"_s);
    typeTime(page, 0, 3, u"001500"_s);
    chooseValue(page, 1, 0, u"aus"_s);
    chooseValue(page, 1, 1, u"Täglich"_s);
    // Two letters are enough for a sun time: "SU" is stored as Sonnenuntergang, and "SA" in the
    // macro test as Sonnenaufgang.
    typeTime(page, 1, 2, u"SU"_s);
    // A duration for "aus" is refused.
    page.selectCell(1, 3);
    EXPECT_EQ(prompts.messages.value(0), TimeTableTexts::offForDuration());
    EXPECT_EQ(page.shownEditor(), nullptr);
    // An impossible time keeps the cell.
    chooseValue(page, 2, 1, u"Sonntag"_s);
    // The time is checked when the cell is left, so the message comes with the next selectCell.
    // Row 2 then has a day but no time, and apply() leaves it out: two rows are stored, not three.
    typeTime(page, 2, 2, u"25"_s);
    page.selectCell(2, 0);
    EXPECT_EQ(prompts.messages.value(1), TimeTableTexts::invalidTime());
    EXPECT_EQ(page.cellText(2, 2), u""_s);
    page.show();
    picture(page, u"time-table-page"_s);
    page.apply();
    ASSERT_TRUE(lamp->TimeTabList);
    EXPECT_EQ(lamp->TimeTabList->texts(),
              (QStringList{u"an;Montag-Freitag;06:30:00;00:15:00"_s, u"aus;Täglich;Sonnenuntergang;"_s}));
    EXPECT_TRUE(lamp->SysVars.contains(u"Zeittabelle&4&1&0&1&"_s));
}

TEST_F(TimeTablePage, AMacroHasNoValueColumnAndStoresABlankValue) {
    const PPSObj evening = make(u"Abend"_s, u"Makro"_s);
    TTimeTablePage page(m, evening);
    ASSERT_TRUE(page.offered());
    page.load();
    EXPECT_EQ(page.columns(), 3);
    // The value column is hidden, not removed, so day and time keep the indices 1 and 2 although
    // columns() says 3.
    EXPECT_TRUE(page.grid()->isColumnHidden(0));
    page.selectCell(0, 0);
    EXPECT_EQ(page.currentColumn(), 1); // moved past the hidden value
    chooseValue(page, 0, 1, u"Samstag/Sonntag"_s);
    typeTime(page, 0, 2, u"SA"_s);
    page.apply();
    // The value is stored as a single blank, which keeps the day and the time in their usual
    // fields.
    EXPECT_EQ(evening->TimeTabList->texts(), QStringList{u" ;Samstag/Sonntag;Sonnenaufgang;"_s});
}

TEST_F(TimeTablePage, ExistingRowsAreShownAndDeleted) {
    const PPSObj dimmer = make(u"Dimmer_1"_s, u"Dimmer"_s);
    // The value choices run from 0 to maxVal, which makes 101 entries for 100.
    dimmer->maxVal = 100;
    for (const char* row : {"10;Täglich;07:00:00", "50;Montag;08:00:00", "0;Dienstag;Sonnenaufgang"})
        dimmer->timeTable().add(QString::fromUtf8(row));
    TTimeTablePage page(m, dimmer);
    page.load();
    EXPECT_EQ(page.columns(), 3);
    EXPECT_EQ(page.cellText(1, 0), u"50"_s);
    EXPECT_EQ(page.valueBox()->count(), 101);
    // DelBtn removes the row of the selected cell and the rows below move up, so the 50 from row 1
    // is then found in row 0.
    page.selectCell(0, 1);
    child<QAbstractButton>(page, "DelBtn")->click();
    EXPECT_EQ(page.cellText(0, 0), u"50"_s);
    // The first DelAllBtn click is answered with Cancel and must change nothing; the second gets
    // Ok and empties the table.
    prompts.answers.push_back(MessageAnswer::Cancel);
    child<QAbstractButton>(page, "DelAllBtn")->click();
    EXPECT_EQ(page.cellText(0, 0), u"50"_s);
    EXPECT_EQ(prompts.buttonsShown.back(), MessageButtons::OkCancelDefaultCancel); // Return keeps
    prompts.answers.push_back(MessageAnswer::Ok);
    child<QAbstractButton>(page, "DelAllBtn")->click();
    // An emptied grid still offers 13 rows to fill in.
    EXPECT_EQ(page.rowCount(), 13);
    page.apply();
    EXPECT_TRUE(dimmer->TimeTabList->isEmpty());
    EXPECT_TRUE(dimmer->SysVars.contains(u"Zeittabelle"_s));
}

TEST_F(TimeTablePage, TabMovesOnAndTheTimeLeadsToTheNextRow) {
    const PPSObj dimmer = make(u"Dimmer_2"_s, u"Dimmer"_s);
    dimmer->maxVal = 10;
    TTimeTablePage page(m, dimmer);
    page.show();
    page.load();
    chooseValue(page, 0, 0, u"7"_s);
    // Tab takes the choice from the editor into the cell and opens the editor of the next column.
    QTest::keyClick(page.valueBox(), Qt::Key_Tab);
    EXPECT_EQ(page.cellText(0, 0), u"7"_s);
    EXPECT_EQ(page.currentColumn(), 1);
    EXPECT_EQ(page.shownEditor(), page.dayBox());
    // No day was chosen here, yet the stored row says Täglich: leaving the box untouched takes its
    // preset.
    QTest::keyClick(page.dayBox(), Qt::Key_Tab);
    EXPECT_EQ(page.currentColumn(), 2);
    QTest::keyClicks(page.clockEdit(), u"071500"_s);
    QTest::keyClick(page.clockEdit(), Qt::Key_Tab);
    EXPECT_EQ(page.cellText(0, 2), u"07:15:00"_s);
    EXPECT_EQ(page.currentRow(), 1); // three columns: on to the next row
    EXPECT_EQ(page.currentColumn(), 0);
    page.apply();
    EXPECT_EQ(dimmer->TimeTabList->texts(), QStringList{u"7;Täglich;07:15:00;"_s});
}

TEST_F(TimeTablePage, LockedTablesCannotBeEdited) {
    const PPSObj lamp = make(u"Lampe"_s, u"Licht"_s);
    TTimeTablePage page(m, lamp);
    page.load();
    page.setLocked(true);
    EXPECT_FALSE(page.grid()->isEnabled());
    // An object of type Zahl gets no time table at all, locked or not.
    const PPSObj number = make(u"Zahl_1"_s, u"Zahl"_s);
    EXPECT_FALSE(TTimeTablePage(m, number).offered());
}

} // namespace

} // namespace quintor
