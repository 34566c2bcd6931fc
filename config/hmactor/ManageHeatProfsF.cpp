/*
 * Shows the switching profiles as a table and lets one cell at a time be changed through a single
 * combo box laid over it. A click on a cell places the box and remembers the cell in editRow_ and
 * editColumn_; choosing an entry, leaving the box, clicking another cell or pressing OK all end in
 * TempDiffCBExit, which writes the choice into that cell. The table is the working copy: the
 * caller's text is parsed once at the start and replaced only on OK, and only if the formatted
 * table differs from shownText_.
 */
#include "config/hmactor/ManageHeatProfsF.h"

#include "common/qt/FormatSettings.h"
#include "config/modulelogic/HeatProfiles.h"
#include "controls/OkCancel.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {
// Each entry is one line of the note and the empty ones separate paragraphs. Wrapping is off and
// the widest line sets the note's minimum width, so a longer line here widens the dialog.
const char* const kExplanation[] = {
    "In den Profilen wird festgelegt bei wieviel Grad Differenz zur ",
    "Solltemperatur der Schaltaktor jeweils ein. bzw. ausgeschaltet ",
    "werden soll.",
    "Dabei werden für träge und schnell reagiernde Heizungen jeweils",
    "unterschiedliche Verfahren angewendet.",
    "Bei träge reagierenden Heizungen liegt der AUS-Wert ",
    "normalerweise immer unter der Solltemperatur (ist also negativ), ",
    "da der Raum weiter aufgeheizt wird bis das Ausschalten im ",
    "Temperaturverlauf zu bemerken ist.",
    "Der EIN-Wert liegt dann normalerweise über der Solltemperatur",
    "(also ein positiver Wert) damit die aktuelle bei fallender",
    "Temperatur nicht weit unter die Solltemperatur fällt, bevor das ",
    "Einschalten des Aktors sich im Temperaturverlauf bemerkbar ",
    "macht.",
    "",
    "Bei schnell reagiereden Heizungen ist es dann genau umgekehrt, da",
    "liegt der AUS-Wert normalerweise knapp über der Solltemperatur ",
    "und der EIN-Wert knapp unter der Solltemeperatur.",
    "",
    "Die Werte können je nach Heizungsart, Trägheit der Heizung und",
    "örtlichen Gegebenheiten stark variieren.",
    "",
    "Es muss darauf geachtet werden, dass die Differenz der Werte ",
    "unter Berücksichtigung der Trägheit so gewählt wird, dass nicht ",
    "ständig ein- und ausgeschaltet wird aber auch eine möglichst",
    "konstante Temperatur erreicht wird.",
    "Die Differenz der Werte sollte mindestens 0,4 Grad betragen. ",
    "",
    "Die Einstellungen können innerhalb eines Gebäudes je nach Raum",
    "und Heizung unterschiedlich sein, daher können bis zu 7 ",
    "unterschiedliche Profile erstellt werden.",
    "Temperaturschwankungen zwischen 0,2 und 0,5 Grad durch ",
    "Luftbewegungen und Standortveränderungen in einem Raum sind ",
    "normal. ",
    "Je nach Raumgrösse, Nutzung und Anordnung der Heizung ",
    "können diese Schwankungen auch grösser sein.",
};
} // namespace

