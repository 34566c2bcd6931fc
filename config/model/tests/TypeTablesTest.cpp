/*
 * Loads the built-in type and state tables into a project model and compares them with literal
 * copies, then checks the texts derived from them. A type row supplies state names and values,
 * while a state row supplies picture names and the OZ number. The two are tied together by the
 * type name, such as Licht. Which rows are loaded depends on EnabledSystems, so that must be set
 * before the loaders run. The last test checks that the presence switch object takes its texts
 * from the same tables.
 */
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"

#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// The built-in tables as the program must carry them.
const char16_t* const typeRows[] = {
    u"LIGHT|Licht;1;1:aus>B0;2:an>B1",
    u"IODEVICE|EAGeraet;1;1:aus>B0;2:an>B1",
    u"SHUTTER|Rolllade;20/5;1:oben>B30;2:viertel>B5;3:halb>B10;4:dreiviertel>B15;5:unten>B22",
    u"MARQ|Markise;20/3;1:oben>B30;2:halb>B15;3:unten>B30",
    u"SWITCH|Schalter;2;1:aus>B0;2:an>B1",
    u"BUTTON|Taster;2;1:aus>B0;2:an>B1",
    u"BUTTONLONG|Taster2;20/3;1:aus>B0;2:kurz>B1;3:lang>B2",
    u"SONOFF|SSensor;2;1:aus>B0;2:an>B1",
    u"SALARM|ASensor;2;1:OK>B0;2:Alarm>B1",
    u"AALARM|ASchalter;2;1:OK>B0;2:Alarm>B1",
    u"DOORWIN|TuerFenster;2;1:geschlossen>B0;2:offen>B1",
    u"RAINDET|Regensensor;2;1:Trocken>B0;2:Regnet>B1",
    u"SMOKEDETECT|Rauchmelder;2;1:OK>B0;2:Alarm>B1;",
    u"RELAIS|Relais;1;1:aus>B0;2:an>B1",
    u"SSWITCH|Sensorschalter;2;1:an>B0;2:aus>B1",
    u"UPDOWNBT|AufAbTaste;20/6;1:aus>B0;2:an>B1;3:aufStart>B2;4:aufStop>B3;5:abStart>B4;6:abStop>B5",
    u"SHUTTER1|Rolllade1;20/3;1:oben>B30;2:halb>B15;3:unten>B30",
    u"HEATER|Heizung;1;1:aus>B0;2:an>B1",
    u"BRIGHTSTATE|FS20Daemmerung;2;1:aus>B0;2:an>B1",
    u"SOFFON|Zustandssensor;2;1:aus>B0;2:an>B1",
    u"EYE|Auge;2;1:offen>B0;2:geschlossen>B1",
    u"STATE2|Statusanzeige;2;1:Zustand1>B0;2:Zustand2>B1",
    u"BED|Bettbelegung;2;1:unbelegt>B0;2:belegt>B1",
    // HomeMatic addition
    u"BACKLIGHT|Beleuchtung;4;1:aus>B0;2:an>B1;3:Blinken>B2;4:Schnellblinken>B3",
    u"BEEP|Beep;4;1:Kein>B0;2:Ton1>B1;3:Ton2>B2;4:Ton3>B3",
    u"UNIT|Einheit;4;1:Kein>B0;2:Prozent>B1;3:Watt>B2;4:Celsius>B3;5:Fahrenheit>B4",
    u"DOORCTRL|Keymatic;20/3;1:entriegelt>B0;2:verriegelt>B1;3:Tür geöffnet>B2",
    u"WINHANDLE|Fenstergriff;20/3;1:verriegelt>B0;2:gekippt>B1;3:offen>B2",
    u"WATERSENSOR|Wassersensor;20/3;1:Trocken>B0;2:Feucht>B1;3:Wasser>B2",
    u"AIRSENSOR|LuftSensor;20/3;1:OK>B0;2:Achtung>B1;3:Alarm>B2",
    u"LEDSTATE|LED-Status;20/4;1:aus>B0;2:rot>B1;3:grün>B2;4:orange>B3",
    u"ARMSTATE|Alarmmodus;4;1:deaktiviert>B0;2:Aussensensoren>B1;3:AlleSensoren>B2;4:Gesperrt>B3",
    u"HTORCOM|HTorCommand;5;1:NOP>B0;2:Offen>B1;3:Stop>B2;4:Schliessen>B3;5:Gekippt>B4",
    u"HTORSTATE|HTorState;4;1:geschlossen>B0;2:geoeffnet>B1;3:Lueftungsposition>B2;4:unbekannt>B3",
    // FHZ addition
    u"WATERSENSOR2|Wassersensor2;20/2;1:OK>B0;2:Alarm>B1",
};

