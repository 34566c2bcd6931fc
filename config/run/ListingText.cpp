/*
 * Turns one raw listing line into what the user reads, and picks the fields out of an error line.
 * DisplayListingLine settles success and note lines first, then renames the keys and tries the
 * block errors before the plain ones; the first matching row supplies the message. The functions
 * keep no state between calls, so lines can be handled in any order.
 */
#include "config/run/ListingText.h"

#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"

#include <QStringList>

namespace quintor {

namespace {

// Changes only the first occurrence, case-sensitively, so the same word later in quoted macro text
// stays as it is; without a match the text is unchanged.
void replaceFirst(QString& text, const QString& what, const QString& with) {
    const qsizetype at = text.indexOf(what);
    if (at >= 0) text.replace(at, what.size(), with);
}

// Several codes can share one message; any one of them found in the line selects the row.
struct BlockRow {
    QStringList codes;
    const char16_t* message;
    const char16_t* errorWord; // what "ERROR:" becomes
    bool cutAtExp;
};

// The code includes its closing semicolon and the exact space or colon after ERROR, since it is
// searched for literally.
struct PlainRow {
    const char16_t* code;
    const char16_t* message;
};

} // namespace

void CutAtMarker(const QString& marker, QString& T) {
    // The marker goes as well: "ROW:3;EXP:x" cut at "EXP:" leaves "ROW:3;".
    const qsizetype at = T.indexOf(marker);
    if (at >= 0) T.truncate(at);
}

ListingLineText DisplayListingLine(const QString& line) {
    ListingLineText out;
    out.line = line;
    QString& D = out.display;
    QString& M = out.message;
    // The listing's own words for a success and a note, as the user reads them.
    if (ListingReportsSuccess(line)) {
        D = QStringLiteral("Compilieren erfolgreich");
        return out;
    }
    if (line.startsWith(QLatin1String("INFO;"))) {
        D = QStringLiteral("Hinweis: ") + GetKeyFieldSep(QStringLiteral("TEXT:"), line, u';');
        return out;
    }
    D = line;
    replaceFirst(D, QStringLiteral("OBJECT:"), QStringLiteral("Objekt:"));
    replaceFirst(D, QStringLiteral("ROW:"), QStringLiteral("Zeile :"));
    replaceFirst(D, QStringLiteral("TEXT:"), QStringLiteral("Text:"));
    replaceFirst(D, QStringLiteral("EXP:"), QStringLiteral("Ausdruck:"));

    static const BlockRow blockRows[] = {
        {{QStringLiteral("ERROR:250")}, u"endewenn fehlt", u"Fehler ", false},
        {{QStringLiteral("ERROR:261")}, u"endewenn ohne zugehöriges wenn", u"Fehler ", true},
        {{QStringLiteral("ERROR:262"), QStringLiteral("ERROR:265")}, u"sonst ohne zugehöriges wenn", u"Fehler ",
         true},
        {{QStringLiteral("ERROR:251"), QStringLiteral("ERROR:266")}, u"endewenn ohne zugehöriges wenn",
         u"Fehler ", false},
        {{QStringLiteral("ERROR:252"), QStringLiteral("ERROR:263"), QStringLiteral("ERROR:264")},
         u"dann fehlt in Wenn-Bedingung", u"Fehler ", false},
        {{QStringLiteral("ERROR:999")}, u"Zuwenig Speicher", u"Fehler - ", false},
    };
    for (const BlockRow& row : blockRows) {
        bool hit = false;
        for (const QString& code : row.codes)
            hit = hit || D.contains(code);
        if (!hit) continue;
        // With code 250, "ROW:3;ERROR:250;" has become "Zeile :3;ERROR:250;" by now and ends as
        // "Zeile :3;Fehler 250; - endewenn fehlt".
        replaceFirst(D, QStringLiteral("ERROR:"), QString::fromUtf16(row.errorWord));
        M = QStringLiteral(" - ") + QString::fromUtf16(row.message);
        D += M;
        if (row.cutAtExp) {
            // Two markers are needed because the key was renamed in D only; out.line still has the
            // original one.
            CutAtMarker(QStringLiteral("EXP:"), out.line);
            CutAtMarker(QStringLiteral("Ausdruck:"), D);
        }
        return out;
    }
    static const PlainRow plainRows[] = {
        {u"SYNTAX ERROR 100;", u"Fehlendes Hochkomma"},
        {u"ERROR 201;", u"Objektname nicht gefunden"},
        {u"ERROR:209;", u"Falscher Objekttyp"},
        {u"ERROR 240;", u"Unerwarteter Ausdruck"},
        {u"ERROR 225;", u"offene Klammer erwartet"},
        {u"ERROR 227;", u"Schliessende Klammer erwartet"},
        {u"ERROR 222;", u"Klammer zu fehlt"},
        {u"ERROR 220;", u"Fehler in Ausdruck"},
        {u"ERROR 221;", u"Fehlender Operator in Ausdruck"},
        {u"ERROR 230;", u"Konstante ist hier unzulässig"},
        {u"ERROR 216;", u"Komma erwartet"},
        {u"ERROR 256;", u"fehlerhafter Vergleichsoperator"},
    };
    for (const PlainRow& row : plainRows) {
        // Searches the untouched line, and D keeps the code's own wording; only the message is
        // appended.
        if (!line.contains(QString::fromUtf16(row.code))) continue;
        M = QStringLiteral(" - ") + QString::fromUtf16(row.message);
        D += M;
        break;
    }
    return out;
}

// Needs the listing's own keys, so pass the raw line and not the display text, where they are
// already renamed.
ListingErrorPlace ListingErrorFields(const QString& line) {
    ListingErrorPlace place;
    place.object = GetKeyFieldSep(QStringLiteral("OBJECT:"), line, u';');
    place.row = ParseIntText(GetKeyFieldSep(QStringLiteral("ROW:"), line, u';')).value_or(-1);
    place.text = GetKeyFieldSep(QStringLiteral("TEXT:"), line, u';');
    place.exp = GetKeyFieldSep(QStringLiteral("EXP:"), line, u';');
    return place;
}

bool ListingReportsSuccess(const QString& firstLine) {
    // The whole trimmed line must match, so "SUCCESS;" or a longer sentence does not count.
    return firstLine.trimmed() == QLatin1String("SUCCESS");
}

} // namespace quintor
