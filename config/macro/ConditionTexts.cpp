/*
 * Turns a macro condition of one or two rows into its line of text, "wenn ... dann", and reads
 * such a line back. conditionText joins what rowText makes of each row and returns an empty string
 * if a row is incomplete. In the other direction parseCondition splits the line into raw parts,
 * and loadRow turns one part into a row once the caller supplies its RowKind, which parsing
 * doesn't determine. Both directions share the operator lists, whose order also decides whether a
 * row has a value.
 */
#include "config/macro/ConditionTexts.h"

#include "config/model/ObjectOperations.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace conditions {

namespace {
// The first occurrence of word outside double quotes; -1 when none.
int findUnquoted(const QString& text, const QString& word) {
    bool quoted = false;
    for (int i = 0; i + word.size() <= text.size(); ++i) {
        if (text[i] == u'"') quoted = !quoted;
        if (!quoted && QStringView(text).mid(i, word.size()) == word) return i;
    }
    return -1;
}

QString stripQuotes(QString t) {
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) return t.mid(1, t.size() - 2);
    return t;
}

RowParts parsePart(const QString& text) {
    RowParts p;
    QString t = text.trimmed();
    const int wenn = t.indexOf(u"wenn"_s);
    if (wenn >= 0) t = t.mid(wenn + 4);
    const int dann = t.lastIndexOf(u"dann"_s);
    if (dann >= 0) t = t.left(dann);
    t = t.trimmed();
    const int blank = t.indexOf(u' ');
    if (blank < 0) {
        p.entry = t;
        return p;
    }
    p.entry = t.left(blank);
    const QString rest = t.mid(blank + 1);
    // Without a blank lastIndexOf gives -1, so valueAt is 0 and everything is value at first. "ist
    // gleich 5" has its last blank at 10, so the value starts at 11 and the operator is "ist
    // gleich".
    int valueAt = rest.lastIndexOf(u' ') + 1;
    // A quoted value may hold blanks of its own.
    if (rest.endsWith(u'"')) {
        // The search starts before the closing quote and so finds the opening one.
        const int open = rest.lastIndexOf(u'"', rest.size() - 2);
        if (open >= 0) valueAt = open;
    }
    p.value = rest.mid(valueAt);
    p.op = rest.left(valueAt).trimmed();
    // "im" is kept with the value, and the operator stays empty. A single word such as
    // "eingeschaltet" takes the other branch and moves from value to operator.
    if (p.op == u"im"_s) {
        p.value = u"im "_s + p.value;
        p.op.clear();
    } else if (p.op.isEmpty()) {
        p.op = p.value.trimmed();
        p.value.clear();
    }
    return p;
}
} // namespace

QStringList compareOperators() {
    return {u"ist gleich"_s, u"ist ungleich"_s, u"groesser"_s, u"kleiner"_s, u"<="_s, u">="_s};
}

// The order matters: for Switch and DriveState, showsValue treats the first two entries as states
// without a value and those from index 2 on as comparisons.
QStringList operatorsFor(RowKind kind) {
    switch (kind) {
    case RowKind::Switch:
        return {u"eingeschaltet"_s, u"ausgeschaltet"_s, u"ist gleich"_s, u"ist ungleich"_s};
    case RowKind::DriveState:
        // The outer blanks belong to these operators. rowText looks for the exact string, while
        // loadRow compares trimmed text and puts the listed form back into the row.
        return {u" geöffnet "_s, u" geschlossen "_s, u"ist gleich"_s, u"ist ungleich"_s};
    case RowKind::Weekday:
        return {u"ist"_s, u"ist nicht"_s};
    default:
        return compareOperators();
    }
}

bool showsTime(RowKind kind) {
    return kind == RowKind::Time || kind == RowKind::SwitchTimeOpen;
}
bool showsDate(RowKind kind) {
    return kind == RowKind::Date;
}

// An unknown operator has index -1, which counts as having no value for Switch and DriveState.
bool showsValue(RowKind kind, int operatorIndex) {
    switch (kind) {
    case RowKind::DriveCompare:
    case RowKind::StateObject:
    case RowKind::Free:
    case RowKind::Weekday:
        return true;
    case RowKind::Switch:
    case RowKind::DriveState:
        return operatorIndex >= 2;
    default:
        return false;
    }
}

