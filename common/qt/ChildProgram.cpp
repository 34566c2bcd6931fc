#include "common/qt/ChildProgram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

TChildProgram::TChildProgram(QObject* parent) : QObject(parent), process_(new QProcess(this)) {
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&pollTimer_, &QTimer::timeout, this, &TChildProgram::pollPort);
    connect(process_, &QProcess::started, this, [this] {
        if (port_ > 0) pollTimer_.start();
        emit started();
    });
    connect(process_, &QProcess::finished, this, &TChildProgram::ended);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) emit startFailed(process_->errorString());
    });
}

TChildProgram::~TChildProgram() {
    closeProbe();
    disconnect(process_, nullptr, this, nullptr);
    if (process_->state() == QProcess::NotRunning) return;
    // SIGKILL ends it at once; its exit is collected here so that no zombie stays.
    process_->kill();
    process_->waitForFinished(1000);
}

void TChildProgram::setListenPort(int port, std::chrono::milliseconds interval) {
    port_ = port;
    pollTimer_.setInterval(interval);
}

void TChildProgram::setStopRequest(std::function<void()> request) {
    stopSequence_.setRequest(std::move(request));
}

void TChildProgram::setStopTimes(std::chrono::milliseconds request, std::chrono::milliseconds terminate) {
    stopSequence_.setTimes(request, terminate);
}

bool TChildProgram::start(const QString& program, const QStringList& arguments) {
    if (process_->state() != QProcess::NotRunning) return false;
    listening_ = false;
    stopSequence_.reset();
    process_->start(program, arguments, QIODevice::ReadWrite);
    return true;
}

bool TChildProgram::running() const {
    return process_->state() != QProcess::NotRunning;
}

qint64 TChildProgram::pid() const {
    return process_->processId();
}

void TChildProgram::stop() {
    if (!running()) return;
    stopSequence_.begin([this] { process_->terminate(); }, [this] { process_->kill(); });
}

void TChildProgram::ended(int exitCode, QProcess::ExitStatus status) {
    stopSequence_.ended();
    pollTimer_.stop();
    closeProbe();
    emit stopped(exitCode, status == QProcess::CrashExit);
}

void TChildProgram::closeProbe() {
    if (probeFd_ >= 0) ::close(probeFd_);
    probeFd_ = -1;
}

// One look per tick: a connect that has not yet been answered is asked again at
// the next tick, never waited for.
void TChildProgram::pollPort() {
    if (listening_) return;
    if (probeFd_ < 0) {
        probeFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (probeFd_ < 0) return;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(probeFd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            if (errno != EINPROGRESS) closeProbe();
            return;
        }
    } else {
        pollfd p{probeFd_, POLLOUT, 0};
        if (::poll(&p, 1, 0) <= 0) return; // not yet answered
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(probeFd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            closeProbe();
            return;
        }
    }
    closeProbe();
    listening_ = true;
    pollTimer_.stop();
    emit listening();
}
