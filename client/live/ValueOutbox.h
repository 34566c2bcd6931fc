// The client's value outbox: the values the user stored in objects, sent to the
// engine ("setobjvalidx") in the order they were stored, each with its newest
// text. A value stored while a send runs goes with the others right after it; a
// busy engine's value waits for a later try (sendWaiting, the tick's), a bounded
// number of times; a refusal comes out as the signal refused and what was not
// sent waits. The send itself is handed in (the engine session's), so the outbox
// runs without a window and without an engine (QtCore only).
#pragma once

#include "client/model/ValueTexts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace lumara {

// A value on its way: the object's list position and engine index, the text sent
// and the engine's result (1 taken, 0 refused for the slot, below 0 the library's
// failures).
struct OutboxValue {
    int objIdx = 0;
    int objIdxMain = 0;
    QString text;
    int result = -1;
};

class TValueOutbox : public QObject {
    Q_OBJECT
public:
    // done: each value's result, or timedOut when the send's deadline passed.
    using Done = std::function<void(const std::vector<OutboxValue>&, bool timedOut)>;
    struct Sender {
        // Starts sending the values; false when it could not start (they wait).
        std::function<bool(std::vector<OutboxValue>, Done)> start;
        // A send runs (its done has not come yet, nor was it given up).
        std::function<bool()> running;
    };
    struct Gate {
        // Sends may start now (not while a new sign-on runs, the client waits for
        // a new engine or closes).
        std::function<bool()> open;
        // The client is signed on: results of a send that ends after the
        // connection ended are kept for the next one.
        std::function<bool()> connected;
    };
    // How often the engine's busy queue may put off one object's value.
    static constexpr int kBusyTries = 50;
    // The engine's busy answer.
    static constexpr int kBusy = -4;

    TValueOutbox(const PSObjList& objects, Sender sender, Gate gate, QObject* parent = nullptr);

    // The object's stored value (NewValue set) waits for the next send, which
    // starts at once unless one runs.
    void post(const TPSObj& obj);
    // Sends what waits, unless a send runs or the gate is shut.
    void sendWaiting();
    bool empty() const { return waiting_.empty(); }
    bool sending() const { return sender_.running && sender_.running(); }
    // Forgets what waits (the views closed).
    void clear();
    // The list positions waiting, in order (tests).
    const std::vector<int>& waiting() const { return waiting_; }

signals:
    // The engine refused a value (0: not for this slot any more) or could not be
    // reached (below 0); the values after it wait.
    void refused(int result);

private:
    void sent(const std::vector<OutboxValue>& values, bool timedOut);
    void keep(int at);

    const PSObjList& objects_;
    Sender sender_;
    Gate gate_;
    std::vector<int> waiting_;     // list positions, in the order stored
    std::map<int, int> busyTries_; // sends the engine's busy queue refused, per object
};

} // namespace lumara