// Returns text even for an incomplete row, so the caller has to look at the flag. The flag is
// overwritten by each call, not added up, which is why conditionText checks it after each row.
QString rowText(const Row& row, bool secondRow, bool* incomplete) {
    const QString entry = row.entry.trimmed();
    // "Schaltdauer" needs its device.
    bool missing = entry.isEmpty() || row.kind == RowKind::SwitchTimeOpen;
    QString text = MakeObjName(entry);
    const int opIndex = operatorsFor(row.kind).indexOf(row.op);
    if (row.op.trimmed().isEmpty() || opIndex < 0) missing = true;
    text += u' ' + row.op;
    if (showsTime(row.kind)) {
        const QString t = row.time.trimmed();
        if (t.startsWith(u"SA"_s))
            text += u" Sonnenaufgang"_s;
        else if (t.startsWith(u"SU"_s))
            text += u" Sonnenuntergang"_s;
        else if (t.isEmpty() || t == u":  :"_s)
            missing = true;
        else
            text += u" \""_s + row.time.left(16) + u'"';
    }
    if (showsDate(row.kind)) {
        if (!row.date.isValid()) missing = true;
        // The second row is written with a two-digit year, the first with four digits. parseDate
        // reads both forms.
        text += u" \""_s + row.date.toString(secondRow ? u"dd.MM.yy"_s : u"dd.MM.yyyy"_s) + u'"';
    }
    if (showsValue(row.kind, opIndex)) {
        const QString v = row.value.trimmed();
        if (v.isEmpty()) missing = true;
        // Quotes already around a weekday are removed first, so the text doesn't end up with two
        // pairs.
        if (row.kind == RowKind::Weekday)
            text += u" \""_s + stripQuotes(v) + u'"';
        else if (row.kind == RowKind::DriveCompare && !secondRow)
            text += u' ' + v;
        else
            text += u' ' + MakeObjName(v);
    }
    if (incomplete) *incomplete = missing;
    return text;
}

QString conditionText(const Condition& c) {
    bool incomplete = false;
    QString text = u"wenn "_s + rowText(c.first, false, &incomplete);
    if (incomplete) return {};
    const QString link = c.link.trimmed();
    if (!link.isEmpty()) {
        text += u' ' + link + u' ' + rowText(c.second, true, &incomplete);
        // Without a linking word the second row must be empty. If anything is entered there, the
        // result is empty too, so that input isn't silently dropped.
        if (incomplete) return {};
    } else if (!c.second.entry.trimmed().isEmpty() || !c.second.op.trimmed().isEmpty() ||
               !c.second.value.trimmed().isEmpty()) {
        return {};
    }
    return text + u" dann"_s;
}

ParsedCondition parseCondition(const QString& line) {
    ParsedCondition out;
    QString firstText = line;
    // "und" is tried first over the whole line, and "oder" only if it isn't found. The blanks
    // around the word keep it from matching inside a name, and quoted text is skipped.
    for (const QString& word : {u"und"_s, u"oder"_s}) {
        const int at = findUnquoted(line, u' ' + word + u' ');
        if (at < 0) continue;
        out.link = word;
        firstText = line.left(at) + u" dann"_s;
        // The 2 stands for the blanks on either side of the word. Both halves are completed with
        // "wenn" or "dann" so that parsePart sees the usual form.
        out.second = parsePart(u"wenn "_s + line.mid(at + word.size() + 2));
        break;
    }
    out.first = parsePart(firstText);
    return out;
}

Row loadRow(const RowParts& parts, RowKind kind) {
    Row row;
    row.entry = parts.entry;
    row.kind = kind;
    const QStringList ops = operatorsFor(kind);
    // If no operator of this kind matches, row.op stays empty, and rowText then reports the row as
    // incomplete.
    for (const QString& op : ops)
        if (op.trimmed() == parts.op.trimmed()) row.op = op;
    if (showsTime(kind)) {
        if (parts.value == u"Sonnenaufgang"_s)
            row.time = u"SA"_s;
        else if (parts.value == u"Sonnenuntergang"_s)
            row.time = u"SU"_s;
        else
            row.time = stripQuotes(parts.value);
    } else if (showsDate(kind)) {
        row.date = parseDate(stripQuotes(parts.value));
    } else if (kind == RowKind::Weekday) {
        row.value = stripQuotes(parts.value);
    } else {
        row.value = parts.value;
    }
    return row;
}

QDate parseDate(const QString& text) {
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, u"dd.MM.yyyy"_s);
    if (!d.isValid()) {
        d = QDate::fromString(t, u"dd.MM.yy"_s);
        // Qt places two-digit years in the 1900s, so "05.03.24" is read as 1924 and moved to 2024.
        // A four-digit year has matched the first format and is left as it is.
        if (d.isValid() && d.year() < 2000) d = d.addYears(100);
    }
    return d;
}

} // namespace conditions

} // namespace quintor
