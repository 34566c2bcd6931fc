/*
 * Builds one fixed window holding a text field, a choice list and a spin box, and shows the one
 * that the request's kind, InpArt, selects: the field below 90, the list from 90 to 100, the spin
 * box at 200. Init copies the request and sets up the input; the show event then fills and shows
 * the controls, so Init has to come first. OK writes the entry back into the members that held the
 * request's start values, where inputResult() reads them; a refused number leaves the dialog open
 * with a message in the status bar.
 */
#include "controls/InputDialog.h"

#include "common/qt/QtNumbers.h"
#include "controls/Beep.h"
#include "controls/RangeValidator.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

TEingabeF::TEingabeF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Eingabe"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowMinMaxButtonsHint);
    setFixedSize(268, 170);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);

    EingPnl = new QFrame(this);
    EingPnl->setObjectName(QStringLiteral("EingPnl"));
    EingPnl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    EingPnl->setGeometry(0, 0, 268, 149);
    BezLb = new QLabel(EingPnl);
    BezLb->setObjectName(QStringLiteral("BezLb"));
    BezLb->setGeometry(16, 16, 231, 29);
    BezLb->setWordWrap(true);
    EingFeld = new TExtInpEdt(EingPnl);
    EingFeld->setObjectName(QStringLiteral("EingFeld"));
    EingFeld->setGeometry(16, 49, 231, 22);
    RangeLb = new QLabel(EingPnl);
    RangeLb->setObjectName(QStringLiteral("RangeLb"));
    RangeLb->setGeometry(16, 77, 231, 16);
    RangeLb->hide();
    ValueSE = new QSpinBox(EingPnl);
    ValueSE->setObjectName(QStringLiteral("ValueSE"));
    ValueSE->setGeometry(90, 49, 63, 23);
    ValueSE->hide();
    OKBtn = new QPushButton(QStringLiteral("&OK"), EingPnl);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(159, 115, 79, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Abbruch"), EingPnl);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(28, 115, 97, 25);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setGeometry(2, 149, 264, 19);
    UsrInpLBox = new QListWidget(this);
    UsrInpLBox->setObjectName(QStringLiteral("UsrInpLBox"));
    // Lies over the prompt and the field but ends at y = 109, above the buttons that start at 115,
    // so they stay usable with the list.
    UsrInpLBox->setGeometry(2, 6, 264, 103);
    UsrInpLBox->hide();
    UsrInpLBox->installEventFilter(this);

    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (OKBtnClick()) accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(UsrInpLBox, &QListWidget::itemDoubleClicked, this, [this] { UsrInpLBoxClick(); });
    connect(EingFeld, &TExtInpEdt::inputError, this, [this](short, int state) { ExtInputError(state); });
    // a refused number's message goes with the next change
    connect(EingFeld, &QLineEdit::textEdited, this, [this] {
        // Told apart by its text, so that other messages, such as the one for a rejected
        // character, stay.
        const QString shown = StatusBar->currentMessage();
        if (!shown.isEmpty() && (shown == rangeRefusalText() || shown == wholeNumberRefusalText() ||
                                 shown == numberRefusalText()))
            StatusBar->clearMessage();
    });
}

void TEingabeF::Init(const Request& request) {
    request_ = request;
    InpArt = request.InpArt;
    InpAnz = request.InpAnz;
    InpWert = request.InpWert;
    MinVal = request.MinVal;
    MaxVal = request.MaxVal;
    Step = request.Step;
    InpBez = request.InpBez;
    InpStr = request.InpStr;
    if (InpArt >= 90 && InpArt <= 100) {
        UsrInpLBox->clear();
        UsrInpLBox->addItems(request.Choices);
    }
    // Detach the old validator before deleting it. The pointer has to be null without a range, as
    // the refusal texts and the range label's visibility depend on it.
    EingFeld->setValidator(nullptr);
    delete rangeValidator_;
    rangeValidator_ = nullptr;
    RangeLb->clear();
    if (request.Range && (InpArt == 20 || InpArt == 30)) {
        rangeValidator_ = new TRangeValidator(request.Range->minimum, request.Range->maximum, InpArt == 20, this);
        EingFeld->setValidator(rangeValidator_);
        RangeLb->setText(QStringLiteral("Wertebereich: ") + rangeValidator_->rangeText());
    }
    Init();
}

QString TEingabeF::rangeRefusalText() const {
    return rangeValidator_ ? rangeValidator_->refusalText() : QString();
}

// For kind 20, "50,5" is a number but has a mark, so the whole-number text comes back; "abc" gets
// the range text if there is a range, else the whole-number text. "5.0" is refused too, since the
// mark decides and not the value.
QString TEingabeF::numberRefusal() const {
    if (InpArt != 20 && InpArt != 30) return {};
    const QString text = EingFeld->text().trimmed();
    const bool number = ParseDecimalText(text, DecimalMark::DotOrComma).has_value();
    const bool whole = !text.contains(u',') && !text.contains(u'.');
    if (number && (InpArt == 30 || whole)) {
        if (rangeValidator_ && !rangeValidator_->number(text)) return rangeValidator_->refusalText();
        return {};
    }
    if (rangeValidator_ && !number) return rangeValidator_->refusalText();
    return InpArt == 20 ? wholeNumberRefusalText() : numberRefusalText();
}