// Fields in order: Typ, AccessKey, ZArt, TypID, Typmaske, ResName and BMPBez, as the row test
// joins them. Several rows may share a type; their order matters, because a lookup by type name
// takes the first one.
const char16_t* const stateRows[] = {
    u"Licht|LAMPSMALL|1|0|1|UP_BulbS#|Lampe klein",
    u"Licht|LAMPLARGE|1|0|1|UP_BulbStandL#|Lampe gross stehend",
    u"Licht|LAMPLARGEDOWN|1|0|1|UP_BulbL#|Lampe gross hängend",
    u"Licht|BULB|1|0|2|UP_BulbStandS#|Glühbirne",
    u"Licht|STLAMP|1|0|2|UP_FloorLampS#|Stehlampe klein",
    u"Licht|STLAMPLARGE|1|0|2|UP_FloorLampL#|Stehlampe gross",
    u"Licht|STLAMPHIGH|1|0|2|UP_FloorLampHL#|Stehlampe hoch",
    u"EAGeraet|FAN|1|0|4|UP_VentL#|Ventilator",
    u"EAGeraet|IODEVICE|1|0|4|UP_DeviceS#|Gerät",
    u"EAGeraet|DEVICELARGE|1|0|4|UP_DeviceL#|Gerät gross",
    u"EAGeraet|BELL|1|0|8|UP_BellL#|Klingel",
    u"Relais|ONOFFSTATE|1|0|1|UB_Z_LED_1#|Relais",
    u"Rolllade|SHUTTER|20|0|32|UP_ShutterS_#5+|Rolllade2 klein",
    u"Rolllade|SHUTTERLARGE|20|0|32|UP_ShutterL_#5+|Rolllade2 gross",
    u"Rolllade1|SHUTTER1|20|0|32|UP_Shutter1S_#3+|Rolllade klein",
    u"Rolllade1|SHUTTER1LARGE|20|0|32|UP_Shutter1L_#3+|Rolllade gross",
    u"Markise|MARQ|20|0|32|UP_Marq_#3+|Markise",
    u"Rauchmelder|SMOKEDETECT|20|31|0|UP_SmokeDetectorL#|Rauchmelder",
    u"Schalter|SWITCHSMALL|1|0|268435457|UP_SwitchS#|Lichtschalter klein",
    u"Schalter|SWITCHLARGE|1|0|268435457|UP_SwitchL#|Lichtschalter gross",
    u"Schalter|ONOFFSWITCH|1|0|268435457|UB_Z_SchaEA_g#|An/Aus-Schalter",
    u"Schalter|SWITCHDEV|1|0|268435457|UB_Z_SchaGe_g#|Geräteschalter",
    u"Schalter|SWITCHSPEC|1|0|268435457|UB_Z_KiSch1_g#|Kippschalter",
    u"SSensor|MDSMALL|4|0|268435460|UP_MotionDetectorS#|Bewegungsmelder klein",
    u"Regensensor|RAINDET|4|0|268435472|UP_RainDetector#|Regensensor",
    u"SSensor|MDLARGE|4|0|268435460|UP_MotionDetectorL#|Bewegungsmelder gross",
    u"SSensor|BRIGHTDET|4|0|268435464|UB_Z_DaemSen_#|Dämmerungssensor",
    u"SSensor|THERMBIN|4|0|268435488|UB_Z_ThermoS_#|Thermosensor",
    u"ASensor|CONTACT|4|0|268435520|UB_Z_SKontakt_#|Kontakt",
    u"ASensor|ALARMDET1|4|0|268435584|UP_AlarmS#|Alarmsensor1",
    u"ASensor|ALARMDET2|4|0|268435584|UP_AlarmL#|Alarmsensor2",
    u"ASchalter|ALARMACT|4|0|128|UP_AlarmS#|Alarmaktor",
    u"AufAbTaste|UPDOWNBUTTONSET|1|0|0|UB_FBTaste#6+|Auf/Ab-Taste",
    u"TuerFenster|DOORWINSEN|1|0|268435712|UP_DoorContact#|Tür/Fenster",
    u"EAGeraet|THERMO|4|0|0|UB_Z_ThermoS_#|Thermometer",
    u"Auge|EYES|99|11000|285212672|UB_Z_Eye_#2+|Auge",
    u"Taster|PUSHBUTTON|1|0|268435457|UP_ButtonS#|Taster",
    u"Taster2|PUSHBUTTON2|1|0|268435457|UP_ButtonS#3+|Taster2",
    u"TuerFenster|WINOPEN|1|0|1|UP_WinContact#|Tür/Fenster",
    u"Sensorschalter|SENSORSWITCH|1|0|268435457|UB_Z_SSwitch_g#|An/Aus-Schalter",
    u"LuftSensor|AIRSENSOR|1|0|268435712|UP_X3SENSOR#3+|CO-Sensor",
    u"EAGeraet|COFMACH|1|0|4|UB_Z_Kaffma_k#|Kaffeemaschine klein",
    u"EAGeraet|COFMACHLARGE|1|0|4|UB_Z_Kaffma_g#|Kaffeemaschine gross",
    u"FS20Daemmerung|BINBRIGHT|4|0|268435472|UP_Bright#|FS20-Dämmerungssensor",
    u"Zustandssensor|BINSTATE|4|0|268435472|UP_SwitchS#|Zustandssensor",
    u"Statusanzeige|STATE2|1|0|1|UP_RectState#|Statusanzeige",
    u"Heizung|HEATER|1|0|16|UP_HeaterS#|Heizkörper klein",
    u"Heizung|HEATERLARGE|1|0|16|UP_HeaterL#|Heizkörper gross",
    u"Bettbelegung|BED|1|0|1|UP_Bed#|Bettbelegung",
    // HomeMatic addition
    u"Keymatic|DOORCTRL|1|0|268435712|UP_Door_#3+|Tür-Steuerung",
    u"Fenstergriff|WINHANDLE|1|0|268435712|UP_WinHandle#3+|Fensterdrehgriff",
    u"Wassersensor|WATERSENSOR|1|0|268435712|UP_WaterDet#3+|Wassersensor",
    u"LED-Status|LEDSTATE|1|0|1|UP_LED#4+|LED",
    u"Alarmmodus|ARMSTATE|1|0|1|UP_ALARMMODE_#4+|Alarmmodus",
    u"HTorState|HTORSTATE|1|0|1|UP_HTorState_#4+|Torstatus",
    u"HTorCommand|HTORCOM|1|0|1|UP_HTorCom_#5+|Torkommando",
    // FHZ addition
    u"Wassersensor2|WATERSENSOR2|1|0|268435712|UP_WaterDet#|Wassersensor2",
};

