/*
 * Turns raw names, catalogue types and address numbers into the values a new object or module is
 * stored with. The naming, lookup and address routines only read the ProjectModel and hand back a
 * result, so nothing is reserved: the caller must add one object or module to the lists before
 * asking for the next, or the same name or address can come back twice. A catalogue entry found by
 * type then supplies the fields of the new module.
 */
#include "config/modulelogic/ModuleNaming.h"

#include "common/qt/QtNumbers.h"

namespace quintor {

void UniqueObjName(const ProjectModel& m, QString& name) {
    if (name.size() < 2) name = QStringLiteral("Unbenannt");
    for (QChar& c : name) {
        if (c == u' ' || c == u':' || c == u'-')
            c = u'_';
        else if (c.unicode() > 255)
            c = u'X';
    }
    // The leading letter first, so the numbered forms are checked as they are kept.
    if (name.at(0).isDigit()) name.prepend(u'A');
    // Both lists are asked, since one name serves channel and object. "1-a" becomes "1_a", then
    // "A1_a", and "A1_a002" if that is taken.
    name =
        NumberedName(name, [&m](const QString& n) { return m.DevList.contains(n) || m.ObjList.contains(n); });
}

QString NumberedName(QString name, const std::function<bool(const QString&)>& taken) {
    int turn = 1;
    const QString base = name;
    // Ends only when taken returns false. The suffix always goes on base, so numbers don't pile
    // up; from 1000 on it has four digits.
    while (taken(name)) {
        ++turn;
        name = base + QStringLiteral("%1").arg(turn, 3, 10, QChar(u'0'));
    }
    return name;
}

static const TModuleRec* findExact(const ProjectModel& m, const QString& type) {
    for (const TModuleRec& rec : m.ModuleTable)
        if (rec.ModulTyp == type) return &rec;
    return nullptr;
}

std::optional<TModuleRec> FindModuleType(const ProjectModel& m, const QString& type) {
    if (const TModuleRec* rec = findExact(m, type)) return *rec;
    if (m.ModuleTable.empty()) return std::nullopt;
    QString shortened = type;
    bool dashRemoved = false;
    // Looks for a dash among the last three characters: "HM-LC-Sw1-FM-2" loses "2" and "-" and is
    // looked up as "HM-LC-Sw1-FM".
    for (int i = 0; i < 3 && !shortened.isEmpty(); ++i) {
        const QChar last = shortened.back();
        shortened.chop(1);
        if (last == u'-') {
            dashRemoved = true;
            break;
        }
    }
    // The rest must still contain a dash, so "AB-1" is not cut down to the bare "AB".
    if (!dashRemoved || !shortened.contains(u'-')) return std::nullopt;
    if (const TModuleRec* rec = findExact(m, shortened)) return *rec;
    return std::nullopt;
}

QString NewCBSAddress(const ProjectModel& m, std::uint32_t modId) {
    if (modId != 1001) return {};
    constexpr int kLast = 99998;
    // One past the highest number in use, so an unordered list gives no duplicate.
    int highest = 0;
    for (int i = 0; i < m.ModulList.count(); ++i) {
        const TPSModul* module = m.ModulList.object(i);
        if (!module || module->ModID != modId || !module->AdrS.startsWith(QStringLiteral("CBS"))) continue;
        if (const auto n = ParseIntText(module->AdrS.mid(3))) highest = std::max(highest, *n);
    }
    // Gaps are not refilled: with CBS00002 and CBS00007 in use the next is CBS00008.
    const int next = highest + 1;
    if (next > kLast) return QStringLiteral("*OVERFLOW");
    return QStringLiteral("CBS%1").arg(next, 5, 10, QChar(u'0'));
}

void SetModuleFromRecord(TPSModul& mod, const TModuleRec& rec, const QString& modType, const QString& gateway) {
    // Keeps the type as the caller gave it, which may be longer than rec.ModulTyp after a
    // shortened lookup.
    mod.ModTyp = modType;
    mod.Bez = rec.ModulBez;
    mod.SysID = rec.SysID;
    mod.CntDev = static_cast<std::uint16_t>(rec.CntDev);
    mod.ModID = rec.ModID;
    mod.ResName = rec.ResName;
    mod.EditPgm = QString::number(rec.EditPgm);
    mod.AktModus = 1;
    mod.AdrTyp = 1;
    mod.SyncInfo = 0;
    mod.HdwInterf = gateway;
}

} // namespace quintor
