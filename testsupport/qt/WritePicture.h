// Windows written as pictures under the build folder, where people look at them.
// HA_BIN_DIR is the build's program folder, set by the test programs.
#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// The folder <build>/<folder> (as "shots/hardware"), made when missing.
inline QString PictureFolder(const QString& folder) {
    const QString dir = QStringLiteral(HA_BIN_DIR "/../") + folder;
    QDir().mkpath(dir);
    return dir;
}

// Writes the widget as <build>/<folder>/<name>.png; false when it could not.
inline bool WritePicture(QWidget& widget, const QString& folder, const QString& name) {
    return widget.grab().save(PictureFolder(folder) + u'/' + name + QStringLiteral(".png"));
}
