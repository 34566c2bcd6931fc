// A blocking call (a library call, XML-RPC, HTTP) run on a worker thread, its
// result handed back as a signal on the thread that started it, so the window
// that waits for it stays painted and takes input.
//
// Worker policy: the GUI thread never joins a worker whose call still blocks.
// A call that answers is joined at once (its body has returned). A call that
// passes its deadline, is cancelled or whose owner is destroyed is given up: its
// worker goes to the process's list of given-up workers, which joins each one
// once its call has returned (at the next start of any call); its late result
// is dropped. Workers still blocked when the process ends are left to the
// system.
#pragma once

#include <QObject>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

class TWorkerThread;

struct TPeerCallResult {
    bool TimedOut = false; // the deadline passed before the call returned
    QVariant Value;        // what the call returned (empty when timed out)
};

class TPeerCall : public QObject {
    Q_OBJECT
public:
    using TCall = std::function<QVariant()>;

    explicit TPeerCall(QObject* parent = nullptr);
    // Gives up a running call (as cancel).
    ~TPeerCall() override;

    // Runs call on a worker; finished follows on this object's thread when it
    // returns or when deadline has passed, whichever comes first. False (and
    // nothing starts) while a call runs. The call must not touch this object
    // or its owner: it gets copies of what it needs.
    [[nodiscard]] bool start(TCall call, std::chrono::milliseconds deadline);
    // Gives up the running call: no finished follows.
    void cancel();
    bool running() const;

    // Given-up workers whose call has not yet returned (process-wide).
    static int givenUpPending();

signals:
    void finished(const TPeerCallResult& result);

private:
    struct Link;
    // Posted by name from the worker: takes the answer it left in the link.
    Q_INVOKABLE void takeAnswer();
    void answered(quint64 generation, const QVariant& value);
    void timedOut();
    void giveUp();

    std::shared_ptr<Link> link_;
    std::unique_ptr<TWorkerThread> worker_;
    quint64 generation_ = 0;
    bool running_ = false;
    QTimer deadline_;
};
