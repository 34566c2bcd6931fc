// Temporary user and machine config folders for one test; the environment is put
// back when it ends.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

// The environment belongs to the whole process, so create this before opening any settings, and
// let nested instances end in reverse order.
class TempXdgFolders {
public:
    TempXdgFolders()
        : oldHome_(qgetenv("XDG_CONFIG_HOME")), oldDirs_(qgetenv("XDG_CONFIG_DIRS")),
          hadHome_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          hadDirs_(qEnvironmentVariableIsSet("XDG_CONFIG_DIRS")) {
        qputenv("XDG_CONFIG_HOME", user().toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", machine().toLocal8Bit());
    }
    // Runs before the members are destroyed, so the variables no longer name the folders when
    // those are deleted.
    ~TempXdgFolders() {
        if (hadHome_)
            qputenv("XDG_CONFIG_HOME", oldHome_);
        else
            qunsetenv("XDG_CONFIG_HOME");
        if (hadDirs_)
            qputenv("XDG_CONFIG_DIRS", oldDirs_);
        else
            qunsetenv("XDG_CONFIG_DIRS");
    }
    QString user() const { return userDir_.path(); }
    QString machine() const { return machineDir_.path(); }

private:
    QTemporaryDir userDir_, machineDir_;
    QByteArray oldHome_, oldDirs_;
    // Tell an unset variable from an empty one, which must be restored differently.
    bool hadHome_, hadDirs_;
};
