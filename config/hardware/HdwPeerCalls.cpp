// The hardware window's peer calls: each on a PeerCall of its own, its command
// disabled and the window showing that it waits until the answer (or the
// deadline) is back.

#include "config/hardware/HdwInterfacesF.h"

#include "common/qt/PeerCall.h"

#include <QPushButton>
#include <QLabel>

#include <chrono>

namespace quintor {

void THdwInterfacesF::callAside(QWidget* command, std::function<int()> call, TCallDone done,
                                bool background) {
    callAsideValue(
        command, [call = std::move(call)] { return QVariant(call()); },
        [done = std::move(done)](std::optional<QVariant> value) {
            done(value ? std::optional<int>(value->toInt()) : std::nullopt);
        },
        background);
}

void THdwInterfacesF::callAsideValue(QWidget* command, std::function<QVariant()> call,
                                     std::function<void(std::optional<QVariant>)> done, bool background) {
    auto* peer = new TPeerCall(this);
    calls_.append({peer, command, background});
    if (command) command->setEnabled(false);
    showWaiting();
    connect(peer, &TPeerCall::finished, this, [this, peer, done = std::move(done)](const TPeerCallResult& r) {
        for (qsizetype i = 0; i < calls_.size(); ++i) {
            if (calls_[i].call != peer) continue;
            if (QWidget* button = calls_[i].command) button->setEnabled(true);
            calls_.removeAt(i);
            break;
        }
        peer->deleteLater();
        showWaiting();
        done(r.TimedOut ? std::nullopt : std::optional<QVariant>(r.Value));
    });
    peer->start([call = std::move(call), hold = libraryHold_] { return call(); },
                std::chrono::milliseconds(PeerDeadlineMs));
}

void THdwInterfacesF::cancelCalls(bool background) {
    QList<RunningCall> calls;
    for (qsizetype i = calls_.size() - 1; i >= 0; --i)
        if (background || !calls_[i].background) calls.append(calls_.takeAt(i));
    for (const RunningCall& running : calls) {
        running.call->cancel();
        running.call->deleteLater();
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
    WaitLb->setVisible(waiting);
    if (waiting)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

} // namespace quintor
