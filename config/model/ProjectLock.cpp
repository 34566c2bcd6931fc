#include "config/model/ProjectLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace quintor {

namespace {

struct LockText {
    qint64 pid = 0;
    QString host;
};

std::optional<LockText> readLock(const QString& lockFile) {
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = file.read(256).split('\n');
    LockText lock;
    bool ok = false;
    lock.pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || lock.pid <= 0) return std::nullopt;
    lock.host = QString::fromUtf8(lines.value(1).trimmed());
    return lock;
}

bool processRuns(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QString ProjectLockFileName(const QString& projectFile) {
    return projectFile + QStringLiteral(".lock");
}

std::optional<qint64> ProjectLockHolder(const QString& projectFile) {
    const std::optional<LockText> lock = readLock(ProjectLockFileName(projectFile));
    if (!lock) return std::nullopt;
    if (!lock->host.isEmpty() && lock->host != QSysInfo::machineHostName()) return -1;
    if (lock->pid == ::getpid() || !processRuns(lock->pid)) return std::nullopt;
    return lock->pid;
}

bool ProjectLock::take(const QString& projectFile) {
    if (QFileInfo(projectFile).absoluteFilePath() != QFileInfo(project_).absoluteFilePath()) release();
    QSaveFile file(ProjectLockFileName(projectFile));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QByteArray::number(static_cast<qint64>(::getpid())) + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n');
    if (!file.commit()) return false;
    project_ = projectFile;
    return true;
}

void ProjectLock::release() {
    if (project_.isEmpty()) return;
    const QString lockFile = ProjectLockFileName(project_);
    if (const std::optional<LockText> lock = readLock(lockFile); lock && lock->pid == ::getpid())
        QFile::remove(lockFile);
    project_.clear();
}

} // namespace quintor
