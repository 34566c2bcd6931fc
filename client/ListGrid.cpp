// The list grid of a view: one row per listed object, its value parts in columns.

#include "client/LumaraShowF.h"

#include "client/ViewHooks.h"
#include "common/DeviceCodes.h"
#include "common/qt/TextFields.h"
#include "controls/Beep.h"
#include "controls/PanelBase.h"
#include "controls/StoredColor.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>

namespace lumara {

namespace {

// Name cells of objects whose device reports a fault get a red frame.
class ListCellDelegate : public QStyledItemDelegate {
public:
    ListCellDelegate(QObject* parent, std::function<bool(int row)> faulty)
        : QStyledItemDelegate(parent), faulty_(std::move(faulty)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        // Drawn after the base class has painted the cell, so that its background does not cover
        // the frame.
        if (index.column() == 0 && faulty_(index.row())) {
            painter->save();
            painter->setPen(Qt::red);
            painter->setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel beyond the rectangle's width and height;
            // shrinking by one keeps it inside the cell.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

private:
    std::function<bool(int)> faulty_;
};

} // namespace

// Builds the grid from the view's list definition, then fills one row per object found. The items
// must exist before the filling, because showListRow() writes only into cells that have one.
void TLumaraShowF::createListGrid() {
    const TListInfoView& l = *listInfoView_;
    showGrid_ = new QTableWidget(canvas_);
    showGrid_->setObjectName(QStringLiteral("ShowGrid"));
    showGrid_->setGeometry(l.Left, l.Top, l.Width, l.Height);
    showGrid_->setColumnCount(l.ColCount);
    // One row fewer than RowCount, but at least one: 5 gives 4 rows, 0 or 1 gives 1.
    showGrid_->setRowCount(std::max(l.RowCount, 2) - 1);
    showGrid_->verticalHeader()->setVisible(false);
    showGrid_->verticalHeader()->setDefaultSectionSize(std::max(l.RowHeight, 8));
    showGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    showGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    FontSpec fontSpec;
    fontSpec.name = l.FontName;
    fontSpec.size = l.FontSize;
    fontSpec.color = l.FontColor;
    fontSpec.style = l.FontStyle;
    showGrid_->setFont(fontSpec.font());
    QPalette pal = showGrid_->palette();
    pal.setColor(QPalette::Base, StoredColorToQColor(l.BgColor));
    pal.setColor(QPalette::Text, StoredColorToQColor(l.FontColor));
    showGrid_->setPalette(pal);
    QStringList heads;
    for (int c = 0; c < l.ColCount; ++c) {
        // Columns without a stored width keep the grid's default; GetDelimField counts fields from
        // 1, hence c + 1.
        if (c < static_cast<int>(l.ColsWidths.size())) showGrid_->setColumnWidth(c, l.ColsWidths[static_cast<std::size_t>(c)]);
        heads << GetDelimField(c + 1, l.Headlines, u';');
    }
    showGrid_->setHorizontalHeaderLabels(heads);
    for (int r = 0; r < showGrid_->rowCount(); ++r)
        for (int c = 0; c < l.ColCount; ++c)
            showGrid_->setItem(r, c, new QTableWidgetItem());
    // Evaluated at every paint, so the frame follows the device state current at that moment. Rows
    // beyond the object list, and objects no longer found, count as not faulty.
    auto faulty = [this](int row) {
        if (!listInfoView_ || row < 0 || row >= static_cast<int>(listInfoView_->ObjectList.size())) return false;
        const int at = FindObjByIdx(*context_.objects, listInfoView_->ObjectList[static_cast<std::size_t>(row)].ObjIdx);
        // Tests a single bit: a DevState of 3 has it set, 4 does not.
        return at >= 0 && ((*context_.objects)[static_cast<std::size_t>(at)]->DevState & 2);
    };
    // The view does not take ownership of a delegate; the grid as parent deletes it.
    showGrid_->setItemDelegate(new ListCellDelegate(showGrid_, faulty));
    for (const TObjectRec& row : l.ObjectList) {
        const int at = FindObjByIdx(*context_.objects, row.ObjIdx);
        // An object that is not found keeps its row, with empty cells, so that row numbers still
        // match ObjectList.
        if (at < 0) continue;
        TPSObj& obj = *(*context_.objects)[static_cast<std::size_t>(at)];
        obj.IsInList = true;
        showListRow(obj);
    }
    QObject::connect(showGrid_, &QTableWidget::cellClicked, this, &TLumaraShowF::listGridClicked);
    showGrid_->show();
}

// For client temperatures, part 0 below 6 reads "Off" and above 30 "On"; 6 and 30 themselves are
// shown as numbers. With Format 1 and a decimal comma, 21.5 becomes "21,5". Everything else goes
// to ListCellText().
QString TLumaraShowF::listCellText(const TPSObj& obj, int part) const {
    if (DevCode::isClientTemperature(obj.DevCode) && part == 0 && !obj.ValDataList.empty()) {
        const TValData& p = obj.ValDataList[0];
        const double v = p.OrgType == TValueType::TypeDouble ? p.Value.asDouble : p.Value.asInt;
        if (v < 6) return QStringLiteral("Off");
        if (v > 30) return QStringLiteral("On");
        QString text = QString::number(v, 'f', obj.Format);
        const QChar sep = ProgFormatSettings().DecimalSeparator;
        // QString::number always writes a point, so the configured separator is put in afterwards.
        if (sep != u'.') text.replace(u'.', sep);
        return text;
    }
    return ListCellText(obj, part);
}

// Rewrites the object's texts in place. The search goes on after a match, so an object listed in
// several rows is updated in each; rows beyond the grid's row count are skipped.
void TLumaraShowF::showListRow(const TPSObj& obj) {
    if (!showGrid_ || !listInfoView_) return;
    const auto& rows = listInfoView_->ObjectList;
    for (std::size_t r = 0; r < rows.size() && static_cast<int>(r) < showGrid_->rowCount(); ++r) {
        if (rows[r].ObjIdx != obj.ObjIdxMain) continue;
        const int row = static_cast<int>(r);
        if (auto* item = showGrid_->item(row, 0)) item->setText(obj.ObjDescr);
        for (int c = 1; c <= rows[r].VarCount && c < showGrid_->columnCount(); ++c) {
            // Column 0 holds the description, so column c shows Vars[c - 1]; a negative part
            // number empties the cell.
            const int part = rows[r].Vars[static_cast<std::size_t>(c - 1)];
            if (auto* item = showGrid_->item(row, c)) item->setText(part < 0 ? QString() : listCellText(obj, part));
        }
    }
}

// Runs the input that fits the clicked row's object, then shows and stores the new value. Clicks
// on the description column or on a row without an object do nothing.
void TLumaraShowF::listGridClicked(int row, int column) {
    if (closing_) return;
    if (column < 1 || !listInfoView_ || row < 0 || row >= static_cast<int>(listInfoView_->ObjectList.size())) return;
    const int at = FindObjByIdx(*context_.objects, listInfoView_->ObjectList[static_cast<std::size_t>(row)].ObjIdx);
    if (at < 0) return;
    TPSObj& obj = *(*context_.objects)[static_cast<std::size_t>(at)];
    if (obj.HdwTyp == 2) return;
    const TVisuForm* layout = layoutOf(obj);
    // An object without a layout can still be operated; a layout with NoInput, or InputOK being
    // false, ends in an error beep.
    if ((layout && layout->NoInput) || !InputOK) {
        Beep(BeepKind::Error);
        return;
    }
    const TValData v = GetObjValue(obj);
    bool alive = true;
    // The kind of input depends on the value's ExecType and the type text: user types without
    // "3Z:" step on at the click, those with it let the user choose a state. Controllers get their
    // device window, and the rest the general value input.
    if (v.ExecType == TValueType::TypeUser && !obj.TypInfo.isEmpty() && !obj.TypInfo.contains(QStringLiteral("3Z:"))) {
        stepState(obj);
        obj.NewValue = true;
    } else if (v.ExecType == TValueType::TypeUser && !obj.TypInfo.isEmpty()) {
        alive = chooseState(obj, showGrid_);
        if (alive) obj.NewValue = true;
    } else if (DevCode::isRoomController(obj.DevCode) || obj.DevCode == DevCode::Fht) {
        const QRect cell = showGrid_->visualItemRect(showGrid_->item(row, 1));
        // visualItemRect() is relative to the viewport, so the viewport does the mapping; the
        // window is placed at the screen position of the first value cell, whichever column was
        // clicked.
        const QPoint at = showGrid_->viewport()->mapToGlobal(cell.topLeft());
        auto& hook =
            obj.DevCode == DevCode::Fht ? ViewHooks().fhtControllerWindow : ViewHooks().roomControllerWindow;
        // Without an installed hook no window opens and alive stays true, so the steps below still
        // run.
        if (hook) alive = deviceWindow(obj, [&] { return hook(this, obj, at.x(), at.y()); });
    } else {
        alive = inputObjValue(obj, true);
    }
    // After a false result neither obj nor the view is touched again; both calls below depend on
    // this check.
    if (!alive) return;
    ShowObj(obj);
    valueStored(obj);
}

} // namespace lumara
