/*
 * Turns model values and the semicolon-separated rows of objects into the number forms that stand
 * in the project file. Day lists become masks, clock times become seconds and state names become
 * indexes. Sunrise and sunset have no fixed time, so they get the codes 90001 and 90002, which lie
 * beyond the 86400 seconds of a day and cannot be mistaken for a time. The functions only read the
 * model and hand back text.
 */
#include "config/model/ProjectFileFormat.h"

#include "common/qt/FormatSettings.h"
#include "common/qt/MacroTables.h"
#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/ProjectFileTexts.h"
#include "config/model/TypeTables.h"

#include <QRegularExpression>

#include <cmath>

namespace quintor {

QString FloatText(double value) {
    // Infinity and NaN have no number form, so they are written as 0. Fifteen digits keep 0.1 from
    // showing its binary rounding error.
    if (!std::isfinite(value)) value = 0;
    return QString::number(value, 'g', 15).replace(u'.', ProgFormatSettings().DecimalSeparator);
}

QString TruncText(double value) {
    // Converting a double outside the range of long long is undefined, hence the limit just below
    // 9.22e18. Truncation goes towards zero: -2.7 gives "-2".
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) return QStringLiteral("0");
    return QString::number(static_cast<long long>(std::trunc(value)));
}

bool ValidTimeText(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(:(\\d{2}))?\\s*$"));
    const auto match = re.match(text);
    const auto part = [&match](int n) { return ParseIntText(match.captured(n)).value_or(0); };
    // The pattern alone would take "24:00" or "7:75", so the ranges are checked after it. Seconds
    // may be left out, and "7:05" passes.
    return match.hasMatch() && part(1) < 24 && part(2) < 60 && (match.captured(4).isEmpty() || part(4) < 60);
}

QString VariableLine(const ProjectModel& m, const QString& entry) {
    const QString type = GetSepField(2, entry);
    const QString value = GetSepField(3, entry);
    QString line = QStringLiteral("*V=") + entry;
    // The code is appended straight to the entry, which therefore has to end in ';'.
    if (const int i = m.TypDefList.indexOf(type); i >= 0) {
        // A type from the project's own list is looked for first and gives two numbers, its index
        // in the list and the index of the state within it.
        const TStrObj* t = m.TypDefList.object(i);
        return line + QString::number(i) + u';' + QString::number(StateIndex(t ? t->s : QString(), value));
    }
    if (type == ProjectFileTexts::numberType()) {
        // A fraction is repeated with a dot, a whole number gets the code alone: "21,5" adds
        // "-2;21.5" and "21" adds "-1".
        const QString dotted = QString(value).replace(u',', u'.');
        return dotted.contains(u'.') ? line + QStringLiteral("-2;") + dotted : line + QStringLiteral("-1");
    }
    const std::pair<QString, int> codes[] = {{ProjectFileTexts::textType(), -3},
                                             {ProjectFileTexts::clockType(), -4},
                                             {ProjectFileTexts::dateType(), -5},
                                             {ProjectFileTexts::timeType(), -6}};
    for (const auto& [name, code] : codes)
        if (type == name) return line + QString::number(code);
    return line; // unknown type: no code
}

namespace {

int dayTime(const QString& time) {
    if (time == ProjectFileTexts::sunrise()) return 90001;
    if (time == ProjectFileTexts::sunset()) return 90002;
    return TimeToSeconds(time);
}

QString truncated(double v) { return QString::number(static_cast<long long>(std::trunc(v))); }

} // namespace

QString TimeTableLine(const ProjectModel&, const TPSObj& obj, const QString& row) {
    QString v = GetSepField(1, row).replace(u',', u'.');
    const QString t = v.trimmed();
    // ValCode decides how the value field is coded; without a matching code the state index is
    // used for ObjArt 'U', and other values pass with a dot for the comma.
    const int code = obj.ValCode;
    if (code == 2) {
        v = t == ProjectFileTexts::off().trimmed() ? QStringLiteral("0") : QStringLiteral("1");
    } else if (code == 5) {
        v = (t == ProjectFileTexts::close().trimmed() || t == ProjectFileTexts::locked()) ? QStringLiteral("1")
                                                                                          : QStringLiteral("0");
    } else if (code == 6) {
        // The open word is 0 and the close word is one less than the maximum, so 3 for a maxVal of
        // 4; other words are looked up as states.
        if (t == ProjectFileTexts::open().trimmed())
            v = QStringLiteral("0");
        else if (t == ProjectFileTexts::close().trimmed())
            v = truncated(obj.maxVal - 1);
        else
            v = QString::number(StateIndex(obj.TypInfo, t));
    } else if (code > 40000) {
        // Starts again from the untouched field, so a comma in it stays. The on and off words
        // become the object's limits, and otherwise only the level word is cut out.
        const QString raw = GetSepField(1, row);
        if (raw == ProjectFileTexts::on())
            v = truncated(obj.maxVal);
        else if (raw == ProjectFileTexts::off())
            v = truncated(obj.minVal);
        else {
            v = raw;
            if (const int at = v.indexOf(ProjectFileTexts::level()); at >= 0) v.remove(at, ProjectFileTexts::level().size());
        }
    } else if (obj.ObjArt == u'U') {
        v = QString::number(StateIndex(obj.TypInfo, v));
    }
    return QStringLiteral("*T=") + v + u';' + QString::number(WeekdayMask(GetSepField(2, row))) + u';' +
           QString::number(dayTime(GetSepField(3, row))) + u';' + QString::number(TimeToSeconds(GetSepField(4, row)));
}

// Keeps the seven fields in their order and recodes them in place; the object's name passes
// unchanged.
QString PresenceRow(const ProjectModel& m, const QString& row) {
    const QString object = GetSepField(4, row);
    const TPSObj* obj = m.ObjList.find(object);
    if (!obj) return {};
    // The sun words count in either letter case here, while dayTime compares them exactly.
    auto sunTime = [](const QString& f) {
        const QString u = upperDe(f);
        if (u == u"SONNENAUFGANG"_qs) return 90001;
        if (u == u"SONNENUNTERGANG"_qs) return 90002;
        return TimeToSeconds(f);
    };
    const QString to = GetSepField(3, row);
    const QString action = GetSepField(5, row);
    const QString durTo = GetSepField(7, row);
    // Text that is no number gives 0 for an object without states.
    const int value = obj->ObjArt == u'U' ? StateIndex(obj->TypInfo, action) : ToIntDef(action, 0);
    return QStringList{QString::number(WeekdayMask(GetSepField(1, row))),
                       QString::number(sunTime(GetSepField(2, row))),
                       QString::number(to.isEmpty() ? -1 : sunTime(to)),
                       object,
                       QString::number(value),
                       QString::number(TimeToSeconds(GetSepField(6, row))),
                       QString::number(durTo.isEmpty() ? -1 : TimeToSeconds(durTo))}
        .join(u';');
}

// Only the days and the time are recoded; the third field is passed on as it stands.
QString MacroTimeRow(const QString& row) {
    return QString::number(WeekdayMask(GetSepField(1, row))) + u';' + QString::number(dayTime(GetSepField(2, row))) +
           u';' + GetSepField(3, row);
}

} // namespace quintor
