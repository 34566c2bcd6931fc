/*
 * Checks what CompleteDeviceCode fills in for a channel from its device code, module type and
 * value type: object type, maximum, variable entries and the name list in ZInfo. The tests build a
 * module, device and object with make, run complete on them and compare the fields. Rain counters
 * and energy meters may also ask whether to create display objects, so those tests queue answers
 * first and then look at the recorded messages and the object list. The import test also depends
 * on session state, which startImport begins afresh.
 */
#include "config/devtypes/DevCodeCompletion.h"

#include "DevTypesFixture.h"

#include "config/model/ObjectOperations.h"

namespace quintor {

using namespace Qt::StringLiterals;
using devtypes::CompleteDeviceCode;

namespace {

class CompletionTest : public DevTypesTest {
protected:
    // The raw pointers d and o own nothing. They stay usable only while the module's device list
    // and the model keep the device and the object.
    struct Made {
        PPSModul mod;
        TDevice* d;
        TPSObj* o;
    };
    // A module with one channel bound to a new object name.
    Made make(const QString& name, int devCode, int modId = 6000, int sysId = 6000, int hdwTyp = 2,
              const QString& valueType = {}) {
        Made out;
        out.mod = CreateModule(model, name + u"_M"_s);
        out.mod->ModID = static_cast<std::uint32_t>(modId);
        out.mod->SysID = static_cast<std::uint16_t>(sysId);
        const PPSObj obj = CreateObj(model, name, true, false);
        const PDevice dev = AddDevice(model, out.mod, name);
        // Device and object point at each other, as they do for a channel of a real module; the
        // code under test gets both and may follow either link.
        dev->ObjP = obj;
        obj->DeviceP = dev;
        obj->DevCode = devCode;
        obj->HdwTyp = hdwTyp;
        dev->ValueType = valueType;
        out.d = dev.get();
        out.o = obj.get();
        return out;
    }
    void complete(const Made& x) { CompleteDeviceCode(model, session, *x.d, *x.o, *x.mod); }
};

// Runs a table of device codes through the completion with the default module, then checks code
// 1010 apart because its variable list is long.
TEST_F(CompletionTest, DeviceCodesGiveTypeRangeVariablesAndNames) {
    struct Case {
        int devCode;
        QString type;
        double maximum;
        QString sysVars;
        QString zInfo;
    };
    // The first entry of all five thermostat rows: a float (-2) starting at 0.0, with 150 and 51
    // as its hardware and code fields.
    const QString temp = u"Temperatur&-2&0.0&150&51;"_s;
    // ZInfo lists the variables of the device code but not the time table: 1301 has "Lamellen" and
    // "Zeittabelle" in SysVars, yet only "Lamellen;" in ZInfo. Whether the list ends in ";"
    // depends on the code, as 201 against 1301 shows, so the texts are compared exactly.
    const Case cases[] = {
        {201, u"Durchgangssensor"_s, 999999999.0, u"Zaehler&-1&0&36&99&;Geschwindigkeit&-2&0.0&36&98&;"_s,
         u"Zaehler;Geschwindigkeit"_s},
        {1210, u"RGBW-Contr-Farbe"_s, 200, u"Zeittabelle&4&1&0&1&"_s, QString()},
        {1220, u"Zahl"_s, 99, u"Zeittabelle&4&1&0&1&"_s, QString()},
        {1301, QString(), 999999999.0, u"Lamellen&-1&0&46&30&;Zeittabelle&4&1&0&1&"_s, u"Lamellen;"_s},
        {10010, u"Raumthermostat"_s, 30,
         temp + u"Luftfeuchtigkeit&-1&0&150&53;TCTemperatur&-2&0.0&0&51;Heizung&-1&1&0&2;Kuehlung&-1&1&0&2;"_s,
         u"Temperatur;Luftfeuchtigkeit;TCTemperatur;Heizung;Kuehlung;"_s},
        {10014, u"Raumthermostat"_s, 30,
         temp + u"Luftfeuchtigkeit&-1&0&150&53;Modus&-1&1&190&2&CONTROL_MODE;Aktorstatus&-1&0&46&2;"
                "TCTemperatur&-2&0.0&0&51;Heizung&-1&1&0&2;Kuehlung&-1&1&0&2;"_s,
         u"Temperatur;Luftfeuchtigkeit;Modus;Aktorstatus;TCTemperatur;Heizung;Kuehlung;"_s},
        {10017, u"Heizköperthermostat"_s, 30,
         temp + u"VentilPos&-1&0&150&80;Modus&-1&1&0&2;Batteriestatus&-2&0.0&150&96;TCTemperatur&-2&0.0&0&51;"_s,
         u"Temperatur;VentilPos;Modus;Batteriestatus;TCTemperatur;"_s},
        {10020, u"Raumthermostat"_s, 30,
         temp + u"TCTemperatur&-2&0.0&150&51;Fenster&-1&0&144&WINDOW;Modus&-1&0&152&RTMODE;"
                "VentilPos&-1&0&144&80;KomfTemp&-2&0&144&51;AbsenkTemp&-2&0&144&51;"_s,
         u"Temperatur;TCTemperatur;Fenster;Modus;VentilPos;KomfTemp;AbsenkTemp;"_s},
        {10065, u"Heizköperthermostat"_s, 30, temp + u"TCTemperatur&-2&0.0&150&51;"_s, u"Temperatur;TCTemperatur;"_s},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives the objects the names K1 to K9, so no row meets the name of an earlier
        // one.
        const Made x = make(u"K%1"_s.arg(++n), c.devCode);
        complete(x);
        EXPECT_EQ(x.o->ObjTyp, c.type) << c.devCode;
        EXPECT_DOUBLE_EQ(x.o->maxVal, c.maximum) << c.devCode;
        EXPECT_EQ(x.o->SysVars, c.sysVars) << c.devCode;
        EXPECT_EQ(x.d->ZInfo, c.zInfo) << c.devCode;
    }
    const Made display = make(u"Anzeige"_s, 1010);
    complete(display);
    EXPECT_EQ(display.o->ObjArt, u'S');
    // split keeps empty parts, so 14 parts mean 13 separators, and a ";" at the end would count as
    // one.
    EXPECT_EQ(display.d->ZInfo.split(u';').size(), 14);
    EXPECT_TRUE(display.o->SysVars.startsWith(u"PfeilUnten&-7&0&8&11&ARROW_DOWN;PfeilOben"_s));
    EXPECT_TRUE(display.o->SysVars.endsWith(u"Einheit&-1&0&8&11&UNIT;Fenster&-7&0&8&11&WINDOW;"_s));
    // None of the codes above may ask the user anything.
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// Both channels have device code 2 and differ only in HdwTyp, 1 against 2. The second run on the
// first channel finds 20 characters that already name "Zeittabelle", so nothing is appended.
TEST_F(CompletionTest, TimeTableEntryIsAddedOnceToActuators) {
    const Made fresh = make(u"Aktor"_s, 2, 6000, 6000, 1);
    complete(fresh);
    complete(fresh);
    EXPECT_EQ(fresh.o->SysVars, u"Zeittabelle&4&1&0&1&"_s);
    const Made sensor = make(u"Sensor"_s, 2, 6000, 6000, 2);
    complete(sensor);
    EXPECT_TRUE(sensor.o->SysVars.isEmpty());
}

TEST_F(CompletionTest, RainCountersAskOnceAndMakeDisplayObjects) {
    // Same device code 55, but another module and value type: the rain variables and the question
    // must both stay away.
    const Made other = make(u"Zaehler55"_s, 55, 2000, 2000, 2, u"COUNTER"_s);
    complete(other);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_TRUE(other.o->SysVars.isEmpty());

    const Made rain = make(u"Regen"_s, 55, 2910, 2000, 2, u"RAIN_COUNTER"_s);
    prompts.answers = {MessageAnswer::Yes};
    complete(rain);
    // The whole list is compared, so one question covers all the display objects of the counter.
    EXPECT_EQ(prompts.messages,
              QStringList({u"Sollen die Anzeigeobjekte für Regenmengen automatisch erstellt werden?"_s}));
    EXPECT_EQ(rain.d->IData, std::vector<int>({295}));
    EXPECT_EQ(rain.d->ZInfo, u"ATag;AStunde;LTag;LStunde"_s);
    const TPSObj* hour = model.ObjList.find(u"Regen_LStunde"_s);
    // Stops the test here if the object is missing, since the lines below dereference the pointer.
    ASSERT_NE(hour, nullptr);
    EXPECT_EQ(hour->ExecTime, 2048);
    EXPECT_EQ(hour->DevCode, 55);
    EXPECT_EQ(hour->StartVal, u"0.0"_s);
    // The display object's first macro line copies the variable out of its owner.
    EXPECT_EQ(hour->AnwList.text(0), u"-Regen_LStunde:=Regen.LStunde"_s);

    // A second counter is asked about anew, and No leaves the object list without display objects.
    const Made no = make(u"Regen2"_s, 55, 2910, 2000, 2, u"RAIN_COUNTER"_s);
    prompts.answers = {MessageAnswer::No};
    complete(no);
    EXPECT_FALSE(model.ObjList.contains(u"Regen2_ATag"_s));
}

// Within one import the question comes at the first meter only, and the Yes creates display
// objects for that meter alone. The second meter still gets its variables, but neither a question
// nor objects.
TEST_F(CompletionTest, EnergyMetersAskAtTheFirstMeterOfAnImport) {
    session.startImport();
    const Made first = make(u"Strom1"_s, 71, 6901);
    const Made second = make(u"Strom2"_s, 71, 6901);
    // A single answer is enough, because the second meter must not ask.
    prompts.answers = {MessageAnswer::Yes};
    complete(first);
    complete(second);
    EXPECT_EQ(prompts.messages.size(), 1);
    for (const char* v : {"WAktuell", "ATag", "LTag"}) {
        EXPECT_TRUE(model.ObjList.contains(u"Strom1_"_s + QLatin1String(v))) << v;
        EXPECT_FALSE(model.ObjList.contains(u"Strom2_"_s + QLatin1String(v))) << v;
    }
    // LStunde is among the variables of this module type, yet only the three names above get
    // display objects.
    EXPECT_FALSE(model.ObjList.contains(u"Strom1_LStunde"_s));
    EXPECT_EQ(second.d->ZInfo, u"WAktuell;ATag;LTag;LStunde;StandLTag;StandLStunde;ZeitLStunde"_s);

    // A new import whose first meter has its display object already asks nothing.
    session.startImport();
    // The question of the first import is still recorded and would spoil the check for an empty
    // list.
    prompts.messages.clear();
    complete(first);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_FALSE(session.AutoCreateEMObjects);
}

// Runs without startImport, so both meters are handled outside an import. The module ID decides
// which extra variables follow the common ones: pulse totals and the meter constant for 2761,
// average and maximum for 2766.
TEST_F(CompletionTest, EnergyModulesListTheirExtraVariables) {
    const Made pulses = make(u"Gas"_s, 75, 2761, 2000);
    prompts.answers = {MessageAnswer::No};
    complete(pulses);
    // No refuses only the display objects; all ten variables are still listed.
    EXPECT_EQ(pulses.d->ZInfo,
              u"ATag;AStunde;LTag;LStunde;StandLTag;StandLStunde;ZeitLStunde;Gesamtzeit;Gesamtimpulse;Zählerkonstante"_s);
    EXPECT_TRUE(pulses.o->SysVars.startsWith(u"ATag&-2&0&36&75&;"_s));
    EXPECT_TRUE(pulses.o->SysVars.endsWith(u"Zählerkonstante&-1&0&36&100&;"_s));
    EXPECT_FALSE(model.ObjList.contains(u"Gas_ATag"_s));
    const Made average = make(u"Leistung"_s, 71, 2766, 2000);
    complete(average);
    EXPECT_TRUE(average.o->SysVars.endsWith(u"Durchschnitt&-2&0&36&75&;Max&-2&0&36&75&;"_s));
    EXPECT_TRUE(model.ObjList.contains(u"Leistung_AStunde"_s)); // an unanswered question is Yes here
}

// Device code and system are equal in both channels, so the differences come from the module ID:
// 6316 turns the object type into "Zeichen", 6591 sets a bit.
TEST_F(CompletionTest, ModuleTypesAdjustTypeAndBits) {
    const Made text = make(u"Text"_s, 2, 6316);
    const Made bits = make(u"Bits"_s, 2, 6591);
    complete(text);
    complete(bits);
    EXPECT_EQ(text.o->ObjTyp, u"Zeichen"_s);
    // Masks out the one bit, so other flags in BitInfos don't matter to the test.
    EXPECT_EQ(bits.o->BitInfos & 256, 256);
}

} // namespace

} // namespace quintor
