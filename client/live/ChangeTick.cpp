/*
 * Keeps the positions of changed objects and drives the painting passes through a QTimer whose
 * timeout comes out as ticked. The Refresh flag on the object keeps duplicates out, so whoever
 * takes the list has to reset it. The receiver reports each pass through passed(), which stops the
 * timer after enough idle ones; resting_ then tells wake() that it may restart it.
 */
#include "client/live/ChangeTick.h"

#include <QTimer>

namespace lumara {

TChangeTick::TChangeTick(int intervalMs, std::function<bool()> busy, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), busy_(std::move(busy)) {
    timer_->setObjectName(QStringLiteral("UpdateVisuTimer"));
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, &TChangeTick::ticked);
}

void TChangeTick::markChanged(TPSObj& obj, bool stateMark) {
    // Merged before the early return: a state change on an object already listed would otherwise
    // be lost.
    obj.RefreshState = obj.RefreshState || stateMark;
    if (obj.Refresh) return;
    obj.Refresh = true;
    changed_.push_back(obj.ObjIdx);
    wake();
}

std::vector<int> TChangeTick::takeChanged() {
    std::vector<int> changed = std::move(changed_);
    changed_.clear();
    return changed;
}

void TChangeTick::clear() {
    changed_.clear();
}

bool TChangeTick::idle() const {
    return changed_.empty() && !(busy_ && busy_());
}

void TChangeTick::start(int intervalMs) {
    if (intervalMs > 0) timer_->setInterval(intervalMs);
    resting_ = false;
    idlePasses_ = 0;
    timer_->start();
}

void TChangeTick::stop() {
    timer_->stop();
    resting_ = false;
    idlePasses_ = 0;
}

void TChangeTick::wake() {
    idlePasses_ = 0;
    if (!resting_) return;
    resting_ = false;
    timer_->start();
}

void TChangeTick::setInterval(int intervalMs) {
    timer_->setInterval(intervalMs);
}

bool TChangeTick::active() const {
    return timer_->isActive();
}

void TChangeTick::passed() {
    if (!idle()) {
        idlePasses_ = 0;
    } else if (++idlePasses_ >= kIdlePassesBeforeRest) {
        timer_->stop();
        resting_ = true;
    }
}

void TChangeTick::inputSeen() {
    if (resting_ || idlePasses_ > 0) wake();
}

} // namespace lumara
