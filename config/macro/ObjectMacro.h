// The object editor's macro page apart from its window: the execution
// interval codes, the split of an AnwList into kept menu lines, listed
// statements and typed lines, the keyword check of typed lines, the object
// and variable pick list and the variables of an object.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

namespace objectmacro {

// The interval box's texts, index 0 (empty) to 14 ("bei Tageswechsel").
QStringList intervalTexts();
// The index of an ExecTime code: 0..3 map to themselves, a code of the table
// to its row, any other code to 0.
int intervalIndex(int code);
// The code of an index; 0 for an index outside the table.
int intervalCode(int index);

// An AnwList as the macro page shows it.
struct PageLines {
    QStringList kept;        // menu statements, generated and block lines, unchanged and in order
    QStringList listed;      // the texts of the kept lines but block markers (read-only list)
    QStringList typed;       // the typed lines as the memo shows them (167 back to 23)
    bool blockFound = false; // a block marker: the menu editor is not offered
};
PageLines loadLines(const TextList& anwList);
// The AnwList of kept lines and memo lines: kept first, then each memo line
// without its trailing blanks as "-" + line (a leading 23 becomes 167).
QStringList storeLines(const QStringList& kept, const QStringList& memoLines);
// The memo line (from 1) that shows AnwList line `index` (from 0): typed lines
// are counted, blank ones included; a kept line gives 0.
int memoLineOf(const TextList& anwList, int index);
// The memo lines of the read-only statements followed by the typed lines,
// the block markers dropped ("Umw. in manuelle Anw.").
QStringList manualLines(const PageLines& lines, const QStringList& memoLines);

enum class KeywordCheck { NotFound = 0, Accepted = 1, Refused = 2 };
// Whether line uses keyword with an object of device code 1190 (refused);
// name := the object name the line gives.
KeywordCheck checkKeyword(const ProjectModel& m, const QString& line, const QString& keyword, QString& name);
// The refusal of the first memo line that uses "öffnen" or "schliessen" with
// such an object; empty when every line passes.
QString refusedKeywordMessage(const ProjectModel& m, const QStringList& memoLines);

// Entries of the object and variable pick list, in list order: every used
// object's name and its system variables (name.variable), and for every object
// its local variables.
QStringList pickEntries(const ProjectModel& m);

// The variable types: the names of TypDefList, then "Zahl", "Zeichen", "Datum", "Uhr", "Zeit".
QStringList variableTypes(const ProjectModel& m);
// The state names a variable of that type can start with; empty for the plain
// types and for a name that is no type.
QStringList variableStates(const ProjectModel& m, const QString& type);

struct Variable {
    QString name, type, start;
};
// The trimmed name, type and start value of each VarList entry.
QList<Variable> variables(const TPSObj& obj);
// VarList := every named row but "Zeittabelle" as "name;type;start;"; the name
// "Zeittabelle" adds its system variable to SysVars once.
void storeVariables(TPSObj& obj, const QList<Variable>& rows);
// The first named row without a type, -1 when there is none.
int untypedVariable(const QList<Variable>& rows);

namespace texts {
inline QString untypedVariable() {
    return QStringLiteral("Typ der Variablen muss angegeben werden");
}
inline QString runOnChangeWarning() {
    return QStringLiteral("Wenn diese Option aktiviert ist, wird das Makro immer dann ausgeführt, wenn sich "
                          "der Wert des Objekts "
                          "ändert - egal an welcher Stelle diese Änderung erfolgt.\rDiese Option bietet "
                          "viele Möglichkeiten, die "
                          "Benutzung ist jedoch auch sehr gefährlich - es können Endlosschleifen entstehen, "
                          "die das ganze System "
                          "blockieren.");
}
} // namespace texts

} // namespace objectmacro

} // namespace quintor
