/*
 * Builds a dialog that shows a notes text read-only beneath a fixed introduction, with an OK
 * button that closes it as accepted. The text is handed over at construction, and ReleaseNotes
 * supplies it when the caller gives none.
 */
#include "config/editor/UpdateHintsF.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

TUpdateHintsF::TUpdateHintsF(QWidget* parent, const QString& notes) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Hinweise zu dieser Version "));
    auto* label =
        new QLabel(QStringLiteral("Bitte beachten Sie folgende Hinweise zu dieser neuen Version. Diese "
                                  "Hinweise werden auch beim ersten Start nach einem Update angezeigt."),
                   this);
    label->setWordWrap(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(notes);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Memo1);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(480, 360);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The names the tests reach the controls by.
    Memo1->setObjectName(QStringLiteral("Memo1"));
}

QString TUpdateHintsF::ReleaseNotes() {
    return QStringLiteral("Release 201204:\n"
                          "- Die Engine läuft unter Linux und wird über das Netzwerk gesteuert.\n"
                          "- Laufende Engines werden beim Start über ihre Adresse erkannt.\n"
                          "- Laufzeitfehler werden im Datenverzeichnis protokolliert.");
}

int TUpdateHintsF::lineCount() const {
    // Counts text blocks, which a line feed separates, so a long line wrapped on screen still
    // counts once. The four lines of ReleaseNotes give 4, and an empty text gives 1.
    return Memo1->document()->blockCount();
}

} // namespace quintor