// These counts mark where each system's rows begin in the arrays above, so a row added to a group
// needs its count raised too. The types are 23 base rows and 11 for HM, 34 together; the one FHZ
// row makes 35. The states are 49 and 7, with one FHZ row making 57.
constexpr int baseTypeRows = 23;
constexpr int hmTypeRows = 11;
constexpr int baseStateRows = 49;
constexpr int hmStateRows = 7;

// Gives each test a model of its own, filled by load(). The row test builds its models itself,
// because it needs a new one for each set of systems.
class TypeTables : public ::testing::Test {
protected:
    // Initialises the model, then names the systems, then loads. The loaders add the HM and FHZ
    // rows according to EnabledSystems, so setting it later would leave those rows out. The type
    // list is rebuilt last, since it is made from the loaded types.
    void load(const QString& systems) {
        m.InitGlobalDefs();
        m.EnabledSystems = systems;
        LoadStateInfoList(m);
        LoadTypStrRec(m);
        RebuildTypList(m);
    }
    ProjectModel m;
};

TEST_F(TypeTables, EmbeddedTablesMatchRowByRow) {
    const struct {
        QString systems;
        int types;
        int states;
        bool hm;
        bool fhz;
    } cases[] = {
        {u""_s, baseTypeRows, baseStateRows, false, false},
        {u"HM;"_s, baseTypeRows + hmTypeRows, baseStateRows + hmStateRows, true, false},
        {u"HM;FHZ;"_s, int(std::size(typeRows)), int(std::size(stateRows)), true, true},
    };
    for (const auto& c : cases) {
        // A new model for each case keeps rows and loaded flags of the previous case out of the
        // counts.
        ProjectModel fresh;
        fresh.EnabledSystems = c.systems;
        LoadStateInfoList(fresh);
        LoadTypStrRec(fresh);
        EXPECT_EQ(fresh.HMPicturesLoaded, c.hm);
        EXPECT_EQ(fresh.FHZPicturesLoaded, c.fhz);
        // A wrong count ends the test here, because the loops below index the records up to the
        // expected number.
        ASSERT_EQ(fresh.typStrRecCount(), c.types) << c.systems.toStdString();
        ASSERT_EQ(fresh.zustInfoRecCount(), c.states) << c.systems.toStdString();
        for (int i = 0; i < c.types; ++i) {
            const TTypStrRec& rec = fresh.TypStrRecs[size_t(i)];
            // The record keeps the type code apart from the rest of the row, so both are joined
            // again with the bar before comparing.
            EXPECT_EQ(rec.TypeCode + u'|' + rec.s, QString::fromUtf16(typeRows[i])) << i;
        }
        for (int i = 0; i < c.states; ++i) {
            const TZustInfoRec& r = fresh.ZustInfoRecs[size_t(i)];
            // Numbers are turned back into decimal text, so a difference in any of the seven
            // fields shows up in a single comparison.
            const QString row = QStringList{r.Typ, r.AccessKey, QString::number(r.ZArt), QString::number(r.TypID),
                                            QString::number(r.Typmaske), r.ResName, r.BMPBez}
                                    .join(u'|');
            EXPECT_EQ(row, QString::fromUtf16(stateRows[i])) << i;
        }
    }
}

