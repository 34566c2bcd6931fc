// The lock file beside an open project ("<project file>.lock", holding the process
// id of the program that has it open and its host name), so that a second
// configuration program opening the same project can warn before two windows
// save over each other. A lock whose process no longer runs on this host is stale.
#pragma once

#include <QString>

#include <optional>

namespace quintor {

QString ProjectLockFileName(const QString& projectFile);

// The process (on this host) that holds the project's lock, when it is another
// running one; none without a lock file, for a stale lock and for our own.
// A lock of another host counts as held (its process cannot be checked): -1.
std::optional<qint64> ProjectLockHolder(const QString& projectFile);

class ProjectLock {
public:
    ProjectLock() = default;
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;
    ~ProjectLock() { release(); }

    // Writes our lock beside projectFile (over a stale or taken-over one) after
    // releasing the one held before; false when it could not be written.
    bool take(const QString& projectFile);
    // Removes our lock file, when it is still ours.
    void release();
    const QString& projectFile() const { return project_; }

private:
    QString project_;
};

} // namespace quintor
