// Windows-1252 bytes <-> QString, over the one codec of common/Cp1252.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

QString fromCp1252(std::string_view bytes);
// The same into out, whose buffer a caller reuses line after line.
void assignCp1252(QString& out, std::string_view bytes);
// Characters without a Windows-1252 form become replacement.
std::string toCp1252(const QString& text, char replacement = '?');
// The same, appended to out (a caller's buffer reused line after line).
void appendCp1252(std::string& out, QStringView text, char replacement = '?');

// Upper case as the engine and the compiler make it (CharUpperDe), whatever the
// locale: ä, ö, ü become Ä, Ö, Ü; ß and µ stay. A character without a
// Windows-1252 form takes its own single upper case. The text keeps its length,
// so positions found in the copy hold in the text.
QString upperDe(QStringView text);
