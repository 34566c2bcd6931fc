/*
 * Drives the list definition dialog cell by cell and compares the texts it stores, first alone and
 * then through the view editor, whose runListView hook stands in for the user. In the dialog's
 * grid, row 1 holds the headlines and entries start at row 2; column 0 is the row's label, column
 * 1 the name, and values start at column 2. Init fills the grid from a TListViewInfo, and pressOk
 * writes it back there and to the view's own grid, which has no label column. An entry reads kind,
 * name, number of values, then the value numbers, as in "O;Lampe;2;0;3;".
 */
#include "ViewFixture.h"

#include "config/model/ProjectFileWriter.h"
#include "config/viewedit/ListViewDefF.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>

#include <functional>
#include <vector>

namespace quintor {

namespace {

// dlg is declared last because Init hands it pointers to list and viewGrid; members are destroyed
// in reverse order, so both outlive it.
struct ListFixture : ViewFixture {
    TListViewInfo list;
    QTableWidget viewGrid;
    ListViewDefF dlg{m, [](TColor& c) {
                         c = clAqua;
                         return true;
                     },
                     [](TFontInfo& f) {
                         f.Size = 12;
                         return true;
                     }};
    ListFixture() {
        TPSObj* lamp = object(u"Lampe"_s, u'U');
        // Of these three values only Batt and Pegel are offered in the value box; Rssi, with 0 in
        // its last field, is not. It still counts in the numbering: Objektwert is 0, Batt 1 and
        // Pegel 3.
        lamp->SysVars = u"Batt&a&b&128;Rssi&a&b&0;Pegel&a&b&129;"_s;
        lamp->Groups.add(u"Licht"_s);
        object(u"Heizung"_s, u'N')->SysVars = u"Ventil&a&b&128;"_s;
        object(u"Makro"_s, u'M');
        m.GroupList.add(u"Licht"_s);
        m.GroupList.add(u"Leer"_s);
    }
    // A missing item and an empty one both give an empty string, so tests can ask for cells that
    // were never filled.
    QString cell(int r, int c) const {
        const QTableWidgetItem* it = child<QTableWidget>(dlg, "ShowGrid")->item(r, c);
        return it ? it->text() : QString();
    }
};

} // namespace

TEST(ListViewDef, ValuesAreStoredWithoutGapsAndGroupsOnlyWithMembers) {
    ListFixture f;
    // ColCount includes the name column, so 4 means a name and three values, in grid columns 1 to
    // 4. RowCount leaves out the headline row.
    f.list.ColCount = 4;
    f.list.RowCount = 4;
    f.dlg.Init(&f.list, &f.viewGrid);
    // Row 2: Lampe with values in the first and third value column.
    f.dlg.selectCell(2, 1);
    QComboBox* objects = child<QComboBox>(f.dlg, "ObjectListCB");
    // The dialog has not been shown yet, so isVisible() is false for its children; isVisibleTo()
    // tells whether the box would appear with it.
    ASSERT_TRUE(objects->isVisible() || objects->isVisibleTo(&f.dlg));
    EXPECT_EQ(child<QComboBox>(f.dlg, "ObjectListCB")->findText(u"Makro"_s), -1);
    f.dlg.chooseName(u"Lampe"_s);
    f.dlg.selectCell(2, 2);
    EXPECT_EQ(child<QComboBox>(f.dlg, "ValueCB")->count(), 4); // empty, Objektwert, Batt, Pegel
    f.dlg.chooseValue(u"Objektwert"_s);
    // Column 3 is skipped on purpose, to leave a gap that OK has to close.
    f.dlg.selectCell(2, 4);
    f.dlg.chooseValue(u"Pegel"_s);
    // Row 3: group with a member; row 4: group without members; row 5 empty.
    f.dlg.selectCell(3, 1);
    f.dlg.setGroupRow(true);
    EXPECT_EQ(child<QComboBox>(f.dlg, "ObjectListCB")->findText(u"Leer"_s), 2);
    f.dlg.chooseName(u"Licht"_s);
    f.dlg.selectCell(3, 2);
    f.dlg.chooseValue(u"Batt"_s);
    f.dlg.selectCell(4, 1);
    f.dlg.setGroupRow(true);
    // No object of the fixture is in the group Leer, so this row has to disappear on OK.
    f.dlg.chooseName(u"Leer"_s);
    child<QTableWidget>(f.dlg, "ShowGrid")->item(1, 1)->setText(u"Name"_s);
    f.dlg.show();
    grabImage(f.dlg).save(ShotPath(u"list-view.png"_s));
    f.dlg.pressOk();

    ASSERT_EQ(f.list.ObjectList.count(), 2);
    // Two values, Objektwert (0) and Pegel (3), with nothing stored for the empty column between
    // them.
    EXPECT_EQ(f.list.ObjectList.text(0), u"O;Lampe;2;0;3;"_s);
    EXPECT_EQ(f.list.ObjectList.text(1), u"G;Licht;1;1;"_s);
    EXPECT_TRUE(f.list.Headlines.startsWith(u"Name;"_s));
    EXPECT_EQ(f.list.ColsWidth, u"200;100;100;100;"_s);

    // A second dialog reads the stored list back. The gap is gone: Pegel, entered in column 4, now
    // stands in column 3. The empty hooks will do because no colour or font is chosen here.
    ListViewDefF again(f.m, {}, {});
    again.Init(&f.list, &f.viewGrid);
    EXPECT_EQ(child<QTableWidget>(again, "ShowGrid")->item(2, 2)->text(), u"Objektwert"_s);
    EXPECT_EQ(child<QTableWidget>(again, "ShowGrid")->item(2, 3)->text(), u"Pegel"_s);
    EXPECT_EQ(child<QTableWidget>(again, "ShowGrid")->item(3, 0)->text(), u"  Objektgruppe"_s);
    // Four rows plus the headline row. Without the label column and with rows counted from 0, the
    // dialog's cell (1, 1) is (0, 0) here.
    EXPECT_EQ(f.viewGrid.rowCount(), 5);
    EXPECT_EQ(f.viewGrid.columnCount(), 4);
    EXPECT_EQ(f.viewGrid.item(0, 0)->text(), u"Name"_s);
}

TEST(ListViewDef, NewListStartsAtOneOneAndFewerRowsDropEntries) {
    ListFixture f;
    // The three entries fill rows 2 to 4. Value number 1 of Heizung is Ventil, its first one.
    f.list.ObjectList.add(u"O;Lampe;1;0;"_s);
    f.list.ObjectList.add(u"O;Heizung;1;1;"_s);
    f.list.ObjectList.add(u"O;Fehlt;1;0;"_s);
    f.list.RowCount = 3;
    f.dlg.Init(&f.list, &f.viewGrid);
    EXPECT_EQ(child<QSpinBox>(f.dlg, "GridLeftSE")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(f.dlg, "GridTopSE")->value(), 1);
    EXPECT_EQ(f.cell(3, 2), u"Ventil"_s);
    EXPECT_EQ(f.cell(4, 1), QString()); // no such object: label only
    // Only row 2 is left, so OK keeps Lampe and drops the two entries below.
    child<QSpinBox>(f.dlg, "RowCountSE")->setValue(1);
    f.dlg.pressOk();
    EXPECT_EQ(f.list.Left, 1);
    EXPECT_EQ(f.list.Top, 1);
    ASSERT_EQ(f.list.ObjectList.count(), 1);
    EXPECT_EQ(f.list.ObjectList.text(0), u"O;Lampe;1;0;"_s);
}

TEST(ListViewDef, InsertGrowsOnlyAFullGridAndDeleteMovesEveryColumn) {
    ListFixture f;
    // With 16 columns, grid column 16 is the last one, which the deletion below has to move too.
    // Two rows means grid rows 2 and 3.
    f.list.ColCount = 16;
    f.list.RowCount = 2;
    f.list.ObjectList.add(u"O;Lampe;1;0;"_s);
    f.dlg.Init(&f.list, &f.viewGrid);
    f.dlg.selectCell(2, 1);
    f.dlg.insertRow(); // last row empty: no growth
    EXPECT_EQ(child<QSpinBox>(f.dlg, "RowCountSE")->value(), 2);
    EXPECT_EQ(f.cell(3, 1), u"Lampe"_s);
    EXPECT_EQ(f.cell(2, 1), QString());
    f.dlg.selectCell(2, 1);
    f.dlg.chooseName(u"Heizung"_s);
    // Heizung in row 2 and Lampe in row 3 leave no room, so the count goes from 2 to 3 and both
    // move down by one.
    f.dlg.insertRow(); // full: grows
    EXPECT_EQ(child<QSpinBox>(f.dlg, "RowCountSE")->value(), 3);
    EXPECT_EQ(f.cell(4, 1), u"Lampe"_s);
    EXPECT_EQ(f.cell(3, 1), u"Heizung"_s);

    QTableWidget* grid = child<QTableWidget>(f.dlg, "ShowGrid");
    // A QTableWidget cell has no item until one is set, so both cases are handled.
    grid->item(4, 16) ? grid->item(4, 16)->setText(u"X"_s) : grid->setItem(4, 16, new QTableWidgetItem(u"X"_s));
    f.dlg.selectCell(3, 1);
    // Deletes Heizung in row 3. Lampe moves up from row 4 together with its X in column 16; the
    // row left empty keeps its label and the row count stays at 3.
    f.dlg.deleteRow();
    EXPECT_EQ(f.cell(3, 1), u"Lampe"_s);
    EXPECT_EQ(f.cell(3, 16), u"X"_s);
    EXPECT_EQ(f.cell(4, 1), QString());
    EXPECT_EQ(f.cell(4, 0), u"  Objekt"_s);
    EXPECT_EQ(child<QSpinBox>(f.dlg, "RowCountSE")->value(), 3);
}

TEST(ListViewDef, EditorShowsTheGridAndTheProjectFileCarriesTheList) {
    ListFixture f;
    f.object(u"Flur"_s, u'S', u"Haus"_s, QRect(20, 20, 120, 50));
    LayoutHooks hooks;
    // Takes the place of running the dialog: the editor passes in its own prepared dialog, and the
    // return value says whether it ended with OK.
    hooks.runListView = [](ListViewDefF& dlg) {
        child<QSpinBox>(dlg, "GridLeftSE")->setValue(20);
        child<QSpinBox>(dlg, "GridTopSE")->setValue(100);
        dlg.selectCell(2, 1);
        dlg.chooseName(u"Lampe"_s);
        dlg.selectCell(2, 2);
        dlg.chooseValue(u"Objektwert"_s);
        child<QTableWidget>(dlg, "ShowGrid")->item(1, 1)->setText(u"Gerät"_s);
        dlg.pressOk();
        return true;
    };
    TLayoutF ed(f.m, f.s, nullptr, hooks);
    ed.Init(u"Haus"_s, 0);
    ed.show();
    EXPECT_FALSE(ed.showGrid()->isVisibleTo(&ed));
    ed.listViewCommand();
    EXPECT_TRUE(ed.showGrid()->isVisibleTo(&ed));
    EXPECT_EQ(ed.showGrid()->geometry().topLeft(), QPoint(20, 100));
    ASSERT_TRUE(ed.showGrid()->item(0, 0));
    EXPECT_EQ(ed.showGrid()->item(0, 0)->text(), u"Gerät"_s);
    grabImage(ed).save(ShotPath(u"editor-with-list.png"_s));
    const std::string bytes = ProjectFileBytes(f.m, f.s, u"Haus"_s);
    ASSERT_TRUE(f.m.ViewList.object(0)->ListInfoViewP);
    EXPECT_EQ(f.m.ViewList.object(0)->ListInfoViewP->ObjectList.text(0), u"O;Lampe;1;0;"_s);
    // Two columns, each headline closed by a semicolon, so the empty second one leaves ";;" at the
    // end.
    EXPECT_EQ(f.m.ViewList.object(0)->ListInfoViewP->Headlines, u"Gerät;;"_s);
    const QString text = QString::fromLatin1(Descrambled(QByteArray::fromStdString(bytes))); // ä is one byte
    // Top is written before Left: 100 comes from GridTopSE and 20 from GridLeftSE. The line breaks
    // on both sides pin the whole line, not just a part of it.
    EXPECT_TRUE(text.contains(u"\n-Vals=100;20;530;2;1;22;10;0;0;16777215;Arial;160\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\n-Head=Gerät;;\n"_s));
    EXPECT_TRUE(text.contains(u"\n-ColsW=200;100;\n"_s));
    EXPECT_TRUE(text.contains(u"\n-Obj=O;Lampe;1;0;\n"_s));
    ed.deleteListView();
    EXPECT_FALSE(f.m.ViewList.object(0)->ListInfoViewP);
    EXPECT_FALSE(ed.showGrid()->isVisibleTo(&ed));
}

// The list command on a view without a list: a list the user set up (its place, its
// headline, its colour) is kept on OK even without an object; one only looked at, or
// left by Cancel, is dropped.
TEST(ListViewDef, AListTheUserSetUpIsKeptWithoutObjects) {
    // run becomes the editor's runListView hook, and kept says whether the view should have a
    // list, and show it, afterwards.
    struct Case {
        const char* what;
        std::function<bool(ListViewDefF&)> run;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"OK untouched", [](ListViewDefF& dlg) { dlg.pressOk(); return true; }, false},
        {"place set, Cancel",
         [](ListViewDefF& dlg) {
             // The place is changed but pressOk is not called and false is returned, so this must
             // count as Cancel.
             child<QSpinBox>(dlg, "GridLeftSE")->setValue(40);
             return false;
         },
         false},
        {"place set",
         [](ListViewDefF& dlg) {
             child<QSpinBox>(dlg, "GridLeftSE")->setValue(40);
             child<QSpinBox>(dlg, "GridHeightSE")->setValue(300);
             dlg.pressOk();
             return true;
         },
         true},
        {"headline typed",
         [](ListViewDefF& dlg) {
             child<QTableWidget>(dlg, "ShowGrid")->item(1, 1)->setText(u"Raum"_s);
             dlg.pressOk();
             return true;
         },
         true},
        {"colour chosen",
         [](ListViewDefF& dlg) {
             dlg.chooseBackground();
             dlg.pressOk();
             return true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case, so a list kept by one case cannot be found by the next.
        ListFixture f;
        f.object(u"Flur"_s, u'S', u"Haus"_s, QRect(20, 20, 120, 50));
        LayoutHooks hooks;
        hooks.runListView = c.run;
        // The editor opens a dialog of its own, so the colour hook given to the fixture's dlg
        // plays no part here.
        hooks.chooseColour = [](TColor& colour) {
            colour = clAqua;
            return true;
        };
        TLayoutF ed(f.m, f.s, nullptr, hooks);
        ed.Init(u"Haus"_s, 0);
        ed.show();
        ed.listViewCommand();
        // The pointer converts to bool only explicitly, hence the cast for the comparison.
        EXPECT_EQ(bool(f.m.ViewList.object(0)->ListInfoViewP), c.kept);
        EXPECT_EQ(ed.showGrid()->isVisibleTo(&ed), c.kept);
    }
}

// Cancel on a stored list: the view editor's grid shows the list as stored again.
TEST(ListViewDef, CancelShowsTheStoredListAgain) {
    ListFixture f;
    f.object(u"Flur"_s, u'S', u"Haus"_s, QRect(20, 20, 120, 50));
    auto list = std::make_unique<TListViewInfo>();
    list->Left = 20;
    list->Top = 100;
    list->ObjectList.add(u"O;Lampe;1;0;"_s);
    // The view owns the list from here on and the local pointer is empty, so the checks below go
    // through the model.
    f.m.ViewList.object(0)->ListInfoViewP = std::move(list);
    LayoutHooks hooks;
    hooks.runListView = [](ListViewDefF& dlg) {
        // Differs from the stored 20, so a value that survived the Cancel would show in both
        // checks below.
        child<QSpinBox>(dlg, "GridLeftSE")->setValue(200);
        dlg.reject();
        return false;
    };
    TLayoutF ed(f.m, f.s, nullptr, hooks);
    ed.Init(u"Haus"_s, 0);
    ed.show();
    ed.listViewCommand();
    ASSERT_TRUE(f.m.ViewList.object(0)->ListInfoViewP);
    EXPECT_EQ(f.m.ViewList.object(0)->ListInfoViewP->Left, 20);
    EXPECT_EQ(ed.showGrid()->geometry().topLeft(), QPoint(20, 100));
}

} // namespace quintor