// While the field still equals InpStr the user has not changed it. InpStr is moved along for the
// next such comparison, request_.InpStr for startText().
void TEingabeF::followStartText(const QString& text) {
    if (InpArt >= 90 || EingFeld->text() != InpStr) return; // the user's entry stays
    const bool all = EingFeld->hasSelectedText() && EingFeld->selectedText() == EingFeld->text();
    InpStr = text;
    request_.InpStr = text;
    EingFeld->setText(text);
    // setText drops the selection; with it restored, the next key typed still replaces the whole
    // text.
    if (all) EingFeld->selectAll();
}

void TEingabeF::Init() {
    // Keeps the low 16 bits: 65546 (0x1000A) gives 10.
    const short anz = static_cast<short>(InpAnz & 0xFFFF);
    auto text = [&](int mode, short length) { EingFeld->Init(1, length, mode, 0); };
    switch (InpArt) {
    case 0:
        text(0, anz);
        return;
    case 10:
        text(1, 32);
        return;
    case 11:
        text(3, 32);
        return;
    case 17:
        text(7, 32);
        return;
    case 20:
        // the decimal characters: a mark typed stays, so that OK refuses "50,5"
        // instead of taking 505
        text(9, 32);
        return;
    case 30:
        text(9, anz);
        return;
    case 31:
        text(10, 32);
        return;
    case 32:
        text(2, anz);
        return;
    case 35:
        text(5, anz);
        return;
    case 39:
        text(11, anz);
        return;
    case 42:
        text(12, anz);
        return;
    case 45:
        text(45, anz);
        return;
    case 200:
        // The range goes in before the value, because the spin box clamps a value to the range it
        // has at that moment.
        ValueSE->setMinimum(MinVal);
        ValueSE->setMaximum(MaxVal);
        ValueSE->setSingleStep(Step);
        ValueSE->setValue(InpWert);
        return;
    default:
        // Kinds without a case of their own serve as the field's mode directly, 50 giving mode 50;
        // outside 12 to 89, as for the list kinds, the field keeps its earlier setup.
        if (InpArt >= 12 && InpArt <= 89) text(InpArt, anz);
        return;
    }
}

void TEingabeF::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// Puts the prompt and the start text in at each showing, so text left from the previous one does
// not survive.
void TEingabeF::FormShow() {
    ValueSE->hide();
    BezLb->clear();
    StatusBar->clearMessage();
    if (InpArt < 90) {
        EingFeld->show();
        BezLb->show();
        UsrInpLBox->hide();
        EingFeld->setFocus();
        BezLb->setText(InpBez);
        EingFeld->setText(InpStr);
        RangeLb->setVisible(rangeValidator_ != nullptr);
    } else if (InpArt <= 100) {
        RangeLb->hide();
        EingFeld->hide();
        BezLb->hide();
        UsrInpLBox->show();
        // No row starts out chosen, so OK without a pick yields -1.
        UsrInpLBox->setCurrentRow(-1);
        UsrInpLBox->clearSelection();
        BezLb->setText(InpBez);
    } else if (InpArt == 200) {
        EingFeld->hide();
        RangeLb->hide();
        UsrInpLBox->hide();
        BezLb->show();
        BezLb->setText(InpBez);
        ValueSE->show();
    }
    if (!EingFeld->text().isEmpty()) EingFeld->selectAll();
    // The start text is the caller's, not typed: a character it loses is no typing error.
    StatusBar->clearMessage();
    raise();
}

// Stores the entry for inputResult() and tells whether the dialog may close. A list choice is
// stored as its row, counted from 0.
bool TEingabeF::OKBtnClick() {
    if (InpArt >= 90 && InpArt <= 100) {
        const auto selected = UsrInpLBox->selectedItems();
        InpWert = selected.isEmpty() ? -1 : UsrInpLBox->row(selected.first());
    } else if (InpArt == 200) {
        InpWert = ValueSE->value();
    } else {
        const QString refusal = numberRefusal();
        if (!refusal.isEmpty()) {
            Beep(BeepKind::Error);
            StatusBar->showMessage(refusal);
            EingFeld->setFocus();
            EingFeld->selectAll();
            return false;
        }
        InpStr = EingFeld->text();
    }
    return true;
}

// Kind 0 marks the cancelled result. It also overwrites the dialog's kind, so another Init is
// needed before it is shown again.
void TEingabeF::CancelBtnClick() {
    InpArt = 0;
    reject();
}

void TEingabeF::UsrInpLBoxClick() {
    if (OKBtnClick()) accept();
}

// Unlike a double click, Return leaves the dialog open: it stores the row and emits inputChosen,
// and the listener decides what follows.
void TEingabeF::UsrInpLBoxKeyDown() {
    const auto selected = UsrInpLBox->selectedItems();
    InpWert = selected.isEmpty() ? -1 : UsrInpLBox->row(selected.first());
    emit inputChosen();
}

void TEingabeF::ExtInputError(int state) {
    if (state == 0)
        StatusBar->clearMessage();
    else
        StatusBar->showMessage(InpArt == 31 ? invalidObjectNameText() : invalidCharacterText());
}

bool TEingabeF::eventFilter(QObject* watched, QEvent* e) {
    if (watched == UsrInpLBox && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            UsrInpLBoxKeyDown();
            // Consumed here; passed on, Return could reach the dialog and press its default
            // button, OK.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
