/*
 * Puts the program's questions to the user as modal Qt dialogs and turns the outcome into plain
 * values. Message, file, colour and font dialogs are built afresh for each call and belong to the
 * current owner window, while text prompts share one input dialog. Backing out of a file dialog
 * gives an empty string, and backing out of the colour or font dialog gives false with the
 * caller's value unchanged.
 */
#include "config/editor/DialogService.h"

#include "controls/InputDialog.h"
#include "controls/InputText.h"
#include "controls/ModalRun.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace quintor {

namespace {

// Builds the filter form Qt expects: the name "Text" with the patterns *.txt and *.log becomes
// "Text (*.txt *.log)".
QStringList nameFilters(const QList<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& f : filters)
        out << f.name + QStringLiteral(" (") + f.patterns.join(u' ') + u')';
    return out;
}

// Shared by opening and saving. Opening accepts only a file that exists; saving accepts any name,
// since the file may yet have to be created.
QString runFileDialog(QWidget* owner, QFileDialog::AcceptMode mode, const QString& dir, const QString& suffix,
                      const QList<FileFilter>& filters, const QString& proposed) {
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDirectory(dir);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilters(nameFilters(filters));
    if (!proposed.isEmpty()) dialog.selectFile(proposed);
    if (ExecModal(dialog) != QDialog::Accepted) return {};
    // value(0) gives an empty string for an empty list, the same result as cancelling.
    return dialog.selectedFiles().value(0);
}

} // namespace

DialogService::DialogService(QWidget* owner, TEingabeF* input) : owner_(owner), input_(input) {}

DialogService::~DialogService() {
    delete ownInput_;
}

QString DialogService::titleOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return QStringLiteral("Information");
    case MessageKind::Warning:
        return QStringLiteral("Warnung");
    case MessageKind::Error:
        return QStringLiteral("Fehler");
    case MessageKind::Confirmation:
        return QStringLiteral("Bestätigung");
    }
    return {};
}

// Kind decides title and icon, buttons decides the choices and the fallback answer. The result is
// read from the clicked button, not from what ExecModal returns.
MessageAnswer DialogService::showMessage(MessageKind kind, const QString& text, MessageButtons buttons) {
    QMessageBox box(owner_);
    box.setWindowTitle(titleOf(kind));
    // Texts carry outside words (device records, names): never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (kind) {
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // The answer when no button was clicked: Cancel where the box offers it, otherwise No, and Ok
    // for a box that has only that button. A new button set needs its own fallback, or closing the
    // box would count as Ok.
    MessageAnswer fallback = MessageAnswer::Ok;
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        fallback = MessageAnswer::Cancel;
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        fallback = MessageAnswer::No;
        break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        fallback = MessageAnswer::Cancel;
        break;
    case MessageButtons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        fallback = MessageAnswer::No;
        break;
    case MessageButtons::OkCancelDefaultCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        fallback = MessageAnswer::Cancel;
        break;
    }
    ExecModal(box);
    // Without a clicked button the lookup matches none of the four cases and the fallback is
    // returned.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        return fallback; // closed without a button
    }
}

// A dialog that was handed in takes precedence. input_ is a QPointer and turns null when that
// dialog is destroyed, after which the service's own one is used, made at the first need.
TEingabeF& DialogService::input() {
    if (input_) return *input_;
    if (!ownInput_) ownInput_ = new TEingabeF(owner_);
    return *ownInput_;
}

bool DialogService::inputText(const QString& caption, const QString& label, QString& text, int kind,
                              int length) {
    return InputText(input(), caption, label, text, inputDialogKind(kind), length);
}

QString DialogService::openFileName(const QString& dir, const QString& defaultSuffix,
                                    const QList<FileFilter>& filters) {
    return runFileDialog(owner_, QFileDialog::AcceptOpen, dir, defaultSuffix, filters, {});
}

QString DialogService::saveFileName(const QString& dir, const QString& defaultSuffix,
                                    const QList<FileFilter>& filters, const QString& proposed) {
    return runFileDialog(owner_, QFileDialog::AcceptSave, dir, defaultSuffix, filters, proposed);
}

// The colour passed in is also the one preselected, and it is overwritten only after OK.
bool DialogService::chooseColor(QColor& color) {
    QColorDialog dialog(color, owner_);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    color = dialog.currentColor();
    return true;
}

bool DialogService::chooseFont(QFont& font) {
    QFontDialog dialog(font, owner_);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // A font that is not installed is shown as a stand-in: OK without a pick keeps it.
    const QFont shown = dialog.currentFont();
    // Compared with what the dialog showed at first, not with the font passed in: for a missing
    // font those two differ, and a plain OK would replace it. OK without a change therefore
    // returns false, just like cancelling.
    if (ExecModal(dialog) != QDialog::Accepted || dialog.currentFont() == shown) return false;
    font = dialog.currentFont();
    return true;
}

} // namespace quintor
