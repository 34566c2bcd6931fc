// The main window's sending of the user's values ("setobjvalidx"): every value
// waiting in a tick goes in one call on the value lane's worker; the results come
// back on the window's thread. A value changed again while its send ran stays
// waiting for the next tick.

#include "client/ClientMessages.h"
#include "client/LumaraMainF.h"
#include "client/model/ChangeList.h"
#include "common/qt/QtCp1252.h"

#include <QTimer>

#include <QVariant>

namespace lumara {

namespace {

constexpr int kBusyTries = 50; // ticks an input waits for the engine's busy queue

} // namespace


void TLumaraMainF::sendNewValues() {
    if (valueLane_->running() || flow_ == Flow::Resend) return; // the next tick sends
    std::vector<SentValue> sending;
    for (auto& owned : psObjList_)
        if (owned->NewValue) sending.push_back({owned->ObjIdx, owned->ObjIdxMain, SendValueText(*owned)});
    if (sending.empty()) return;
    auto results = std::make_shared<std::vector<SentValue>>(sending);
    const EngineTarget target = engineTarget();
    const int source = myViewHandle_ + 11;
    valueLane_->run(
        [results, target, source](SkervilLibrary& library) {
            const std::string host = target.host.toStdString();
            EngineAnswer answer;
            answer.result = 1;
            for (SentValue& value : *results) {
                const std::string text = toCp1252(value.text);
                value.result =
                    library.DravxSetObjValue(source, value.objIdxMain, text.c_str(), host.c_str(), target.port);
                // a failed connection ends the batch: the rest waits
                if (value.result < 0 && value.result != SKERVIL_BUSY) break;
            }
            return answer;
        },
        callDeadline(), [this, results](const EngineAnswer& answer) { valuesSent(*results, answer.timedOut); });
}

void TLumaraMainF::valuesSent(const std::vector<SentValue>& sent, bool timedOut) {
    if (closing_ || !activeConnection_) return;
    int failure = 1;
    for (const SentValue& value : sent) {
        const int at = FindObjByIdx(psObjList_, value.objIdx);
        TPSObj* obj = at >= 0 ? psObjList_[static_cast<std::size_t>(at)].get() : nullptr;
        const bool unchanged = obj && obj->NewValue && SendValueText(*obj) == value.text;
        const int result = timedOut ? SKERVIL_FAILED : value.result;
        if (result >= 1) {
            if (unchanged) obj->NewValue = false;
            busyTries_.erase(value.objIdx);
        } else if (result == SKERVIL_BUSY) {
            // the engine's queue was full: the value waits for a later tick, a bounded number of times
            if (++busyTries_[value.objIdx] >= kBusyTries) {
                if (unchanged) obj->NewValue = false;
                busyTries_.erase(value.objIdx);
            }
        } else {
            if (result == 0 && unchanged) obj->NewValue = false;
            failure = result;
            break;
        }
    }
    if (failure != 1) valueRefused(failure);
}

void TLumaraMainF::valueRefused(int result) {
    stopUpdateTick();
    if (result == 0) {
        ShowWarningMessage(this,
                           QStringLiteral("Verbindung zu Drav-Ix ist nicht aktiv, Verbindungsaufbau wird durchgeführt"));
        beginFlow(Flow::Resend);
        signOn();
        return;
    }
    ShowWarningMessage(this, QStringLiteral("Verbindungsfehler! Eventuell ist die Drav-Ix nicht aktiv"));
    activeConnection_ = false;
    lastTimeLifeTime_ = QDateTime();
    setStatus(QStringLiteral("Fehler - keine Verbindung"));
    closeAllViews();
}

} // namespace lumara
