/*
 * Derives the channel's name and socket path from the program's name, the user id and a hash of
 * the settings folder.
 */
#include "common/qt/ClientInstance.h"

#include "common/qt/SettingsStore.h"

#include <QCryptographicHash>
#include <QDir>

#include <unistd.h>

QString ClientInstanceName(const QString& program) {
    const QByteArray folder = QCryptographicHash::hash(SettingsKey::userFolder().toUtf8(), QCryptographicHash::Sha1);
    // Twelve hex digits are the first 6 bytes of the hash.
    return program + u'-' + QString::number(::getuid()) + u'-' + QString::fromLatin1(folder.toHex().left(12));
}

QString ClientInstanceSocket(const QString& program) {
    return QDir::tempPath() + u'/' + ClientInstanceName(program);
}
