#include "client/dialogs/DialogMessages.h"

#include "controls/ModalRun.h"

#include <QMessageBox>

namespace lumara {

namespace {

// The texts carry names from the engine: shown as plain text, never as markup.
int Show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, QString(), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    return ExecModal(box);
}

} // namespace

void DialogError(QWidget* parent, const QString& text) {
    Show(parent, QMessageBox::Critical, QStringLiteral("Fehler"), text, QMessageBox::Ok);
}

void DialogInfo(QWidget* parent, const QString& text) {
    Show(parent, QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok);
}

bool DialogConfirm(QWidget* parent, const QString& text) {
    return Show(parent, QMessageBox::Warning, QStringLiteral("Warnung"), text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

} // namespace lumara
