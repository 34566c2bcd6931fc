/*
 * Collects what is to be printed and hands it to a ProjectPrinter, on a printer or into a PDF
 * file. The ticks, the tab and the selection are read by options() at the moment of printing, so
 * each print reflects the dialog as it stands. pressPrint picks the target: the print dialog, or
 * printToPdf when the system has no printer; both end in printOn. printer_ lives as long as the
 * dialog and carries the page setup to either target. OK closes the dialog without printing.
 */
#include "config/dialogs/UsPrtDlgF.h"

#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectModel.h"
#include "controls/ModalRun.h"
#include "controls/ReturnButton.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quintor {

namespace {
QListWidget* sortedList(QWidget* parent, const QStringList& entries) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting is on before the entries come, so item 0 below is the first in sorted order.
    list->setSortingEnabled(true);
    list->addItems(entries);
    if (list->count() > 0) list->item(0)->setSelected(true);
    return list;
}
} // namespace

TUsPrtDlgF::TUsPrtDlgF(ProjectModel& model, UserPrompts& prompts, FileDialogService& files, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts), files_(files),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setWindowTitle(QStringLiteral("Drucken"));
    auto* grid = new QGridLayout(this);
    pages_ = new QTabWidget(this);
    objListBox_ = sortedList(pages_, model_.ObjList.texts());
    modListBox_ = sortedList(pages_, model_.ModulList.texts());
    pages_->addTab(objListBox_, QStringLiteral("Objekte"));
    pages_->addTab(modListBox_, QStringLiteral("Module"));
    grid->addWidget(pages_, 0, 0, 8, 1);
    auto box = [this, grid](const QString& caption, bool on, int row) {
        auto* b = new QCheckBox(caption, this);
        b->setChecked(on);
        grid->addWidget(b, row, 1);
        return b;
    };
    prtObjDefCB_ = box(QStringLiteral("Objekt-Definitionen"), true, 0);
    prtMakroCB_ = box(QStringLiteral("Makros"), true, 1);
    prtHdwCB_ = box(QStringLiteral("Hardwareinfo"), true, 2);
    prtRoomCB_ = box(QStringLiteral("Raum"), false, 3);
    prtNoteCB_ = box(QStringLiteral("Notizen"), false, 4);
    prtAktEintrCB_ = box(QStringLiteral("nur markierte Einträge"), true, 5);
    auto* buttons = new QDialogButtonBox(this);
    auto* fontBtn = buttons->addButton(QStringLiteral("&Schriftart"), QDialogButtonBox::ActionRole);
    auto* setupBtn = buttons->addButton(QStringLiteral("Drucker &einrichten"), QDialogButtonBox::ActionRole);
    auto* printBtn = buttons->addButton(QStringLiteral("&Drucken"), QDialogButtonBox::ActionRole);
    QPushButton* okBtn = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    // Return is OK wherever the focus is: it never prints (again).
    SetReturnButton(*this, okBtn);
    grid->addWidget(buttons, 8, 0, 1, 2);
    connect(fontBtn, &QPushButton::clicked, this, &TUsPrtDlgF::pressFont);
    connect(setupBtn, &QPushButton::clicked, this, &TUsPrtDlgF::pressPrinterSetup);
    connect(printBtn, &QPushButton::clicked, this, &TUsPrtDlgF::pressPrint);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Connected after the tabs were added, since adding the first one already changes the current
    // page.
    connect(pages_, &QTabWidget::currentChanged, this, &TUsPrtDlgF::choosePage);
    chooseFont = [this](QFont& font) {
        QFontDialog dialog(font, this);
        const bool ok = ExecModal(dialog) == QDialog::Accepted;
        font = dialog.selectedFont();
        return ok;
    };
}

// Defined where QPrinter is a complete type, as deleting it through unique_ptr requires.
TUsPrtDlgF::~TUsPrtDlgF() = default;

