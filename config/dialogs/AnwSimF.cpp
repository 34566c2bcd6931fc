/*
 * Runs the dialog for the presence simulation, a table in which each row switches a device at a
 * random time within a period. The base class drives the grid: loadEditor fills a cell's editor,
 * storeEditor checks the entry and writes it back to the cell. The device column rules the others,
 * since the possible actions depend on it and a new device empties them. Nothing reaches the
 * model's list until takeTable hands over the collected rows, and reject asks first if the table
 * differs from that list. execute is the entry point for callers.
 */
#include "config/dialogs/AnwSimF.h"

#include "common/qt/QtNumbers.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/TimeTableRows.h"
#include "controls/ClockInpE.h"
#include "controls/MaskedText.h"
#include "controls/ModalRun.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quintor {

TAnwSimF::TAnwSimF(ProjectModel& model, UserPrompts& prompts, QWidget* parent)
    : TimeGridDialog(
          model, prompts, model.AnwSimList, QStringLiteral("Anwesenheitssimulation"),
          QStringLiteral("In dieser Tabelle können Sie angeben, in welchem Zeitraum ein Gerät "
                         "eingeschaltet werden soll. Das Gerät wird dann innerhalb des Zeitraums zu "
                         "einer von einem Zufallsgenerator ermittelten Zeit eingeschaltet. Die "
                         "Einschaltdauer wird ebenfalls durch einen Zufallsgenerator innerhalb der "
                         "angegebenen Grenzen ermittelt."),
          {QStringLiteral("Wochentag"), QStringLiteral("zwischen"), QStringLiteral("und"),
           QStringLiteral("Gerät"), QStringLiteral("Aktion"), QStringLiteral("für"), QStringLiteral("bis")},
          16, parent) {
    clockVonEdt_ = new TClockInpE;
    clockBisEdt_ = new TClockInpE;
    dauerVonEdt_ = new TClockInpE;
    dauerBisEdt_ = new TClockInpE;
    PrepareClockEntry(*clockVonEdt_, false);
    PrepareClockEntry(*clockBisEdt_, false);
    PrepareClockEntry(*dauerVonEdt_, true);
    PrepareClockEntry(*dauerBisEdt_, true);
    objCB_ = new QComboBox;
    objCB_->addItems(PresenceDevices(model_));
    if (objCB_->count() == 0) {
        QLabel* note = addNote(QStringLiteral(
            "Keine Geräte zur Auswahl: Die Anwesenheitssimulation schaltet nur Objekte, die an einen "
            "Aktorkanal eines Moduls gebunden sind. Legen Sie im Fenster \"Hardware-Module\" ein Modul an "
            "(Import aus der Zentrale oder von Hand); seine Objekte stehen dann hier zur Wahl."));
        note->setObjectName(QStringLiteral("NoDevicesLb"));
    }
    // Left empty here: the actions depend on the row's device and are filled in by FillValueCombo
    // when such a cell is opened.
    valCB_ = new QComboBox;
    // The day column gets no editor here; loadEditor and storeEditor pass it on to loadDay and
    // storeDay.
    setEditor(From, clockVonEdt_);
    setEditor(To, clockBisEdt_);
    setEditor(Device, objCB_);
    setEditor(Action, valCB_);
    setEditor(DurationFrom, dauerVonEdt_);
    setEditor(DurationTo, dauerBisEdt_);
    // The button box comes from the base class, whose constructor has already run, so findChild
    // meets it among the children.
    cancelBtn_ =
        findChild<QDialogButtonBox*>()->addButton(QStringLiteral("&Abbruch"), QDialogButtonBox::RejectRole);
    cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
    cancelBtn_->setToolTip(QStringLiteral("Schließt das Fenster, ohne die Tabelle zu übernehmen"));
    // Leads to the overridden reject, so this button also brings the question about changes.
    connect(cancelBtn_, &QPushButton::clicked, this, &TAnwSimF::reject);
    resize(760, 480);
}

// Null marks a column that holds no clock, and callers use this as their test for the kind of
// column.
TClockInpE* TAnwSimF::clockOf(int column) const {
    switch (column) {
    case From: return clockVonEdt_;
    case To: return clockBisEdt_;
    case DurationFrom: return dauerVonEdt_;
    case DurationTo: return dauerBisEdt_;
    default: return nullptr;
    }
}

