// Separated lists, keyed lists and key lines on texts.
//
// Positions are 1-based; a search that finds nothing gives -1. Fields are cut
// at ';' unless a separator is passed. In the quote-aware operations a
// separator between two '"' does not end a field (quotes are tracked only in
// texts longer than 2 characters) and the quotes stay part of the field. No
// operation fails: a missing field or key gives an empty text. Values are kept
// whatever their length.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>

// First c at or after start that is not inside double quotes; -1 when none.
int PosNoQuotes(QChar c, const QString& text, int start);

// Splits at the first c (quotes not honoured). False, both parts empty, when there is none.
bool SplitAt(const QString& text, QChar c, QString& left, QString& right);

// Key line "key=value": when the part before the first '=' (leading blanks and
// control characters removed) equals key exactly, line := the value (trailing
// blanks and control characters removed; a value of just ";" becomes empty)
// and the result is true. Otherwise false and line is unchanged.
bool GetKeyValue(QStringView key, QString& line);

// The n-th ';' field (n <= 1 the first); empty when missing.
QString GetSepField(int n, const QString& list);
// Everything after the first unquoted ';'; empty when there is none.
QString SepFieldRest(const QString& list);
// field := the text before the first unquoted ';', list := the text after it.
// Without one, field is empty and list keeps its text.
void PopSepField(QString& list, QString& field);
// Replaces the n-th field (n >= 1, quotes not honoured) when the n-th ';'
// exists; otherwise the list is returned unchanged.
QString SetSepField(int n, const QString& value, const QString& list);
// 0 for an empty or blank text, else 1 + the ';' among all but the last character.
int SepFieldCount(const QString& text);

// As GetSepField with another separator.
QString GetCharField(int n, const QString& list, QChar separator);
QString GetDelimField(int n, const QString& list, QChar separator);

// Value of the entry that starts with key (key found only at an entry's start).
QString GetKeyField(const QString& key, const QString& list);
QString GetKeyField(QStringView key, QStringView list);
// Value after key found anywhere, up to the next unquoted separator.
QString GetKeyFieldSep(const QString& key, const QString& list, QChar separator);
// Replaces the value after the first occurrence of key; nothing when absent.
void SetKeyField(const QString& key, const QString& value, QString& list);
// Removes the first occurrence of key with its value and ';'; then, found or
// not, every trailing ';'. True when the key was found.
bool DelKeyField(const QString& key, QString& list);

QString LeadingZeros(const QString& text, int length);
QString LeadingBlanks(const QString& text, int length);
// Leading blanks removed, but never the last character.
QString DelLeadingBlanks(const QString& text);
QString DelTrailingBlanks(const QString& text);
// For texts of 2 or more characters: one c removed at the end, then one at the start.
QString StripChar(const QString& text, QChar c);
// The text between the first and second c. No c: the whole text; a single c:
// the text after it (empty when it is the last character).
QString GetBetweenChars(const QString& text, QChar c);

// Digits '0'-'9' then 'A'-'Z'. Radix below 2 or above 36 gives an empty text.
QString Int64ToRadix(std::uint32_t value, int radix);
// A negative value is written as its unsigned 32-bit form.
QString IntToRadix(std::int32_t value, int radix);
// Unvalidated: characters up to '9' count their digit value (0 for non-digits),
// later ones their code minus 55; 32-bit wrapping arithmetic.
std::int32_t RadixToInt(const QString& text, int radix);
std::int32_t RadixToInt64(const QString& text, int radix);
