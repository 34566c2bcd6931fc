/*
 * Runs a single-shot timer that a key press stops early, and keeps the wish to skip loading across
 * reopenings.
 */
#include "config/editor/parts/StartKeyWindow.h"

#include <algorithm>

namespace quintor {

TStartKeyWindow::TStartKeyWindow(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TStartKeyWindow::timedOut);
}

void TStartKeyWindow::open() {
    pressed_ = false;
    // The default 100 rounds give 1000 ms.
    timer_.start(std::max(0, rounds_) * 10);
}

TStartKeyWindow::Press TStartKeyWindow::press() {
    Press done;
    done.first = !beeped_;
    beeped_ = true;
    pressed_ = true;
    skipAutoLoad_ = true;
    // Read before stop, after which isActive is false.
    done.closedWindow = timer_.isActive();
    timer_.stop();
    return done;
}

} // namespace quintor
