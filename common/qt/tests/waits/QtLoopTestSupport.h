// The one QCoreApplication of a QtCore test program, and running its loop until
// a condition holds or a time has passed.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

inline QCoreApplication& TestCoreApp() {
    static int argc = 1;
    static char name[] = "commonqtwaits_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv); // lives as long as the program
    return *QCoreApplication::instance();
}

// Runs the loop until done() or ms have passed; done() at the end.
inline bool RunLoopUntil(const std::function<bool()>& done, int ms = 5000) {
    TestCoreApp();
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

inline void RunLoopFor(int ms) {
    RunLoopUntil([] { return false; }, ms);
}
