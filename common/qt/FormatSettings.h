// The program's number and date forms: fixed German forms, never the process locale.
#pragma once

#include <QChar>
#include <QString>

struct FormatSettings {
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = u'.';
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};

// The forms numbers and dates are written with.
const FormatSettings& ProgFormatSettings();

// The text as a decimal integer (blanks around it allowed, optional sign), or
// def when it does not parse or leaves the int range.
int ToIntDef(const QString& text, int def);

// The text as a number with the program's decimal separator; failing that, with
// its first '.' and then its first ',' read as that separator; failing that 0.0.
// A number has digits, at most one separator and an optional exponent; blanks
// around it are allowed.
double ToFloatDef(const QString& text);