TEST_F(TypeTables, StateAndPictureTexts) {
    load(u"HM;FHZ;"_s);
    // The row's second field, here 20/5, is dropped, and each state n:name>value becomes two keys:
    // 1:oben>B30 turns into 1Z:oben and 1V:B30.
    EXPECT_EQ(TypInfoFromTypList(m, u"Rolllade"_s),
              u"Rolllade;1Z:oben;1V:B30;2Z:viertel;2V:B5;3Z:halb;3V:B10;4Z:dreiviertel;4V:B15;5Z:unten;5V:B22"_s);
    // The table row for this type ends with a semicolon, which must not produce an empty third
    // state.
    EXPECT_EQ(TypInfoFromTypList(m, u"Rauchmelder"_s), u"Rauchmelder;1Z:OK;1V:B0;2Z:Alarm;2V:B1"_s);
    EXPECT_EQ(TypInfoByType(m, u"Einheit"_s),
              u"Einheit;1Z:Kein;1V:B0;2Z:Prozent;2V:B1;3Z:Watt;3V:B2;4Z:Celsius;4V:B3;5Z:Fahrenheit;5V:B4"_s);
    // The first Schalter row, SWITCHSMALL, supplies the pictures. Its name UP_SwitchS# has no
    // count after the mark, so it gives two pictures, with R in front and the endings a and e. OZ
    // is the row's ZArt.
    EXPECT_EQ(StateInfoByTyp(m, u"Schalter"_s), u"Schalter;1B:RUP_SwitchSa;2B:RUP_SwitchSe;OZ:1"_s);
    // A count after the mark gives numbered pictures instead: UP_Marq_#3+ becomes RUP_Marq_1 to
    // RUP_Marq_3. OZ is 20 here, again the row's ZArt.
    EXPECT_EQ(StateInfoByAccessKey(m, u"MARQ"_s), u"Markise;1B:RUP_Marq_1;2B:RUP_Marq_2;3B:RUP_Marq_3;OZ:20"_s);
    // The number is a zero-based position in the state table, so 0 is the small lamp.
    EXPECT_EQ(StateInfoText(m, 0), u"Licht;1B:RUP_BulbSa;2B:RUP_BulbSe;OZ:1"_s);
    EXPECT_EQ(TypPictByType(m, u"Markise"_s), u"Markise;1B:RUP_Marq_1;2B:RUP_Marq_2;3B:RUP_Marq_3;OZ:20"_s);
    // Lookup by type code returns the row's text unconverted, with the second field and the
    // n:name>value form kept.
    EXPECT_EQ(TypInfoByTypeCode(m, u"MARQ"_s), u"Markise;20/3;1:oben>B30;2:halb>B15;3:unten>B30"_s);
    // Type codes are matched with case, unlike the type name licht further down.
    EXPECT_EQ(TypInfoByTypeCode(m, u"marq"_s), u""_s);
    // State numbers count from 1 here, whereas StateIndex counts from 0.
    EXPECT_EQ(TypStateName(m, u"Keymatic"_s, 3), u"Tür geöffnet"_s);
    EXPECT_EQ(TypStateName(m, u"Unbekannt"_s, 1), u""_s);
    EXPECT_EQ(TypInfoFromTypList(m, u"Unbekannt"_s), u""_s);
    EXPECT_EQ(StateInfoByTyp(m, u"Unbekannt"_s), u""_s);
    // A picture name without the # mark gives no picture entries; the field between the type and
    // OZ stays empty.
    EXPECT_EQ(PictureText(TZustInfoRec{u"T"_s, u"K"_s, 7, 0, 0, u"PLAIN"_s, u""_s}), u"T;;OZ:7"_s);

    // A built-in type keeps its own derivation even when a user type of that name exists.
    m.TypDefList.add(u"Eigen"_s, new TStrObj(u"Eigen;1Z:a;1V:B0"_s, ArtUserDefined));
    // Placed at the front and given a different state text, so that a lookup preferring user types
    // would return x instead of aus and an.
    m.TypDefList.insert(0, u"Licht"_s, new TStrObj(u"Licht;1Z:x"_s, ArtUserDefined));
    // The answer carries the name as it was asked for, licht in lower case, with the states of the
    // built-in type.
    EXPECT_EQ(TypInfoFromTypList(m, u"licht"_s), u"licht;1Z:aus;1V:B0;2Z:an;2V:B1"_s);
    EXPECT_EQ(TypInfoFromTypList(m, u"Eigen"_s), u"Eigen;1Z:a;1V:B0"_s);

    // The type lists hold every built-in type in table order.
    ASSERT_EQ(m.TypList.count(), int(std::size(typeRows)));
    EXPECT_EQ(m.TypList.text(0), u"Licht"_s);
    EXPECT_EQ(m.TypList.object(0)->Art, ArtBuiltIn);
}

