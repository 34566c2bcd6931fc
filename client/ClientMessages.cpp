/*
 * Builds the client's message boxes and runs each through ExecModal, so a call returns only when
 * the user has closed the box. The three message functions share Show() and differ in icon and
 * title.
 */
#include "client/ClientMessages.h"

#include "controls/ModalRun.h"

#include <QApplication>
#include <QMessageBox>

namespace lumara {

namespace {

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    // The format is set before the text, so markup characters in a message appear literally.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    ExecModal(box);
}

} // namespace

void ShowErrorMessage(QWidget* parent, const QString& text) {
    Show(parent, QMessageBox::Critical, QStringLiteral("Fehler"), text);
}

void ShowWarningMessage(QWidget* parent, const QString& text) {
    Show(parent, QMessageBox::Warning, QStringLiteral("Warnung"), text);
}

void ShowInfoMessage(QWidget* parent, const QString& text) {
    Show(parent, QMessageBox::Information, QStringLiteral("Information"), text);
}

bool AskYesNo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Frage"), QString(),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // Enter pressed without choosing answers No, and any result other than Yes counts as a
    // refusal.
    box.setDefaultButton(QMessageBox::No);
    return ExecModal(box) == QMessageBox::Yes;
}

} // namespace lumara
