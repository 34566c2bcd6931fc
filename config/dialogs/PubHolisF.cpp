/*
 * Edits two strings, Feiertage and FreieTage, through a page of holiday check boxes and a sorted
 * list of free days. setDays stores the strings and prepare spreads them over the controls, so
 * setDays has to come first. While the dialog is open only the controls change; pressOk collects
 * them back into the strings. execute runs these steps in order and copies the result to the
 * caller.
 */
#include "config/dialogs/PubHolisF.h"

#include "common/qt/Clock.h"
#include "config/model/PublicHolidays.h"
#include "config/model/UserPrompts.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quintor {

TfmPubHolis::TfmPubHolis(UserPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Feiertage"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page1 = new QWidget(tabs);
    auto* grid = new QGridLayout(page1);
    const auto& codes = HolidayCodes();
    // boxes_ is filled in the order of HolidayCodes, and prepare and CollectHolidays rely on the
    // shared index to find the code of a box.
    for (int i = 0; i < static_cast<int>(codes.size()); ++i) {
        auto* box = new QCheckBox(codes[static_cast<size_t>(i)].caption, page1);
        box->setObjectName(QStringLiteral("holiday%1").arg(i)); // the name the tests reach it by
        boxes_.append(box);
        // Ten boxes per column, filled downwards: box 13 goes to row 3 of column 1.
        grid->addWidget(box, i % 10, i / 10);
    }
    tabs->addTab(page1, QStringLiteral("Feiertage"));

    auto* page2 = new QWidget(tabs);
    auto* p2 = new QVBoxLayout(page2);
    lbPubHolis_ = new QListWidget(page2);
    lbPubHolis_->setSortingEnabled(true);
    p2->addWidget(lbPubHolis_);
    auto* row = new QHBoxLayout;
    auto* insertBt = new QPushButton(QStringLiteral("&Tage einfügen"), page2);
    auto* deleteBt = new QPushButton(QStringLiteral("Tage &löschen"), page2);
    deleteBt->setAutoDefault(false); // Return never deletes
    row->addWidget(insertBt);
    row->addWidget(deleteBt);
    p2->addLayout(row);
    pnDate_ = new QWidget(page2);
    auto* dateLayout = new QGridLayout(pnDate_);
    von_ = new QDateEdit(pnDate_);
    bis_ = new QDateEdit(pnDate_);
    for (QDateEdit* d : {von_, bis_}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
    }
    auto* dateOk = new QPushButton(QStringLiteral("&OK"), pnDate_);
    auto* dateCancel = new QPushButton(QStringLiteral("&Abbrechen"), pnDate_);
    dateLayout->addWidget(new QLabel(QStringLiteral("Von"), pnDate_), 0, 0);
    dateLayout->addWidget(von_, 0, 1);
    dateLayout->addWidget(new QLabel(QStringLiteral("Bis"), pnDate_), 1, 0);
    dateLayout->addWidget(bis_, 1, 1);
    dateLayout->addWidget(dateCancel, 2, 0);
    dateLayout->addWidget(dateOk, 2, 1);
    pnDate_->hide();
    p2->addWidget(pnDate_);
    tabs->addTab(page2, QStringLiteral("Sondertage"));
    layout->addWidget(tabs);

    layout->addWidget(BuildOkCancelBox(this, [this] { pressOk(); }).box);

    connect(insertBt, &QPushButton::clicked, this, &TfmPubHolis::pressInsertDays);
    connect(deleteBt, &QPushButton::clicked, this, &TfmPubHolis::pressDeleteDays);
    connect(dateOk, &QPushButton::clicked, this, &TfmPubHolis::pressDateOk);
    connect(dateCancel, &QPushButton::clicked, this, &TfmPubHolis::pressDateCancel);
    // "Von" is copied into "Bis" until "Bis" itself is changed.
    connect(von_, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (!Duration) {
            // Without the blocker this setDate would fire the "Bis" handler, which sets Duration,
            // and the copying would stop after the first change.
            const QSignalBlocker block(bis_);
            bis_->setDate(d);
        }
    });
    connect(bis_, &QDateEdit::dateChanged, this, [this] { Duration = true; });
    // The names the tests reach the controls by.
    lbPubHolis_->setObjectName(QStringLiteral("lbPubHolis"));
    pnDate_->setObjectName(QStringLiteral("pnDate"));
    von_->setObjectName(QStringLiteral("von"));
    bis_->setObjectName(QStringLiteral("bis"));
}

