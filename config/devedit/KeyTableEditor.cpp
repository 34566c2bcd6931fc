/*
 * Drives a key table in which moving the cursor to another row changes the channel being edited. A
 * cell change reaches SelectCell, which closes an open address field, moves the cursor and lets
 * SwitchChannel store the old channel and show the new one. The flag selecting_ keeps cursor moves
 * made by the code from entering that path again. Derived editors supply the address field's
 * opening and closing and the row of the macro summary. They build the widgets before
 * connectKeyTable, which dereferences them.
 */
#include "config/devedit/KeyTableEditor.h"

#include "common/qt/TextFields.h"
#include "config/devedit/GridCells.h"
#include "config/devedit/KeyMacros.h"
#include "config/model/ProjectModel.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

TKeyTableEditor::~TKeyTableEditor() = default;

void TKeyTableEditor::buildKeyTable(std::initializer_list<int> widths, int minimumWidth) {
    SteGrid = new QTableWidget(0, 3, this);
    SteGrid->setObjectName(u"SteGrid"_s);
    // Cells are not edited in place; an address is typed into AdrInp, laid over the cell.
    SteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SteGrid->verticalHeader()->hide();
    int column = 0;
    for (int width : widths)
        SteGrid->setColumnWidth(column++, width);
    SteGrid->setMinimumWidth(minimumWidth);
}

void TKeyTableEditor::buildMacroButtons(const QString& deleteText) {
    WorkMakro = new QPushButton(u"Makro &bearbeiten"_s, this);
    SelectMakroBtn = new QPushButton(u"Makro &auswählen"_s, this);
    SelectMakroBtn->setObjectName(u"SelectMakroBtn"_s);
    DelMakroBtn = new QPushButton(deleteText, this);
    DelMakroBtn->setObjectName(u"DelMakroBtn"_s);
}

void TKeyTableEditor::buildAddressCheck() {
    AdressEditCB = new QCheckBox(u"Adressfelder freigeben"_s, this);
    AdressEditCB->setObjectName(u"AdressEditCB"_s);
}

void TKeyTableEditor::buildReceiveButton() {
    RecAdrBt = new QPushButton(u"Adresse &empfangen"_s, this);
    RecAdrBt->setObjectName(u"RecAdrBt"_s);
}

void TKeyTableEditor::takeAddressField(QLineEdit* field) {
    AdrInp = field;
    AdrInp->setObjectName(u"AdrInp"_s);
    AdrInp->hide();
    // Without this filter eventFilter would not see the field lose focus.
    AdrInp->installEventFilter(this);
}

TDevice* TKeyTableEditor::storeShownTexts() {
    TDevice* const dev = device(AktDevIdx);
    if (!dev || !AktObj) return nullptr;
    TPSObj& obj = *AktObj;
    storeChannelTexts(*dev, obj);
    // An empty TypInfoB leaves TypInfo as it is.
    if (!obj.TypInfoB.isEmpty()) obj.TypInfo = TypInfoFromTypList(model_, GetSepField(1, obj.TypInfoB));
    return dev;
}

QHBoxLayout* TKeyTableEditor::keyTableBody(QLayout* fields, std::initializer_list<QWidget*> buttons) {
    auto* column = new QVBoxLayout;
    for (QWidget* w : buttons)
        column->addWidget(w);
    column->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addWidget(SteGrid, 1);
    body->addLayout(column);
    return body;
}

void TKeyTableEditor::connectKeyTable() {
    connect(SteGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // The signal counts rows from 0, SelectCell from 1. A negative index means no current cell
        // and is ignored.
        if (!selecting_ && row >= 0 && column >= 0) SelectCell(column, row + 1);
    });
    connect(AdressEditCB, &QCheckBox::toggled, this, [this](bool checked) {
        // Releasing the fields puts the cursor on column 1 of the same row, so a following click
        // on the address cell is a cell change and opens the field. moveCursor bypasses
        // SelectCell, hence the column is recorded by hand.
        if (checked) {
            moveCursor(1, currentRow());
            AktSteGridCol = 1;
        } else {
            // Locking the fields again first brings back the text of an address cell that was
            // selected.
            if (AktSteGridCol == 2) AdrInpExit();
            AdrInp->hide();
        }
    });
    connect(VisuBt, &QPushButton::clicked, this, [this] { services_.openVisuPage(AktObj); });
    connect(SelectMakroBtn, &QPushButton::clicked, this, &TKeyTableEditor::SelectMakroBtnClick);
    connect(DelMakroBtn, &QPushButton::clicked, this, &TKeyTableEditor::DelMakroBtnClick);
}