// StateIndex returns a zero-based position, or -1 for an unknown or empty name. The special name
// *max gives the number of states, 2 for Licht, which is one past the last index.
TEST_F(TypeTables, StateIndexAndCount) {
    load(u""_s);
    const QString light = TypInfoByType(m, u"Licht"_s);
    const struct {
        QString name;
        int index;
    } cases[] = {{u"an"_s, 1}, {u"aus"_s, 0}, {u"*max"_s, 2}, {u"zu"_s, -1}, {u""_s, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(StateIndex(light, c.name), c.index) << c.name.toStdString();
    EXPECT_EQ(StateCount(light), 2);
    EXPECT_EQ(StateCount(u""_s), 0);
    EXPECT_EQ(StateCount(TypInfoByType(m, u"Rolllade"_s)), 5);
    // Counting starts at 1Z: and ends at the first missing number, so a text that begins with 2Z:
    // has no states.
    EXPECT_EQ(StateCount(u"T;2Z:a"_s), 0);
}

// Checks that the object is built from table texts and that a second call finds it again.
TEST_F(TypeTables, PresenceSwitchUsesTheTables) {
    load(u""_s);
    CreateAnwSimObj(m);
    ASSERT_TRUE(m.AnwSimObj);
    EXPECT_EQ(m.AnwSimObj->ObjTyp, u"EAGeraet"_s);
    EXPECT_EQ(m.AnwSimObj->TypInfo, u"EAGeraet;1Z:aus;1V:B0;2Z:an;2V:B1"_s);
    // The pictures come from Schalter although the object's type is EAGeraet; the two texts need
    // not name the same type.
    EXPECT_EQ(m.AnwSimObj->TypInfoB, u"Schalter;1B:RUP_SwitchSa;2B:RUP_SwitchSe;OZ:1"_s);
    EXPECT_EQ(m.AnwSimObj->InternObj, 1);
    const PPSObj first = m.AnwSimObj;
    // Clears the model's own pointer while the object stays in ObjList, so the next call has to
    // find it there.
    m.AnwSimObj.reset();
    CreateAnwSimObj(m); // found again, not created twice
    EXPECT_EQ(m.AnwSimObj, first);
    EXPECT_EQ(m.ObjList.count(), 1);
}

} // namespace

} // namespace quintor
