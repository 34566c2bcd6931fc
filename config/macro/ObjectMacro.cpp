/*
 * Converts an object's macro lines and variables between their stored form and the rows and texts
 * an editing page works with. loadLines splits the AnwList and storeLines joins it again, so both
 * must agree on the escape character and on which lines count as kept. The checks,
 * refusedKeywordMessage and untypedVariable, only report; storing does not call them, so the
 * caller has to ask first. Of the functions here only storeVariables changes the object it is
 * given.
 */
#include "config/macro/ObjectMacro.h"

#include "common/DeviceCodes.h"
#include "common/qt/TextFields.h"
#include "config/macro/MacroLines.h"
#include "config/model/ObjectEditing.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ObjectTimeTable.h"

#include <array>

namespace quintor {

using namespace Qt::StringLiterals;

namespace objectmacro {

namespace {

// The position of a row is the index intervalIndex and intervalCode exchange, so inserting or
// reordering rows changes what an index means.
struct Interval {
    const char16_t* text;
    int code;
};
// 8192 is not used.
constexpr std::array<Interval, 15> kIntervals{{{u"", 0},
                                               {u"permanent", 1},
                                               {u"10 x je Sekunde", 2},
                                               {u"4 x je Sekunde", 4},
                                               {u"2 x je Sekunde", 8},
                                               {u"jede Sekunde", 16},
                                               {u"alle 5 Sekunden", 32},
                                               {u"alle 10 Sekunden", 64},
                                               {u"alle 30 Sekunden", 128},
                                               {u"jede Minute", 256},
                                               {u"alle 5 Minuten", 512},
                                               {u"alle 10 Minuten", 1024},
                                               {u"alle 30 Minuten", 2048},
                                               {u"jede Stunde", 4096},
                                               {u"bei Tageswechsel", 16384}}};

// Same values as the marks in MacroLines.h; the two sets must change together, or the page and the
// menu editor would sort lines differently.
constexpr QChar kMark28 = QChar(28);
constexpr QChar kMark23 = QChar(23);
constexpr QChar kMark25 = QChar(25);
constexpr QChar kMark167 = QChar(167);

} // namespace

QStringList intervalTexts() {
    QStringList out;
    for (const Interval& i : kIntervals)
        out << QString::fromUtf16(i.text);
    return out;
}

int intervalIndex(int code) {
    // Matters for 3, which is no code of the table: it gives row 3, "4 x je Sekunde", whose own
    // code is 4. The codes 0, 1 and 2 stand at their own index anyway.
    if (code >= 0 && code <= 3) return code;
    for (size_t i = 0; i < kIntervals.size(); ++i)
        if (kIntervals[i].code == code) return static_cast<int>(i);
    return 0;
}

int intervalCode(int index) {
    // Covers an index of -1 as well, which gives the code of the empty row.
    if (index < 0 || index >= static_cast<int>(kIntervals.size())) return 0;
    return kIntervals[static_cast<size_t>(index)].code;
}

PageLines loadLines(const TextList& anwList) {
    PageLines out;
    for (int i = 0; i < anwList.count(); ++i) {
        const QString& line = anwList.text(i);
        // A line of fewer than two characters gets a null character here, matches no mark and ends
        // up as an empty typed line.
        const QChar second = line.size() > 1 ? line[1] : QChar();
        if (second == kMark28 || second == kMark23) {
            out.kept << line;
            if (line.size() > 2 && line[2] == kMark25)
                out.blockFound = true;
            else
                out.listed << line.mid(2);
            continue;
        }
        // Lines are taken whole: a cut would lose the rest at the next store.
        QString text = line.mid(1);
        if (!text.isEmpty() && text[0] == kMark167) text[0] = kMark23;
        out.typed << text;
    }
    return out;
}

// A blank memo line is stored as "-", which loadLines reads back as an empty typed line, so the
// spacing of the memo survives.
QStringList storeLines(const QStringList& kept, const QStringList& memoLines) {
    QStringList out = kept;
    for (const QString& memoLine : memoLines) {
        QString line = DelTrailingBlanks(memoLine);
        if (!line.isEmpty() && line[0] == kMark23) line[0] = kMark167;
        out << u"-"_s + line;
    }
    return out;
}

int memoLineOf(const TextList& anwList, int index) {
    if (index < 0 || index >= anwList.count()) return 0;
    int line = 0;
    for (int i = 0; i <= index; ++i) {
        const QString& text = anwList.text(i);
        const bool kept = text.size() > 1 && (text[1] == kMark28 || text[1] == kMark23);
        if (i == index) return kept ? 0 : line + 1;
        if (!kept) ++line;
    }
    return 0;
}

// loadLines has already cut the two leading characters off the listed texts, so they can be stored
// as typed lines.
QStringList manualLines(const PageLines& lines, const QStringList& memoLines) {
    return lines.listed + memoLines;
}

// The name is looked for on the other side of the keyword: "öffnen Tor" takes up to 16 characters
// after the first blank, "Tor öffnen" takes the text before it. Accepted also covers a line whose
// name is empty or belongs to no object.
KeywordCheck checkKeyword(const ProjectModel& m, const QString& line, const QString& keyword, QString& name) {
    name.clear();
    const qsizetype p = line.indexOf(keyword);
    if (p < 0) return KeywordCheck::NotFound;
    const qsizetype b = line.indexOf(u' ');
    if (p == 0)
        name = b < 0 ? QString() : MakeObjName(line.mid(b + 1, 16).trimmed());
    else
        name = MakeObjName((b < 0 ? line : line.left(b)).trimmed());
    const TPSObj* obj = name.isEmpty() ? nullptr : m.ObjList.find(name);
    return obj && obj->DevCode == DevCode::DoorLock ? KeywordCheck::Refused : KeywordCheck::Accepted;
}

QString refusedKeywordMessage(const ProjectModel& m, const QStringList& memoLines) {
    for (const QString& memoLine : memoLines) {
        // Trimmed so that an indented keyword still stands at position 0, where checkKeyword
        // expects the form with the keyword first.
        const QString line = memoLine.trimmed();
        for (const QString& keyword : {u"öffnen"_s, u"schliessen"_s}) {
            QString name;
            const KeywordCheck c = checkKeyword(m, line, keyword, name);
            if (c == KeywordCheck::Refused)
                return u"Für das Objekt %1 wird das falsche Schlüsselwort \"%2\" verwendet."_s.arg(name,
                                                                                                   keyword);
            // A line that contains "öffnen" and passes is not tested for "schliessen" too.
            if (c != KeywordCheck::NotFound) break;
        }
    }
    return {};
}

QStringList pickEntries(const ProjectModel& m) {
    QStringList out;
    for (int i = 0; i < m.ObjList.count(); ++i) {
        const TPSObj* obj = m.ObjList.object(i);
        if (!obj) continue;
        if (obj->Used) {
            out << m.ObjList.text(i);
            // Fields are counted from 1, and the first empty one ends the list.
            for (int n = 1;; ++n) {
                const QString field = GetSepField(n, obj->SysVars);
                if (field.isEmpty()) break;
                // Only the part before the first '&' is the variable's name in the list; a field
                // without '&' is taken whole.
                out << obj->ObjNam + u'.' + field.section(u'&', 0, 0);
            }
        }
        for (int v = 0; v < obj->VarList.count(); ++v)
            out << obj->ObjNam + u'.' + GetSepField(1, obj->VarList.text(v));
    }
    return out;
}

QStringList variableTypes(const ProjectModel& m) {
    return m.TypDefList.texts() + QStringList{u"Zahl"_s, u"Zeichen"_s, u"Datum"_s, u"Uhr"_s, u"Zeit"_s};
}

QStringList variableStates(const ProjectModel& m, const QString& type) {
    // Answered before the lookup, so a TypDefList entry with one of these names has no effect.
    if (type == u"Zahl"_s || type == u"Uhr"_s || type == u"Datum"_s || type == u"Zeichen"_s) return {};
    const TStrObj* def = m.TypDefList.find(type);
    return def ? StateNames(def->s) : QStringList();
}

QList<Variable> variables(const TPSObj& obj) {
    QList<Variable> out;
    for (int i = 0; i < obj.VarList.count(); ++i) {
        const QString& entry = obj.VarList.text(i);
        out << Variable{GetSepField(1, entry).trimmed(), GetSepField(2, entry).trimmed(),
                        GetSepField(3, entry).trimmed()};
    }
    return out;
}

// Writes the fields in the order variables() reads them, for example "Stufe;Zahl;0;". Only the
// name is trimmed here; type and start value are trimmed on reading. Rows without a name are
// dropped.
void storeVariables(TPSObj& obj, const QList<Variable>& rows) {
    obj.VarList.clear();
    for (const Variable& row : rows) {
        const QString name = row.name.trimmed();
        if (name.isEmpty()) continue;
        if (name == u"Zeittabelle"_s) {
            AddTimeTableSysVar(obj); // kept apart from an entry before it
            continue;
        }
        obj.VarList.add(name + u';' + row.type + u';' + row.start + u';');
    }
}

// Nameless rows are passed over because storeVariables drops them, so an unused row does not block
// storing.
int untypedVariable(const QList<Variable>& rows) {
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].name.trimmed().isEmpty() && rows[i].type.trimmed().isEmpty()) return i;
    return -1;
}

} // namespace objectmacro

} // namespace quintor
