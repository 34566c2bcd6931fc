// The switching table: its in-place editors, the rows it stores and how it opens.

#include "config/devedit/SwitchTable.h"
#include "testsupport/windows/DevEditFixture.h"
#include "controls/ClockInpE.h"
#include "testsupport/qt/FieldKeys.h"
#include "testsupport/qt/WindowChild.h"

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>

namespace quintor {

// The row the table's buttons act on, set without opening the row's editor.
struct SwitchTableTestAccess {
    static void setRow(TSwitchTable& table, int row) { table.AktSteGridRow = row; }
};

namespace {

class SwitchTableTest : public DevEditFixture {
protected:
    // The base set-up runs first because the object and the table are both built on model. The
    // values and the duration column are set before load, so each test starts from a shown table
    // that already has both.
    void SetUp() override {
        DevEditFixture::SetUp();
        obj = CreateObj(model, QStringLiteral("Lampe"), true, false);
        table = std::make_unique<TSwitchTable>(model);
        table->setValues({QStringLiteral("aus"), QStringLiteral("ein")});
        table->setDurationColumn(true);
        table->resize(400, 300);
        table->show();
        table->load(*obj);
    }
    void TearDown() override {
        // The table goes first, since it was constructed with the model that the base fixture
        // provides.
        table.reset();
        DevEditFixture::TearDown();
    }
    // Chooses value in the editor of (column, row) and leaves it.
    void chooseIn(int column, int row, const QString& value) {
        // Selecting the cell is what opens its editor; column 0 uses ValCB and any other column
        // TagCB. A failed ASSERT ends only this helper, so the calling test runs on. A value
        // missing from the list makes findText return -1, which clears the choice.
        table->SelectCell(column, row);
        QComboBox* box = column == 0 ? child<QComboBox>(*table, "ValCB") : child<QComboBox>(*table, "TagCB");
        ASSERT_TRUE(box->isVisible());
        box->setCurrentIndex(box->findText(value));
        ChooseShown(box);
    }
    void typeTime(int column, int row, const QString& keys) {
        // Column 2 opens ClockEdt, any other column DauerEdt. The cursor goes to position 0 so
        // that the keys fill the field from its start: "063010" without colons becomes 06:30:10.
        table->SelectCell(column, row);
        TClockInpE* edit = column == 2 ? child<TClockInpE>(*table, "ClockEdt") : child<TClockInpE>(*table, "DauerEdt");
        ASSERT_TRUE(edit->isVisible());
        edit->setCursorPosition(0);
        TypeText(edit, keys);
        PressReturn(edit);
    }

