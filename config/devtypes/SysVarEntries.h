// System-variable entries of channel objects ("name&type&start&hw&code[&key];")
// and the display objects that copy one variable into an object of its own.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

namespace devtypes {

// "Zeittabelle" + "&4&1&0&1&": the entry that marks an object with a time table.
QString TimeTableEntry();
// Appends the time-table entry unless SysVars is longer than 11 characters and
// already names "Zeittabelle".
void AddTimeTableEntry(TPSObj& obj);

// The type code of a variable type: "int" -1, "float" -2, "string" -3, "time" -4,
// "date" -5, "datetime" -6, "bool" -7 (only with withBool); any other text itself.
QString VarTypeCode(const QString& type, bool withBool);

struct VarEntryRules {
    bool boolCode = true;     // "bool" gives -7
    bool valueKeyFallback = true; // an empty "vkey" reads "valuekey"
};
// The entry of one element of a "vars" array; its name goes to name.
QString VarEntry(const QString& element, const VarEntryRules& rules, QString& name);

// The display object owner_variable, unless ObjList holds that name: its one macro
// line copies the variable, type "Zahl", kind 'N'. Nil when it existed.
PPSObj CreateDisplayObject(ProjectModel& m, const TPSObj& owner, const QString& variable,
                           const QString& startVal, int execTime, int devCode);

} // namespace devtypes

} // namespace quintor
