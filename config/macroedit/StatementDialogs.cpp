/*
 * Small modal dialogs that each produce the text of one macro statement: waiting, playing or
 * starting a file, sending a mail, or choosing a macro. The caller runs Init() first, with an
 * existing statement to change or an empty text for a new one, and then shows the window. The
 * statements functions take the old text apart and build the new one, so these classes only move
 * values between them and the input fields. The result is kept in AktAnw, where an empty text
 * means that there is no statement to take over. TimeNoticeDialog is the shared base for dialogs
 * with a time field and a status line.
 */
#include "config/macroedit/StatementDialogs.h"

#include "config/macro/ObjectOffers.h"
#include "config/model/ProjectModel.h"
#include "controls/ClockInpE.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

// Called last by the constructors, so that the buttons and the status line come below the other
// fields.
void TimeNoticeDialog::addButtonsAndStatusLine(QBoxLayout* layout) {
    layout->addWidget(BuildOkCancelBox(this).box);
    statusLine_ = new QLabel(this);
    layout->addWidget(statusLine_);
}

// Clears the text so that a cancelled dialog does not hand on a statement.
void TimeNoticeDialog::reject() {
    AktAnw.clear();
    QDialog::reject();
}

// Reports an incomplete statement and closes the window as cancelled on Yes. Any other answer just
// returns, and the user can go on editing.
void TimeNoticeDialog::askCloseIncomplete(ProjectModel& m) {
    if (m.prompts().showMessage(MessageKind::Error,
                                u"Diese Anweisung ist unvollständig und wird nicht übernommen.\n"
                                u"Soll das Fenster trotzdem geschlossen werden?"_s,
                                MessageButtons::YesNo) == MessageAnswer::Yes)
        QDialog::reject();
}

void TimeNoticeDialog::initTimeField(TClockInpE* field, short inputId, unsigned char mode) {
    field->Init(inputId, mode);
    connect(field, &TClockInpE::inputError, this, [this](short id, int state) {
        // The field is connected before addButtonsAndStatusLine() creates the label, so there may
        // be nothing to write to yet.
        if (!statusLine_) return;
        statusLine_->setText(
            state == 1 && (id == 1 || id == 2)
                ? u"Diese Eingabe entspricht keiner gültigen Zeit und wurde automatisch verändert"_s
                : QString());
    });
}

// --- warten ---------------------------------------------------------------------

TMakroWaitF::TMakroWaitF(QWidget* parent) : TimeNoticeDialog(parent) {
    setWindowTitle(u"warten"_s);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u"warte"_s, this));
    auto* col = new QVBoxLayout;
    col->addWidget(new QLabel(u"Zeitdauer"_s, this));
    DauerEdt = new TClockInpE(this);
    DauerEdt->setObjectName(u"DauerEdt"_s);
    initTimeField(DauerEdt, 1, TClockInpE::kTimeVal);
    col->addWidget(DauerEdt);
    row->addLayout(col);
    layout->addLayout(row);
    addButtonsAndStatusLine(layout);
}

// Also used with an empty text for a new statement; parseWait() then decides what the field starts
// with.
void TMakroWaitF::Init(const QString& s) {
    AktAnw.clear();
    DauerEdt->setText(statements::parseWait(s));
}

void TMakroWaitF::accept() {
    // The entry goes to waitStatement() as it stands. Unlike the object dialog, this one has no
    // question about incomplete input and closes at once.
    AktAnw = statements::waitStatement(DauerEdt->text());
    QDialog::accept();
}

// --- Datei ------------------------------------------------------------------------

TMakroSelectFileF::TMakroSelectFileF(ProjectModel& m, QWidget* parent) : QDialog(parent), m_(m) {
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    layout->addWidget(label_);
    auto* row = new QHBoxLayout;
    DatNam = new QLineEdit(this);
    DatNam->setObjectName(u"DatNam"_s);
    DatNam->setMinimumWidth(360);
    row->addWidget(DatNam);
    auto* browse = new QPushButton(u"&Durchsuchen"_s, this);
    connect(browse, &QPushButton::clicked, this, [this] { this->browse(); });
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addWidget(BuildOkCancelBox(this).box);
}

