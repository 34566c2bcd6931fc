/*
 * Both waits spin a local event loop until a timer quits it, so other slots can run meanwhile.
 */
#include "config/hardware/NestedWaitsShim.h"

#include <QEventLoop>
#include <QTimer>

void Pause(int ms) {
    if (ms <= 0) return;
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
}

void PauseWithoutInput(int ms) {
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}