// The text is held by reference, not copied, so the caller's string must outlive the dialog.
TManageHeatProfsF::TManageHeatProfsF(QString& heatProfs, QWidget* parent) : QDialog(parent), heatProfs_(heatProfs) {
    setWindowTitle(u"Profile für Temperatursteuerung über Schaltaktoren "_s);
    setObjectName(u"ManageHeatProfsF"_s);

    HeatProfGd = new QTableWidget(heatprofiles::kProfileCount, 3, this);
    HeatProfGd->setObjectName(u"HeatProfGd"_s);
    HeatProfGd->setHorizontalHeaderLabels({u"Profil"_s, u"AUS"_s, u"EIN"_s});
    HeatProfGd->verticalHeader()->hide();
    // Cells cannot be typed into; their text changes only through the combo box, which keeps new
    // values to the offered offsets.
    HeatProfGd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HeatProfGd->setSelectionMode(QAbstractItemView::SingleSelection);
    HeatProfGd->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HeatProfGd->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const heatprofiles::Table table = heatprofiles::Parse(heatProfs_);
    for (int row = 0; row < heatprofiles::kProfileCount; ++row) {
        auto* number = new QTableWidgetItem(QString::number(row + 1));
        // Enabled but neither selectable nor editable: the number is only a label, counted from 1
        // while the rows count from 0.
        number->setFlags(Qt::ItemIsEnabled);
        HeatProfGd->setItem(row, 0, number);
        HeatProfGd->setItem(row, 1, new QTableWidgetItem(table[std::size_t(row)].off));
        HeatProfGd->setItem(row, 2, new QTableWidgetItem(table[std::size_t(row)].on));
    }
    // With the scroll bars off, the table must be tall enough for all its rows. For example, a
    // header of 25 and seven rows of 30 give 25 + 210 + 4 = 239 pixels, the 4 leaving room for the
    // frame.
    HeatProfGd->setFixedHeight(HeatProfGd->horizontalHeader()->sizeHint().height() +
                               heatprofiles::kProfileCount * HeatProfGd->verticalHeader()->defaultSectionSize() + 4);
    HeatProfGd->setFixedWidth(HeatProfGd->columnWidth(0) * 3 + 4);

    // As a child of the viewport the box shares the coordinates of visualItemRect, so a cell's
    // rectangle can be used as its geometry without conversion.
    TempDiffCB = new QComboBox(HeatProfGd->viewport());
    TempDiffCB->setObjectName(u"TempDiffCB"_s);
    TempDiffCB->addItems(heatprofiles::OffsetChoices(ProgFormatSettings().DecimalSeparator));
    TempDiffCB->setMaxVisibleItems(20);
    TempDiffCB->hide();
    // The filter sees the box lose its focus, which is one of the ways an edit ends.
    TempDiffCB->installEventFilter(this);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->viewport()->setBackgroundRole(QPalette::Window);
    QStringList lines;
    for (const char* line : kExplanation)
        lines << QString::fromUtf8(line);
    Memo1->setPlainText(lines.join(u'\n'));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Measured over all lines because the note does not wrap; the extra 40 pixels leave some
    // margin around the text.
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, Memo1->fontMetrics().horizontalAdvance(line));
    Memo1->setMinimumWidth(widest + 40);

    const OkCancelRow buttons = BuildOkCancelRow(this, {.okFirst = true, .okName = u"OKBt"_s, .cancelName = u"BitBtn1"_s});
    OKBt = buttons.ok;
    BitBtn1 = buttons.cancel;

    auto* body = new QHBoxLayout;
    body->addWidget(HeatProfGd, 0, Qt::AlignTop);
    body->addWidget(Memo1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons.layout);
    resize(860, 520);

    connect(HeatProfGd, &QTableWidget::cellClicked, this, &TManageHeatProfsF::HeatProfGdClick);
    // The activated signal comes only from a choice by the user. HeatProfGdClick can therefore
    // preset the index without ending the edit it is starting.
    connect(TempDiffCB, &QComboBox::activated, this, [this] { TempDiffCBExit(); });
    connect(OKBt, &QPushButton::clicked, this, &TManageHeatProfsF::OKBtClick);
    {
        // Reads the cells back and formats them just as OKBtClick does. Comparing with this
        // instead of heatProfs_ means that a settings text merely written in another form does not
        // count as a change.
        heatprofiles::Table shown;
        for (int row = 0; row < heatprofiles::kProfileCount && row < HeatProfGd->rowCount(); ++row)
            if (HeatProfGd->item(row, 1) && HeatProfGd->item(row, 2))
                shown[std::size_t(row)] = {HeatProfGd->item(row, 1)->text(), HeatProfGd->item(row, 2)->text()};
        shownText_ = heatprofiles::Format(shown);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

// Ends an edit still open in another cell first, because the remembered cell is overwritten below
// and the earlier choice would land in the wrong place. Column 0 holds the profile number and
// opens nothing, though a click on it still ends the open edit.
void TManageHeatProfsF::HeatProfGdClick(int row, int column) {
    TempDiffCBExit();
    if (column != 1 && column != 2) return;
    editRow_ = row;
    editColumn_ = column;
    const QString text = HeatProfGd->item(row, column)->text();
    int at = TempDiffCB->findText(text);
    // A text that is not among the offsets starts at zero. Both spellings are tried since the list
    // is built with the current decimal separator. If neither is found, the index stays -1 and the
    // box shows no choice.
    if (at < 0) at = TempDiffCB->findText(u"0,0"_s);
    if (at < 0) at = TempDiffCB->findText(u"0.0"_s);
    TempDiffCB->setCurrentIndex(at);
    TempDiffCB->setGeometry(HeatProfGd->visualItemRect(HeatProfGd->item(row, column)));
    TempDiffCB->show();
    TempDiffCB->raise();
    // The box needs the focus, since losing it is what triggers the write in eventFilter. It has
    // to be shown first, as a hidden widget cannot take the focus.
    TempDiffCB->setFocus();
}

// May be called at any time: with the box hidden or no cell remembered it does nothing. Hiding the
// focused box can itself cause a focus loss and a second call through the filter, which does no
// harm because it either returns here or writes the same text again.
void TManageHeatProfsF::TempDiffCBExit() {
    if (TempDiffCB->isHidden() || editRow_ < 0) return;
    HeatProfGd->item(editRow_, editColumn_)->setText(TempDiffCB->currentText());
    TempDiffCB->hide();
    editRow_ = editColumn_ = -1;
}

void TManageHeatProfsF::OKBtClick() {
    // The box may still be open, for instance when OK is triggered without the focus moving, so
    // its choice is taken over before the table is read.
    TempDiffCBExit();
    heatprofiles::Table table;
    for (int row = 0; row < heatprofiles::kProfileCount; ++row)
        table[std::size_t(row)] = {HeatProfGd->item(row, 1)->text(), HeatProfGd->item(row, 2)->text()};
    // The table as it was shown writes nothing (an empty text stays empty).
    const QString text = heatprofiles::Format(table);
    // Leaving an unchanged text alone keeps it exactly as it was, character for character.
    if (text != shownText_) heatProfs_ = text;
    accept();
}

// Opening the drop-down list takes the focus from the box with PopupFocusReason. Ending the edit
// at that moment would hide the box before anything could be chosen. The event is only observed
// and goes on to the box.
bool TManageHeatProfsF::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the list writes its choice, except into its own drop-down.
    if (watched == TempDiffCB && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        TempDiffCBExit();
    return QDialog::eventFilter(watched, event);
}

} // namespace quintor
