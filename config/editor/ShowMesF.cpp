/*
 * Drives one reusable message window for timed notices, messages that wait for OK and modal
 * questions. ShowPgmMessage and ShowPgmModal set the text and the tick limit, and Timer1Timer
 * closes the window when the ticks run out. The OK button and the timer both close through done,
 * which stops the timer and shows the main window again.
 */
#include "config/editor/ShowMesF.h"

#include "common/qt/Clock.h"
#include "common/qt/FormatSettings.h"
#include "config/model/ProjectModel.h"
#include "controls/ModalRun.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace quintor {

TShowMesF::TShowMesF(ProjectModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Meldung"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    MsgTextLb = new QLabel(panel);
    MsgTextLb->setWordWrap(true);
    MsgTextLb->setAlignment(Qt::AlignCenter);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(MsgTextLb);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKBtn, 0, Qt::AlignCenter);
    resize(320, 130);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TShowMesF::Timer1Timer);
    connect(OKBtn, &QPushButton::clicked, this, &TShowMesF::OKBtnClick);
    centreOnScreen();
    // The names the tests reach the controls by.
    MsgTextLb->setObjectName(QStringLiteral("MsgTextLb"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    Timer1->setObjectName(QStringLiteral("Timer1"));
}

QString TShowMesF::SysMsgLine(const QString& s) {
    const FormatSettings& f = ProgFormatSettings();
    return currentDateTime().toString(f.ShortDateFormat + u' ' + f.LongTimeFormat) + QStringLiteral(" >") + s;
}

void TShowMesF::ShowPgmMessage(const QString& s, int Mode, int Tics, bool ToSysList) {
    // 20 ticks in mode 0 show no button and leave the closing to the timer; in mode 1 the user can
    // also close earlier.
    OKBtn->setVisible(Tics == 0 || Mode > 0);
    if (Tics > 0) {
        AktTics = 0;
        DelayTics = Tics;
        Timer1->start();
    } else {
        // Waits for OK: the timer of an earlier timed message must not close it.
        Timer1->stop();
    }
    MsgTextLb->setText(s);
    show();
    // Paints at once, so the text is readable even if the caller works on without returning to the
    // event loop.
    repaint();
    if (ToSysList) model_.SysMsgList.add(SysMsgLine(s));
}

bool TShowMesF::ShowPgmModal(const QString& s, int Tics) {
    OKBtn->show();
    AktTics = 0;
    DelayTics = Tics;
    // Without ticks the question waits for the user, also when an earlier timed
    // message left the timer running.
    if (Tics > 0) Timer1->start();
    else Timer1->stop();
    MsgTextLb->setText(s);
    // Reset for each question: OK sets it to 1, while a timeout leaves 0 and so returns false.
    Answer = 0;
    ExecModal(*this);
    return Answer == 1;
}

void TShowMesF::Timer1Timer() {
    ++AktTics;
    // At 100 ms per tick, a limit of 20 closes on the 21st timeout, after about 2.1 seconds.
    if (AktTics > DelayTics) {
        Timer1->stop();
        close();
        // Undoes any move by the user, so the next message starts in the centre.
        centreOnScreen();
    }
}

void TShowMesF::OKBtnClick() {
    Answer = 1;
    close();
}

// Closing a QDialog rejects it, even after OK, which is why the answer is kept in Answer and not
// in result.
void TShowMesF::done(int result) {
    Timer1->stop();
    QDialog::done(result);
    if (MainWindow) MainWindow->show();
}

void TShowMesF::centreOnScreen() {
    // On a 1920 by 1080 screen at the origin, a window of 320 by 130 goes to 959 - 159 = 800 and
    // 539 - 64 = 475.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

} // namespace quintor