    PPSObj obj;
    // Owned through a pointer so that TearDown decides when the table is destroyed.
    std::unique_ptr<TSwitchTable> table;
};

// Rows count from 1, and the columns are value, day, time and duration. Row 1 is full, row 2 lacks
// its time and is dropped, and row 3 lacks only its duration, so its text ends with an empty last
// field.
TEST_F(SwitchTableTest, StoresCompleteRowsAndMarksTheObjectOnce) {
    chooseIn(0, 1, QStringLiteral("ein"));
    chooseIn(1, 1, QStringLiteral("Montag"));
    typeTime(2, 1, QStringLiteral("063010"));
    typeTime(3, 1, QStringLiteral("001500"));
    chooseIn(0, 2, QStringLiteral("ein"));
    chooseIn(1, 2, QStringLiteral("Täglich")); // no time: not stored
    chooseIn(0, 3, QStringLiteral("ein"));
    chooseIn(1, 3, QStringLiteral("Samstag/Sonntag"));
    typeTime(2, 3, QStringLiteral("SA"));
    table->store(*obj);
    // Storing again must neither repeat the rows nor add a second Zeittabelle entry to SysVars.
    table->store(*obj);
    EXPECT_EQ(obj->timeTable().texts(),
              QStringList({QStringLiteral("ein;Montag;06:30:10;00:15:00"),
                           QStringLiteral("ein;Samstag/Sonntag;Sonnenaufgang;")}));
    EXPECT_EQ(obj->SysVars, QStringLiteral("Zeittabelle&4&1&0&1&"));

    // The sunrise cell opens as "SA" again.
    table->load(*obj);
    // The sunrise entry was typed in row 3 but comes back in row 2, because the incomplete row was
    // not stored.
    table->SelectCell(2, 2);
    EXPECT_EQ(child<TClockInpE>(*table, "ClockEdt")->displayText().left(2), QStringLiteral("SA"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    DevEditFixture::picture(*table, QStringLiteral("SwitchTable"));
}

TEST_F(SwitchTableTest, OffClearsTheDurationAndRefusesOne) {
    chooseIn(0, 1, QStringLiteral("ein"));
    chooseIn(1, 1, QStringLiteral("Montag"));
    typeTime(2, 1, QStringLiteral("120000"));
    typeTime(3, 1, QStringLiteral("010000"));
    ASSERT_EQ(table->cell(3, 1), QStringLiteral("01:00:00"));
    // Choosing "aus" is enough to empty the duration; column 3 is not opened for it.
    chooseIn(0, 1, QStringLiteral("aus"));
    EXPECT_EQ(table->cell(3, 1), QString());
    const int rows = table->rowCount();
    // The refusal shows one message and opens no editor. Column 0 is still current from the last
    // chooseIn.
    table->SelectCell(3, 1);
    EXPECT_FALSE(child<TClockInpE>(*table, "DauerEdt")->isVisible());
    EXPECT_EQ(prompts.messages, QStringList(QStringLiteral("Ausschalten für eine bestimmte Dauer wird nicht unterstützt")));
    EXPECT_EQ(table->rowCount(), rows);
    EXPECT_EQ(table->cursorColumn(), 0); // the cursor stays where it was
}

// Without any value to choose, leaving the value cell keeps the value it holds.
TEST_F(SwitchTableTest, AValueCellWithoutChoicesKeepsItsValue) {
    // With an empty list "55" matches no choice, so an editor that wrote back its own selection
    // would lose the value.
    table->setValues({});
    obj->timeTable().add(QStringLiteral("55;Täglich;07:00:00;"));
    table->load(*obj);
    table->SelectCell(0, 1);
    LeaveField(child<QWidget>(*table, "ValCB"));
    table->SelectCell(1, 1);
    LeaveField(child<QWidget>(*table, "TagCB"));
    table->store(*obj);
    EXPECT_EQ(obj->timeTable().texts(), QStringList(QStringLiteral("55;Täglich;07:00:00;")));
}

TEST_F(SwitchTableTest, InvalidAndEmptyTimes) {
    // setCell fills the cell directly, which gives the editor an old value to replace or keep.
    table->setCell(2, 1, QStringLiteral("08:00:00"));
    table->SelectCell(2, 1);
    child<TClockInpE>(*table, "ClockEdt")->setText(QString());
    PressReturn(child<QWidget>(*table, "ClockEdt"));
    EXPECT_EQ(table->cell(2, 1), QString()); // the empty pattern empties the cell

    table->setCell(3, 1, QStringLiteral("00:10:00"));
    table->SelectCell(3, 1);
    // An incomplete time is rejected and the old duration stays. The exact message list also
    // proves that emptying the time above raised no prompt.
    child<TClockInpE>(*table, "DauerEdt")->setText(QStringLiteral("00:7"));
    PressReturn(child<QWidget>(*table, "DauerEdt"));
    EXPECT_EQ(table->cell(3, 1), QStringLiteral("00:10:00"));
    EXPECT_EQ(prompts.messages, QStringList(QStringLiteral("Ungültige Uhrzeit")));
}

TEST_F(SwitchTableTest, RowCountFollowsTheListAndTheCursor) {
    EXPECT_EQ(table->rowCount(), TSwitchTable::kMinRows);
    for (int i = 0; i < 20; ++i)
        obj->timeTable().add(QStringLiteral("ein;Täglich;%1:00:00;").arg(i, 2, 10, QLatin1Char('0')));
    // A second table takes the 20 entries; the fixture's table is not reloaded and keeps its
    // minimum size for the steps below.
    TSwitchTable fresh(model);
    fresh.load(*obj);
    // Entry i lands in row i + 1, so the entries fill rows 1 to 20. Row 0 and one free row after
    // them make 22.
    EXPECT_EQ(fresh.rowCount(), 22);
    EXPECT_EQ(fresh.cell(2, 20), QStringLiteral("19:00:00"));

    // Selecting a cell of the last row adds one; deleting keeps at least 14.
    table->SelectCell(0, table->rowCount() - 1);
    EXPECT_EQ(table->rowCount(), TSwitchTable::kMinRows + 1);
    table->setCell(0, 1, QStringLiteral("ein"));
    table->setCell(0, 2, QStringLiteral("aus"));
    // The selection above left the last row current, so the row to delete is set by hand. Deleting
    // row 1 moves "aus" up from row 2 and takes the count back to the minimum.
    SwitchTableTestAccess::setRow(*table, 1);
    ClickChild(*table, "DelBtn");
    EXPECT_EQ(table->cell(0, 1), QStringLiteral("aus"));
    EXPECT_EQ(table->rowCount(), TSwitchTable::kMinRows);
    ClickChild(*table, "DelBtn");
    EXPECT_EQ(table->rowCount(), TSwitchTable::kMinRows);

    // "Alle löschen" asks first; Cancel keeps the rows.
    table->setCell(0, 3, QStringLiteral("ein"));
    // The answer must be in place before the click, because the prompt is answered while the click
    // is handled.
    prompts.answers = {MessageAnswer::Cancel};
    ClickChild(*table, "DelAllBtn");
    EXPECT_EQ(table->cell(0, 3), QStringLiteral("ein"));
    EXPECT_EQ(prompts.buttonsShown.back(), MessageButtons::OkCancelDefaultCancel); // Return keeps
    prompts.answers = {MessageAnswer::Ok};
    ClickChild(*table, "DelAllBtn");
    EXPECT_EQ(table->cell(0, 3), QString());
}

TEST_F(SwitchTableTest, TabMovesToTheNextColumn) {
    table->SelectCell(0, 1);
    // Index 1 is "ein", the second of the values given in SetUp.
    child<QComboBox>(*table, "ValCB")->setCurrentIndex(1);
    QTest::keyClick(child<QComboBox>(*table, "ValCB"), Qt::Key_Tab);
    EXPECT_EQ(table->cell(0, 1), QStringLiteral("ein"));
    EXPECT_TRUE(child<QComboBox>(*table, "TagCB")->isVisible());
    EXPECT_EQ(table->cursorColumn(), 1);
}

TEST_F(SwitchTableTest, MouseAndKeysEditTheCells) {
    // The window has to be active for real keyboard focus; the last step relies on the time field
    // losing it.
    QApplication::setActiveWindow(table.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(table.get(), 10000));
    auto click = [&](int column, int row) {
        auto* grid = child<QTableWidget>(*table, "SteGrid");
        // Table rows count from 1 but the grid's model from 0, hence row - 1. visualRect gives
        // viewport coordinates, so the click goes to the viewport and not to the grid.
        const QRect rect = grid->visualRect(grid->model()->index(row - 1, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    };
    click(1, 1);
    ASSERT_TRUE(child<QComboBox>(*table, "TagCB")->isVisible());
    // The cell follows the box at once, while its editor is still open.
    QTest::keyClick(child<QComboBox>(*table, "TagCB"), Qt::Key_Down); // Sonntag -> Montag
    EXPECT_EQ(table->cell(1, 1), QStringLiteral("Montag"));
    click(2, 1);
    ASSERT_TRUE(child<TClockInpE>(*table, "ClockEdt")->isVisible());
    // No Return is sent here, so only the click on another cell can store the time.
    QTest::keyClicks(child<TClockInpE>(*table, "ClockEdt"), QStringLiteral("070005"));
    click(0, 2); // leaving the time field stores it
    EXPECT_EQ(table->cell(2, 1), QStringLiteral("07:00:05"));
    EXPECT_TRUE(child<QComboBox>(*table, "ValCB")->isVisible());
    EXPECT_FALSE(child<TClockInpE>(*table, "ClockEdt")->isVisible());
}

} // namespace

} // namespace quintor
