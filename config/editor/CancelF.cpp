/*
 * Shows a small note that stays on top, with a cancel button and an optional count-down. Showing
 * the window copies the stored text to the label and clears the cancel flag, so a text must be set
 * beforehand or pushed with ShowNewText. The button and the count-down both end in close().
 */
#include "config/editor/CancelF.h"


#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quintor {

TCancelF::TCancelF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Meldung"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    TextLb = new QLabel(this);
    QFont bold = TextLb->font();
    bold.setBold(true);
    TextLb->setFont(bold);
    TextLb->setWordWrap(true);
    CancelBt = new QPushButton(QStringLiteral("Abbruch"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TextLb);
    layout->addWidget(CancelBt, 0, Qt::AlignCenter);
    resize(300, 110);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TCancelF::Timer1Timer);
    connect(CancelBt, &QPushButton::clicked, this, &TCancelF::CancelBtClick);
    MemCaption = windowTitle();
    // The names the tests reach the controls by.
    TextLb->setObjectName(QStringLiteral("TextLb"));
    CancelBt->setObjectName(QStringLiteral("CancelBt"));
    Timer1->setObjectName(QStringLiteral("Timer1"));
}

void TCancelF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TextLb->setText(Text);
    CancelState = false;
}

void TCancelF::ShowNewText() {
    TextLb->setText(Text);
}

void TCancelF::StartTimer() {
    Timer1->start();
}

void TCancelF::CancelBtClick() {
    emit cancelPressed();
    CancelState = true;
    close();
}

void TCancelF::Timer1Timer() {
    // A start of 3 shows 2, then 1, and the third tick closes the window.
    --CountDown;
    if (CountDown != 0)
        TextLb->setText(QString::number(CountDown));
    else
        close();
}

// QDialog leads close() on a visible window through reject() to here, so the timer stops however
// the window ends.
void TCancelF::done(int result) {
    setWindowTitle(MemCaption);
    Timer1->stop();
    QDialog::done(result);
}

} // namespace quintor
