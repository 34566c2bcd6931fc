/*
 * Builds the "&"-separated text in which channel objects keep their variables, and the objects
 * that show one variable each. VarEntry turns one JSON element into an entry, takes its type code
 * from VarTypeCode and hands the name back separately. AddTimeTableEntry and CreateDisplayObject
 * change the model's objects directly, whereas the other functions only return text.
 */
#include "config/devtypes/SysVarEntries.h"

#include "common/qt/TextFields.h"
#include "config/model/JsonReader.h"
#include "config/model/ObjectOperations.h"

namespace quintor {

namespace devtypes {

QString TimeTableEntry() {
    return QStringLiteral("Zeittabelle&4&1&0&1&");
}

void AddTimeTableEntry(TPSObj& obj) {
    if (obj.SysVars.size() <= 11 || !obj.SysVars.contains(QStringLiteral("Zeittabelle")))
        obj.SysVars += TimeTableEntry();
}

QString VarTypeCode(const QString& type, bool withBool) {
    static const char* const names[] = {"int", "float", "string", "time", "date", "datetime", "bool"};
    // The position in names is the code: "date" at index 4 gives "-5", so reordering the table
    // changes the codes. "bool" without withBool falls through and is returned as text.
    for (int i = 0; i < 7; ++i)
        if (type == QLatin1String(names[i]) && (i < 6 || withBool)) return QString::number(-(i + 1));
    return type;
}

QString VarEntry(const QString& element, const VarEntryRules& rules, QString& name) {
    auto value = [&](const char* key) {
        return StripChar(GetJSONValue(element, QLatin1String(key)), u'"');
    };
    auto orZero = [](const QString& v) { return v.isEmpty() ? QStringLiteral("0") : v; };
    name = value("name");
    QString key = value("vkey");
    if (key.isEmpty() && rules.valueKeyFallback) key = value("valuekey");
    // An empty key keeps its "&": name "Zeit", type "stamp" and start 0 alone give
    // "Zeit&stamp&0&0&0&;".
    QString entry = name + u'&' + VarTypeCode(value("type"), rules.boolCode) + u'&' + value("start") + u'&' +
                    orZero(value("vthw")) + u'&' + orZero(value("vcode")) + u'&' + key;
    const QString range = value("range");
    if (!range.isEmpty()) entry += u'&' + range;
    return entry + u';';
}

PPSObj CreateDisplayObject(ProjectModel& m, const TPSObj& owner, const QString& variable,
                           const QString& startVal, int execTime, int devCode) {
    const QString name = owner.ObjNam + u'_' + variable;
    if (m.ObjList.contains(name)) return {};
    const PPSObj cell = CreateObj(m, name, true, false);
    if (!cell) return {};
    TPSObj& d = *cell;
    // For owner "Regen" and variable "LStunde" the line is "-Regen_LStunde:=Regen.LStunde".
    d.AnwList.add(u'-' + name + QStringLiteral(":=") + owner.ObjNam + u'.' + variable);
    d.ObjTyp = QStringLiteral("Zahl");
    d.ObjArt = u'N';
    d.StartVal = startVal;
    d.HdwKind = 0;
    // Only the low 16 bits survive, so 65536 would become 0.
    d.ExecTime = static_cast<std::uint16_t>(execTime);
    d.DevCode = devCode;
    return cell;
}

} // namespace devtypes

} // namespace quintor
