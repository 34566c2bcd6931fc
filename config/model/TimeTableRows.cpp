/*
 * Supplies the choices for the grids of fixed macro times and presence simulation, and turns the
 * finished grid rows into stored text. The choices are computed from the model's object list on
 * each call and nothing is cached. A presence row starts with a device, whose name then selects
 * the values or the number range on offer; incomplete rows are dropped on collecting.
 */
#include "config/model/TimeTableRows.h"

#include "common/DeviceCodes.h"
#include "common/qt/TextFields.h"

#include <algorithm>
#include <cmath>

namespace quintor {

namespace {
const QString kSunrise = QStringLiteral("Sonnenaufgang");
const QString kSunset = QStringLiteral("Sonnenuntergang");

// Compares names exactly, letter case included, and skips entries without an object; the first
// match wins.
const TPSObj* firstNamed(const ProjectModel& m, const QString& name) {
    for (int i = 0; i < m.ObjList.count(); ++i)
        if (const TPSObj* o = m.ObjList.object(i); o && o->ObjNam == name) return o;
    return nullptr;
}
} // namespace

QString SunTimeForEntry(const QString& cell) {
    if (cell == kSunrise) return QStringLiteral("SA");
    if (cell == kSunset) return QStringLiteral("SU");
    return cell;
}

// Only the first two letters count, so anything after "SA" or "SU" is lost, whereas
// SunTimeForEntry needs the whole word.
QString SunTimeFromEntry(const QString& entry) {
    if (entry.startsWith(u"SA")) return kSunrise;
    if (entry.startsWith(u"SU")) return kSunset;
    return entry;
}

QStringList MacroTimeMacros(const ProjectModel& m) {
    QStringList names;
    for (int i = 0; i < m.ObjList.count(); ++i)
        if (const TPSObj* o = m.ObjList.object(i); o && o->Used && o->InternObj == 0 && o->HdwTyp != 1)
            names.append(o->ObjNam);
    return names;
}

QStringList PresenceDevices(const ProjectModel& m) {
    QStringList names;
    for (int i = 0; i < m.ObjList.count(); ++i) {
        const TPSObj* o = m.ObjList.object(i);
        if (!o || o->HdwTyp != 1) continue;
        const TDevice* d = o->DeviceP.get();
        if (!d || d->DevID == 301) continue;
        names.append(m.ObjList.text(i));
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList PresenceValues(const ProjectModel& m, const QString& device) {
    QStringList values;
    const TPSObj* o = firstNamed(m, device);
    if (!o) return values;
    int top = -1;
    // Codes 40001 to 41000 hold the highest value as an offset: 40016 offers "0" to "16".
    if (o->ValCode == 40 || o->ValCode == 40000)
        top = 100;
    else if (o->ValCode >= 40001 && o->ValCode <= 41000)
        top = o->ValCode - 40000;
    if (top >= 0) {
        for (int v = 0; v <= top; ++v)
            values.append(QString::number(v));
        return values;
    }
    if (o->ObjArt == u'U')
        for (int n = 1; n <= 1000; ++n) {
            const QString name = GetKeyField(QString::number(n) + QStringLiteral("Z:"), o->TypInfo);
            if (name.isEmpty()) break;
            values.append(name);
        }
    if (const auto range = PresenceNumberRange(m, device); range && range->second - range->first <= 1000)
        for (int v = range->first; v <= range->second; ++v)
            values.append(QString::number(v));
    return values;
}

std::optional<std::pair<int, int>> PresenceNumberRange(const ProjectModel& m, const QString& device) {
    const TPSObj* o = firstNamed(m, device);
    if (!o || o->ObjArt != u'N' || o->ValCode == 40 || (o->ValCode >= 40000 && o->ValCode <= 41000))
        return {};
    // The compiled row takes the action as a whole number.
    constexpr double kLimit = 1e9;
    // Clamping comes before the casts below because converting a double outside the int range is
    // undefined. Rounding inwards turns 0.5 to 3.7 into 1 to 3.
    const double low = std::ceil(std::clamp(o->minVal, -kLimit, kLimit));
    const double high = std::floor(std::clamp(o->maxVal, -kLimit, kLimit));
    // Written as a negation so that NaN limits are refused too, as are ranges without a whole
    // number, such as 0.2 to 0.8.
    if (!(low <= high)) return {};
    return std::pair{static_cast<int>(low), static_cast<int>(high)};
}

bool PresenceDeviceIsDrive(const ProjectModel& m, const QString& device) {
    const TPSObj* o = firstNamed(m, device);
    return o && o->DevCode == DevCode::Blind;
}

QStringList CollectMacroTimes(const std::vector<QStringList>& rows) {
    QStringList kept;
    for (const QStringList& r : rows)
        if (r.size() >= 3 && !r[0].isEmpty() && !r[1].isEmpty() && !r[2].isEmpty()) kept.append(r.mid(0, 3).join(u';'));
    return kept;
}

QStringList CollectPresenceRows(const std::vector<QStringList>& rows) {
    QStringList kept;
    // Works on a copy because short rows are padded to seven cells. The end time and both
    // durations may stay empty but keep their separators: day 1, 08:00, device Lamp and action 50
    // give "1;08:00;;Lamp;50;;".
    for (QStringList r : rows) {
        while (r.size() < 7)
            r.append(QString());
        if (!r[0].isEmpty() && !r[1].isEmpty() && !r[3].isEmpty() && !r[4].isEmpty()) kept.append(r.mid(0, 7).join(u';'));
    }
    return kept;
}

} // namespace quintor
