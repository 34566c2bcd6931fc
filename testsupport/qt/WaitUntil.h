// Runs the event loop until a condition holds, for a test that waits on a
// window, a worker's answer, a timer or a simulator: false when it still fails
// after ms.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Predicate> bool WaitUntil(Predicate done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
