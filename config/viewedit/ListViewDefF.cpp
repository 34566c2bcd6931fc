/*
 * Edits the definition of a view's list in a grid and mirrors its layout, colours and headlines
 * onto the list's table in the view while the user works. In the grid, row 1 holds the headlines
 * and the objects start at row 2; column 0 tells an object from a group, column 1 holds the name
 * and the later columns the values. Init loads the definition and must run before the dialog is
 * used. OK writes everything back and notes whether it differs from what was loaded, while any
 * other way of closing loads the stored definition again, which also restores the view's table.
 */
#include "config/viewedit/ListViewDefF.h"

#include "common/qt/QtNumbers.h"
#include "config/viewedit/DialogHooks.h"
#include "config/viewedit/ViewObjectRules.h"
#include "controls/ReturnButton.h"
#include "controls/StoredColor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <utility>

namespace quintor {

namespace {

// These texts are more than captions: isGroupRow recognises a group by comparing column 0 with the
// group text, leading spaces included.
const QString kObjectLabel = u"  Objekt"_qs;
const QString kGroupLabel = u"  Objektgruppe"_qs;
const QString kHeadLabel = u"Überschrift"_qs;

} // namespace

ListViewDefF::ListViewDefF(ProjectModel& m, FrameColourHook chooseColour, FrameFontHook chooseFont, QWidget* parent)
    : QDialog(parent), m_(m), chooseColour_(std::move(chooseColour)), chooseFont_(std::move(chooseFont)) {
    setWindowTitle(QStringLiteral("Listansicht"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setMinimumSize(680, 340);
    auto spin = [this](int lo, int hi, int value) {
        auto* s = new QSpinBox(this);
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    GridLeftSE = spin(1, 999, 1);
    GridTopSE = spin(1, 999, 1);
    GridWidthSE = spin(100, 4000, 530);
    GridHeightSE = spin(50, 4000, 160);
    ColCountSE = spin(2, 16, 2);
    RowCountSE = spin(1, 512, 2);
    // The spin accepts zero and negative heights, and the definition stores them as entered; the
    // grids are given at least 1.
    RowHeightSE = spin(-99999, 99999, 22);
    auto* fontBt = new QPushButton(QStringLiteral("Schrift"), this);
    auto* bgBt = new QPushButton(QStringLiteral("Hintergrundfarbe"), this);
    ShowGrid = new QTableWidget(this);
    ShowGrid->horizontalHeader()->hide();
    ShowGrid->verticalHeader()->hide();
    ShowGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    ShowGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The two choosers are children of the viewport, so the cell rectangles, which are in viewport
    // coordinates, can be used directly as their geometry.
    ObjectListCB = new QComboBox(ShowGrid->viewport());
    ValueCB = new QComboBox(ShowGrid->viewport());
    ObjectListCB->hide();
    ValueCB->hide();
    ObjGroupCB = new QCheckBox(QStringLiteral("Objektgruppe "), this);
    const std::pair<QObject*, const char*> names[] = {
        {GridLeftSE, "GridLeftSE"},   {GridTopSE, "GridTopSE"}, {GridWidthSE, "GridWidthSE"},
        {GridHeightSE, "GridHeightSE"}, {ColCountSE, "ColCountSE"}, {RowCountSE, "RowCountSE"},
        {RowHeightSE, "RowHeightSE"}, {ShowGrid, "ShowGrid"},   {ObjectListCB, "ObjectListCB"},
        {ValueCB, "ValueCB"},         {ObjGroupCB, "ObjGroupCB"}};
    // The object names let the controls be found with findChild.
    for (const auto& [control, name] : names)
        control->setObjectName(QString::fromLatin1(name));
    auto* insertBt = new QPushButton(QStringLiteral("Einfügen"), this);
    auto* deleteBt = new QPushButton(QStringLiteral("Löschen"), this);
    deleteBt->setAutoDefault(false); // Return never deletes
    auto* upBt = new QPushButton(QStringLiteral("▲"), this);
    auto* downBt = new QPushButton(QStringLiteral("▼"), this);
    auto* okBt = new QPushButton(QStringLiteral("OK"), this);
    auto* cancelBt = new QPushButton(QStringLiteral("Abbrechen"), this);

    auto* top = new QGridLayout;
    const std::pair<const char16_t*, QSpinBox*> labelled[] = {
        {u"Startposition X", GridLeftSE}, {u"Startposition Y", GridTopSE}, {u"Breite", GridWidthSE},
        {u"Höhe", GridHeightSE},          {u"Anzahl Spalten", ColCountSE}, {u"Zeilen", RowCountSE},
        {u"Zeilenhöhe", RowHeightSE}};
    // The column counter runs on past the loop: the seven labelled spins take columns 0 to 6, and
    // the two buttons follow in 7 and 8 of the lower row.
    int col = 0;
    for (const auto& [text, s] : labelled) {
        top->addWidget(new QLabel(QString::fromUtf16(text), this), 0, col);
        top->addWidget(s, 1, col++);
    }
    top->addWidget(fontBt, 1, col++);
    top->addWidget(bgBt, 1, col++);
    auto* rowButtons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(insertBt), static_cast<QWidget*>(deleteBt),
                       static_cast<QWidget*>(upBt), static_cast<QWidget*>(downBt),
                       static_cast<QWidget*>(ObjGroupCB)})
        rowButtons->addWidget(w);
    rowButtons->addStretch();
    rowButtons->addWidget(okBt);
    rowButtons->addWidget(cancelBt);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ShowGrid, 1);
    layout->addLayout(rowButtons);
    resize(852, 340);

    connect(fontBt, &QPushButton::clicked, this, &ListViewDefF::chooseFont);
    connect(bgBt, &QPushButton::clicked, this, &ListViewDefF::chooseBackground);
    connect(insertBt, &QPushButton::clicked, this, &ListViewDefF::insertRow);
    connect(deleteBt, &QPushButton::clicked, this, &ListViewDefF::deleteRow);
    connect(upBt, &QPushButton::clicked, this, &ListViewDefF::rowUp);
    connect(downBt, &QPushButton::clicked, this, &ListViewDefF::rowDown);
    connect(okBt, &QPushButton::clicked, this, &ListViewDefF::pressOk);
    connect(cancelBt, &QPushButton::clicked, this, &QDialog::reject);
    // Return is OK wherever the focus is (the grid's editors keep it for their cells).
    SetReturnButton(*this, okBt);
    connect(ShowGrid, &QTableWidget::cellClicked, this, &ListViewDefF::selectCell);
    // The headlines show on the view's grid as they are typed.
    connect(ShowGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        // Of the cells, just the headlines appear on the view's table, so changes in other rows
        // need no update. While loading, Init brings the table up to date itself.
        if (!loading_ && it->row() == 1) applyToViewGrid();
    });
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // preselecting an entry in selectCell writes nothing into the cell.
    connect(ObjectListCB, &QComboBox::activated, this,
            [this](int i) { chooseName(ObjectListCB->itemText(i)); });
    connect(ValueCB, &QComboBox::activated, this, [this](int i) { chooseValue(ValueCB->itemText(i)); });
    // The clicked signal is used because selectCell sets the check mark by program; reacting to
    // toggled would lead from there into setGroupRow and back.
    connect(ObjGroupCB, &QCheckBox::clicked, this, &ListViewDefF::setGroupRow);
    for (QSpinBox* s : {GridLeftSE, GridTopSE, GridWidthSE, GridHeightSE})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!loading_) applyToViewGrid();
        });
    connect(ColCountSE, &QSpinBox::valueChanged, this, &ListViewDefF::colCountChanged);
    connect(RowCountSE, &QSpinBox::valueChanged, this, &ListViewDefF::rowCountChanged);
    connect(RowHeightSE, &QSpinBox::valueChanged, this, [this](int h) {
        // A section needs a positive size, so an entered height of -5 shows as 1.
        ShowGrid->verticalHeader()->setDefaultSectionSize(std::max(h, 1));
        if (!loading_) applyToViewGrid();
    });
}

