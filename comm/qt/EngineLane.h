// Calls through the communication library on a worker (TPeerCall): the answer
// comes back on the caller's thread, so a silent engine never freezes a window.
// One lane carries one call at a time; a lane that is destroyed (its window
// closed) or cancelled drops its call's answer.
#pragma once

#include "comm/Skervil.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class TPeerCall;
struct TPeerCallResult;

// What a call gave: the library's result and the reply text; timedOut when the
// deadline passed first (result SKERVIL_FAILED, no text).
struct EngineAnswer {
    bool timedOut = false;
    int result = SKERVIL_FAILED;
    QString text;
};

// Where the engine is: the library's address text and port.
struct EngineTarget {
    QString host;
    int port = 0;
};

// One ComDravix call on the worker thread: text in, reply text out (Windows-1252
// at the library's side). size: the exchange buffer's size.
EngineAnswer RunEngineCommand(SkervilLibrary& library, const EngineTarget& target, int code,
                              const QString& text, int size);

class TEngineLane : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const EngineAnswer&)>;
    // A body run on the worker; it gets the library and copies of what it needs.
    using Body = std::function<EngineAnswer(SkervilLibrary&)>;

    // The library is shared with every running call: it stays bound until the last
    // call has returned, also one given up.
    TEngineLane(std::shared_ptr<SkervilLibrary> library, QObject* parent);
    ~TEngineLane() override;

    // Runs body on a worker; done follows on this lane's thread with its answer or,
    // after deadline, with a timed-out one. False (nothing runs, done is dropped)
    // while a call runs or the library is not bound.
    [[nodiscard]] bool run(Body body, std::chrono::milliseconds deadline, Done done);
    // One engine command (ComDravix).
    [[nodiscard]] bool command(const EngineTarget& target, int code, const QString& text, int size,
                               std::chrono::milliseconds deadline, Done done);
    // Gives up the running call: its done is never called.
    void cancel();
    bool running() const;

signals:
    // A call started (true) or ended (false): windows show that they wait.
    void busyChanged(bool busy);

private:
    void finished(const TPeerCallResult& result);

    std::shared_ptr<SkervilLibrary> library_;
    TPeerCall* call_;
    Done done_;
};
