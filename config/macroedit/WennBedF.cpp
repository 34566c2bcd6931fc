/*
 * Edits a condition of up to two rows joined by a link word and turns the widgets into its text.
 * Init empties the form through Init1, parses a given line and passes its rows to loadRow, which
 * replays a user's path: object, operator, then operand. chooseObject derives the row's kind, and
 * from that the operators, the values and which of the value, date and time fields show;
 * chooseOperator then refines the value field. The fields' hidden flags are shared state: loadRow
 * fills and condition() reads just those not hidden. accept builds the statement from condition().
 */
#include "config/macroedit/WennBedF.h"

#include "common/qt/Clock.h"
#include "config/macro/ObjectOffers.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "controls/ClockInpE.h"
#include "controls/ModalRun.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;
using conditions::RowKind;

TWennBedF::TWennBedF(ProjectModel& m, QWidget* parent) : TimeNoticeDialog(parent), m_(m) {
    setWindowTitle(u"Wenn - Bedingung bearbeiten"_s);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"wenn"_s, this), 0, 0);
    const char16_t* names[2][5] = {{u"ObjCB", u"VerglOp", u"WertCB", u"DatePicker", u"ClockInp"},
                                   {u"ObjCB2", u"VerglOp2", u"WertCB2", u"DatePicker2", u"ClockInp2"}};
    for (int r = 0; r < 2; ++r) {
        RowWidgets& w = rows_[r];
        const int line = r == 0 ? 0 : 2;
        w.objects = new QComboBox(this);
        w.operators = new QComboBox(this);
        w.values = new QComboBox(this);
        w.date = new QDateEdit(this);
        w.time = new TClockInpE(this);
        w.objects->setObjectName(QString::fromUtf16(names[r][0]));
        w.operators->setObjectName(QString::fromUtf16(names[r][1]));
        w.values->setObjectName(QString::fromUtf16(names[r][2]));
        w.date->setObjectName(QString::fromUtf16(names[r][3]));
        w.time->setObjectName(QString::fromUtf16(names[r][4]));
        w.objects->setMinimumWidth(170);
        w.operators->setMinimumWidth(110);
        w.values->setMinimumWidth(150);
        w.date->setDisplayFormat(u"dd.MM.yyyy"_s);
        w.date->setCalendarPopup(true);
        w.time->setInputMask(QString::fromLatin1(TClockInpE::kSunTimeMask));
        initTimeField(w.time, short(r + 1), TClockInpE::kSec5 | TClockInpE::kOnlyClock);
        w.time->setContextMenuPolicy(Qt::CustomContextMenu);
        // r is captured by value because the loop variable is gone by the time the menu is
        // requested.
        connect(w.time, &QWidget::customContextMenuRequested, this, [this, r](const QPoint& at) {
            QMenu menu;
            menu.addAction(u"Sonnenuntergang"_s);
            QAction* up = menu.addAction(u"Sonnenaufgang"_s);
            QAction* chosen = menu.exec(rows_[r].time->mapToGlobal(at));
            // A dismissed menu returns null, and the field keeps its text.
            if (chosen) rows_[r].time->setText(chosen == up ? u"SA"_s : u"SU"_s);
        });
        grid->addWidget(w.objects, line, 1);
        grid->addWidget(w.operators, line, 2);
        auto* valueCell = new QHBoxLayout;
        valueCell->addWidget(w.values);
        valueCell->addWidget(w.date);
        valueCell->addWidget(w.time);
        grid->addLayout(valueCell, line, 3);
        // activated comes from a user's choice, not from setCurrentIndex, so loadRow has to call
        // chooseObject and chooseOperator itself.
        connect(w.objects, &QComboBox::activated, this, [this, r](int i) { chooseObject(r, i); });
        connect(w.operators, &QComboBox::activated, this, [this, r] { chooseOperator(r); });
    }
    VerknBox = new QComboBox(this);
    VerknBox->setObjectName(u"VerknBox"_s);
    // Editable, so that Init can also show a link word that is not in the list.
    VerknBox->setEditable(true);
    VerknBox->addItems({u"oder"_s, u"und"_s, QString()});
    grid->addWidget(VerknBox, 1, 1);
    grid->addWidget(new QLabel(u"dann ..."_s, this), 3, 0);
    layout->addLayout(grid);
    addButtonsAndStatusLine(layout);
}

void TWennBedF::Init1() {
    const QStringList entries = offers::conditionEntries(m_);
    for (RowWidgets& w : rows_) {
        w.objects->clear();
        w.objects->addItems(entries);
        w.operators->clear();
        w.values->clear();
        w.values->hide();
        w.time->clear();
        w.time->hide();
        w.date->setDate(currentDateTime().date());
        w.date->hide();
    }
    kinds_[0] = kinds_[1] = RowKind::None;
    // Index 2 is the empty link entry added in the constructor: no second row.
    VerknBox->setCurrentIndex(2);
    AktAnw.clear();
}

