// The compiler's listing as the configuration program shows it: each line's display
// text and message word, and the fields of a macro error line.
#pragma once

#include <QString>

namespace quintor {

struct ListingLineText {
    QString display; // D: the line with its keys in German, the message appended
    QString message; // M: " - " and the message word; empty when the line has none
    QString line;    // L: the line, cut before "EXP:" for the block errors that say so
};

// D and M of one listing line (first matching row of the message table).
ListingLineText DisplayListingLine(const QString& line);

// T cut before the first occurrence of marker; unchanged when it is absent.
void CutAtMarker(const QString& marker, QString& T);

// The fields of a line that names a faulty macro line.
struct ListingErrorPlace {
    QString object; // OBJECT: (upper case)
    int row = -1;   // ROW:, -1 when it is no number
    QString text;   // TEXT:
    QString exp;    // EXP:
};
ListingErrorPlace ListingErrorFields(const QString& line);

// Line 1 of a listing, trimmed, is "SUCCESS".
bool ListingReportsSuccess(const QString& firstLine);

} // namespace quintor
