// The run controller's pauses, which the tests shorten, and the waits of
// the tests: a command run to its end, a child's end, a pause, each with the
// event loop running.
#pragma once

#include "config/run/RunController.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace quintor {

struct RunControllerTestAccess {
    // The pauses, shortened by the tests.
    static RunPauses& pauses(TRunController& run) { return run.Pauses; }
};

// Lets the event loop run for ms.
inline void PauseWithEvents(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs command (a command of the controller) and the event loop until the
// controller's commandFinished, at most ms; its ok (false when none came).
inline bool RunToEnd(TRunController& run, const std::function<void()>& command, int ms = 120000) {
    bool finished = false;
    bool ok = false;
    QEventLoop loop;
    const QMetaObject::Connection c =
        QObject::connect(&run, &TRunController::commandFinished, &loop, [&](bool result) {
            finished = true;
            ok = result;
            loop.quit();
        });
    command();
    if (!finished) {
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(c);
    return finished && ok;
}

// Waits up to ms (the event loop runs) for a program of the controller to end.
inline bool WaitEnded(OwnProgram& program, int ms) {
    const QDeadlineTimer deadline(ms);
    while (program.running()) {
        if (deadline.hasExpired()) return false;
        PauseWithEvents(10);
    }
    return true;
}

} // namespace quintor