// Prepares the action box for a device and tells whether it has anything to offer. A device with a
// number range gets an editable box, so that levels beside the listed ones can be typed. The range
// alone is enough for true, even if no value is listed.
bool TAnwSimF::FillValueCombo(const QString& device) {
    valCB_->clear();
    const auto range = PresenceNumberRange(model_, device);
    // Must come before lineEdit() is used, because a box that is not editable has none and returns
    // null.
    valCB_->setEditable(range.has_value());
    if (range) {
        // Keeps Enter from adding the typed level to the list of offered values.
        valCB_->setInsertPolicy(QComboBox::NoInsert);
        // The line edit is the validator's parent and deletes it when it goes itself.
        valCB_->lineEdit()->setValidator(new QIntValidator(range->first, range->second, valCB_->lineEdit()));
        valCB_->lineEdit()->installEventFilter(this); // Tab moves on from the typed value too
    }
    valCB_->addItems(PresenceValues(model_, device));
    return valCB_->count() > 0 || range;
}

bool TAnwSimF::loadEditor(int row, int column, const QString& text) {
    model_.ProjectChanged = true;
    switch (column) {
    case Day: loadDay(text); break;
    case Device:
        // Remembered so that storeEditor can tell a newly chosen device from the same one stored
        // again.
        mrkObjNam_ = text;
        ChooseText(*objCB_, text);
        break;
    case Action:
        // A device without values offers none: the editor stays hidden.
        if (!FillValueCombo(cellText(row, Device))) return false;
        // A level within the range need not be in the list. If the list held 0 and 100, a stored
        // 37 would be put in as text, while 100 would be selected.
        if (valCB_->isEditable() && !text.isEmpty() && valCB_->findText(text, Qt::MatchExactly) < 0)
            valCB_->setEditText(text);
        else
            ChooseText(*valCB_, text);
        break;
    default:
        // The two times of day go through SunTimeForEntry, the durations are shown as they stand.
        // The comparison relies on From and To coming before the duration columns.
        if (TClockInpE* c = clockOf(column)) c->setText(column <= To ? SunTimeForEntry(text) : text);
    }
    return true;
}

// Takes the editor's content into the row. False means that the entry was refused and its cell is
// unchanged.
bool TAnwSimF::storeEditor(int row, int column) {
    switch (column) {
    case Day: storeDay(row); return true;
    case Device: {
        const QString chosen = objCB_->currentText();
        // An action belongs to the device it was chosen for, so another device empties it, and a
        // drive also loses the durations. Storing the same device again leaves the row alone.
        if (chosen != mrkObjNam_) {
            setCellText(row, Device, chosen);
            setCellText(row, Action, QString());
            if (PresenceDeviceIsDrive(model_, chosen)) {
                setCellText(row, DurationFrom, QString());
                setCellText(row, DurationTo, QString());
            }
            mrkObjNam_ = chosen;
        }
        return true;
    }
    case Action: {
        if (!valCB_->isEditable()) {
            // With an empty list the current text would be empty too and would wipe the cell.
            if (valCB_->count() > 0) setCellText(row, column, valCB_->currentText());
            return true;
        }
        // A typed level: a whole number of the device's range.
        const QString typed = valCB_->currentText().trimmed();
        const auto range = PresenceNumberRange(model_, cellText(row, Device));
        const auto number = ParseIntText(typed);
        // Checked again here because a validator lets unfinished input stand while typing. With a
        // range of 0 to 100, 101 is refused. Empty text passes and clears the cell; without a
        // range, anything typed is refused.
        if (!typed.isEmpty() && (!range || !number || *number < range->first || *number > range->second)) {
            prompts_.showMessage(
                MessageKind::Error,
                QStringLiteral("Ungültiger Wert \"%1\": erlaubt sind die ganzen Zahlen von %2 bis %3")
                    .arg(typed)
                    .arg(range ? range->first : 0)
                    .arg(range ? range->second : 0));
            return false;
        }
        setCellText(row, column, number ? QString::number(*number) : QString());
        return true;
    }
    default: break;
    }
    TClockInpE* c = clockOf(column);
    if (!c) return true;
    QString cell;
    if (!readClock(*c, cell)) return false;
    // Such a period would run past midnight. The editor is set to 23:59:00 and keeps the focus,
    // while the cell stays as it was until the next store.
    if (column == To && cell == QStringLiteral("Sonnenaufgang") &&
        cellText(row, From) == QStringLiteral("Sonnenuntergang")) {
        prompts_.showMessage(
            MessageKind::Error,
            QStringLiteral("Die von-Uhrzeit muss immer kleiner sein als die bis-Uhrzeit, da es sonst durch die "
                           "Verschiebungen der Sonnenzeizen zu ungewollten Zeträumen kommen kann. Die Auswahl "
                           "Sonnenuntergang bis Sonnenaufgang ist daher nicht zulässig."));
        c->setText(QStringLiteral("23:59:00"));
        c->setFocus();
        return false;
    }
    setCellText(row, column, cell);
    return true;
}

