#include "config/model/ObjectTypeFacts.h"

#include "common/DeviceCodes.h"

namespace quintor {

namespace {

constexpr TypeRange kPercent{true, 0, 100};
constexpr unsigned kNumberName = TypeReservedEntry | TypeRefusedName;
constexpr unsigned kSensorName = TypeRefusedName;
constexpr unsigned kThermostat = TypeRefusedName | TypeAlwaysTimeTable | TypeNeedsClimate;

// The first ten rows stand in the order of the type-list dialog's reserved
// entries; the new-object window offers its seven in the same order.
const ObjectTypeFacts kFacts[] = {
    {.name = u"Dimmer",
     .kind = u'N', .hdwKind = 1200, .valCode = 40100, .range = kPercent,
     .editKind = u'N', .editValCode = 40,
     .flags = TypeOfferedNew | kNumberName | TypeAlwaysTimeTable | TypeKeepsTwoPartLampKind},
    // The kind table and the editor give 32; the value-code look-up gives 30 for
    // both shutter types, as specified. The editor hands the look-up the kind and
    // type the object had before its choice, so 30 reaches only an object that was
    // a shutter and becomes a project's own switch type.
    {.name = u"Jalousie",
     .kind = u'N', .hdwKind = 1302, .valCode = 32,
     .editKind = u'N', .editValCode = 32, .editDevCode = DevCode::PercentBlind, .editRange = kPercent,
     .lookUpKind = u'N', .lookUpValCode = 30,
     .flags = TypeOfferedNew | TypeReservedEntry | TypeAlwaysTimeTable | TypeShutterPanel},
    // The kind table keeps the kind letter (a new slat shutter stays as created).
    {.name = u"JaloLam",
     .hdwKind = 1301, .valCode = 31,
     .editKind = u'N', .editValCode = 31, .editDevCode = DevCode::SlatBlind, .editRange = kPercent,
     .lookUpKind = u'N', .lookUpValCode = 30,
     .flags = TypeOfferedNew | TypeReservedEntry | TypeAlwaysTimeTable | TypeShutterPanel},
    {.name = u"TempSensor",
     .kind = u'N', .hdwKind = 51, .valCode = 151,
     .editKind = u'N', .editValCode = kTypeLooksUp,
     .lookUpKind = u'N', .lookUpValCode = 151,
     .flags = kNumberName},
    {.name = u"Temperatur",
     .editKind = u'N', .editValCode = 50,
     .flags = TypeReservedEntry | TypeEditCodeAfterFirst | TypeEditBlindPercent},
    {.name = u"Zahl",
     .kind = u'N', .hdwKind = 0, .valCode = 0,
     .editKind = u'N', .editValCode = 50,
     .flags = TypeOfferedNew | kNumberName | TypeKindOnlyWithoutDevice | TypeEditCodeAfterFirst |
              TypeEditBlindPercent},
    // The kind table keeps the kind letter; a new object of it is made a text ('S').
    {.name = u"Zeichen",
     .hdwKind = 0, .valCode = 9000,
     .editKind = u'S', .editValCode = 9000,
     .flags = TypeOfferedNew | kNumberName | TypeEditCodeAfterFirst},
    {.name = u"Knopf",
     .kind = u'B', .hdwKind = 0, .valCode = 0,
     .editKind = u'B', .editValCode = 0,
     .flags = TypeOfferedNew | kNumberName},
    {.name = u"Makro",
     .editKind = u'M', .editValCode = 0,
     .flags = TypeOfferedNew | kNumberName},
    {.name = u"RGBW-Contr-Farbe",
     .kind = u'N', .hdwKind = 1210, .valCode = 40110, .range = {true, 0, 200},
     .editKind = u'N', .editValCode = 45,
     .flags = kNumberName | TypeAlwaysTimeTable},

    // Switch types.
    {.name = u"EAGeraet", .kind = u'U', .hdwKind = 2, .valCode = 2, .lookUpKind = u'U', .lookUpValCode = 2},
    {.name = u"Schalter", .kind = u'U', .hdwKind = 2, .valCode = 2, .lookUpKind = u'U', .lookUpValCode = 2},
    {.name = u"Licht", .kind = u'U', .hdwKind = 2, .valCode = 2, .lookUpKind = u'U', .lookUpValCode = 2},
    // The kind table gives 2, the look-up 1, as specified; the editor's OK ends
    // with the kind table's.
    {.name = u"Taster", .kind = u'U', .hdwKind = 2, .valCode = 2, .lookUpKind = u'U', .lookUpValCode = 1},
    {.name = u"Taster2", .lookUpKind = u'U', .lookUpValCode = 3},
    {.name = u"SSensor", .kind = u'U', .hdwKind = 2, .valCode = 2, .lookUpKind = u'U', .lookUpValCode = 2},
    {.name = u"Regensensor", .lookUpKind = u'U', .lookUpValCode = 2},
    {.name = u"TuerFenster", .lookUpKind = u'U', .lookUpValCode = 5},
    {.name = u"Keymatic", .lookUpKind = u'U', .lookUpValCode = 5},
    {.name = u"ASchalter", .kind = u'U', .hdwKind = 11, .valCode = 11},
    {.name = u"ASensor", .kind = u'U', .hdwKind = 2, .valCode = 30},
    {.name = u"Farblicht", .kind = u'U', .hdwKind = 2, .hdwTyp = 1, .devCode = DevCode::ColourLamp},
    {.name = u"Rolllade",
     .kind = u'U', .hdwKind = 1300, .valCode = 6,
     .editKind = u'U', .editValCode = 6, .editDevCode = DevCode::Blind,
     .lookUpKind = u'U', .lookUpValCode = 6},
    {.name = u"Rolllade2",
     .kind = u'U', .hdwKind = 1300, .valCode = 6,
     .editKind = u'U', .editValCode = 6, .editDevCode = DevCode::Blind},
    {.name = u"Markise", .kind = u'U', .hdwKind = 1300, .valCode = 6},

    // Number types: outputs, sensors, thermostats.
    {.name = u"AnalogOut", .editKind = u'N', .editValCode = 40, .flags = kSensorName},
    {.name = u"AnalogIn", .editKind = u'N', .editValCode = kTypeLooksUp, .flags = kSensorName},
    {.name = u"Lichtsensor",
     .kind = u'N', .hdwKind = 52, .valCode = 152,
     .editKind = u'N', .editValCode = kTypeLooksUp,
     .lookUpKind = u'N', .lookUpValCode = 152,
     .flags = kSensorName},
    {.name = u"Feuchtesensor",
     .kind = u'N', .hdwKind = 53, .valCode = 153,
     .editKind = u'N', .editValCode = kTypeLooksUp,
     .lookUpKind = u'N', .lookUpValCode = 153,
     .flags = kSensorName},
    {.name = u"Windsensor",
     .kind = u'N', .hdwKind = 54, .valCode = 154,
     .editKind = u'N', .editValCode = kTypeLooksUp,
     .lookUpKind = u'N', .lookUpValCode = 154,
     .flags = kSensorName},
    {.name = u"Regenmenge",
     .kind = u'N', .hdwKind = 55, .valCode = 155,
     .editKind = u'N', .editValCode = kTypeLooksUp,
     .lookUpKind = u'N', .lookUpValCode = 155,
     .flags = kSensorName},
    {.name = u"Luftdruck",
     .kind = u'N', .hdwKind = 59, .valCode = 159,
     .editKind = u'N', .editValCode = kTypeLooksUp,
     .lookUpKind = u'N', .lookUpValCode = 159},
    // The editor has no row of its own: it takes it as a switch type, then the
    // kind table makes it a number.
    {.name = u"Ventil",
     .kind = u'N', .hdwKind = 80, .valCode = 180,
     .lookUpKind = u'N', .lookUpValCode = 180},
    // The kind table keeps the kind letter.
    {.name = u"Raumthermostat",
     .hdwKind = 10000, .valCode = 10000,
     .editKind = u'N', .editValCode = kTypeLooksUp,
     .lookUpKind = u'N', .lookUpValCode = 10000,
     .flags = kThermostat},
    {.name = u"Heizköperthermostat",
     .hdwKind = 10000, .valCode = 10000,
     .editKind = u'N', .editValCode = kTypeLooksUp,
     .lookUpKind = u'N', .lookUpValCode = 10000,
     .flags = kThermostat},
};

} // namespace

std::span<const ObjectTypeFacts> ObjectTypeFactsTable() {
    return kFacts;
}

const ObjectTypeFacts* ObjectTypeFactsOf(QStringView typeName) {
    for (const ObjectTypeFacts& row : kFacts)
        if (typeName == QStringView(row.name)) return &row;
    return nullptr;
}

QStringList ObjectTypeNames(unsigned flag) {
    QStringList names;
    for (const ObjectTypeFacts& row : kFacts)
        if (row.flags & flag) names << QString::fromUtf16(row.name);
    return names;
}

bool ObjectTypeHas(QStringView typeName, unsigned flag) {
    const ObjectTypeFacts* row = ObjectTypeFactsOf(typeName);
    return row && (row->flags & flag) != 0;
}

} // namespace quintor