// On the module page the hardware box is ticked and locked, so options() reports it as on. Back on
// the objects page it can be changed again but stays ticked, whatever it was before.
void TUsPrtDlgF::choosePage(int page) {
    if (page == 1) {
        prtHdwCB_->setChecked(true);
        prtHdwCB_->setEnabled(false);
    } else {
        prtHdwCB_->setEnabled(true);
    }
}

PrintOptions TUsPrtDlgF::options() const {
    PrintOptions o;
    o.modules = pages_->currentIndex() == 1;
    o.definitions = prtObjDefCB_->isChecked();
    o.macros = prtMakroCB_->isChecked();
    o.hardware = prtHdwCB_->isChecked();
    o.room = prtRoomCB_->isChecked();
    o.notes = prtNoteCB_->isChecked();
    o.onlyMarked = prtAktEintrCB_->isChecked();
    // The texts come in the list's sorted order, not the model's. entries holds the whole list and
    // marked its selected part; both are filled whatever onlyMarked says.
    const QListWidget* list = o.modules ? modListBox_ : objListBox_;
    for (int i = 0; i < list->count(); ++i) {
        o.entries.append(list->item(i)->text());
        if (list->item(i)->isSelected()) o.marked.append(list->item(i)->text());
    }
    return o;
}

void TUsPrtDlgF::pressFont() {
    // Starts from the font in use, which after a print without a choice is the default set in
    // printOn.
    QFont font = fontSet ? AktPrtFont : QFont();
    if (chooseFont) chooseFont(font);
    // The font dialog's font is taken whether or not it was confirmed.
    AktPrtFont = font;
    fontSet = true;
}

void TUsPrtDlgF::pressPrinterSetup() {
    // The dialog writes accepted settings into printer_ itself, so its result is not needed;
    // printToPdf later takes the page layout from there.
    QPageSetupDialog dialog(printer_.get(), this);
    ExecModal(dialog);
}

int TUsPrtDlgF::printOn(QPrinter& printer) {
    // Covers printing before pressFont was used; fontSet then keeps this font for later prints.
    if (!fontSet) {
        AktPrtFont = QFont(QStringLiteral("DejaVu Sans"), 10);
        fontSet = true;
    }
    ProjectPrinter p(model_, options());
    const int pages = p.print(printer, AktPrtFont);
    // A count of 0 pages is taken as a failed start, and the caller gets the 0 as well.
    if (pages == 0) prompts_.showMessage(MessageKind::Error, QStringLiteral("Der Ausdruck konnte nicht begonnen werden."));
    return pages;
}

int TUsPrtDlgF::printToPdf(const QString& fileName) {
    // A printer object of its own, so the PDF format and file name do not stick to printer_.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setPageLayout(printer_->pageLayout());
    pdf.setOutputFileName(fileName);
    pdf.setDocName(model_.ProjectName);
    return printOn(pdf);
}

void TUsPrtDlgF::pressPrint() {
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Beside the project file (its folder is the project folder).
        const QString projectFile = QString(model_.ProjectFileName).replace(u'\\', u'/');
        const QString folder = projectFile.contains(u'/') ? QFileInfo(projectFile).absolutePath() : QString();
        const QString file = files_.saveFileName(folder, QStringLiteral("pdf"),
                                                 {FileFilter{QStringLiteral("PDF-Datei"), {QStringLiteral("*.pdf")}}},
                                                 model_.ProjectName + QStringLiteral(".pdf"));
        // An empty name means that no file was chosen, and nothing is printed.
        if (!file.isEmpty()) printToPdf(file);
        return;
    }
    QPrintDialog dialog(printer_.get(), this);
    if (ExecModal(dialog) == QDialog::Accepted) printOn(*printer_);
}

void TUsPrtDlgF::execute(ProjectModel& model, UserPrompts& prompts, FileDialogService& files, QWidget* parent) {
    TUsPrtDlgF dialog(model, prompts, files, parent);
    ExecModal(dialog);
}

} // namespace quintor