// A cell that was never filled has no item and reads as empty text, so callers can ask for any
// cell of the grid.
QString ListViewDefF::cell(int row, int col) const {
    const QTableWidgetItem* it = ShowGrid->item(row, col);
    return it ? it->text() : QString();
}

// Creates the item on first use, and the grid owns it from then on. Writing to row 1 triggers
// itemChanged and with it an update of the view's table, unless loading_ is set.
void ListViewDefF::setCell(int row, int col, const QString& text) {
    QTableWidgetItem* it = ShowGrid->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        ShowGrid->setItem(row, col, it);
    }
    it->setText(text);
    // The label beside the headlines cannot be typed over.
    if (row < 2 && col == 0) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
}

bool ListViewDefF::isGroupRow(int row) const { return cell(row, 0) == kGroupLabel; }

void ListViewDefF::Init(TListViewInfo* list, QTableWidget* parentShowGrid) {
    list_ = list;
    viewGrid_ = parentShowGrid;
    // Setting the spins one by one would push half loaded values onto the view's table, so their
    // handlers hold back until the layout is complete.
    loading_ = true;
    // A new list (placed at 0, 0) starts at the spins' minimum 1, 1.
    GridTopSE->setValue(list->Top);
    GridLeftSE->setValue(list->Left);
    GridWidthSE->setValue(list->Width);
    GridHeightSE->setValue(list->Height);
    ColCountSE->setValue(list->ColCount);
    RowCountSE->setValue(list->RowCount);
    RowHeightSE->setValue(list->RowHeight);
    gridFont_ = TFontInfo{list->FontName, list->FontSize, list->FontColor, static_cast<std::uint8_t>(list->FontStyle)};
    gridBGColor_ = list->BgColor;
    applyGridLayout();
    loading_ = false;
    // Called directly because the spin sends no signal when the stored count equals the value it
    // already has, and the row labels would then be missing.
    rowCountChanged();
    loadRows();
    applyToViewGrid();
    fillObjectCombo();
    // Starting on the headline row leaves both choosers hidden and gives curRow_ and curCol_
    // defined values.
    selectCell(1, 1);
    // The state for the later comparison is read back from the controls and not copied from the
    // list. A new list at 0, 0 is thus noted as 1, 1, and the spins' limits alone do not count as
    // a change.
    takeInto(shown_);
}

