/*
 * Reads and writes the values held in an object's parts and turns them into display text. Setting
 * a value compares it with the stored one and raises NewValue when it counts as changed; the text
 * functions pick their format by the part's type. State values are stored from 0 while the
 * catalogue "<n>Z:<label>" counts from 1, so the conversions shift by one.
 */
#include "client/model/ValueTexts.h"

#include "common/DeviceCodes.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"

namespace lumara {

namespace {

QString FixedText(double value, int decimals, const FormatSettings& format) {
    QString text = QString::number(value, 'f', decimals);
    // QString::number writes a point in any locale and no group separators, so this replaces the
    // decimal point alone.
    if (format.DecimalSeparator != u'.') text.replace(u'.', format.DecimalSeparator);
    return text;
}

} // namespace

TValData GetObjValue(const TPSObj& obj) {
    return obj.ValDataList.empty() ? TValData() : obj.ValDataList.front();
}

void SetObjValueIdx(TPSObj& obj, const TValData& value, int index) {
    if (index < 0 || index >= static_cast<int>(obj.ValDataList.size())) return;
    TValData& part = obj.ValDataList[static_cast<std::size_t>(index)];
    // Types without a comparison below keep this true and are marked for sending each time they
    // are set.
    bool changed = true;
    switch (value.OrgType) {
    case TValueType::TypeUser:
    case TValueType::TypeInt:
        changed = part.Value.asInt != value.Value.asInt;
        break;
    case TValueType::TypeDouble:
        changed = part.Value.asDouble != value.Value.asDouble;
        break;
    case TValueType::TypeString:
        changed = part.Value.asString != value.Value.asString;
        break;
    default:
        break;
    }
    // Objects of this device code are sent again even when the value is the same.
    if (obj.DevCode == DevCode::AlwaysChanged) changed = true;
    if (!changed) return;
    obj.NewValue = true;
    // A value of type None marks the object for sending but leaves the stored value alone. Only
    // the value is copied; the part keeps its own types.
    if (value.OrgType != TValueType::None) part.Value = value.Value;
}

void SetObjValue(TPSObj& obj, const TValData& value) {
    SetObjValueIdx(obj, value, 0);
}

QString UserValueText(const TPSObj& obj) {
    const QString key = QString::number(GetObjValue(obj).Value.asInt + 1) + QStringLiteral("Z:");
    return GetKeyField(key, obj.TypInfo);
}

int UserTextValue(TPSObj& obj, const QString& label) {
    // The search below includes the closing ';', so the last label needs one too. It also keeps
    // "an" from matching the start of a longer label.
    if (!obj.TypInfo.endsWith(u';')) obj.TypInfo += u';';
    const int at = obj.TypInfo.indexOf(QStringLiteral("Z:") + label + u';');
    if (at <= 0) return 0;
    int start = at;
    // Walks back over the digits in front of "Z:". In "1Z:aus;2Z:an;" the label "an" matches at 8,
    // the number starts at 7, and key 2 gives state 1. Only ASCII digits count, as isDigit accepts
    // those of other scripts too.
    while (start > 0 && obj.TypInfo.at(start - 1).isDigit() && obj.TypInfo.at(start - 1).unicode() < 128)
        --start;
    if (start == at) return 0;
    return ParseIntText(obj.TypInfo.mid(start, at - start)).value_or(0) - 1;
}

QString ObjValueToText(const TPSObj& obj, const FormatSettings& format) {
    const TValData part = GetObjValue(obj);
    switch (part.OrgType) {
    case TValueType::None:
        return QStringLiteral("0");
    case TValueType::TypeUser:
        return UserValueText(obj);
    case TValueType::TypeInt:
        return QString::number(part.Value.asInt);
    case TValueType::TypeDouble:
        return FixedText(part.Value.asDouble, obj.Format, format);
    case TValueType::TypeString:
        return part.Value.asString;
    default:
        return QStringLiteral("###");
    }
}

QString ListCellText(const TPSObj& obj, int index, const FormatSettings& format) {
    if (index < 0 || index >= static_cast<int>(obj.ValDataList.size())) return {};
    const TValData& part = obj.ValDataList[static_cast<std::size_t>(index)];
    // Chosen by ExecType, whereas ObjValueToText goes by OrgType, so the two can show the same
    // part differently.
    switch (part.ExecType) {
    case TValueType::TypeBool:
        return part.Value.asBool ? QStringLiteral("true") : QStringLiteral("false");
    case TValueType::TypeUser:
        // The part's own catalogue is used here, not the object's, and its entries are split by
        // '@': state 0 is looked up as "@1Z:".
        return GetKeyFieldSep(u'@' + QString::number(part.Value.asInt + 1) + QStringLiteral("Z:"),
                              part.TypInfo, u'@');
    case TValueType::TypeInt:
        return QString::number(part.Value.asInt);
    case TValueType::TypeDouble:
        // The object's decimals apply to part 0 only; later parts show one.
        return FixedText(part.Value.asDouble, index == 0 ? obj.Format : 1, format);
    case TValueType::TypeString:
        return part.Value.asString;
    case TValueType::TypeTime:
        return part.Value.asTime.time().toString(format.LongTimeFormat);
    case TValueType::TypeDate:
        return part.Value.asTime.date().toString(format.ShortDateFormat);
    case TValueType::TypeDateTime:
        return part.Value.asTime.toString(format.ShortDateFormat + u' ' + format.LongTimeFormat);
    case TValueType::None:
        break;
    }
    return {};
}

std::optional<TValueRange> InputRange(const TPSObj& obj) {
    if (obj.maxVal >= 99999999.0) return std::nullopt;
    const bool levels = obj.ValCode == 40 || obj.ValCode > 40000;
    return TValueRange{levels ? 0.0 : obj.minVal, obj.maxVal};
}

int FindObjByIdx(const PSObjList& list, int engineIndex) {
    // Skips empty list slots and returns the first match if an index occurs twice.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->ObjIdxMain == engineIndex) return static_cast<int>(i);
    return -1;
}

} // namespace lumara
