/*
 * Provides the range table, its bound fields and its buttons, and passes user actions to the
 * virtual handlers of the derived editor. AktSteGridRow holds the cursor row counted from 1 and is
 * kept in step from both sides: by the table's signal and by setCursorRow. A derived editor calls
 * buildRangeTable first, since the row builders, the connections and the rights use its widgets.
 * MakroBtn is not created there and must be set before connectRangeTable and applyRangeRights.
 */
#include "config/devedit/RangeEditor.h"

#include "config/devedit/GridCells.h"
#include "controls/FloatInp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace quintor {

using namespace Qt::StringLiterals;

TRangeEditor::~TRangeEditor() = default;

void TRangeEditor::buildRangeTable(QWidget* parent) {
    SteGrid = new QTableWidget(1, 2, parent);
    SteGrid->setObjectName(u"SteGrid"_s);
    SteGrid->setHorizontalHeaderLabels({u"von"_s, u"bis"_s});
    SteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SteGrid->verticalHeader()->hide();
    FloatInpFrom = new TFloatInp(parent);
    FloatInpFrom->setObjectName(u"FloatInpFrom"_s);
    FloatInpFrom->setDecimalSeparator(u',');
    FloatInpTo = new TFloatInp(parent);
    FloatInpTo->setObjectName(u"FloatInpTo"_s);
    FloatInpTo->setDecimalSeparator(u',');
    NewRangeBtn = new QPushButton(u"N&euer Bereich"_s, parent);
    NewRangeBtn->setObjectName(u"NewRangeBtn"_s);
    WorkAnwBtn = new QPushButton(u"&Bereich bearbeiten"_s, parent);
    WorkAnwBtn->setObjectName(u"WorkAnwBtn"_s);
    DelRangeBtn = new QPushButton(u"Bereich &löschen"_s, parent);
    DelRangeBtn->setAutoDefault(false); // Return never deletes
    DelRangeBtn->setObjectName(u"DelRangeBtn"_s);
}

// The labels are created on each call while the fields are the existing ones, so one call per
// editor is intended by the layout: a widget sits in one layout at a time.
QHBoxLayout* TRangeEditor::boundsRow(QWidget* parent) const {
    auto* bounds = new QHBoxLayout;
    bounds->addWidget(new QLabel(u"von"_s, parent));
    bounds->addWidget(FloatInpFrom);
    bounds->addWidget(new QLabel(u"bis"_s, parent));
    bounds->addWidget(FloatInpTo);
    return bounds;
}

QHBoxLayout* TRangeEditor::rangeButtonsRow() const {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(NewRangeBtn);
    buttons->addWidget(WorkAnwBtn);
    buttons->addWidget(DelRangeBtn);
    return buttons;
}

void TRangeEditor::connectRangeTable() {
    connect(SteGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Row -1, sent when no cell is current, leaves the last row in force.
        if (row >= 0) AktSteGridRow = row + 1;
    });
    connect(SteGrid, &QTableWidget::cellDoubleClicked, this, [this] { WorkAnwBtnClick(); });
    connect(NewRangeBtn, &QPushButton::clicked, this, [this] { NewRangeBtnClick(); });
    connect(WorkAnwBtn, &QPushButton::clicked, this, [this] { WorkAnwBtnClick(); });
    connect(DelRangeBtn, &QPushButton::clicked, this, [this] { DelRangeBtnClick(); });
    connect(MakroBtn, &QPushButton::clicked, this, [this] {
        // StoreChannel is handed over as a callback for the page to run; the fields are reloaded
        // only on a true result, otherwise they keep what they show.
        if (services_.openMacroPage(AktObj, [this] { StoreChannel(); })) ShowChannel();
    });
    connect(VisuBt, &QPushButton::clicked, this, [this] { services_.openVisuPage(AktObj); });
}

void TRangeEditor::applyRangeRights(QWidget* channelChoice) {
    applyRights({SteGrid, FloatInpFrom, FloatInpTo, NewRangeBtn, WorkAnwBtn, DelRangeBtn}, {channelChoice});
    // Either of the bits 0x10 and 0x20 disables the button: a mask of 0x10 gives a nonzero result,
    // 0x0F gives zero and leaves it enabled.
    MakroBtn->setEnabled((services_.accessRightsMask & 0x30) == 0);
}

QString TRangeEditor::rangeCell(int row, int column) const {
    // Row comes before column here and in GridCellText, the reverse of the key table's cell().
    return GridCellText(*SteGrid, row, column);
}

void TRangeEditor::setRangeCell(int row, int column, const QString& text) {
    SetGridCellText(*SteGrid, row, column, text);
}

void TRangeEditor::setCursorRow(int row) {
    // When the current cell changes, the connected handler sets AktSteGridRow too.
    if (row >= 1 && row <= SteGrid->rowCount()) SteGrid->setCurrentCell(row - 1, 0);
    // The assignment also covers a row the table lacks: with three rows, setCursorRow(4) leaves
    // the table's cursor alone and records 4.
    AktSteGridRow = row;
}

} // namespace quintor