void ListViewDefF::applyGridLayout() {
    // One column is added for the row labels, and two rows for those above the first object: 2
    // columns and 2 rows give a grid of 3 by 4.
    ShowGrid->setColumnCount(ColCountSE->value() + 1);
    ShowGrid->setRowCount(RowCountSE->value() + 2);
    ShowGrid->verticalHeader()->setDefaultSectionSize(std::max(RowHeightSE->value(), 1));
    ShowGrid->setFont(FontOfInfo(gridFont_));
    ShowGrid->setStyleSheet(QStringLiteral("QTableWidget { background: %1; }").arg(StoredColorToQColor(gridBGColor_).name()));
}

void ListViewDefF::colCountChanged() {
    const int v = ColCountSE->value();
    // The label column comes on top of the chosen count, so 4 gives 5 columns. Columns cut off by
    // a smaller count lose their contents.
    ShowGrid->setColumnCount(v <= 1 ? 3 : v + 1);
    if (!loading_) applyToViewGrid();
}

void ListViewDefF::rowCountChanged() {
    const int v = RowCountSE->value();
    const int old = ShowGrid->rowCount();
    ShowGrid->setRowCount(v <= 0 ? 2 : v + 2);
    // Labels go just to rows that were added, so existing group rows keep theirs. Growing from 4
    // to 6 grid rows labels rows 4 and 5.
    for (int r = std::max(old, 2); r < ShowGrid->rowCount(); ++r) setCell(r, 0, kObjectLabel);
    if (ShowGrid->rowCount() > 2) setCell(ShowGrid->rowCount() - 1, 0, kObjectLabel);
    setCell(1, 0, kHeadLabel);
    if (!loading_) applyToViewGrid();
}

