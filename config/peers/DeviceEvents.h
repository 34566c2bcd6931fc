// The device events the communication library delivers: records "[f1,f2,...]"
// each followed by ';'. Fields keep their quotes unless asked.
#pragma once

#include <QString>
#include <QStringList>

namespace quintor {

struct EventRecord {
    QStringList fields;
    // Field n (from 1) as it came, trimmed; empty when missing.
    QString field(int n) const;
    // The same without enclosing double quotes.
    QString unquoted(int n) const;
    // Field n (unquoted) as a whole number; false when it is none.
    bool number(int n, int& value) const;
};

// The records of an event text, in order (';' and ',' inside double quotes do
// not separate).
QList<EventRecord> SplitEventRecords(const QString& text);

} // namespace quintor
