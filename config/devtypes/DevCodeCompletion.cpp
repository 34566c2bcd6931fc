/*
 * Fills in an object's type, limits and variables from its device code, then adjusts them by
 * module number. The variables go into SysVars as text entries, while the device's ZInfo lists
 * variable names separated by ';'. CompleteDeviceCode runs the device code step first, so the
 * module step can replace or extend its result. Some branches also ask the user whether to create
 * display objects, and the energy branches keep that answer in the session.
 */
#include "config/devtypes/DevCodeCompletion.h"

#include "common/DeviceCodes.h"
#include "config/devtypes/SysVarEntries.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

namespace quintor {

namespace devtypes {

namespace {

using Entry = std::pair<const char*, const char*>;

// SysVars := the entries; ZInfo := the names, each followed by ';' (trailing) or
// joined by ';' (between).
void assign(TPSObj& o, TDevice& d, std::initializer_list<Entry> entries, bool trailing) {
    // Each literal starts with '&' and ends with ';', so plain concatenation gives whole entries
    // such as "Temperatur&-2&0.0&150&51;". Both fields are overwritten, not extended. For
    // Temperatur and TCTemperatur, ZInfo becomes "Temperatur;TCTemperatur;" with trailing set and
    // "Temperatur;TCTemperatur" without.
    QString vars;
    QStringList names;
    for (const auto& [name, literal] : entries) {
        // Names such as "Tür" are not ASCII, so the literals are decoded as UTF-8.
        vars += QString::fromUtf8(name) + QString::fromUtf8(literal);
        names << QString::fromUtf8(name);
    }
    o.SysVars = vars;
    d.ZInfo = trailing ? names.join(u';') + u';' : names.join(u';');
}

// Leaves AllVal alone; the cases that need a certain value set it after this call.
void numberObject(TPSObj& o, const char* type, double minimum, double maximum) {
    o.ObjArt = u'N';
    o.ObjTyp = QString::fromUtf8(type);
    o.minVal = minimum;
    o.maxVal = maximum;
}

// Any answer other than Yes, including a closed prompt, counts as no.
bool askYes(ProjectModel& m, const char* question) {
    return m.prompts().showMessage(MessageKind::Information, QString::fromUtf8(question),
                                   MessageButtons::YesNo) == MessageAnswer::Yes;
}

struct Display {
    const char* variable;
    int execTime;
};
// The start value and devCode are shared by all displays of one call; only the variable and
// execTime differ.
void createDisplays(ProjectModel& m, const TPSObj& o, std::initializer_list<Display> displays, const char* start,
                    int devCode) {
    for (const Display& d : displays)
        CreateDisplayObject(m, o, QString::fromUtf8(d.variable), QString::fromUtf8(start), d.execTime, devCode);
}

constexpr Entry kTemp{"Temperatur", "&-2&0.0&150&51;"};
constexpr Entry kHumidity{"Luftfeuchtigkeit", "&-1&0&150&53;"};
constexpr Entry kTcTemp{"TCTemperatur", "&-2&0.0&0&51;"};
// Differs from kTcTemp only in the third field after the name, 150 instead of 0, so the two are
// not interchangeable.
constexpr Entry kTcTemp150{"TCTemperatur", "&-2&0.0&150&51;"};
constexpr Entry kHeating{"Heizung", "&-1&1&0&2;"};
constexpr Entry kCooling{"Kuehlung", "&-1&1&0&2;"};
constexpr Entry kMode{"Modus", "&-1&1&0&2;"};
constexpr Entry kBattery{"Batteriestatus", "&-2&0.0&150&96;"};

void byDeviceCode(ProjectModel& m, TDevice& d, TPSObj& o, const TPSModul& mod) {
    switch (o.DevCode) {
    case DevCode::Rain:
        // Any other value type leaves the object as it is. The break also skips the default case,
        // so no time table entry is added.
        if (d.ValueType != QLatin1String("RAIN_COUNTER")) break;
        assign(o, d,
               {{"ATag", "&-2&0&36&55&;"}, {"AStunde", "&-2&0&36&55&;"}, {"LTag", "&-2&0&36&55&;"},
                {"LStunde", "&-2&0&36&55&;"}},
               false);
        if (mod.ModID == 2910) {
            // IDataCount has to match the length of IData, here one element.
            d.IData = {295};
            d.IDataCount = 1;
        }
        // Asked after the variables are assigned, so a No skips only the display objects.
        if (askYes(m, "Sollen die Anzeigeobjekte für Regenmengen automatisch erstellt werden?"))
            createDisplays(m, o, {{"ATag", 512}, {"AStunde", 512}, {"LTag", 4096}, {"LStunde", 2048}}, "0.0", 55);
        break;
    case DevCode::PassageCounter:
        o.ObjArt = u'U';
        o.ObjTyp = QStringLiteral("Durchgangssensor");
        o.AllVal = 3;
        assign(o, d, {{"Zaehler", "&-1&0&36&99&;"}, {"Geschwindigkeit", "&-2&0.0&36&98&;"}}, false);
        break;
    case DevCode::VarGroup:
        o.ObjArt = u'S';
        o.ObjTyp = QStringLiteral("Zeichen");
        assign(o, d,
               {{"PfeilUnten", "&-7&0&8&11&ARROW_DOWN;"},
                {"PfeilOben", "&-7&0&8&11&ARROW_UP;"},
                {"Beleuchtung", "&-1&0&8&11&BACKLIGHT;"},
                {"Beep", "&-1&0&8&11&BEEP;"},
                {"Klingel", "&-7&0&8&11&BELL;"},
                {"Rollo", "&-7&0&8&11&BLIND;"},
                {"Licht", "&-7&0&8&11&BULB;"},
                {"Uhr", "&-7&0&8&11&CLOCK;"},
                {"Tür", "&-7&0&8&11&DOOR;"},
                {"Telefon", "&-7&0&8&11&PHONE;"},
                {"Szene", "&-7&0&8&11&SCENE;"},
                {"Schalter", "&-7&0&8&11&SWITCH;"},
                {"Einheit", "&-1&0&8&11&UNIT;"},
                {"Fenster", "&-7&0&8&11&WINDOW;"}},
               false);
        break;
    case DevCode::LevelDimmer:
        // SysID 2000 dims in 16 steps at most, other systems up to 100.
        numberObject(o, "Dimmer", 0, mod.SysID == 2000 ? 16 : 100);
        o.AllVal = 0.01;
        AddTimeTableEntry(o);
        break;
    case DevCode::RgbwColour:
        numberObject(o, "RGBW-Contr-Farbe", 0, 200);
        o.AllVal = 0;
        AddTimeTableEntry(o);
        break;
    case DevCode::NumberChannel:
        numberObject(o, "Zahl", 0, 99);
        o.AllVal = 0;
        AddTimeTableEntry(o);
        break;
    case DevCode::SlatBlind:
        // The slat angle is an integer variable ("-1").
        o.SysVars = QStringLiteral("Lamellen&-1&0&46&30&;") + TimeTableEntry();
        // Only the slat variable is listed; the time table entry appended to SysVars is left out
        // of ZInfo.
        d.ZInfo = QStringLiteral("Lamellen;");
        break;
    case DevCode::Thermostat:
        numberObject(o, "Raumthermostat", 6, 30);
        assign(o, d, {kTemp, kHumidity, kTcTemp, kHeating, kCooling}, true);
        break;
    case DevCode::Thermostat11:
    case DevCode::Thermostat12:
        numberObject(o, "Raumthermostat", 6, 30);
        // The order of this list is the order in both SysVars and ZInfo.
        assign(o, d, {kTemp, kHumidity, kMode, kBattery, kTcTemp, kHeating, kCooling}, true);
        break;
    case DevCode::Thermostat14:
        numberObject(o, "Raumthermostat", 6, 30);
        assign(o, d,
               {kTemp, kHumidity, {"Modus", "&-1&1&190&2&CONTROL_MODE;"}, {"Aktorstatus", "&-1&0&46&2;"}, kTcTemp,
                kHeating, kCooling},
               true);
        break;
    case DevCode::Radiator16:
    case DevCode::Radiator17:
        numberObject(o, "Heizköperthermostat", 6, 30);
        assign(o, d, {kTemp, {"VentilPos", "&-1&0&150&80;"}, kMode, kBattery, kTcTemp}, true);
        break;
    case DevCode::Fht:
        numberObject(o, "Raumthermostat", 6, 30);
        assign(o, d,
               {kTemp, kTcTemp150, {"Fenster", "&-1&0&144&WINDOW;"}, {"Modus", "&-1&0&152&RTMODE;"},
                {"VentilPos", "&-1&0&144&80;"}, {"KomfTemp", "&-2&0&144&51;"}, {"AbsenkTemp", "&-2&0&144&51;"}},
               true);
        break;
    case DevCode::EnOceanRoom50:
        numberObject(o, "Raumthermostat", 6, 30);
        assign(o, d,
               {kTemp, kTcTemp150, {"Modus", "&-1&0&152&RTMODE;"}, {"KomfTemp", "&-2&0&144&51;"},
                {"AbsenkTemp", "&-2&0&144&51;"}},
               true);
        break;
    case DevCode::EnOceanRoom60:
    case DevCode::EnOceanRoom65:
        numberObject(o, "Heizköperthermostat", 6, 30);
        assign(o, d, {kTemp, kTcTemp150}, true);
        break;
    default:
        // Reached only by codes without a case of their own. With another HdwTyp the object stays
        // unchanged.
        if (o.HdwTyp == 1) AddTimeTableEntry(o);
        break;
    }
}

void energyModule(ProjectModel& m, DevTypeSession& s, TDevice& d, TPSObj& o, std::uint32_t modId) {
    // This question comes on every call, without looking at AutoCreateEMObjectsAsked, and its
    // answer replaces the one held in the session.
    s.AutoCreateEMObjects =
        askYes(m, "Sollen die Anzeigeobjekte für dieses Energiemodul automatisch erstellt werden?");
    // Modules 2761 and 2766 use 75 in the last field of their sums, the others 71.
    const QString sum = QString::fromUtf8(modId == 2761 || modId == 2766 ? "&-2&0&36&75&;" : "&-2&0&36&71&;");
    QStringList names;
    // The loop below appends, so anything the device code step left in SysVars has to go first.
    o.SysVars.clear();
    for (const char* name : {"ATag", "AStunde", "LTag", "LStunde", "StandLTag", "StandLStunde"}) {
        o.SysVars += QString::fromUtf8(name) + sum;
        names << QString::fromUtf8(name);
    }
    o.SysVars += QStringLiteral("ZeitLStunde&-1&0&36&100&;");
    names << QStringLiteral("ZeitLStunde");
    d.ZInfo = names.join(u';');
    // ZInfo was joined without a final ';', so each extra name brings its own in front:
    // "...;ZeitLStunde;Gesamtzeit". SysVars entries end with ';' and need none.
    auto append = [&](std::initializer_list<const char*> extra, const QString& literal) {
        for (const char* name : extra) {
            o.SysVars += QString::fromUtf8(name) + literal;
            d.ZInfo += u';' + QString::fromUtf8(name);
        }
    };
    // Modules 2760 and 2761 gain three counters, and 2755, 2765 and 2766 gain Durchschnitt and
    // Max. Module 2750 matches none of these tests and keeps the seven common variables.
    if (modId == 2760 || modId == 2761)
        append({"Gesamtzeit", "Gesamtimpulse", "Zählerkonstante"}, QStringLiteral("&-1&0&36&100&;"));
    if (modId == 2755 || modId == 2765) append({"Durchschnitt", "Max"}, QStringLiteral("&-2&0&36&71&;"));
    if (modId == 2766) append({"Durchschnitt", "Max"}, QStringLiteral("&-2&0&36&75&;"));
    if (s.AutoCreateEMObjects)
        createDisplays(m, o, {{"ATag", 512}, {"AStunde", 512}, {"LTag", 4096}, {"LStunde", 2048}}, "0.00000", 71);
}

void energyMeter(ProjectModel& m, DevTypeSession& s, TDevice& d, TPSObj& o) {
    // True only in the call that puts the question. Later meters in the same session get their
    // variables but no display objects, even after a Yes.
    bool asked = false;
    if (!s.AutoCreateEMObjectsAsked) {
        s.AutoCreateEMObjectsAsked = true;
        // An existing "_WAktuell" object for this name answers the question with no. The session
        // still counts as asked, so later meters do not prompt either.
        if (m.ObjList.contains(o.ObjNam + QStringLiteral("_WAktuell"))) {
            s.AutoCreateEMObjects = false;
        } else {
            s.AutoCreateEMObjects = askYes(m, "Sollen die Anzeigeobjekte für Energiemodule automatisch erstellt werden?");
            asked = true;
        }
    }
    // Assignment, not appending: it discards earlier variables, and the entries below build on it.
    o.SysVars = QStringLiteral("WAktuell&-2&0&54&71&;");
    QStringList names{QStringLiteral("WAktuell")};
    for (const char* name : {"ATag", "LTag", "LStunde", "StandLTag", "StandLStunde"}) {
        o.SysVars += QString::fromUtf8(name) + QStringLiteral("&-2&0&36&71&;");
        names << QString::fromUtf8(name);
    }
    o.SysVars += QStringLiteral("ZeitLStunde&-1&0&36&100&;");
    names << QStringLiteral("ZeitLStunde");
    d.ZInfo = names.join(u';');
    if (asked && s.AutoCreateEMObjects)
        createDisplays(m, o, {{"WAktuell", 512}, {"ATag", 512}, {"LTag", 4096}}, "0.0000", 71);
}

} // namespace

void CompleteDeviceCode(ProjectModel& m, DevTypeSession& s, TDevice& d, TPSObj& o, const TPSModul& mod) {
    // Must come before the switch on ModID: the energy branches rebuild SysVars and ZInfo, and
    // 6316 overrides ObjTyp. In the reverse order the device code could overwrite these results.
    byDeviceCode(m, d, o, mod);
    switch (mod.ModID) {
    case 2750:
    case 2755:
    case 2760:
    case 2761:
    case 2765:
    case 2766:
        energyModule(m, s, d, o, mod.ModID);
        break;
    case 6316:
        o.ObjTyp = QStringLiteral("Zeichen");
        break;
    case 6591:
        // Sets one bit and keeps the others already in BitInfos.
        o.BitInfos |= 256;
        break;
    case 6901:
        energyMeter(m, s, d, o);
        break;
    default:
        break;
    }
}

} // namespace devtypes

} // namespace quintor