void ListViewDefF::loadRows() {
    // All rows start as plain objects, which takes back group labels left from before when the
    // definition is loaded a second time.
    for (int r = 2; r < ShowGrid->rowCount(); ++r) setCell(r, 0, kObjectLabel);
    for (int c = 1; c < ShowGrid->columnCount(); ++c) {
        // A width that is missing or not a number becomes 200 for the name column and 100 for a
        // value column.
        ShowGrid->setColumnWidth(c,
                                 ParseIntText(ListField(list_->ColsWidth, c)).value_or(c == 1 ? 200 : 100));
        setCell(1, c, ListField(list_->Headlines, c));
    }
    // Stored entries beyond the row count are not shown, and entry 0 lands in grid row 2.
    for (int p = 0; p < list_->ObjectList.count() && p < RowCountSE->value(); ++p) {
        const ListEntry e = ParseListEntry(list_->ObjectList.text(p));
        const int row = p + 2;
        const TPSObj* o = nullptr;
        if (e.group) {
            // The label is set before the lookup, so the row stays a group row even when no member
            // is found. For a group, its first member supplies the texts of the values.
            setCell(row, 0, kGroupLabel);
            o = FirstGroupMember(m_, e.name);
        } else {
            const int i = m_.ObjList.indexOf(e.name);
            o = i >= 0 ? m_.ObjList.object(i) : nullptr;
        }
        // An entry whose object or group member cannot be found gets no name and no values.
        if (!o) continue;
        setCell(row, 1, e.name);
        // Value columns start at 2, so column 2 shows codes[0] and column 5 shows codes[3]. It
        // ends at whichever runs out first, the columns or the stored codes.
        for (int j = 2; j <= ColCountSE->value() && static_cast<size_t>(j - 2) < e.codes.size(); ++j)
            setCell(row, j, ListValueText(o->SysVars, e.codes[static_cast<size_t>(j - 2)]));
    }
    setCell(1, 0, kHeadLabel);
}

// Copies the layout to the list's table in the view. The label column and grid row 0 are left out
// there, so each index shrinks by one and headline cell (1, 3) becomes (0, 2).
void ListViewDefF::applyToViewGrid() {
    if (!viewGrid_) return;
    viewGrid_->setGeometry(GridLeftSE->value(), GridTopSE->value(), GridWidthSE->value(), GridHeightSE->value());
    viewGrid_->setRowCount(ShowGrid->rowCount() - 1);
    viewGrid_->setColumnCount(ShowGrid->columnCount() - 1);
    viewGrid_->horizontalHeader()->hide();
    viewGrid_->verticalHeader()->hide();
    viewGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewGrid_->verticalHeader()->setDefaultSectionSize(std::max(RowHeightSE->value(), 1));
    viewGrid_->setStyleSheet(ShowGrid->styleSheet());
    viewGrid_->setFont(ShowGrid->font());
    for (int c = 1; c < ShowGrid->columnCount(); ++c) {
        viewGrid_->setColumnWidth(c - 1, ShowGrid->columnWidth(c));
        auto* it = new QTableWidgetItem(cell(1, c));
        // The table takes ownership of the new item and deletes the one it replaces, so repeated
        // calls leave nothing behind.
        viewGrid_->setItem(0, c - 1, it);
    }
}

void ListViewDefF::fillObjectCombo() {
    ObjectListCB->clear();
    // The empty first entry lets the user clear a cell, and selectCell falls back to it for a text
    // that is not in the list.
    ObjectListCB->addItem(QString());
    if (ObjGroupCB->isChecked()) {
        for (int i = 0; i < m_.GroupList.count(); ++i) ObjectListCB->addItem(m_.GroupList.text(i));
        return;
    }
    for (int i = 0; i < m_.ObjList.count(); ++i) {
        const TPSObj* o = m_.ObjList.object(i);
        // Only objects in use are offered, and those with ObjArt M or B are left out.
        if (o && o->Used && o->ObjArt != u'M' && o->ObjArt != u'B') ObjectListCB->addItem(o->ObjNam);
    }
}

void ListViewDefF::fillValueCombo(int row) {
    ValueCB->clear();
    ValueCB->addItem(QString());
    // The choices depend on the name in column 1 of the same row. Without a name, or with one that
    // is not found, just the empty entry remains.
    const QString name = cell(row, 1).trimmed();
    if (name.isEmpty()) return;
    const TPSObj* o = nullptr;
    // The check mark decides where the name is looked up, so it has to match the row already;
    // selectCell sets it first.
    if (ObjGroupCB->isChecked()) {
        o = FirstGroupMember(m_, name);
    } else {
        const int i = m_.ObjList.indexOf(name);
        o = i >= 0 ? m_.ObjList.object(i) : nullptr;
    }
    if (o) ValueCB->addItems(ListValueChoices(o->SysVars));
}

