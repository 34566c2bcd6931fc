/*
 * Shows one text at a time in a reusable window that does not block its caller. Each
 * ShowPgmMessage call replaces the text, drops or restarts the countdown and centres the window
 * again. The timer tick and the OK button both stop the timer before they close.
 */
#include "client/dialogs/ShowMesF.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace lumara {

TShowMesF::TShowMesF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ShowMesF"));
    setWindowTitle(QStringLiteral("Meldung"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    MsgTextLb = new QLabel(this);
    MsgTextLb->setObjectName(QStringLiteral("MsgTextLb"));
    MsgTextLb->setWordWrap(true);
    MsgTextLb->setMinimumWidth(280);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    layout->addWidget(MsgTextLb, 1);
    layout->addWidget(OKBtn, 0, Qt::AlignHCenter);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TShowMesF::Timer1Timer);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Timer1->stop();
        close();
    });
}

void TShowMesF::ShowPgmMessage(const QString& s, short Mode, short Tics, bool) {
    OKBtn->setVisible(Tics == 0 || Mode > 0);
    // Ends the countdown of an earlier message, which would otherwise also close this one.
    Timer1->stop();
    if (Tics > 0) {
        AktTics = 0;
        DelayTics = Tics;
        Timer1->start();
    }
    MsgTextLb->setText(s);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    repaint();
}

void TShowMesF::Timer1Timer() {
    // With DelayTics 20 the first 20 ticks only count and the 21st closes, about 2.1 seconds after
    // the start.
    if (++AktTics > DelayTics) {
        Timer1->stop();
        close();
    }
}

QString TShowMesF::messageText() const {
    return MsgTextLb->text();
}

bool TShowMesF::okShown() const {
    // isHidden() reads the button's own flag; isVisible() would also be false while the window is
    // closed.
    return !OKBtn->isHidden();
}

} // namespace lumara
