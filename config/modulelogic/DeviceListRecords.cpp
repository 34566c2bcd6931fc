/*
 * Cuts a device list into bracketed records and picks values, child addresses and names out of
 * text by finding a key and the next delimiter. The record readers work on one string from
 * DeviceListRecords; a missing end delimiter means the rest is taken.
 */
#include "config/modulelogic/DeviceListRecords.h"

namespace quintor {

QStringList DeviceListRecords(const QString& text) {
    QStringList records;
    qsizetype pos = 0;
    while ((pos = text.indexOf(u'[', pos)) >= 0) {
        const qsizetype end = text.indexOf(u']', pos);
        const QString record = (end < 0 ? text.mid(pos) : text.mid(pos, end - pos + 1)).trimmed();
        if (!record.isEmpty()) records << record;
        if (end < 0) break;
        // Resuming behind ']' moves each pass forward, and a '[' inside a record starts no new
        // one: "[a[b]" is one record.
        pos = end + 1;
    }
    return records;
}

static QString stripQuotes(QString value) {
    value = value.trimmed();
    if (value.startsWith(u'"')) value.remove(0, 1);
    if (value.endsWith(u'"')) value.chop(1);
    return value;
}

QString RecordValue(const QString& record, const QString& key) {
    const qsizetype at = record.indexOf(key);
    if (at < 0) return {};
    const qsizetype start = at + key.size();
    qsizetype end = record.indexOf(u',', start);
    const qsizetype close = record.indexOf(u']', start);
    // The nearer delimiter wins, so a record's last value stops before ']'.
    if (end < 0 || (close >= 0 && close < end)) end = close;
    return stripQuotes(end < 0 ? record.mid(start) : record.mid(start, end - start));
}

bool IsDeviceRecord(const QString& record) {
    return record.contains(QStringLiteral("CHILDREN:{\""));
}

QStringList RecordChildren(const QString& record) {
    const QString key = QStringLiteral("CHILDREN:{");
    const qsizetype at = record.indexOf(key);
    if (at < 0) return {};
    const qsizetype start = at + key.size();
    const qsizetype end = record.indexOf(u'}', start);
    const QString list = end < 0 ? record.mid(start) : record.mid(start, end - start);
    QStringList children;
    // An empty list splits into one empty entry, so "CHILDREN:{}" yields one empty string; callers
    // must expect it.
    for (const QString& entry : list.split(u','))
        children << stripQuotes(entry);
    return children;
}

QString NameFromList(const QString& list, QChar kind, const QString& address, bool* found) {
    const QString key = QString(kind) + address + u'=';
    // For '@' and "B" in "@A=x@B=y;@B=Lamp;" the hit at 4 follows 'x' and is skipped; the one at 9
    // gives "Lamp".
    qsizetype at = list.indexOf(key);
    // The key must start an entry (after ';' or at the start).
    while (at > 0 && list.at(at - 1) != u';')
        at = list.indexOf(key, at + 1);
    if (found) *found = at >= 0;
    if (at < 0) return {};
    const qsizetype start = at + key.size();
    const qsizetype end = list.indexOf(u';', start);
    return end < 0 ? list.mid(start) : list.mid(start, end - start);
}

} // namespace quintor
