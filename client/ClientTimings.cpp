#include "client/ClientTimings.h"

#include <QEventLoop>
#include <QTimer>

ClientTimings& Timings() {
    static ClientTimings timings;
    return timings;
}

void Pause(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
