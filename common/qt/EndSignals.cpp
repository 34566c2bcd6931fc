/*
 * Carries SIGTERM and SIGINT out of the signal handler into Qt's event loop through a socket pair.
 * The pair is global because a handler gets no object, and inUse lets one object at a time own it.
 */
#include "common/qt/EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int endPipe[2] = {-1, -1};
std::atomic<bool> inUse{false};

// Async-signal-safe: one write of the signal's number.
void onEndSignal(int signal) {
    // The signal may interrupt code that is about to read errno, so write must not leave its own
    // value there.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(endPipe[1], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

TEndSignals::TEndSignals(QObject* parent) : QObject(parent) {
    if (inUse.exchange(true)) return; // another object has them
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, endPipe) != 0) {
        // Gives the place back, so a later object can try again.
        inUse = false;
        return;
    }
    notifier_ = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TEndSignals::readSignals);
    // Comes last: the handler writes to endPipe, which must be open by then.
    setHandler(onEndSignal);
}

TEndSignals::~TEndSignals() {
    if (!notifier_) return;
    // The default handling returns before the sockets are closed, so no handler writes to a closed
    // descriptor.
    setHandler(SIG_DFL);
    delete notifier_;
    ::close(endPipe[0]);
    ::close(endPipe[1]);
    endPipe[0] = endPipe[1] = -1;
    inUse = false;
}

void TEndSignals::readSignals() {
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(endPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit endRequested(bytes[i]);
}
