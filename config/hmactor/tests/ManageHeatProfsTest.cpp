// The switching profiles window: values chosen in the grid, OK writes all seven
// profiles (kept in the settings and the saved project), Cancel writes nothing.

#include "config/hmactor/ManageHeatProfsF.h"
#include "config/hmactor/tests/ActorFixture.h"

#include <QComboBox>
#include <QDirIterator>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

namespace quintor {

namespace {

// Drives the profiles window with real mouse clicks on the grid and choices from the list laid
// over the clicked cell. open() must run first, since it sets the grid and list pointers that the
// other helpers use. Edits stay in the window until OK writes them to the settings text, where a
// profile is its AUS value, a slash, its EIN value and a semicolon.
class ManageHeatProfsTest : public ActorFixture {
protected:
    // grid and list point to children of the returned window, so they are valid only while the
    // caller keeps it.
    std::unique_ptr<TManageHeatProfsF> open() {
        auto window = std::make_unique<TManageHeatProfsF>(model.EinstData.HeatProfs);
        window->show();
        grid = window->findChild<QTableWidget*>(QStringLiteral("HeatProfGd"));
        list = window->findChild<QComboBox*>(QStringLiteral("TempDiffCB"));
        return window;
    }
    // Clicks the cell (row 1..7, column 1 AUS or 2 EIN).
    void clickCell(int row, int column) {
        // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not
        // to the table. Profile rows count from 1 and grid rows from 0, hence row - 1.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(row - 1, column)).center());
    }
    // Chooses text from the list laid over the clicked cell.
    void choose(const QString& text) {
        ASSERT_TRUE(list->isVisible());
        const int at = list->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        list->setCurrentIndex(at);
        // setCurrentIndex() does not emit activated, which Qt sends for a choice by the user, so
        // the test emits it.
        emit list->activated(at);
    }
    QString cell(int row, int column) const { return grid->item(row - 1, column)->text(); }

    QTableWidget* grid = nullptr;
    QComboBox* list = nullptr;
};

TEST_F(ManageHeatProfsTest, AllBlankGridAndOKStoresSevenEmptyProfilesInSettingsAndProject) {
    model.EinstData.HeatProfs = QStringLiteral("-0,5/+0,5;/;+0,2/-0,2;");
    auto window = open();
    EXPECT_EQ(cell(1, 1), QStringLiteral("-0,5"));
    EXPECT_EQ(cell(3, 2), QStringLiteral("-0,2"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("AUS"));
    picture(*window, QStringLiteral("ManageHeatProfsF"));
    // These are the four filled cells: profile 2 is blank from the start, and profiles 4 to 7 are
    // not in the text.
    for (const auto& [row, column] : {std::pair{1, 1}, {1, 2}, {3, 1}, {3, 2}}) {
        clickCell(row, column);
        choose(QStringLiteral(" "));
    }
    window->findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(model.EinstData.HeatProfs, QStringLiteral("/;/;/;/;/;/;/;"));

    SaveSettings(model, settings);
    QStringList inis;
    for (QDirIterator it(folder.path() + QStringLiteral("/config"), {QStringLiteral("Quintorix.ini")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        inis << it.next();
    ASSERT_EQ(inis.size(), 1);
    QFile ini(inis.front());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    // The value stands in quotes because a bare semicolon would start a comment in the ini file.
    EXPECT_TRUE(text.contains("HEATPROFS=\"/;/;/;/;/;/;/;\"")) << text.mid(text.indexOf("HEAT") - 10, 80).toStdString();
    EXPECT_EQ(savedValues(QStringLiteral("HEATPR=")), QStringList({QStringLiteral("/;/;/;/;/;/;/;")}));
}

TEST_F(ManageHeatProfsTest, ChosenOffsetsAreWrittenPerProfile) {
    auto window = open();
    clickCell(2, 1);
    choose(QStringLiteral("-0,3"));
    clickCell(2, 2);
    choose(QStringLiteral("+0,2"));
    clickCell(7, 2);
    choose(QStringLiteral("+3,0"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("-0,3"));
    window->findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
    // Profile 7 has a blank AUS value, so its entry begins with the slash: /+3,0. The untouched
    // profiles are written as a bare slash to keep the positions.
    EXPECT_EQ(model.EinstData.HeatProfs, QStringLiteral("/;-0,3/+0,2;/;/;/;/;/+3,0;"));
}

TEST_F(ManageHeatProfsTest, CancelAfterEditsChangesNothing) {
    model.EinstData.HeatProfs = QStringLiteral("-0,5/+0,5;");
    auto window = open();
    clickCell(1, 1);
    choose(QStringLiteral("-1,0"));
    clickCell(4, 2);
    choose(QStringLiteral("+0,4"));
    window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    EXPECT_EQ(window->result(), QDialog::Rejected);
    // The text also keeps its short form with one profile; it is not filled up to seven.
    EXPECT_EQ(model.EinstData.HeatProfs, QStringLiteral("-0,5/+0,5;"));
}

TEST_F(ManageHeatProfsTest, AClickedCellSelectsItsValueOrZero) {
    model.EinstData.HeatProfs = QStringLiteral("+0,3/0.7;");
    auto window = open();
    clickCell(1, 1);
    EXPECT_EQ(list->currentText(), QStringLiteral("+0,3"));
    // 0.7 has a point where the list entries have a comma, so the list falls back to 0,0. Leaving
    // the cell then stores that text, as the last check shows.
    clickCell(1, 2); // another separator: not in the list
    EXPECT_EQ(list->currentText(), QStringLiteral("0,0"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("+0,3")); // leaving the first cell kept its value
    clickCell(1, 0);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(cell(1, 2), QStringLiteral("0,0"));
}

} // namespace

} // namespace quintor
