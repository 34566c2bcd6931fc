// The records of a central's device list ("[ADDRESS:...,KEY:value,...]") and the
// name list of its script request (";@address=name;" and ";&channel=name;").
#pragma once

#include <QString>
#include <QStringList>

namespace quintor {

// The records from '[' to the next ']' (both kept), trimmed; a '[' without a
// later ']' runs to the end. Text outside records is left out.
QStringList DeviceListRecords(const QString& text);
// The value after key (with its punctuation, e.g. ",TYPE:") up to the next ','
// or the record's closing ']', double quotes removed; empty when key is missing.
QString RecordValue(const QString& record, const QString& key);
// A device record: "CHILDREN:{" followed by a double quote.
bool IsDeviceRecord(const QString& record);
// The channel addresses of a device record's CHILDREN list, quotes removed.
QStringList RecordChildren(const QString& record);
// The text between kind+address+"=" and the next ';' in a name list (kind '@' for
// devices, '&' for channels); found tells whether the entry exists.
QString NameFromList(const QString& list, QChar kind, const QString& address, bool* found = nullptr);

} // namespace quintor
