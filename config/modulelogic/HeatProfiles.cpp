/*
 * Builds the offset choices and converts the profile table to and from its text form, where
 * position alone tells which profile a field belongs to.
 */
#include "config/modulelogic/HeatProfiles.h"

#include "common/qt/TextFields.h"

namespace quintor {

namespace heatprofiles {

QStringList OffsetChoices(QChar decimalSeparator) {
    QStringList choices{kNoValue};
    // Whole tenths avoid rounding errors. The sign is added separately because -5 / 10 is 0 and
    // would lose the minus of "-0.5".
    for (int tenths = -30; tenths <= 30; ++tenths) {
        const int magnitude = tenths < 0 ? -tenths : tenths;
        const QString sign = tenths > 0 ? QStringLiteral("+") : tenths < 0 ? QStringLiteral("-") : QString();
        choices << sign + QString::number(magnitude / 10) + decimalSeparator + QString::number(magnitude % 10);
    }
    return choices;
}

Table Parse(const QString& heatProfs) {
    Table table;
    for (int p = 0; p < kProfileCount; ++p) {
        const QString field = GetCharField(p + 1, heatProfs, u';');
        if (field == u'/') continue;
        table[std::size_t(p)].off = GetCharField(1, field, u'/');
        table[std::size_t(p)].on = GetCharField(2, field, u'/');
    }
    return table;
}

QString Format(const Table& table) {
    // The blank choice is stored as nothing, so an unset profile becomes "/;" and Parse returns
    // empty strings, not kNoValue.
    const auto value = [](const QString& text) { return text == kNoValue ? QString() : text; };
    QString text;
    for (const Profile& profile : table)
        text += value(profile.off) + u'/' + value(profile.on) + u';';
    return text;
}

} // namespace heatprofiles

} // namespace quintor
