// The hardware window's peer calls: each on the peer floor's core, its command
// disabled and the window showing what it waits for, with "Abbruch", until the
// answer (or the deadline) is back.

#include "config/hardware/HdwInterfacesF.h"

#include "config/peers/PeerService.h"

#include <QLabel>
#include <QPushButton>

namespace quintor {

void THdwInterfacesF::callStarted(quint64 id, QWidget* command, bool background, const QString& what) {
    calls_.append({id, command, background, what});
    if (command) command->setEnabled(false);
    showWaiting();
}

void THdwInterfacesF::callEnded(quint64 id) {
    for (qsizetype i = 0; i < calls_.size(); ++i) {
        if (calls_[i].id != id) continue;
        if (QWidget* button = calls_[i].command) button->setEnabled(true);
        calls_.removeAt(i);
        break;
    }
    showWaiting();
}

void THdwInterfacesF::cancelCalls(bool background) {
    for (qsizetype i = calls_.size() - 1; i >= 0; --i) {
        if (!background && calls_[i].background) continue;
        const RunningCall running = calls_.takeAt(i);
        peers_.cancelCall(running.id);
        if (running.command) running.command->setEnabled(true);
    }
    showWaiting();
}

bool THdwInterfacesF::waitingForPeer() const {
    for (const RunningCall& running : calls_)
        if (!running.background) return true;
    return false;
}

void THdwInterfacesF::showWaiting() {
    const bool waiting = waitingForPeer();
    QString what = QStringLiteral("Bitte warten ...");
    for (const RunningCall& running : calls_)
        if (!running.background && !running.what.isEmpty()) what = running.what;
    WaitLb->setText(what);
    WaitLb->setVisible(waiting);
    WaitCancelBt->setVisible(waiting);
    if (waiting)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

} // namespace quintor
