#include "config/run/OwnProgram.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <utility>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quintor {

OwnProgram::OwnProgram(QObject* parent) : QObject(parent) {
    // Without process descriptors the child is looked at twice a second.
    poll_.setInterval(500);
    connect(&poll_, &QTimer::timeout, this, &OwnProgram::look);
}

OwnProgram::~OwnProgram() {
    if (pidfd_ >= 0) ::close(pidfd_);
}

bool OwnProgram::start(const QString& program, const QStringList& arguments, const QString& folder, QString* why) {
    if (running()) {
        if (why) *why = QStringLiteral("läuft bereits");
        return false;
    }
    std::vector<std::string> args;
    args.push_back(QFile::encodeName(program).toStdString());
    for (const QString& a : arguments)
        args.push_back(QFile::encodeName(a).toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string dir = QFile::encodeName(folder).toStdString();
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // The child gets the default signal handling and its own process group, so a
    // Ctrl-C meant for this program does not end it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args.front().c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (why) *why = QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    // An earlier child's end not yet announced is announced first.
    if (watched_ >= 0) finish();
    if (delivering_ == 0) dropSpentWatchers();
    pid_ = pid;
    status_ = -1;
    sequence_.reset();
    watch();
    emit started();
    return true;
}

bool OwnProgram::running() {
    if (pid_ < 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
}

void OwnProgram::watch() {
    watched_ = pid_;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (fd < 0) {
        poll_.start();
        return;
    }
    // The process descriptor becomes readable when the child ends.
    pidfd_ = fd;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        ++delivering_;
        look();
        --delivering_;
    });
}

void OwnProgram::look() {
    if (watched_ < 0) return;
    if (watched_ == pid_ && running()) return;
    finish();
}

void OwnProgram::finish() {
    // The watcher is stopped before anyone hears of the end: a modal dialog shown by a
    // receiver runs the event loop, which must not deliver the end a second time.
    watched_ = -1;
    poll_.stop();
    if (notifier_) {
        notifier_->setEnabled(false);
        spent_.push_back(std::exchange(notifier_, nullptr));
    }
    if (pidfd_ >= 0) ::close(std::exchange(pidfd_, -1));
    sequence_.ended();
    const std::vector<Waiter> waiters = std::exchange(waiters_, {});
    const QPointer<OwnProgram> self(this);
    emit ended(status_);
    for (const Waiter& w : waiters)
        if (w.context && w.ended) w.ended();
    if (self && delivering_ == 0) dropSpentWatchers();
}

void OwnProgram::dropSpentWatchers() {
    for (QSocketNotifier* n : std::exchange(spent_, {}))
        delete n;
}

void OwnProgram::watchEnd(QObject* context, std::function<void()> ended) {
    if (!running() && watched_ < 0) return;
    waiters_.push_back(Waiter{context, std::move(ended)});
}

void OwnProgram::terminate() {
    if (running()) ::kill(pid_, SIGTERM);
}

void OwnProgram::kill() {
    if (running()) ::kill(pid_, SIGKILL);
}

void OwnProgram::stop(QObject* context, std::function<void()> request, std::chrono::milliseconds requestTime,
                      std::chrono::milliseconds terminateTime, std::function<void()> ended) {
    if (!running()) {
        if (ended) ended();
        return;
    }
    waiters_.push_back(Waiter{context, std::move(ended)});
    // One sequence per child: a second stop waits for the one under way.
    if (sequence_.step() != TStopSequence::TStep::None) return;
    const pid_t pid = pid_;
    // Signalled by process id: a child ended and collected meanwhile is never
    // confused with another process.
    auto signal = [this, pid](int sig) {
        if (pid_ == pid && running()) ::kill(pid, sig);
    };
    sequence_.setRequest(std::move(request));
    sequence_.setTimes(requestTime, terminateTime);
    sequence_.begin([signal] { signal(SIGTERM); }, [signal] { signal(SIGKILL); });
}

} // namespace quintor
