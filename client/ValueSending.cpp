// The main window's sending of the user's values ("setobjvalidx"): a value the
// user stores goes to the value lane at once; values stored while a send runs go
// together in one call right after it, in the order they were stored, each with
// its newest text. The results come back on the window's thread.

#include "client/ClientMessages.h"
#include "client/LumaraMainF.h"
#include "client/model/ChangeList.h"
#include "common/qt/QtCp1252.h"

#include <QTimer>

#include <algorithm>

namespace lumara {

namespace {

constexpr int kBusyTries = 50; // ticks an input waits for the engine's busy queue

} // namespace

void TLumaraMainF::postValue(TPSObj& obj) {
    if (!obj.NewValue) return;
    markChanged(obj); // every open view shows it at the next tick
    if (std::find(outbox_.begin(), outbox_.end(), obj.ObjIdx) == outbox_.end()) outbox_.push_back(obj.ObjIdx);
    wakeUpdateTick();
    sendWaitingValues();
}

void TLumaraMainF::sendWaitingValues() {
    // a running send, a new sign-on or the wait for a new engine: the values wait
    // (the send's end, the flow's end or the tick sends them)
    if (valueLane_->running() || flow_ == Flow::Resend || waitingForNewDravix_ || closing_) return;
    std::vector<SentValue> sending;
    for (const int at : outbox_) {
        if (at < 0 || at >= static_cast<int>(psObjList_.size())) continue;
        const TPSObj& obj = *psObjList_[static_cast<std::size_t>(at)];
        if (obj.NewValue && obj.ObjIdx == at)
            sending.push_back({obj.ObjIdx, obj.ObjIdxMain, SendValueText(obj)});
    }
    outbox_.clear();
    if (sending.empty()) return;
    auto results = std::make_shared<std::vector<SentValue>>(sending);
    const EngineTarget target = engineTarget();
    const int source = myViewHandle_ + 11;
    const bool started = valueLane_->run(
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
        callDeadline(),
        [this, results](const EngineAnswer& answer) { valuesSent(*results, answer.timedOut); });
    if (!started)
        for (const SentValue& value : sending)
            outbox_.push_back(value.objIdx);
}

void TLumaraMainF::valuesSent(const std::vector<SentValue>& sent, bool timedOut) {
    if (closing_) return;
    // what was stored meanwhile keeps its place after these
    const std::vector<int> later = std::move(outbox_);
    outbox_.clear();
    auto keep = [this](int at) {
        if (std::find(outbox_.begin(), outbox_.end(), at) == outbox_.end()) outbox_.push_back(at);
    };
    if (!activeConnection_) {
        // the connection ended meanwhile: everything waits for the next one
        for (const SentValue& value : sent)
            keep(value.objIdx);
        for (const int at : later)
            keep(at);
        return;
    }
    int failure = 1;
    bool busy = false;
    std::size_t i = 0;
    for (; i < sent.size(); ++i) {
        const SentValue& value = sent[i];
        const int at = value.objIdx;
        TPSObj* obj = at < static_cast<int>(psObjList_.size())
                          ? psObjList_[static_cast<std::size_t>(at)].get()
                          : nullptr;
        if (obj && obj->ObjIdx != at) obj = nullptr;
        const bool unchanged = obj && obj->NewValue && SendValueText(*obj) == value.text;
        const int result = timedOut ? SKERVIL_FAILED : value.result;
        if (result >= 1) {
            if (unchanged) obj->NewValue = false;
            busyTries_.erase(at);
        } else if (result == SKERVIL_BUSY) {
            // the engine's queue was full: the value waits for a later tick, a bounded number of times
            if (++busyTries_[at] >= kBusyTries) {
                if (unchanged) obj->NewValue = false;
                busyTries_.erase(at);
            } else {
                keep(at);
                busy = true;
            }
        } else {
            if (result == 0 && unchanged) obj->NewValue = false;
            failure = result;
            break;
        }
    }
    // the values after a failure were not sent: they wait as well
    for (++i; i < sent.size(); ++i)
        keep(sent[i].objIdx);
    for (const int at : later)
        keep(at);
    if (failure != 1) {
        valueRefused(failure);
        return;
    }
    // a busy engine is asked again at the next tick, anything else at once
    if (!busy) sendWaitingValues();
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
    showEnginePeer(true);
    activeConnection_ = false;
    lastTimeLifeTime_ = QDateTime();
    setStatus(QStringLiteral("Fehler - keine Verbindung"));
    closeAllViews();
}

} // namespace lumara
