/*
 * Keeps the running peer calls in start order and derives the waiting state and its text from that
 * list. callAside() enters a call through started() once its id is known, and its callback takes
 * it out through ended() before passing the result on.
 */
#include "config/hardware/parts/HdwCalls.h"

namespace quintor {

THdwCalls::THdwCalls(TPeerService& peers, QObject* parent) : QObject(parent), peers_(peers) {}

THdwCalls::~THdwCalls() {
    for (const RunningCall& running : calls_)
        peers_.cancelCall(running.id);
}

QString THdwCalls::libraryError() const {
    return peers_.libraryLoaded() ? QString() : peers_.libraryError();
}

void THdwCalls::started(quint64 id, THdwCommand command, bool background, const QString& what) {
    calls_.append({id, command, background, what});
    if (command != THdwCommand::None) emit commandBusy(command, true);
    emit waitingChanged();
}

void THdwCalls::ended(quint64 id) {
    for (qsizetype i = 0; i < calls_.size(); ++i) {
        if (calls_[i].id != id) continue;
        // Taken out before the signal, so a slot that asks waiting() no longer counts this call.
        const THdwCommand command = calls_.takeAt(i).command;
        if (command != THdwCommand::None) emit commandBusy(command, false);
        break;
    }
    emit waitingChanged();
}

void THdwCalls::cancel(bool background) {
    // Backwards, so takeAt() shifts no entry still to be visited; of three calls with the second
    // in the background, the third ends first, then the first.
    for (qsizetype i = calls_.size() - 1; i >= 0; --i) {
        if (!background && calls_[i].background) continue;
        const RunningCall running = calls_.takeAt(i);
        peers_.cancelCall(running.id);
        if (running.command != THdwCommand::None) emit commandBusy(running.command, false);
    }
    emit waitingChanged();
}

bool THdwCalls::waiting() const {
    for (const RunningCall& running : calls_)
        if (!running.background) return true;
    return false;
}

QString THdwCalls::waitText() const {
    QString what = QStringLiteral("Bitte warten ...");
    // Later texts overwrite earlier ones; a call without text leaves the one before it showing.
    for (const RunningCall& running : calls_)
        if (!running.background && !running.what.isEmpty()) what = running.what;
    return what;
}

} // namespace quintor
