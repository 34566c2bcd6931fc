/*
 * Keeps a small text file beside a project that names the processes having it open, one line with
 * pid and host for each. Taking and releasing the lock both read that file, filter out this
 * process and dead ones, and write the rest back with or without our own line. The queries run the
 * same filter and only report. The object itself remembers no more than the project's path, so the
 * holders are read afresh from the file each time.
 */
#include "config/model/ProjectLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace quintor {

namespace {

constexpr qint64 kMaxLockBytes = 64 * 1024; // holders of one project: a few lines

// Signal 0 delivers nothing and only tests whether the process can be signalled. EPERM means it
// exists but belongs to another user, so it still counts as running.
bool processRuns(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

LockHolder ourselves() {
    return {static_cast<qint64>(::getpid()), QSysInfo::machineHostName()};
}

// An entry without a host is taken to be from this host, here and in the other host checks.
bool isOurs(const LockHolder& holder) {
    return holder.pid == ::getpid() && (holder.host.isEmpty() || holder.host == QSysInfo::machineHostName());
}

// A holder whose process is known to be gone: on this host, not running.
bool isStale(const LockHolder& holder) {
    return (holder.host.isEmpty() || holder.host == QSysInfo::machineHostName()) && !processRuns(holder.pid);
}

// The holders other than us that still run (as far as this host can tell).
QList<LockHolder> othersLeft(const QString& lockFile) {
    QList<LockHolder> left;
    // contains compares pid and host together, so the same pid on two hosts stays two holders.
    for (const LockHolder& holder : ReadLockHolders(lockFile))
        if (!isOurs(holder) && !isStale(holder) && !left.contains(holder)) left << holder;
    return left;
}

bool writeHolders(const QString& lockFile, const QList<LockHolder>& holders) {
    // QSaveFile writes to a temporary file and renames it on commit, so a reader sees the old list
    // or the new one, never half of it. A failed write makes commit return false and leaves the
    // old file in place.
    QSaveFile file(lockFile);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const LockHolder& holder : holders)
        file.write(QByteArray::number(holder.pid) + ' ' + holder.host.toUtf8() + '\n');
    return file.commit();
}

} // namespace

QList<LockHolder> ReadLockHolders(const QString& lockFile) {
    QFile file(lockFile);
    QList<LockHolder> holders;
    if (!file.open(QIODevice::ReadOnly)) return holders;
    const QList<QByteArray> lines = file.read(kMaxLockBytes).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype space = line.indexOf(' ');
        bool ok = false;
        const qint64 pid = (space < 0 ? line : line.left(space)).toLongLong(&ok);
        // Skips blank lines, such as the one after the last line break, and text that is no
        // number. Zero and negative values must not reach kill, which would address process groups
        // with them.
        if (!ok || pid <= 0) continue;
        LockHolder holder{pid, {}};
        if (space >= 0) {
            holder.host = QString::fromUtf8(line.mid(space + 1).trimmed());
        } else if (i + 1 < lines.size()) {
            // the older form: the host on the next line
            bool number = false;
            lines[i + 1].trimmed().toLongLong(&number);
            // Moving i on uses up the host line. "4711" followed by "pc1" gives one holder on pc1;
            // "4711" followed by "4712" gives two holders without a host.
            if (!number) holder.host = QString::fromUtf8(lines[++i].trimmed());
        }
        holders << holder;
    }
    return holders;
}

QString ProjectLockFileName(const QString& projectFile) {
    return projectFile + QStringLiteral(".lock");
}

std::optional<qint64> ProjectLockHolder(const QString& projectFile) {
    const QList<LockHolder> others = othersLeft(ProjectLockFileName(projectFile));
    if (others.isEmpty()) return std::nullopt;
    // A process on this host wins over -1, wherever it stands in the file.
    for (const LockHolder& holder : others)
        if (holder.host.isEmpty() || holder.host == QSysInfo::machineHostName()) return holder.pid;
    return -1;
}

QList<qint64> ProjectLockHolders(const QString& projectFile) {
    QList<qint64> holders;
    for (const LockHolder& holder : othersLeft(ProjectLockFileName(projectFile))) {
        const qint64 pid = holder.host.isEmpty() || holder.host == QSysInfo::machineHostName() ? holder.pid : -1;
        // Holders on other hosts all become -1 and so collapse into one entry: 4711 here and two
        // processes elsewhere give {4711, -1}.
        if (!holders.contains(pid)) holders << pid;
    }
    return holders;
}

QString ProjectLockHoldersText(const QList<qint64>& holders) {
    QStringList processes;
    bool elsewhere = false;
    for (const qint64 pid : holders) {
        if (pid > 0)
            processes << QString::number(pid);
        else
            elsewhere = true;
    }
    QString text;
    if (!processes.isEmpty())
        text = (processes.size() == 1 ? QStringLiteral("Prozess ") : QStringLiteral("Prozesse ")) +
               processes.join(QStringLiteral(", "));
    if (elsewhere)
        text += (text.isEmpty() ? QString() : QStringLiteral(" und ")) + QStringLiteral("auf einem anderen Rechner");
    return u'(' + text + u')';
}

bool ProjectLock::take(const QString& projectFile) {
    // The paths are compared in absolute form, so taking the same project again under another
    // spelling does not release it first. Our old line is then dropped by othersLeft and added
    // anew, not doubled.
    if (QFileInfo(projectFile).absoluteFilePath() != QFileInfo(project_).absoluteFilePath()) release();
    const QString lockFile = ProjectLockFileName(projectFile);
    QList<LockHolder> holders = othersLeft(lockFile);
    holders << ourselves();
    if (!writeHolders(lockFile, holders)) return false;
    project_ = projectFile;
    return true;
}

void ProjectLock::release() {
    if (project_.isEmpty()) return;
    const QString lockFile = ProjectLockFileName(project_);
    // Cleared before the file is touched, so a second release, such as the destructor's, returns
    // at once.
    project_.clear();
    const QList<LockHolder> holders = ReadLockHolders(lockFile);
    if (std::none_of(holders.begin(), holders.end(), isOurs)) return; // not ours any more
    const QList<LockHolder> others = othersLeft(lockFile);
    if (others.isEmpty())
        QFile::remove(lockFile);
    else
        writeHolders(lockFile, others);
}

} // namespace quintor
