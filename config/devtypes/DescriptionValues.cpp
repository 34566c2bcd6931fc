/*
 * Reads texts and numbers from JSON and device fields. The number parsers return nothing for
 * unusable text; IntValue turns that into 0.
 */
#include "config/devtypes/DescriptionValues.h"

#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/JsonReader.h"

namespace quintor {

namespace devtypes {

QString RawValue(const QString& json, const QString& path) {
    return GetJSONValue(json, path);
}

QString TextValue(const QString& json, const QString& path) {
    return StripChar(GetJSONValue(json, path), u'"');
}

std::optional<int> WholeNumber(const QString& raw) {
    return ParseIntText(raw);
}

int IntValue(const QString& json, const QString& path) {
    return WholeNumber(RawValue(json, path)).value_or(0);
}

std::optional<double> DecimalNumber(const QString& raw) {
    const QString t = raw.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Letters other than e and E end the attempt here, so words such as "inf" or "nan" never reach
    // the parser. A blank inside the number does the same.
    for (QChar c : t)
        if (!(c.isDigit() || c == u'.' || c == u',' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
    return ParseDecimalText(t, DecimalMark::DotOrComma, true);
}

QString ZeroStartValue(int decimals) {
    // Three decimals give "0.000"; zero and negative counts fall through to "0".
    if (decimals >= 1 && decimals <= 8) return QStringLiteral("0.") + QString(decimals, u'0');
    if (decimals > 8) return QStringLiteral("0.");
    return QStringLiteral("0");
}

} // namespace devtypes

} // namespace quintor
