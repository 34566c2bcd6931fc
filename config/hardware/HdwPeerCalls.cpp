// The hardware window's peer calls: each on the peer service, its command
// disabled and the window showing what it waits for, with "Abbruch", until the
// answer (or the deadline) is back.

#include "config/hardware/HdwInterfacesF.h"

#include "config/peers/PeerService.h"

#include <QLabel>
#include <QPushButton>

namespace quintor {

void THdwInterfacesF::callAside(QWidget* command, std::function<int()> call, TCallDone done, bool background,
                                const QString& what) {
    callAsideValue(
        command, [call = std::move(call)] { return QVariant(call()); },
        [done = std::move(done)](std::optional<QVariant> value) {
            done(value ? std::optional<int>(value->toInt()) : std::nullopt);
        },
        background, what);
}

void THdwInterfacesF::callAsideValue(QWidget* command, std::function<QVariant()> call,
                                     std::function<void(std::optional<QVariant>)> done, bool background,
                                     const QString& what) {
    auto id = std::make_shared<quint64>(0);
    *id =
        peers_.callAside(std::move(call), [this, id, done = std::move(done)](std::optional<QVariant> value) {
            for (qsizetype i = 0; i < calls_.size(); ++i) {
                if (calls_[i].id != *id) continue;
                if (QWidget* button = calls_[i].command) button->setEnabled(true);
                calls_.removeAt(i);
                break;
            }
            showWaiting();
            done(value);
        });
    calls_.append({*id, command, background, what});
    if (command) command->setEnabled(false);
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