// Sets the texts and the start folder for a sound or a program. The mode is remembered because
// browse() picks its filter by it and accept() its wording.
void TMakroSelectFileF::Init(statements::FileMode mode, const QString& s) {
    AktModus = mode;
    AktAnw.clear();
    if (mode == statements::FileMode::Sound) {
        label_->setText(u"Geben Sie Pfad und Namen der abzuspielenden Audio-Datei ein."_s);
        setWindowTitle(u"Audio-Datei abspielen"_s);
        InitDir = m_.EinstData.SysLibDAT;
    } else {
        label_->setText(u"Geben Sie Pfad und Namen des Programms an, das gestartet werden soll"_s);
        setWindowTitle(u"Programm starten"_s);
        InitDir = QDir::rootPath();
    }
    DatNam->setText(statements::parseFile(s));
}

void TMakroSelectFileF::browse() {
    // Starts where the entered file lies: "/data/gong.wav" opens "/data". With an empty field the
    // folder from Init() is used, and a bare file name leads to the current directory.
    const QString start = DatNam->text().isEmpty() ? InitDir : QFileInfo(DatNam->text()).path();
    const QString filter = AktModus == statements::FileMode::Sound ? u"Audio-File (*.WAV *.wav *.MP3 *.mp3)"_s
                                                                   : u"Programm (*)"_s;
    QFileDialog dialog(this, windowTitle(), start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A cancelled file choice leaves the typed name as it was.
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    DatNam->setText(dialog.selectedFiles().first());
}

// Closes as accepted on each path, and AktAnw alone tells whether there is a statement. An empty
// name, or a No to the question below, leaves it empty, which the macro editor treats as no
// change.
void TMakroSelectFileF::accept() {
    const QString name = DatNam->text().trimmed();
    AktAnw.clear();
    if (name.isEmpty()) {
        QDialog::accept();
        return;
    }
    // A missing file is allowed if the user confirms it. The whole entry is tested as one path, so
    // a program name followed by arguments also brings up the question.
    if (!QFileInfo::exists(name) &&
        m_.prompts().showMessage(MessageKind::Warning,
                                 u"Die Datei existiert nicht, soll die Anweisung trotzdem erstellt werden?"_s,
                                 MessageButtons::YesNo) != MessageAnswer::Yes) {
        QDialog::accept();
        return;
    }
    AktAnw = statements::fileStatement(AktModus, name);
    QDialog::accept();
}

// --- e-mail -------------------------------------------------------------------------

TSendEmailF::TSendEmailF(ProjectModel& m, QWidget* parent) : QDialog(parent), m_(m) {
    setWindowTitle(u"e-mail senden"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"email-Adresse"_s, this));
    emailAdr = new QLineEdit(this);
    emailAdr->setObjectName(u"emailAdr"_s);
    connect(emailAdr, &QLineEdit::editingFinished, this, [this] { checkAddress(); });
    layout->addWidget(emailAdr);
    layout->addWidget(new QLabel(u"Text"_s, this));
    MailTxtB = new QPlainTextEdit(this);
    MailTxtB->setObjectName(u"MailTxtB"_s);
    connect(MailTxtB, &QPlainTextEdit::textChanged, this, [this] {
        // Limits the mail text to 950 characters: of 1000 pasted ones the first 950 remain. Init()
        // fills the field through the same signal, so a longer stored text is cut when it is
        // opened.
        if (MailTxtB->toPlainText().size() > 950) {
            // Stops the shortened text from raising textChanged again inside this handler.
            QSignalBlocker block(MailTxtB);
            MailTxtB->setPlainText(MailTxtB->toPlainText().left(950));
        }
    });
    layout->addWidget(MailTxtB);
    layout->addWidget(BuildOkCancelBox(this).box);
    resize(420, 300);
}

void TSendEmailF::Init(const QString& s) {
    AktAnw.clear();
    const statements::Mail mail = statements::parseMail(s);
    emailAdr->setText(mail.address);
    MailTxtB->setPlainText(mail.lines.join(u'\n'));
}

