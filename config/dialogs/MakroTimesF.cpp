#include "config/dialogs/MakroTimesF.h"

#include "config/model/ProjectFileFormat.h"
#include "config/model/ProjectModel.h"
#include "config/model/TimeTableRows.h"
#include "controls/ClockInpE.h"
#include "controls/MaskedText.h"
#include "controls/ModalRun.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

namespace quintor {

namespace {
const QString kBlank = QStringLiteral("  :  :  ");
} // namespace

void PrepareClockEntry(TClockInpE& entry, bool duration) {
    entry.setInputMask(duration ? QStringLiteral("99:99:99; ") : QString::fromLatin1(TClockInpE::kSunTimeMask));
    entry.Init(0, duration ? TClockInpE::kTimeVal : TClockInpE::kSec5 | TClockInpE::kOnlyClock);
    if (!duration) {
        entry.setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(&entry, &QWidget::customContextMenuRequested, &entry, [&entry](const QPoint& at) {
            QMenu menu;
            menu.addAction(QStringLiteral("Sonnen&aufgang"), &entry, [&entry] { entry.setText(QStringLiteral("SA")); });
            menu.addAction(QStringLiteral("Sonnen&untergang"), &entry,
                           [&entry] { entry.setText(QStringLiteral("SU")); });
            menu.exec(entry.mapToGlobal(at));
        });
    }
}

bool ClockEntryToCell(const TClockInpE& entry, QString& cell) {
    const QString text = MaskedText::read(entry);
    if (text.startsWith(u"SA") || text.startsWith(u"SU")) {
        cell = SunTimeFromEntry(text);
        return true;
    }
    if (text.trimmed().isEmpty() || text == kBlank) {
        cell.clear();
        return true;
    }
    static const QRegularExpression full(QStringLiteral("^[0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    if (!full.match(text).hasMatch() || entry.CheckInp() != 0) return false;
    if (entry.onlyClock() && !ValidTimeText(text)) return false;
    cell = text;
    return true;
}

TMakroTimesF::TMakroTimesF(ProjectModel& model, UserPrompts& prompts, QWidget* parent)
    : TimeGridDialog(QStringLiteral("Ausführungszeiten von Makros"),
                     QStringLiteral("In diesem Fenster können Sie festlegen zu welchen festen Zeiten Makros "
                                    "ausgeführt werden sollen. Alle vorhandenen Makros können mit dieser "
                                    "Zeitfunktion ausgeführt werden."),
                     {QStringLiteral("Wochentag"), QStringLiteral("Uhrzeit"), QStringLiteral("Makro")}, 12, parent),
      model_(model), prompts_(prompts) {
    tagCB_ = new QComboBox;
    tagCB_->addItems(model_.DayList.texts());
    clockEdt_ = new TClockInpE;
    PrepareClockEntry(*clockEdt_, false);
    makroCB_ = new QComboBox;
    makroCB_->addItems(MacroTimeMacros(model_));
    setEditor(0, tagCB_);
    setEditor(1, clockEdt_);
    setEditor(2, makroCB_);
    QStringList entries;
    for (int i = 0; i < model_.MakroTimeList.count(); ++i)
        entries.append(model_.MakroTimeList.text(i));
    fillRows(entries);
    connect(okBtn_, &QPushButton::clicked, this, &TMakroTimesF::pressOk);
    resize(560, 420);
}

bool TMakroTimesF::loadEditor(int, int column, const QString& text) {
    if (column == 0) {
        const int i = tagCB_->findText(text, Qt::MatchExactly);
        tagCB_->setCurrentIndex(i < 0 ? 0 : i);
    } else if (column == 1) {
        clockEdt_->setText(SunTimeForEntry(text));
    } else {
        const int i = makroCB_->findText(text, Qt::MatchExactly);
        makroCB_->setCurrentIndex(i < 0 ? 0 : i);
    }
    return true;
}

bool TMakroTimesF::storeEditor(int row, int column) {
    if (column == 0) {
        setCellText(row, column, tagCB_->currentText());
    } else if (column == 1) {
        QString cell;
        if (!ClockEntryToCell(*clockEdt_, cell)) {
            prompts_.showMessage(MessageKind::Error, QStringLiteral("Ungültige Uhrzeit"));
            clockEdt_->clear();
            return false;
        }
        setCellText(row, column, cell);
        clockEdt_->clear();
    } else {
        setCellText(row, column, makroCB_->currentText());
    }
    return true;
}

void TMakroTimesF::pressOk() {
    if (!leaveEditor()) return;
    model_.MakroTimeList.clear();
    for (const QString& row : CollectMacroTimes(rows()))
        model_.MakroTimeList.add(row);
    model_.ProjectChanged = true;
    accept();
}

bool TMakroTimesF::execute(ProjectModel& model, UserPrompts& prompts, QWidget* parent) {
    TMakroTimesF dialog(model, prompts, parent);
    return ExecModal(dialog) == QDialog::Accepted;
}

} // namespace quintor
