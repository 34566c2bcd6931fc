// The lock file beside an open project ("<project file>.lock", one line per holder:
// the process id of a program that has it open and its host name), so that a
// further configuration program opening the same project can warn before two
// windows save over each other. Every program that has the project open holds it;
// the file goes when the last holder lets go. A holder whose process no longer runs
// on this host is stale and dropped.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quintor {

QString ProjectLockFileName(const QString& projectFile);

// A process (on this host) that holds the project's lock, when another running one
// does; none without a lock file, for stale holders and for our own.
// A holder on another host counts (its process cannot be checked): -1.
std::optional<qint64> ProjectLockHolder(const QString& projectFile);

// Every other holder of the project's lock in the same terms (each once, this
// host's first as the file names them); empty when none.
QList<qint64> ProjectLockHolders(const QString& projectFile);
// "(Prozess 4711)", "(Prozesse 4711, 4712)", "(auf einem anderen Rechner)" or
// "(Prozess 4711 und auf einem anderen Rechner)".
QString ProjectLockHoldersText(const QList<qint64>& holders);

// One holder of a lock.
struct LockHolder {
    qint64 pid = 0;
    QString host;
    bool operator==(const LockHolder&) const = default;
};
// The holders a lock file names (the older two-line form "pid\nhost" read too).
QList<LockHolder> ReadLockHolders(const QString& lockFile);

class ProjectLock {
public:
    ProjectLock() = default;
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;
    ~ProjectLock() { release(); }

    // Adds us to the holders of projectFile's lock (stale holders dropped) after
    // letting go of the one held before; false when it could not be written.
    bool take(const QString& projectFile);
    // Takes us off the holders; the file goes when nobody else (running) holds it.
    void release();
    const QString& projectFile() const { return project_; }

private:
    QString project_;
};

} // namespace quintor