void TfmPubHolis::showEvent(QShowEvent* event) {
    // Only the first showing fills the controls; a later one would otherwise throw away what was
    // entered. execute has already called prepare, so nothing is filled twice there.
    if (!prepared_) prepare();
    QDialog::showEvent(event);
}

void TfmPubHolis::prepare() {
    prepared_ = true;
    const QDate today = currentDateTime().date();
    {
        // Both fields are blocked so that setting today's date neither starts the copying nor
        // counts as a change of "Bis" by the user.
        const QSignalBlocker b1(von_), b2(bis_);
        von_->setDate(today);
        bis_->setDate(today);
    }
    FillFreeDays();
    const auto& codes = HolidayCodes();
    for (int i = 0; i < boxes_.size(); ++i)
        boxes_[i]->setChecked(HolidayChosen(Feiertage, codes[static_cast<size_t>(i)].code));
}

void TfmPubHolis::FillFreeDays() {
    // Cleared first, because addItems appends and the old entries would stay beside the new ones.
    lbPubHolis_->clear();
    lbPubHolis_->addItems(FreeDaysEntries(FreieTage));
}

void TfmPubHolis::CollectFreeDays() {
    QStringList entries;
    // The list's texts are the only record of the free days while the dialog is open, so inserted
    // and deleted entries are picked up here without further bookkeeping.
    for (int i = 0; i < lbPubHolis_->count(); ++i)
        entries.append(lbPubHolis_->item(i)->text());
    // The qualification is needed: inside the class the plain name finds the member without
    // parameters, not the namespace function that takes the entries. The same holds for
    // CollectHolidays.
    FreieTage = quintor::CollectFreeDays(entries);
}

void TfmPubHolis::CollectHolidays() {
    QStringList chosen;
    const auto& codes = HolidayCodes();
    for (int i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked()) chosen.append(codes[static_cast<size_t>(i)].code);
    Feiertage = quintor::CollectHolidays(chosen);
}

void TfmPubHolis::pressInsertDays() {
    pnDate_->show();
    // A new insertion starts with "Bis" following "Von" again, whatever was done to "Bis" in the
    // previous one.
    Duration = false;
}

void TfmPubHolis::pressDateOk() {
    // Equal dates pass, so a single day can be entered. On the error the panel stays open with
    // both dates kept.
    if (von_->date() > bis_->date()) {
        prompts_.showMessage(MessageKind::Error, QStringLiteral("Bis-Datum ist kleiner Von-Datum. Bitte berichtigen."));
        return;
    }
    pnDate_->hide();
    // Duration tells whether "Bis" was changed since the panel was opened, not whether the dates
    // differ. The list is sorted, so the new entry moves to its place by its text.
    lbPubHolis_->addItem(FreeDayEntry(von_->date(), bis_->date(), Duration));
}

void TfmPubHolis::pressDateCancel() { pnDate_->hide(); }

void TfmPubHolis::pressDeleteDays() {
    QListWidgetItem* item = lbPubHolis_->currentItem();
    // A list can have a current item that is not selected, for example after the selection was
    // taken away, so both are checked before deleting.
    if (!item || !item->isSelected()) {
        prompts_.showMessage(MessageKind::Error, QStringLiteral("Kein Eintrag zum Löschen ausgewählt."));
        return;
    }
    // Deleting a QListWidgetItem also takes it out of its list; no separate removal is needed.
    delete item;
}

void TfmPubHolis::pressOk() {
    CollectFreeDays();
    CollectHolidays();
    accept();
}

void TfmPubHolis::setDays(const QString& feiertage, const QString& freieTage) {
    Feiertage = feiertage;
    FreieTage = freieTage;
}

bool TfmPubHolis::execute(QString& feiertage, QString& freieTage, UserPrompts& prompts, QWidget* parent) {
    TfmPubHolis dialog(prompts, parent);
    dialog.setDays(feiertage, freieTage);
    dialog.prepare();
    // On cancel the caller's two strings are left untouched.
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    feiertage = dialog.Feiertage;
    freieTage = dialog.FreieTage;
    return true;
}

} // namespace quintor
