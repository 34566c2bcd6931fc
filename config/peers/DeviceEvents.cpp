/*
 * Splits an event text into records at ';' and each record into fields at ',', both with the same
 * quote-aware splitter, and reads single fields as text or number.
 */
#include "config/peers/DeviceEvents.h"

#include "common/qt/QtNumbers.h"

namespace quintor {

namespace {

// Quotes stay in the parts. An empty part is kept except at the end: "a,,b," gives "a", "" and
// "b".
QStringList splitOutsideQuotes(const QString& text, QChar separator) {
    QStringList parts;
    QString current;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"') quoted = !quoted;
        if (c == separator && !quoted) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) parts << current;
    return parts;
}

} // namespace

QString EventRecord::field(int n) const {
    return n >= 1 && n <= fields.size() ? fields.at(n - 1).trimmed() : QString();
}

QString EventRecord::unquoted(int n) const {
    QString text = field(n);
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) text = text.mid(1, text.size() - 2);
    return text;
}

// A missing or unreadable field also sets value to 0.
bool EventRecord::number(int n, int& value) const {
    const auto v = ParseIntText(unquoted(n));
    value = v.value_or(0);
    return v.has_value();
}

QList<EventRecord> SplitEventRecords(const QString& text) {
    QList<EventRecord> records;
    for (const QString& part : splitOutsideQuotes(text, u';')) {
        const QString record = part.trimmed();
        // The first and last characters go as the brackets, unchecked; a shorter record has no
        // room for them.
        if (record.size() < 2) continue;
        records.append(EventRecord{splitOutsideQuotes(record.mid(1, record.size() - 2), u',')});
    }
    return records;
}

} // namespace quintor