void ListViewDefF::hideChoosers() {
    ObjectListCB->hide();
    ValueCB->hide();
}

void ListViewDefF::selectCell(int row, int col) {
    hideChoosers();
    curCol_ = col;
    curRow_ = row;
    ShowGrid->setCurrentCell(row, col);
    // The check mark and the list of names follow the selected row. Headline rows have no kind, so
    // they leave both as they were.
    if (row > 1) {
        ObjGroupCB->setChecked(isGroupRow(row));
        fillObjectCombo();
    }
    // Headlines are typed straight into the grid and the label column is changed through the check
    // box, so neither gets a chooser.
    if (row < 2 || col < 1) return;
    const QRect r = ShowGrid->visualItemRect(ShowGrid->item(row, col) ? ShowGrid->item(row, col) : nullptr);
    // A cell without an item has no valid item rectangle, and its place is then worked out from
    // the column and the row.
    const QRect place = r.isValid() ? r
                                    : QRect(ShowGrid->columnViewportPosition(col), ShowGrid->rowViewportPosition(row),
                                            ShowGrid->columnWidth(col), ShowGrid->rowHeight(row));
    QComboBox* box = col == 1 ? ObjectListCB : ValueCB;
    if (col > 1) fillValueCombo(row);
    // An unknown text preselects the empty entry but stays in the cell until the user chooses
    // something.
    const int at = box->findText(cell(row, col));
    box->setCurrentIndex(at < 0 ? 0 : at);
    box->setGeometry(place);
    box->show();
}

void ListViewDefF::chooseName(const QString& name) {
    // The target is the cell noted by the last selectCell, not whatever the grid has as its
    // current cell by now.
    setCell(curRow_, curCol_, name);
    hideChoosers();
}

void ListViewDefF::chooseValue(const QString& value) { chooseName(value); }

void ListViewDefF::setGroupRow(bool group) {
    if (curRow_ < 2) return;
    ObjGroupCB->setChecked(group);
    setCell(curRow_, 0, group ? kGroupLabel : kObjectLabel);
    fillObjectCombo();
    // Selecting the cell again reads the label just written, so the chooser reappears with groups
    // or objects to match.
    selectCell(curRow_, curCol_);
}

void ListViewDefF::swapRows(int a, int b) {
    // Column 0 is swapped along with the rest, so a row stays a group or an object when it moves.
    for (int c = 0; c < ShowGrid->columnCount(); ++c) {
        const QString t = cell(a, c);
        setCell(a, c, cell(b, c));
        setCell(b, c, t);
    }
}

void ListViewDefF::insertRow() {
    hideChoosers();
    if (curRow_ < 2) return;
    const int last = ShowGrid->rowCount() - 1;
    // A row is added just when the last one holds a name; an unnamed last row is used up by the
    // shift. The spin's handler enlarges the grid at once, which is why the loop asks for the row
    // count again.
    if (!cell(last, 1).trimmed().isEmpty()) RowCountSE->setValue(RowCountSE->value() + 1);
    // Copying runs from the bottom up, so each row is read before it is overwritten. Inserting at
    // row 3 of 6 copies 4 to 5 and 3 to 4, then empties 3.
    for (int r = ShowGrid->rowCount() - 1; r > curRow_; --r)
        for (int c = 0; c < ShowGrid->columnCount(); ++c) setCell(r, c, cell(r - 1, c));
    for (int c = 1; c < ShowGrid->columnCount(); ++c) setCell(curRow_, c, QString());
    setCell(curRow_, 0, kObjectLabel);
}

void ListViewDefF::deleteRow() {
    hideChoosers();
    if (curRow_ < 2) return;
    // The rows below move up one place from the top down. The number of rows stays the same, so
    // the last one is emptied and becomes a plain object row.
    for (int r = curRow_; r < ShowGrid->rowCount() - 1; ++r)
        for (int c = 0; c < ShowGrid->columnCount(); ++c) setCell(r, c, cell(r + 1, c));
    const int last = ShowGrid->rowCount() - 1;
    for (int c = 1; c < ShowGrid->columnCount(); ++c) setCell(last, c, QString());
    setCell(last, 0, kObjectLabel);
}

