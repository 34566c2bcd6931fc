/*
 * Derives the editor's choices and texts from an object's codes and its TypInfo, without holding
 * any state. The value choices come from a fixed number range, the state names or the levels, in
 * that order of tests. The climate link is split and joined by a matching pair of functions, so
 * the field order must be changed in both. Most functions just read their input; collecting the
 * climate actuators also writes to the objects.
 */
#include "config/modulelogic/ActorRules.h"

#include "common/DeviceCodes.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/ObjectTimeTable.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"

namespace quintor {

namespace actorrules {

namespace {
// State numbers begin at 1, so a leftOut of 0 keeps every name. The left-out state is skipped
// without ending the search.
QStringList stateNames(const TPSObj& obj, int leftOut) {
    QStringList names;
    for (int n = 1;; ++n) {
        const QString name = GetKeyField(QString::number(n) + QStringLiteral("Z:"), obj.TypInfo);
        if (name.isEmpty()) break;
        if (n != leftOut) names << name;
    }
    return names;
}

QStringList numbers(int from, int to) {
    QStringList texts;
    for (int n = from; n <= to; ++n)
        texts << QString::number(n);
    return texts;
}

int toInt(const QString& text) {
    return ParseIntText(text).value_or(0);
}
} // namespace

QStringList ValueChoices(const TPSObj& obj, QChar decimalSeparator) {
    const int code = obj.ValCode;
    if (code == 6) return stateNames(obj, 0);
    if (code == 31 || code == 32) return numbers(0, 100);
    if (code >= 10000 && code <= 10201) {
        QStringList texts;
        // Counting in half steps avoids rounding: 13 gives 13 / 2 = 6 and an odd remainder, so the
        // text is 6,5 with a comma as separator.
        for (int halves = 12; halves <= 60; ++halves)
            texts << QString::number(halves / 2) + decimalSeparator + (halves % 2 ? u'5' : u'0');
        return texts;
    }
    if (code > 40000) return numbers(0, code - 40000);
    const QStringList names = stateNames(obj, obj.DevCode == DevCode::DoorLock ? 3 : 0);
    return names.isEmpty() ? LevelValues(obj) : names;
}

QString ValueHeader(const TPSObj& obj) {
    return obj.ValCode > 40000 ? QStringLiteral("Wert") : QString();
}

bool HasDurationColumn(const TPSObj& obj) {
    return obj.ValCode == 2;
}

bool IsClimateChannel(int devCode) {
    return DevCode::isThermostatChannel(devCode);
}

QStringList ClimateActorChoices(ProjectModel& m) {
    QStringList names{QString()};
    for (int i = 0; i < m.ObjList.count(); ++i) {
        TPSObj* obj = m.ObjList.object(i);
        if (!obj || obj->ObjArt != u'U') continue;
        // Written before the filter below, so objects that are not offered get their state count
        // too.
        obj->maxVal = StateCount(obj->TypInfo);
        if (obj->maxVal < 3 && obj->InternObj == 0 && obj->HdwTyp == 1) names << m.ObjList.text(i);
    }
    return names;
}

ClimateLink ParseClimateLink(const QString& extHdwInfo) {
    if (extHdwInfo.isEmpty()) return {};
    return {GetCharField(1, extHdwInfo, u';'), toInt(GetCharField(2, extHdwInfo, u';')),
            GetCharField(3, extHdwInfo, u';'), toInt(GetCharField(4, extHdwInfo, u';'))};
}

QString FormatClimateLink(const ClimateLink& link) {
    return link.heatActor + u';' + QString::number(link.heatProfile) + u';' + link.coolActor + u';' +
           QString::number(link.coolProfile);
}

QString ChannelSuffix(const QString& channelAddress, int index) {
    const int colon = channelAddress.indexOf(u':');
    // Index 0 gives :1. With a colon, mid() takes four characters including it, so X:12345 gives
    // :123.
    if (colon < 0) return u':' + QString::number(index + 1);
    return channelAddress.mid(colon, 4);
}

} // namespace actorrules

} // namespace quintor
