// The live views' change list and their 40 ms tick: an object whose value,
// visibility or device state changed (pushed or set by the user) is put on the
// list once however often it changed, and the next tick hands the list to the
// painter; with nothing to do for a number of passes the tick rests until a
// change or the user's input wakes it. While the client waits for an engine
// the same timer runs at the wait's interval. QtCore only: the views paint in
// the signal's receiver.
#pragma once

#include "client/model/ClientTypes.h"

#include <QObject>

#include <functional>
#include <vector>

class QTimer;

namespace lumara {

class TChangeTick : public QObject {
    Q_OBJECT
public:
    // Passes with nothing to do before the tick rests (25 of 40 ms: a dialog's
    // timer after the user's input still finds it running).
    static constexpr int kIdlePassesBeforeRest = 25;

    // busy: whether anything beside the change list is left for the tick (a value
    // waits, a flow runs); asked at each pass.
    TChangeTick(int intervalMs, std::function<bool()> busy, QObject* parent = nullptr);

    // Puts the object (its state mark too) on the list and wakes the tick.
    void markChanged(TPSObj& obj, bool stateMark = false);
    // The list positions changed since the last take, each once, in order.
    std::vector<int> takeChanged();
    void clear();
    bool idle() const;

    // Starts the tick (at interval ms when given), stops it, wakes it after a
    // rest: a stopped tick is not woken, only started.
    void start(int intervalMs = 0);
    void stop();
    void wake();
    void setInterval(int intervalMs);
    bool active() const;
    bool resting() const { return resting_; }
    // After a pass: counts it as idle or not, and rests after enough idle ones.
    void passed();
    // The user's input: wakes a resting tick, and counts the pass as busy.
    void inputSeen();

signals:
    // A pass of the tick: the receiver paints takeChanged() and does the rest.
    void ticked();

private:
    QTimer* timer_;
    std::function<bool()> busy_;
    std::vector<int> changed_;
    bool resting_ = false;
    int idlePasses_ = 0;
};

} // namespace lumara
