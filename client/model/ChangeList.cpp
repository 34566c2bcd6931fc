/*
 * Translates between the engine's texts and the parts of an object's value. A pushed item is split
 * into kind and payload, and the payload is then applied to an object, which is changed in place.
 * The device code decides how many fields a value has and which part each one fills; other objects
 * go by the type of their part 0. SendValueText goes the opposite way, with its own choice of
 * parts. No state is kept between calls.
 */
#include "client/model/ChangeList.h"

#include "client/model/ObjectDefinitions.h"
#include "common/DeviceCodes.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"

#include <QProcess>

namespace lumara {

namespace {

constexpr int kPayloadLimit = 2048;

// Null for a part the object does not have; the readers below then drop the field instead of
// writing past the list.
TValData* Part(TPSObj& obj, int index) {
    if (index < 0 || index >= static_cast<int>(obj.ValDataList.size())) return nullptr;
    return &obj.ValDataList[static_cast<std::size_t>(index)];
}

// "integer if any": the part takes the field's integer when it is one.
void IntIfAny(TPSObj& obj, int index, const QString& field) {
    int v = 0;
    if (TValData* p = Part(obj, index); p && ReadInt(field, v)) p->Value.asInt = v;
}

// "required integer": false stops the reading.
bool RequiredInt(TPSObj& obj, int index, const QString& field) {
    int v = 0;
    if (!ReadInt(field, v)) return false;
    // A missing part is no failure: the result says whether the field was an integer, not whether
    // it was stored.
    if (TValData* p = Part(obj, index)) p->Value.asInt = v;
    return true;
}

void Decimal(TPSObj& obj, int index, const QString& field) {
    double v = 0;
    if (TValData* p = Part(obj, index); p && ReadDecimal(field, v)) p->Value.asDouble = v;
}

// Two hexadecimal digits after "0x", halved.
bool HalfHex(const QString& field, int& value) {
    const int at = static_cast<int>(field.indexOf(QStringLiteral("0x")));
    if (at < 0) return false;
    // Takes two characters after the mark: 0x64 is 100 and gives 50, and 0x65 gives 50 as well,
    // since the integer division rounds down.
    const auto v = ParseHexText(field.mid(at + 2, 2));
    if (!v) return false;
    value = static_cast<int>(*v / 2);
    return true;
}

// A missing part is sent as 0, so the number of fields stays fixed. The index must not be
// negative, as just the upper end is checked.
QString IntText(const TPSObj& obj, int index) {
    return index < static_cast<int>(obj.ValDataList.size())
               ? QString::number(obj.ValDataList[static_cast<std::size_t>(index)].Value.asInt)
               : QStringLiteral("0");
}

// The ';' put before both makes the key match at the start of an entry: "DS=" is found in
// "A=1;DS=2" but not in "XDS=2".
bool HasKey(const QString& key, const QString& list) {
    return (u';' + list).contains(u';' + key);
}

} // namespace

std::optional<PushedChange> ReadPushedChange(int index, const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return PushedChange{index, text.at(0), text.mid(1, kPayloadLimit - 1)};
}

bool ApplyValueText(TPSObj& obj, const QString& value, const FormatSettings& format) {
    QString text = value;
    // One enclosing pair of quotes is removed; a text that is nothing but the two quotes stays as
    // it is.
    if (text.size() > 2 && text.startsWith(u'"') && text.endsWith(u'"')) text = text.mid(1, text.size() - 2);
    const QStringList f = text.split(u'%');
    auto field = [&f](int i) { return i < f.size() ? f[i] : QString(); };
    switch (obj.DevCode) {
    case DevCode::SlatBlind: {
        const QStringList c = text.split(u',');
        const QString f1 = c.value(0), f2 = c.value(1);
        // One "0x" anywhere switches both fields to the halved form: "0x64,0x32" gives 50 and 25.
        // Without a second field part 1 keeps its value.
        if (!text.contains(QStringLiteral("0x"))) {
            if (!RequiredInt(obj, 0, f1)) return false;
            return f2.isEmpty() || RequiredInt(obj, 1, f2);
        }
        int v = 0;
        if (!HalfHex(f1, v)) return false;
        if (TValData* p = Part(obj, 0)) p->Value.asInt = v;
        if (f2.isEmpty()) return true;
        if (!HalfHex(f2, v)) return false;
        if (TValData* p = Part(obj, 1)) p->Value.asInt = v;
        return true;
    }
    case DevCode::ColourLamp:
    case DevCode::ColourLampPercent:
        for (int i = 0; i < 6; ++i)
            IntIfAny(obj, i, field(i));
        return true;
    case DevCode::TwoPartColourLamp:
        // Part 0 does not come from the text, which shifts the fields by one: "30%70" gives the
        // parts 1, 30 and 70.
        if (TValData* p = Part(obj, 0)) p->Value.asInt = 1;
        IntIfAny(obj, 1, field(0));
        IntIfAny(obj, 2, field(1));
        return true;
    case DevCode::Dimmer:
    case DevCode::ColourTempDimmer:
        IntIfAny(obj, 0, field(0));
        IntIfAny(obj, 1, field(1));
        if (obj.DevCode == DevCode::ColourTempDimmer) IntIfAny(obj, 2, field(2));
        return true;
    case DevCode::Thermostat:
    case DevCode::Thermostat11:
    case DevCode::Thermostat12:
    case DevCode::Thermostat14:
        // Checked before the first write, so a text with too few fields changes nothing.
        if (f.size() < 3) return false;
        Decimal(obj, 0, field(0));
        if (!RequiredInt(obj, 1, field(1))) return false;
        Decimal(obj, 2, field(2));
        if (obj.DevCode == DevCode::Thermostat) return true;
        if (!RequiredInt(obj, 3, field(3))) return false;
        Decimal(obj, 4, field(4));
        return true;
    case DevCode::Radiator16:
    case DevCode::Radiator17:
        if (f.size() < 3) return false;
        Decimal(obj, 0, field(0));
        Decimal(obj, 1, field(1));
        return RequiredInt(obj, 2, field(2));
    case DevCode::EnOceanRoom60:
    case DevCode::EnOceanRoom65:
        Decimal(obj, 0, field(0));
        Decimal(obj, 1, field(1));
        return true;
    case DevCode::Fht:
        Decimal(obj, 0, field(0));
        Decimal(obj, 1, field(1));
        for (int i = 2; i <= 4; ++i) {
            int v = 0;
            // Unlike the lamp fields, an unreadable one sets its part to 0 instead of keeping the
            // old number.
            if (!ReadInt(field(i), v)) v = 0;
            if (TValData* p = Part(obj, i)) p->Value.asInt = v;
        }
        return true;
    default:
        break;
    }
    // Device codes without a case above end here, with the whole text, '%' included, as the value
    // of part 0.
    TValData* p = Part(obj, 0);
    if (!p) return false;
    switch (p->OrgType) {
    case TValueType::TypeUser:
    case TValueType::TypeInt: {
        int v = 0;
        if (!ReadInt(text, v)) return false;
        p->Value.asInt = v;
        return true;
    }
    case TValueType::TypeDouble: {
        double v = 0;
        if (!ReadDecimal(text, v)) return false;
        p->Value.asDouble = v;
        return true;
    }
    case TValueType::TypeString:
        p->Value.asString = text;
        return true;
    default:
        Q_UNUSED(format);
        return false;
    }
}

void ApplyVisibility(TPSObj& obj, const QString& payload) {
    const QString vi = GetKeyField(QStringLiteral("VI="), payload);
    // Without the key the object keeps its visibility; an empty value is not 1 and hides it.
    if (HasKey(QStringLiteral("VI="), payload)) obj.Unvisible = vi.trimmed() != u"1";
}

bool ApplyDevState(TPSObj& obj, const QString& payload) {
    if (!HasKey(QStringLiteral("DS="), payload)) return false;
    int v = 0;
    if (!ReadInt(GetKeyField(QStringLiteral("DS="), payload), v)) return false;
    obj.DevState = v;
    return true;
}

QString SendValueText(const TPSObj& obj) {
    // part 0 as the engine reads it: numbers with '.'
    FormatSettings dot;
    dot.DecimalSeparator = u'.';
    const QString t0 = ObjValueToText(obj, dot);
    QStringList parts;
    switch (obj.DevCode) {
    case DevCode::SlatBlind:
        parts << t0 << IntText(obj, 1);
        break;
    case DevCode::Fht:
        // Parts 1 and 2 are not sent, so this text has three fields while a pushed one fills five
        // parts.
        parts << t0 << IntText(obj, 3) << IntText(obj, 4);
        break;
    case DevCode::ColourLamp:
    case DevCode::ColourLampPercent:
        for (int i = 0; i < 6; ++i)
            parts << IntText(obj, i);
        break;
    case DevCode::TwoPartColourLamp:
        parts << IntText(obj, 1) << IntText(obj, 2);
        break;
    case DevCode::Dimmer:
        parts << IntText(obj, 0) << IntText(obj, 1);
        break;
    case DevCode::ColourTempDimmer:
        parts << IntText(obj, 0) << IntText(obj, 1) << IntText(obj, 2);
        break;
    default: {
        // a user-type object is sent as its state number
        const TValData p = GetObjValue(obj);
        if (p.OrgType == TValueType::TypeUser) return QString::number(p.Value.asInt);
        return t0;
    }
    }
    return parts.join(u'%');
}

// The commas are cut before the words are split, so a comma inside the parameters ends them.
// "play,-v 5,/tmp" gives the program play, the arguments -v and 5 and the folder /tmp.
ProgramStart ParseStartProgram(const QString& text) {
    ProgramStart start;
    start.program = text.section(u',', 0, 0).trimmed().left(1023);
    const QString params = text.section(u',', 1, 1).trimmed().left(1023);
    const QString folder = text.section(u',', 2, 2).trimmed().left(1023);
    start.arguments = QProcess::splitCommand(params);
    if (folder.size() >= 2) start.folder = folder;
    return start;
}

Instruction FindInstruction(const QString& payload) {
    // The order of this list decides, not the order in the payload: "SA=1;PL=2" gives "PL=" with
    // the value 2.
    for (const char* name : {"PL=", "SW=", "SA="}) {
        const QString key = QString::fromLatin1(name);
        if (!HasKey(key, payload)) continue;
        return {key, GetKeyField(key, payload)};
    }
    return {};
}

} // namespace lumara
