#include "client/dialogs/DialogMessages.h"

#include "controls/ModalRun.h"

#include <QMessageBox>

void DialogError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fehler"), text, QMessageBox::Ok, parent);
    ExecModal(box);
}

void DialogInfo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, parent);
    ExecModal(box);
}

bool DialogConfirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warnung"), text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    return ExecModal(box) == QMessageBox::Ok;
}