// A blank s leaves the form as Init1 made it. The second row is loaded only if the parsed
// condition has a link: a Wochentag row, "und" and an Uhrzeit row with "07:00:00" fill row 0, the
// link box and row 1.
void TWennBedF::Init(const QString& s) {
    Init1();
    if (s.trimmed().isEmpty()) return;
    const conditions::Condition c = offers::loadCondition(m_, s);
    loadRow(0, c.first);
    if (!c.link.isEmpty()) {
        VerknBox->setCurrentText(c.link);
        loadRow(1, c.second);
    }
}

// The order matters: chooseObject refills the operators and clears the values, and chooseOperator
// decides whether the value box shows, so the operand comes last.
void TWennBedF::loadRow(int r, const conditions::Row& row) {
    if (row.entry.isEmpty()) return;
    RowWidgets& w = rows_[r];
    // An entry such as "Schaltdauer(Licht)" is added when the list lacks it. As it differs from
    // plain "Schaltdauer", chooseObject does not ask for the device again.
    if (w.objects->findText(row.entry) < 0) w.objects->addItem(row.entry);
    w.objects->setCurrentIndex(w.objects->findText(row.entry));
    chooseObject(r, w.objects->currentIndex());
    w.operators->setCurrentIndex(w.operators->findText(row.op));
    chooseOperator(r);
    // isHidden also works before the dialog is shown, when isVisible is still false for its
    // children.
    if (!w.time->isHidden()) w.time->setText(row.time);
    if (!w.date->isHidden() && row.date.isValid()) w.date->setDate(row.date);
    if (!w.values->isHidden()) {
        // The exact text is tried first, then the MakeObjName form of each item; a value found
        // neither way goes in as edit text.
        int at = w.values->findText(row.value);
        for (int i = 0; i < w.values->count() && at < 0; ++i)
            if (MakeObjName(w.values->itemText(i)) == row.value) at = i;
        if (at >= 0)
            w.values->setCurrentIndex(at);
        else
            w.values->setEditText(row.value);
    }
}

// Index -1 counts as an empty entry. Plain "Schaltdauer" first asks for a device and becomes
// "Schaltdauer(Licht)", for example; after a cancel the plain entry stays and determines the kind.
void TWennBedF::chooseObject(int r, int index) {
    RowWidgets& w = rows_[r];
    QString entry = index >= 0 ? w.objects->itemText(index) : QString();
    if (entry == u"Schaltdauer"_s) {
        TSelectMakroF choice(m_, this);
        choice.Init(statements::MacroChoice::SwitchTime, QString(), QString());
        if (ExecModal(choice) == QDialog::Accepted && !choice.statement().isEmpty()) {
            entry = u"Schaltdauer("_s + choice.statement() + u')';
            if (w.objects->findText(entry) < 0) w.objects->addItem(entry);
            w.objects->setCurrentIndex(w.objects->findText(entry));
        }
    }
    const RowKind kind = offers::rowKind(m_, entry, r == 1);
    kinds_[r] = kind;
    w.operators->clear();
    w.operators->addItems(conditions::operatorsFor(kind));
    // addItems would leave the first operator current; -1 makes the user choose one.
    w.operators->setCurrentIndex(-1);
    w.values->clear();
    w.values->setEditable(kind == RowKind::Free || kind == RowKind::StateObject);
    w.values->addItems(offers::conditionValues(m_, entry, r == 1));
    w.values->setCurrentIndex(-1);
    // No operator is chosen yet, hence -1. Switch and DriveState show their values at once,
    // whatever showsValue answers for -1.
    w.values->setVisible(conditions::showsValue(kind, -1) || kind == RowKind::Switch ||
                         kind == RowKind::DriveState);
    w.time->setVisible(conditions::showsTime(kind));
    w.date->setVisible(conditions::showsDate(kind));
}

void TWennBedF::chooseOperator(int r) {
    RowWidgets& w = rows_[r];
    w.values->setVisible(conditions::showsValue(kinds_[r], w.operators->currentIndex()));
}

conditions::Condition TWennBedF::condition() const {
    conditions::Condition c;
    for (int r = 0; r < 2; ++r) {
        const RowWidgets& w = rows_[r];
        conditions::Row& row = r == 0 ? c.first : c.second;
        row.entry = w.objects->currentText();
        row.kind = kinds_[r];
        row.op = w.operators->currentText();
        // A mask with nothing typed in still yields its colons, which count as no time.
        if (!w.time->isHidden()) row.time = w.time->text() == u"  :  :  "_s ? QString() : w.time->text();
        if (!w.date->isHidden()) row.date = w.date->date();
        if (!w.values->isHidden()) row.value = w.values->currentText();
    }
    c.link = VerknBox->currentText().trimmed();
    return c;
}

// AktAnw is already empty when the question comes up, so no statement remains whichever way it is
// answered.
void TWennBedF::accept() {
    AktAnw = conditions::conditionText(condition());
    if (AktAnw.isEmpty()) {
        askCloseIncomplete(m_);
        return;
    }
    QDialog::accept();
}

} // namespace quintor