// Warns but does not stop anything, and accept() does not test the address again. The check only
// looks for an '@' and a '.' somewhere, so even "@." passes, while an empty address is reported.
void TSendEmailF::checkAddress() {
    const QString a = emailAdr->text();
    if (!a.contains(u'@') || !a.contains(u'.'))
        m_.prompts().showMessage(
            MessageKind::Warning,
            u"Die e-mail-Adresse ist wahrscheinlich nicht korrekt, bitte kontrollieren Sie diese."_s);
}

void TSendEmailF::accept() {
    statements::Mail mail;
    mail.address = emailAdr->text();
    const QString text = MailTxtB->toPlainText();
    // An empty text keeps the list empty, as splitting it would produce one empty line. Blank
    // lines inside a text are kept.
    if (!text.isEmpty()) mail.lines = text.split(u'\n');
    AktAnw = statements::mailStatement(mail);
    QDialog::accept();
}

// --- Makro-Auswahl ------------------------------------------------------------------

TSelectMakroF::TSelectMakroF(ProjectModel& m, QWidget* parent) : QDialog(parent), m_(m) {
    auto* layout = new QVBoxLayout(this);
    Txt1Lb = new QLabel(this);
    layout->addWidget(Txt1Lb);
    MakroLB = new QListWidget(this);
    MakroLB->setObjectName(u"MakroLB"_s);
    // A double click on a macro chooses it and closes the window, just like OK.
    connect(MakroLB, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    layout->addWidget(MakroLB);
    const OkCancelBox buttons = BuildOkCancelBox(this);
    cancel_ = buttons.cancel;
    layout->addWidget(buttons.box);
    resize(360, 320);
}

// Fills the window for one of five purposes and preselects the macro named in s. The name objNam
// is passed on to macroChoices(), which supplies the list.
void TSelectMakroF::Init(statements::MacroChoice mode, const QString& s, const QString& objNam) {
    using statements::MacroChoice;
    AktModus = mode;
    AktAnw.clear();
    struct Texts {
        const char16_t* caption;
        const char16_t* label;
    };
    // The order follows the values of MacroChoice, which start at 1. A new value there needs its
    // own row at the matching place here.
    static const Texts texts[] = {
        {u"Makro aufrufen", u"Das ausgewählte Makro wird sofort ausgeführt,\n"
                            u"danach wird die Ausführung des aktuellen Makros fortgesetzt"},
        {u"Makro starten",
         u"Das ausgewählte Makro wird erst nach Beendigung\ndes aktuellen Makros ausgeführt"},
        {u"Makro auswählen", u"Makro auswählen"},
        {u"Schaltzeit des Gerätes", u"Schaltzeit des Gerätes"},
        {u"Nicht senden an", u"Nicht senden an"},
    };
    // Mode 1 reads row 0 and mode 5 reads row 4; a value outside 1 to 5 would read past the table.
    const Texts& t = texts[int(mode) - 1];
    setWindowTitle(QString::fromUtf16(t.caption));
    Txt1Lb->setText(QString::fromUtf16(t.label));
    MakroLB->clear();
    MakroLB->addItems(offers::macroChoices(m_, mode, objNam));
    // With nothing to choose, only the message and OK remain. BuildAktAnw() sees the hidden list
    // and returns an empty statement.
    if (MakroLB->count() == 0) {
        Txt1Lb->setText(u"Kein Makro zur Auswahl vorhanden"_s);
        MakroLB->hide();
        cancel_->hide();
    } else {
        MakroLB->show();
        cancel_->show();
    }
    const QString chosen = statements::parseMacroChoice(mode, s);
    if (!chosen.isEmpty()) {
        // MatchFixedString compares the whole name but ignores upper and lower case, so a macro
        // written differently in the statement is still found. If it is not in the list, nothing
        // is preselected here.
        const auto found = MakroLB->findItems(chosen, Qt::MatchFixedString);
        if (!found.isEmpty()) MakroLB->setCurrentItem(found.first());
    }
}

// Builds the text from the current entry and the mode set in Init(). No current entry gives an
// empty text, so accept() can close without a choice.
void TSelectMakroF::BuildAktAnw() {
    const QListWidgetItem* item = MakroLB->currentItem();
    AktAnw = item && !MakroLB->isHidden() ? statements::macroStatement(AktModus, item->text()) : QString();
}

void TSelectMakroF::accept() {
    BuildAktAnw();
    QDialog::accept();
}

} // namespace quintor
