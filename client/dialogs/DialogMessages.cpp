/*
 * Builds the dialogs' message boxes in one place: the three Dialog functions choose icon, title
 * and buttons, and Show() runs the box and returns the button pressed. NotSentText() only supplies
 * wording, for a caller to display.
 */
#include "client/dialogs/DialogMessages.h"

#include "controls/ModalRun.h"

#include <QMessageBox>

namespace lumara {

namespace {

// The texts carry names from the engine: shown as plain text, never as markup.
int Show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, QString(), buttons, parent);
    // Set before the text, which is why the constructor gets an empty one: the text is then never
    // examined for markup.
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

// Any result other than OK counts as a refusal.
bool DialogConfirm(QWidget* parent, const QString& text) {
    return Show(parent, QMessageBox::Warning, QStringLiteral("Warnung"), text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

QString NotSentText(NotSent why) {
    // Without a default case, compilers can warn when a new reason has no text.
    switch (why) {
    case NotSent::ConnectionEnded:
        return QStringLiteral("Nicht gesendet: Die Verbindung zu Drav-Ix endete, während das Fenster offen war. "
                              "Bitte nach dem Verbindungsaufbau noch einmal eingeben.");
    case NotSent::NoAnswer:
        return QStringLiteral("Nicht gesendet: Drav-Ix hat nicht geantwortet. Bitte später noch einmal versuchen.");
    case NotSent::Refused:
        return QStringLiteral("Nicht gesendet: Drav-Ix hat die Änderung abgewiesen.");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace lumara
