/*
 * Looks up a resource in two steps, first the type folder under ":" and then the entry inside it,
 * and reads it whole. A failure at any point throws ResourceError with type and name in its text.
 */
#include "common/qt/RawResources.h"

#include <QDir>
#include <QFile>

namespace {

// The entry of dir whose name equals name regardless of case; empty when none.
QString findEntry(const QString& dir, const QString& name) {
    // The exact spelling is tried first, so the folder is listed only when the case differs.
    if (QFile::exists(dir + u'/' + name))
        return dir + u'/' + name;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + u'/' + entry;
    return {};
}

} // namespace

QByteArray LoadResourceData(const QString& name, const QString& type) {
    const QString dir = findEntry(QStringLiteral(":"), type);
    const QString path = dir.isEmpty() ? QString() : findEntry(dir, name);
    const std::string what = (type + u'/' + name).toStdString();
    if (path.isEmpty())
        throw ResourceError("Resource " + what + " not found");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ResourceError("Resource " + what + " cannot be read: " + file.errorString().toStdString());
    QByteArray data = file.readAll();
    // readAll gives no error result of its own: an empty array can also mean a failed read.
    if (data.isEmpty())
        throw ResourceError("Resource " + what + " is empty");
    return data;
}

QByteArray LoadResourceText(const QString& name, const QString& type) {
    return LoadResourceData(name, type);
}