QString TKeyTableEditor::cell(int column, int row) const {
    return GridCellText(*SteGrid, row, column);
}

QString TKeyTableEditor::headerText(int column) const {
    const QTableWidgetItem* item = SteGrid->horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

void TKeyTableEditor::setCell(int column, int row, const QString& text) {
    // SetGridCellText checks the row only, so the column is checked here.
    if (column >= SteGrid->columnCount()) return;
    SetGridCellText(*SteGrid, row, column, text);
}

void TKeyTableEditor::moveCursor(int column, int row) {
    if (row < 1 || row > SteGrid->rowCount()) return;
    // setCurrentCell emits currentCellChanged at once; the flag makes the connected handler skip
    // it.
    selecting_ = true;
    SteGrid->setCurrentCell(row - 1, column);
    selecting_ = false;
}

int TKeyTableEditor::currentRow() const {
    // With no recorded row the table's own cursor counts; if that has none either, -1 + 1 gives 0,
    // which moveCursor rejects.
    return AktSteGridRow >= 1 ? AktSteGridRow : SteGrid->currentRow() + 1;
}

bool TKeyTableEditor::keepsCell(int, int) const {
    return false;
}

bool TKeyTableEditor::SwitchChannel() {
    if (Initialisation) return false;
    status_->clear();
    if (!CheckObjName()) {
        // A refused name takes the request back, so the shown channel stays the current one.
        NewChannel = OldChannel;
        return false;
    }
    // Storing comes before AktDevIdx moves on, because storeShownTexts writes to
    // device(AktDevIdx).
    if (NewChannel != OldChannel) StoreChannel();
    OldChannel = NewChannel;
    // Rows count from the start of the edited range: with MinChannel 4, the third row has
    // NewChannel 2 and device index 6. For a whole module, MinChannel is -1 and the offset 0.
    AktDevIdx = NewChannel + (MinChannel != -1 ? MinChannel : 0);
    ShowChannel();
    return true;
}

void TKeyTableEditor::SelectCell(int column, int row) {
    if (row < 1 || row > SteGrid->rowCount()) return;
    if (keepsCell(column, row)) return;
    // The open address is brought back while AktSteGridRow still names its old row. isHidden()
    // tells whether the field itself was hidden, regardless of whether the window is visible.
    if (!AdrInp->isHidden()) AdrInpExit();
    AdrInp->hide();
    moveCursor(column, row);
    if (column == 2) {
        if (AdressEditCB->isChecked()) {
            const QRect rect = SteGrid->visualRect(SteGrid->model()->index(row - 1, 2));
            // Two pixels more above and below: a cell at y 40, 20 high, gives a field at y 38, 24
            // high.
            AdrInp->setGeometry(rect.adjusted(0, -2, 0, 2));
            openAddressField(row);
        } else {
            // The message does not end the selection; the channel of the clicked row is still
            // switched to.
            model_.prompts().showMessage(MessageKind::Error,
                                         u"Die Adresse sollte nur in Ausnahmefällen manuell geändert werden.\n"
                                         u"Um dieses Feld ändern zu können müssen Sie die Adressfelder freigeben"_s);
        }
    }
    NewChannel = row - 1;
    SwitchChannel();
    AktSteGridCol = column;
    AktSteGridRow = row;
}

void TKeyTableEditor::refreshMacroCell() {
    if (AktObj) setCell(1, macroRow(), MakroUseInfo(*AktObj));
}

void TKeyTableEditor::SelectMakroBtnClick() {
    if (AktObj && keymacros::ChooseMacro(services_, *AktObj, this)) refreshMacroCell();
}

void TKeyTableEditor::DelMakroBtnClick() {
    if (AktObj && keymacros::DeleteMacro(services_, *AktObj)) refreshMacroCell();
}

bool TKeyTableEditor::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the field by any route ends the input; the event then goes on to the base class,
    // whose result decides whether the field receives it.
    if (watched == AdrInp && event->type() == QEvent::FocusOut) AdrInpExit();
    return TDeviceEditor::eventFilter(watched, event);
}

} // namespace quintor
