// Temporary user and machine config folders and a user data folder for one test;
// the environment is put back when it ends.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

class TempXdgFolders {
public:
    TempXdgFolders()
        : oldHome_(qgetenv("XDG_CONFIG_HOME")), oldDirs_(qgetenv("XDG_CONFIG_DIRS")),
          hadHome_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          hadDirs_(qEnvironmentVariableIsSet("XDG_CONFIG_DIRS")), oldData_(qgetenv("XDG_DATA_HOME")),
          hadData_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        qputenv("XDG_CONFIG_HOME", user().toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", machine().toLocal8Bit());
        qputenv("XDG_DATA_HOME", data().toLocal8Bit());
    }
    ~TempXdgFolders() {
        if (hadHome_)
            qputenv("XDG_CONFIG_HOME", oldHome_);
        else
            qunsetenv("XDG_CONFIG_HOME");
        if (hadDirs_)
            qputenv("XDG_CONFIG_DIRS", oldDirs_);
        else
            qunsetenv("XDG_CONFIG_DIRS");
        if (hadData_)
            qputenv("XDG_DATA_HOME", oldData_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QString user() const { return userDir_.path(); }
    QString machine() const { return machineDir_.path(); }
    // XDG_DATA_HOME (the folder itself exists; what the program puts in it does not).
    QString data() const { return dataDir_.path(); }

private:
    QTemporaryDir userDir_, machineDir_, dataDir_;
    QByteArray oldHome_, oldDirs_;
    bool hadHome_, hadDirs_;
    QByteArray oldData_;
    bool hadData_;
};
