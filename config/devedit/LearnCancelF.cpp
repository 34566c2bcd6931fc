/*
 * Shows a prompt and records whether the user pressed the cancel button. Text outlives a hidden
 * window, and showEvent copies it to the label, so a prompt set beforehand appears on opening. The
 * owner can poll cancelState() or connect to cancelled().
 */
#include "config/devedit/LearnCancelF.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

TLearnCancelF::TLearnCancelF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Meldung"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("CancelF"));
    TextLb = new QLabel(this);
    TextLb->setObjectName(QStringLiteral("TextLb"));
    QFont bold = TextLb->font();
    bold.setBold(true);
    TextLb->setFont(bold);
    TextLb->setWordWrap(true);
    CancelBt = new QPushButton(QStringLiteral("Abbruch"), this);
    CancelBt->setObjectName(QStringLiteral("CancelBt"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TextLb);
    layout->addWidget(CancelBt, 0, Qt::AlignCenter);
    resize(320, 110);
    connect(CancelBt, &QPushButton::clicked, this, [this] {
        // Set before the signal, so a connected slot already reads true. Closing the window by its
        // frame neither sets the flag nor emits cancelled.
        CancelState = true;
        close();
        emit cancelled();
    });
}

void TLearnCancelF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TextLb->setText(Text);
    CancelState = false;
}

void TLearnCancelF::ShowNewText(const QString& text) {
    // Kept as well as shown, so the next showEvent does not bring back an older prompt.
    Text = text;
    TextLb->setText(text);
}

} // namespace quintor
