#include "config/run/OwnProgram.h"

#include "common/qt/StopSequence.h"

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
    pid_ = pid;
    status_ = -1;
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

void OwnProgram::watchEnd(QObject* context, std::function<void()> ended) {
    if (!running()) return;
    const pid_t pid = pid_;
    // Checked by process id each time: the watcher may outlive a restart of the program.
    auto check = [this, pid, ended] {
        if (pid_ == pid && running()) return false;
        if (ended) ended();
        return true;
    };
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        // The process descriptor becomes readable when the child ends.
        auto open = std::make_shared<int>(fd);
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, open, check] {
            if (!check()) return;
            notifier->setEnabled(false);
            ::close(std::exchange(*open, -1));
            notifier->deleteLater();
        });
        QObject::connect(notifier, &QObject::destroyed, [open] {
            if (*open >= 0) ::close(std::exchange(*open, -1));
        });
        return;
    }
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
        if (check()) timer->deleteLater();
    });
    timer->start(500);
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
    const pid_t pid = pid_;
    auto* sequence = new TStopSequence(context);
    sequence->setRequest(std::move(request));
    sequence->setTimes(requestTime, terminateTime);
    // Signalled by process id: a child ended and collected meanwhile is never
    // confused with another process.
    auto signal = [this, pid](int sig) {
        if (pid_ == pid && running()) ::kill(pid, sig);
    };
    watchEnd(sequence, [sequence, ended] {
        sequence->ended();
        sequence->deleteLater();
        if (ended) ended();
    });
    sequence->begin([signal] { signal(SIGTERM); }, [signal] { signal(SIGKILL); });
}

} // namespace quintor