// Names the rows that have some content but lack a day, start time, device or action. A row with
// nothing but a day counts as empty and is passed over, and a missing end time or duration is not
// reported. A third row for Lampe without day and action gives "Zeile 3 (Lampe): ohne Wochentag
// und Aktion".
QStringList TAnwSimF::incompleteRows() const {
    QStringList named;
    const std::vector<QStringList> all = rows();
    for (std::size_t r = 0; r < all.size(); ++r) {
        QStringList c = all[r];
        // Short rows are padded so that the column indexes below stay within the list.
        while (c.size() <= DurationTo)
            c.append(QString());
        bool filled = false;
        for (int k = From; k <= DurationTo; ++k)
            filled = filled || !c[k].isEmpty();
        if (!filled) continue;
        QStringList missing;
        if (c[Day].isEmpty()) missing << QStringLiteral("Wochentag");
        if (c[From].isEmpty()) missing << QStringLiteral("Anfangszeit");
        if (c[Device].isEmpty()) missing << QStringLiteral("Gerät");
        if (c[Action].isEmpty()) missing << QStringLiteral("Aktion");
        if (missing.isEmpty()) continue;
        // The last part is taken off first, as it follows "und" instead of a comma: three parts
        // read "Wochentag, Gerät und Aktion".
        const QString last = missing.takeLast();
        const QString what =
            missing.isEmpty() ? last : missing.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
        named << QStringLiteral("Zeile %1%2: ohne %3")
                     .arg(r + 1)
                     .arg(c[Device].isEmpty() ? QString() : QStringLiteral(" (") + c[Device] + u')')
                     .arg(what);
    }
    return named;
}

// Compares the table in its collected form with the stored list. Incomplete rows count as a change
// by themselves, since takeTable does not take them over.
bool TAnwSimF::changed() const {
    if (CollectPresenceRows(rows()) != model_.AnwSimList.texts() || !incompleteRows().isEmpty()) return true;
    // An entry typed into the open editor and not yet written to its cell.
    const int row = currentRow(), column = currentColumn();
    if (row < 0 || column < 0 || !editor(column) || editor(column)->isHidden()) return false;
    if (TClockInpE* c = clockOf(column)) {
        QString cell;
        // An entry that cannot be turned into a cell text counts as a change too, so it is not
        // dropped without a question.
        return !ClockEntryToCell(*c, cell) || cell != cellText(row, column);
    }
    // The day column and empty cells are left out, so merely opening a list over an empty cell
    // brings no question on closing.
    const auto* box = qobject_cast<const QComboBox*>(editor(column));
    return box && column != Day && !cellText(row, column).isEmpty() &&
           box->currentText() != cellText(row, column);
}

// In an editable box the keys arrive at its inner line edit. They are passed on as events of the
// box, so the base class sees the editor it was given for that column.
bool TAnwSimF::eventFilter(QObject* watched, QEvent* event) {
    if (valCB_->isEditable() && watched == valCB_->lineEdit())
        return TimeGridDialog::eventFilter(valCB_, event);
    return TimeGridDialog::eventFilter(watched, event);
}

// In a QDialog, Esc and the title bar's close button end here as well and meet the same question.
// An answer other than Yes keeps the window open.
void TAnwSimF::reject() {
    if (changed() &&
        prompts_.showMessage(
            MessageKind::Confirmation,
            QStringLiteral("Die Änderungen an der Anwesenheitssimulation werden nicht übernommen.\n"
                           "Das Fenster trotzdem schließen?"),
            MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes)
        return;
    TimeGridDialog::reject();
}

void TAnwSimF::takeTable() {
    // Without incomplete rows the condition ends early and no question appears. Any answer but Yes
    // returns before acceptRows, so the list stays as it is and the rows can be completed.
    if (const QStringList dropped = incompleteRows();
        !dropped.isEmpty() &&
        prompts_.showMessage(
            MessageKind::Warning,
            QStringLiteral("Diese Zeilen sind unvollständig und werden nicht übernommen:\n") +
                dropped.join(u'\n') +
                QStringLiteral("\n\nDie übrigen Zeilen übernehmen und das Fenster schließen?"),
            MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes)
        return;
    acceptRows(model_.AnwSimList, CollectPresenceRows(rows()));
}

bool TAnwSimF::execute(ProjectModel& model, UserPrompts& prompts, QWidget* parent) {
    TAnwSimF dialog(model, prompts, parent);
    const bool ok = ExecModal(dialog) == QDialog::Accepted;
    // Depends on the list and not on how the dialog ended, so it also runs after cancelling if
    // rows were stored before.
    if (!model.AnwSimList.isEmpty()) CreateAnwSimObj(model);
    return ok;
}

} // namespace quintor