void ListViewDefF::rowUp() {
    hideChoosers();
    // Row 2 is the first object row, so row 3 is the first that can move up without landing among
    // the headlines.
    if (curRow_ < 3) return;
    swapRows(curRow_, curRow_ - 1);
}

void ListViewDefF::rowDown() {
    hideChoosers();
    if (curRow_ < 2 || curRow_ >= ShowGrid->rowCount() - 1) return;
    swapRows(curRow_, curRow_ + 1);
}

void ListViewDefF::chooseFont() {
    if (chooseFont_ && chooseFont_(gridFont_)) ShowGrid->setFont(FontOfInfo(gridFont_));
    applyToViewGrid();
}

void ListViewDefF::chooseBackground() {
    // The hook works on a copy, so a cancelled choice leaves the current colour untouched.
    TColor c = gridBGColor_;
    if (chooseColour_ && chooseColour_(c)) {
        gridBGColor_ = c;
        // Builds the grid's style sheet anew, which applyToViewGrid then copies to the view's
        // table.
        applyGridLayout();
    }
    applyToViewGrid();
}

// Returns the rows as displayed, with the values as texts and not as codes. Rows without a name
// are included.
std::vector<ListRow> ListViewDefF::rows() const {
    std::vector<ListRow> out;
    for (int r = 2; r < ShowGrid->rowCount(); ++r) {
        ListRow row;
        row.group = isGroupRow(r);
        row.name = cell(r, 1);
        for (int c = 2; c < ShowGrid->columnCount(); ++c) row.values << cell(r, c);
        out.push_back(row);
    }
    return out;
}

void ListViewDefF::done(int result) {
    // Loading the stored definition again takes back what the view's table showed as a preview. It
    // is skipped when Init has never run, since there is nothing to restore then.
    if (result != QDialog::Accepted && list_ && viewGrid_) Init(list_, viewGrid_);
    QDialog::done(result);
}

// Serves both for the snapshot in Init and for the result in pressOk, so the two can be compared
// field by field. It changes nothing in the dialog.
void ListViewDefF::takeInto(TListViewInfo& list) const {
    list.Top = GridTopSE->value();
    list.Left = GridLeftSE->value();
    list.Width = GridWidthSE->value();
    list.Height = GridHeightSE->value();
    list.ColCount = ColCountSE->value();
    list.RowCount = RowCountSE->value();
    list.RowHeight = RowHeightSE->value();
    list.FontSize = gridFont_.Size;
    list.FontName = gridFont_.Name;
    list.FontColor = gridFont_.Color;
    list.FontStyle = gridFont_.StyleByte;
    list.BgColor = gridBGColor_;
    QStringList heads, widths;
    for (int c = 1; c < ShowGrid->columnCount(); ++c) {
        heads << cell(1, c);
        widths << QString::number(ShowGrid->columnWidth(c));
    }
    list.Headlines = JoinListFields(heads);
    list.ColsWidth = JoinListFields(widths);
    // Cleared first because the entries are appended one by one; a second call would otherwise
    // double them.
    list.ObjectList.clear();
    for (const QString& e : EncodeListRows(rows(), ListRowObjectOf(m_))) list.ObjectList.add(e);
}

void ListViewDefF::pressOk() {
    hideChoosers();
    // Writes straight into the caller's list, so Init must have supplied one. The comparison below
    // needs the new values in place.
    takeInto(*list_);
    const TListViewInfo& a = *list_;
    const TListViewInfo& b = shown_;
    // Becomes true as soon as one field differs from the state at opening, so pressing OK without
    // a change leaves it false.
    setUp_ = a.Top != b.Top || a.Left != b.Left || a.Width != b.Width || a.Height != b.Height ||
             a.ColCount != b.ColCount || a.RowCount != b.RowCount || a.RowHeight != b.RowHeight ||
             a.FontSize != b.FontSize || a.FontName != b.FontName || a.FontColor != b.FontColor ||
             a.FontStyle != b.FontStyle || a.BgColor != b.BgColor || a.Headlines != b.Headlines ||
             a.ColsWidth != b.ColsWidth || a.ObjectList.texts() != b.ObjectList.texts();
    applyToViewGrid();
    accept();
}

} // namespace quintor
