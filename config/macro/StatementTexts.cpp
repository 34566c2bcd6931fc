/*
 * Builds the texts of single statements (waiting, starting files, sending mail, calling macros)
 * and takes them apart again. Builders return an empty text when there is nothing to state, and
 * parsers an empty result when the keyword or quotes they look for are missing. Durations pass
 * through durationText and durationEntry, which convert between the clock entry and its wording.
 * Free text for files and mails goes through quotable first, so that it cannot contain the
 * characters the parsers use as delimiters of the quoted part.
 */
#include "config/macro/StatementTexts.h"

#include "common/qt/QtNumbers.h"
#include "config/model/ObjectOperations.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace statements {

namespace {
// Separates the lines of a mail. quotable turns this character into a blank inside a line, so it
// cannot split one.
const QChar kBell = QChar(7);

// The two digits of a number text, a single digit with a leading '0'.
QString twoDigits(const QString& number) {
    const QString n = number.trimmed();
    return n.size() == 1 ? u"0"_s + n : n.left(2);
}

QString unquoted(QString t) {
    t = t.trimmed();
    // The brackets have to go first, since the quotes stand inside them.
    if (t.startsWith(u'(') && t.endsWith(u')')) t = t.mid(1, t.size() - 2).trimmed();
    if (t.startsWith(u'"')) t.remove(0, 1);
    if (t.endsWith(u'"')) t.chop(1);
    return t;
}
} // namespace

QString durationText(const QString& entry) {
    QString e = entry;
    e.replace(u' ', u'0');
    // Zero is excluded here because "00:00:00" would otherwise match the seconds form below and
    // read "0 Sekunden".
    if (e.size() != 8 || e == u"00:00:00"_s) return {};
    if (e.startsWith(u"00:00:"_s))
        return QString::number(ParseIntText(e.mid(6, 2)).value_or(0)) + u" Sekunden"_s;
    // Only whole minutes below one hour get here: "00:10:00" gives "10 Minuten", while "00:01:30"
    // and "01:00:00" fall through to the quoted form.
    if (e.startsWith(u"00:"_s) && e.endsWith(u":00"_s))
        return QString::number(ParseIntText(e.mid(3, 2)).value_or(0)) + u" Minuten"_s;
    return u'"' + entry + u'"';
}

QString durationEntry(const QString& text) {
    const QString t = text.trimmed();
    if (t.contains(u"Sekunden"_s)) return u"00:00:"_s + twoDigits(t.section(u' ', 0, 0));
    if (t.contains(u"Minuten"_s)) return u"00:"_s + twoDigits(t.section(u' ', 0, 0)) + u":00"_s;
    return unquoted(t).left(8);
}

QString waitStatement(const QString& entry) {
    QString text = durationText(entry);
    if (text.isEmpty()) return {};
    // Only the quoted form takes brackets, giving warte ("01:00:00") but warte 5 Sekunden.
    if (text.startsWith(u'"')) text = u'(' + text + u')';
    return u"warte "_s + text;
}

QString parseWait(const QString& statement) {
    const QString t = statement.trimmed();
    if (!t.startsWith(u"warte"_s)) return {};
    // Skips "warte" and the blank after it, six characters; durationEntry then copes with both the
    // worded and the bracketed form.
    return durationEntry(t.mid(6, 64));
}

QString fileKeyword(FileMode mode) {
    return mode == FileMode::Sound ? u"Wave-Datei abspielen"_s : u"Starte Windows-Programm"_s;
}

QString fileStatement(FileMode mode, const QString& path) {
    return fileKeyword(mode) + u" (\""_s + quotable(path) + u"\")"_s;
}

QString parseFile(const QString& statement) {
    const int open = statement.indexOf(u"(\""_s);
    // Searching from the end keeps brackets that are part of the path.
    const int close = statement.lastIndexOf(u"\")"_s);
    if (open < 0 || close <= open) return {};
    return statement.mid(open + 2, close - open - 2);
}

QString mailStatement(const Mail& mail) {
    QString body = u"e-mail senden"_s + u" (\""_s + quotable(mail.address).trimmed();
    if (!mail.lines.isEmpty()) {
        body += u',';
        for (const QString& l : mail.lines)
            body += quotable(l) + kBell;
    } else {
        body += kBell; // dropped again below, leaving the address alone
    }
    // Cut before the closing quote and bracket are added, so a long mail loses text but still ends
    // properly. The chop then removes the separator after the last line or, in a text that was
    // cut, one more character.
    body = body.left(1020);
    body.chop(1);
    body += u"\")"_s;
    if (body == u"e-mail senden (\"\")"_s) return {};
    return body;
}

Mail parseMail(const QString& statement) {
    Mail mail;
    const int key = statement.indexOf(u"e-mail senden"_s);
    if (key < 0) return mail;
    QString rest = statement.mid(key + 13);
    const int quote = rest.indexOf(u'"');
    if (quote < 0) return mail;
    rest = rest.mid(quote + 1);
    // Drops blanks and separators behind the closing bracket, which would hide it from the next
    // test.
    while (rest.size() >= 3 && (rest.endsWith(u' ') || rest.endsWith(kBell)))
        rest.chop(1);
    if (rest.endsWith(u"\")"_s)) rest.chop(2);
    // Only the first comma separates the address, so commas in the mail lines survive.
    const int comma = rest.indexOf(u',');
    if (comma < 0) {
        // Only an address: it goes back into the address field.
        mail.address = rest;
        return mail;
    }
    mail.address = rest.left(comma);
    for (const QString& l : rest.mid(comma + 1).split(kBell))
        mail.lines.append(l);
    // Empty lines at the end are dropped, while those between other lines are kept.
    while (!mail.lines.isEmpty() && mail.lines.last().isEmpty())
        mail.lines.removeLast();
    return mail;
}

QString macroKeyword(MacroChoice mode) {
    switch (mode) {
    case MacroChoice::Call:
        return u"Makro aufrufen"_s;
    case MacroChoice::Start:
        return u"Makro starten"_s;
    case MacroChoice::NoSend:
        return u"NOSEND"_s;
    default:
        return {};
    }
}

QString macroStatement(MacroChoice mode, const QString& name) {
    if (name.trimmed().isEmpty()) return {};
    const QString key = macroKeyword(mode);
    return key.isEmpty() ? MakeObjName(name) : key + u' ' + MakeObjName(name);
}

QString parseMacroChoice(MacroChoice mode, const QString& statement) {
    const QString key = macroKeyword(mode);
    const QString t = statement.trimmed();
    // Modes without a keyword have nothing to recognise a statement by and give an empty name.
    if (key.isEmpty() || !t.startsWith(key)) return {};
    return MakeObjName(t.mid(key.size() + 1, 128).trimmed());
}

QString quotable(const QString& text) {
    QString out = text;
    // Replaces one character by one, so the length of the text does not change.
    for (QChar& c : out) {
        if (c == u'"')
            c = QChar(0xB4);
        else if (c.unicode() < 32)
            c = u' ';
    }
    return out;
}

} // namespace statements

} // namespace quintor
