// The texts of single statements as the statement dialogs build them, and the
// parsers that take an existing statement apart again. Pure functions.
#pragma once

#include <QString>
#include <QStringList>

namespace quintor {

namespace statements {

// "hh:mm:ss" (blanks count as '0') -> "" for 00:00:00, "5 Sekunden", "10 Minuten",
// or the entry in double quotes.
QString durationText(const QString& entry);
// The entry shown for a duration text: "45 Sekunden" -> "00:00:45",
// "10 Minuten" -> "00:10:00", "\"01:00:00\"" or "(\"01:00:00\")" -> "01:00:00".
QString durationEntry(const QString& text);

// "warte" + " " + duration text; empty for an empty duration.
QString waitStatement(const QString& entry);
// The duration entry of a wait statement.
QString parseWait(const QString& statement);

enum class FileMode { Sound = 1, Program = 2 };
QString fileKeyword(FileMode mode); // "Wave-Datei abspielen", "Starte Windows-Programm"
QString fileStatement(FileMode mode, const QString& path);
QString parseFile(const QString& statement);

struct Mail {
    QString address;
    QStringList lines;
    friend bool operator==(const Mail&, const Mail&) = default;
};
// "e-mail senden" + " (" + '"' + address + "," + lines joined by chr 7 + '"' + ")";
// no ',' without lines; empty when there is neither address nor a line.
QString mailStatement(const Mail& mail);
Mail parseMail(const QString& statement);

// Macro choice modes.
enum class MacroChoice { Call = 1, Start = 2, Choose = 3, SwitchTime = 4, NoSend = 5 };
QString macroKeyword(MacroChoice mode); // "Makro aufrufen", "Makro starten", "", "", "NOSEND"
QString macroStatement(MacroChoice mode, const QString& name);
// The entry an existing statement names (modes 1, 2 and 5).
QString parseMacroChoice(MacroChoice mode, const QString& statement);

// A text as it may stand between the double quotes of a statement: a double
// quote becomes '´' and control characters become blanks.
QString quotable(const QString& text);

} // namespace statements

} // namespace quintor
