/*
 * Wraps a QProcess and turns its events into this object's signals. start clears the state of the
 * last run, the process's started signal sets the poll timer going, and pollPort stops it once the
 * port answers. stop only begins the stop sequence; whichever way the program ends, ended cleans
 * up and reports it.
 */
#include "common/qt/ChildProgram.h"

#include "common/qt/PortProbe.h"

TChildProgram::TChildProgram(QObject* parent) : QObject(parent), process_(new QProcess(this)) {
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&pollTimer_, &QTimer::timeout, this, &TChildProgram::pollPort);
    connect(process_, &QProcess::started, this, [this] {
        if (port_ > 0) pollTimer_.start();
        emit started();
    });
    connect(process_, &QProcess::finished, this, &TChildProgram::ended);
    // After FailedToStart QProcess sends no finished, so it is reported here; a crash does send
    // finished and is reported by ended.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) emit startFailed(process_->errorString());
    });
}

TChildProgram::~TChildProgram() {
    // Cut off first, because waitForFinished would otherwise deliver finished to this object while
    // it is being destroyed.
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
    // Port and probe are bound here, so a port set while a program runs is probed from the next
    // start on.
    probe_ = port_ > 0 ? std::make_unique<TPortProbe>(std::string(), port_) : nullptr;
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
    // All timers and the probe are put away before stopped is emitted, so a slot may call start
    // again from within the signal.
    stopSequence_.ended();
    pollTimer_.stop();
    probe_.reset();
    emit stopped(exitCode, status == QProcess::CrashExit);
}

// One look per tick: a connect that has not yet been answered is asked again at
// the next tick, never waited for.
void TChildProgram::pollPort() {
    if (listening_) return;
    if (!probe_ || !probe_->answered()) return;
    // The probe has done its work; listening is emitted once per start.
    probe_.reset();
    listening_ = true;
    pollTimer_.stop();
    emit listening();
}
