/*
 * Checks the rules applied while an object's properties are edited: what a type choice writes into
 * the object and its device, which inputs get locked, which names are refused, and how the reset
 * field and room code are built. EvaluateObjectType and ApplyDeviceTypeRules change the object
 * directly, so a snapshot has to be taken before the first change if the edit may be cancelled.
 * StartValueRule, TypeBoxLocked and CheckObjectRename only answer a question, and the caller acts
 * on the result. The last two tests need no project model.
 */
#include "config/model/NewObject.h"
#include "config/model/ObjectEditing.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"

#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

class ObjectEditing : public ::testing::Test {
protected:
    // The three table calls fill TypDefList, from which the switch test reads the state text it
    // expects for "Schalter".
    ObjectEditing() {
        m.InitGlobalDefs();
        m.setPrompts(&prompts);
        LoadStateInfoList(m);
        LoadTypStrRec(m);
        RebuildTypList(m);
    }
    ProjectModel m;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
};

TEST_F(ObjectEditing, ATypeChoiceSetsKindAndValueSettings) {
    struct Row {
        const char16_t* type;
        char16_t art;
        int valCode, devCode;
    };
    for (const Row& r : {Row{u"Zahl", u'N', 0, 0}, Row{u"Dimmer", u'N', 40100, 0}, Row{u"Jalousie", u'N', 32, 1302},
                         Row{u"Zeichen", u'S', 9000, 0}, Row{u"Knopf", u'B', 0, 0}, Row{u"Makro", u'M', 0, 0},
                         Row{u"Schalter", u'U', 2, 0}}) {
        const QString type = QString::fromUtf16(r.type);
        SCOPED_TRACE(type.toStdString());
        // Each row creates an object under its own name, since all of them stay in the same model.
        const PPSObj obj = CreateObj(m, u"O_"_s + type, true, false);
        EvaluateObjectType(m, *obj, type, false);
        EXPECT_EQ(obj->ObjTyp, type);
        EXPECT_EQ(obj->ObjArt, QChar(r.art));
        EXPECT_EQ(obj->ValCode, r.valCode);
        EXPECT_EQ(obj->DevCode, r.devCode);
    }
}

TEST_F(ObjectEditing, ASwitchTypeBringsItsStatesAndCancelPutsEverythingBack) {
    const PPSObj obj = CreateNewObject(m, PlanNewObject(u"Licht_Flur"_s, u"Zahl"_s), {});
    obj->minVal = -5;
    // Taken before any type change. Jalousie then sets DevCode to 1302 and Schalter fills TypInfo,
    // so the restore has to bring back 0 and an empty text, not just the type name.
    const ObjectEditSnapshot before = TakeEditSnapshot(*obj);
    EvaluateObjectType(m, *obj, u"Jalousie"_s, false);
    EvaluateObjectType(m, *obj, u"Schalter"_s, false);
    EXPECT_EQ(obj->TypInfo, m.TypDefList.find(u"Schalter"_s)->s);
    EXPECT_GE(StateNames(obj->TypInfo).size(), 2);
    // Only the Z entries are state names: 1Z and 2Z give "aus" and "an", while the leading type
    // name and the V entries are skipped.
    EXPECT_EQ(StateNames(u"Licht;1Z:aus;1V:B0;2Z:an;2V:B1"_s), QStringList({u"aus"_s, u"an"_s}));
    RestoreEditSnapshot(*obj, before);
    EXPECT_EQ(obj->ObjTyp, u"Zahl"_s);
    EXPECT_EQ(obj->ObjArt, u'N');
    EXPECT_EQ(obj->DevCode, 0);
    EXPECT_EQ(obj->minVal, -5);
    EXPECT_EQ(obj->maxVal, before.maxVal);
    EXPECT_TRUE(obj->TypInfo.isEmpty());
}

TEST_F(ObjectEditing, ThermostatsNeedTheirDeviceAndRenamesRefuseTakenNames) {
    const PPSObj obj = CreateObj(m, u"Licht_Flur"_s, true, false);
    CreateObj(m, u"Flurlicht"_s, true, false);
    EXPECT_TRUE(RefusesThermostatType(*obj, u"Raumthermostat"_s));
    // Code 10100 admits the thermostat type; before it was set, the same request was refused.
    obj->DevCode = 10100;
    EXPECT_FALSE(RefusesThermostatType(*obj, u"Raumthermostat"_s));
    EXPECT_FALSE(RefusesThermostatType(*obj, u"Zahl"_s));
    // The answer is the message to show, and an empty text means the name is allowed. An object
    // may take its own name in another case, so LICHT_FLUR passes, but FLURLICHT belongs to the
    // other object.
    EXPECT_EQ(CheckObjectRename(m, *obj, u""_s), u"Kein Name eingegeben"_s);
    EXPECT_EQ(CheckObjectRename(m, *obj, u"FLURLICHT"_s), u"Es gibt schon ein Objekt mit diesem Namen!"_s);
    EXPECT_TRUE(CheckObjectRename(m, *obj, u"LICHT_FLUR"_s).isEmpty());
    EXPECT_TRUE(CheckObjectRename(m, *obj, u"Licht_Bad"_s).isEmpty());
}

TEST_F(ObjectEditing, AModuleWithOneChannelTakesTheObjectsName) {
    const PPSModul single = CreateModule(m, u"HM_1"_s);
    // Both modules get one AddDevice call, so CntDev is what sets them apart. With 1, the module's
    // Name and its key in ModulList both change; with 2, both stay.
    single->CntDev = 1;
    const PPSModul multi = CreateModule(m, u"HM_2"_s);
    multi->CntDev = 2;
    const PPSObj a = CreateObj(m, u"Flurlicht"_s, true, false);
    const PPSObj b = CreateObj(m, u"Badlicht"_s, true, false);
    a->DeviceP = AddDevice(m, single, u"HM_1_1"_s);
    b->DeviceP = AddDevice(m, multi, u"HM_2_1"_s);
    NameSingleChannelModule(m, *a);
    NameSingleChannelModule(m, *b);
    EXPECT_EQ(single->Name, u"Flurlicht"_s);
    EXPECT_EQ(m.ModulList.texts(), QStringList({u"Flurlicht"_s, u"HM_2"_s}));
}

// A multi-mode channel takes the value type of the chosen type, else its default.
TEST_F(ObjectEditing, MultiModeAndEm8ChannelsFollowTheChosenType) {
    const PPSModul module = CreateModule(m, u"HM_1"_s);
    module->ModTyp = u"HM-Sen-MDIR"_s;
    const PPSObj obj = CreateObj(m, u"Eingang"_s, true, false);
    obj->DeviceP = AddDevice(m, module, u"HM_1_1"_s);
    // The mode list holds type=value pairs joined by "&". The Default entry serves types that are
    // not listed, so "Licht" gets PRESS.
    obj->DeviceP->MultiMode = u"Taster=PRESS&TuerFenster=STATE&Default=PRESS"_s;
    struct Row {
        const char16_t* type;
        int devCode;
        const char16_t* valueType;
        double allVal;
        bool specialEmptied;
    } rows[] = {
        {u"TuerFenster", 10, u"STATE", 0, true},
        {u"Taster", 1, u"PRESS", 3, false},
        {u"Licht", 7, u"PRESS", 3, false}, // not listed: the default, the code stays
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QString::fromUtf16(r.type).toStdString());
        // The start values 7 and 9 differ from what the listed types write (codes 10 and 1, AllVal
        // 0 and 3), so a kept value can be told from a written one.
        obj->DevCode = obj->DeviceP->DevCode = 7;
        obj->AllVal = 9;
        // No value means the special field stays as it is; an empty string means it is to be
        // cleared.
        std::optional<QString> special;
        ApplyDeviceTypeRules(*obj, QString::fromUtf16(r.type), special);
        EXPECT_EQ(obj->DevCode, r.devCode);
        EXPECT_EQ(obj->DeviceP->DevCode, r.devCode);
        EXPECT_EQ(obj->DeviceP->ValueType, QString::fromUtf16(r.valueType));
        EXPECT_EQ(obj->AllVal, r.allVal);
        EXPECT_EQ(special.has_value(), r.specialEmptied);
    }

    // The eight-channel input module: by type, without a mode list.
    module->ModTyp = u"HM-MOD-EM-8"_s;
    // With the mode list emptied, the module type set above has to decide.
    obj->DeviceP->MultiMode.clear();
    std::optional<QString> special;
    ApplyDeviceTypeRules(*obj, u"TuerFenster"_s, special);
    EXPECT_EQ(obj->DevCode, 10);
    EXPECT_EQ(obj->DeviceP->ValueType, u"STATE"_s);
    // An optional without a value never equals a string, so this also proves that the field was
    // set to empty rather than left alone.
    EXPECT_EQ(special, QString());
    ApplyDeviceTypeRules(*obj, u"Taster2"_s, special);
    EXPECT_EQ(obj->DeviceP->DevCode, 1);
    EXPECT_EQ(obj->DeviceP->ValueType, u"PRESS"_s);
    EXPECT_EQ(special, u"3"_s);
    // "Licht" has no rule for this module, so code 5 survives and the freshly reset optional stays
    // without a value.
    obj->DevCode = obj->DeviceP->DevCode = 5;
    special.reset();
    ApplyDeviceTypeRules(*obj, u"Licht"_s, special);
    EXPECT_EQ(obj->DevCode, 5);
    EXPECT_FALSE(special);
}

TEST_F(ObjectEditing, StartValueAndTypeBoxLocksByCodes) {
    const PPSModul module = CreateModule(m, u"HM_1"_s);
    const PPSObj obj = CreateObj(m, u"Sensor"_s, true, false);
    obj->DeviceP = AddDevice(m, module, u"HM_1_1"_s);
    // Device codes 10001 and 10899 lock the start value at "0.0", and 10900 is already free. Value
    // codes 151 and 155 also show "0.0", 156 and 195 show "0", and 152 stays open. Code 153
    // depends on the channel: HUMIDITYF gives "0", while HUMIDITY locks the field but keeps its
    // text.
    struct Row {
        int devCode, valCode;
        const char16_t* valueType;
        bool locked;
        const char16_t* text; // nullptr: left as it is
    } rows[] = {
        {10001, 0, u"", true, u"0.0"},  {10899, 0, u"", true, u"0.0"},  {10900, 0, u"", false, nullptr},
        {0, 151, u"", true, u"0.0"},    {0, 155, u"", true, u"0.0"},    {0, 156, u"", true, u"0"},
        {0, 195, u"", true, u"0"},      {0, 153, u"HUMIDITYF", true, u"0"}, {0, 153, u"HUMIDITY", true, nullptr},
        {0, 152, u"", false, nullptr},  {0, 50, u"", false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.devCode) + "/" + std::to_string(r.valCode));
        obj->DevCode = r.devCode;
        obj->ValCode = r.valCode;
        obj->DeviceP->ValueType = QString::fromUtf16(r.valueType);
        const StartValueLock lock = StartValueRule(*obj);
        EXPECT_EQ(lock.locked, r.locked);
        EXPECT_EQ(lock.text.has_value(), r.text != nullptr);
        if (r.text) {
            EXPECT_EQ(*lock.text, QString::fromUtf16(r.text));
        }
    }
    // These device codes lock the type box even when the second argument is 0. With 1410 the
    // argument decides: 1 or 2 locks, while 0x30 does not.
    for (int code : {1250, 1260, 1400, 1405}) {
        obj->DevCode = code;
        EXPECT_TRUE(TypeBoxLocked(*obj, 0)) << code;
    }
    obj->DevCode = 1410;
    EXPECT_FALSE(TypeBoxLocked(*obj, 0));
    EXPECT_TRUE(TypeBoxLocked(*obj, 1));
    EXPECT_TRUE(TypeBoxLocked(*obj, 2));
    EXPECT_FALSE(TypeBoxLocked(*obj, 0x10 | 0x20));
}

TEST(ResetField, ReadsNumberAndUnitOfAButton) {
    // The field reads as number, "->", unit. Decimals are cut towards zero, so "2,5" gives 2 and
    // "-2,9" gives -2. Without a usable number AllVal keeps its 3, yet the unit is still taken. An
    // empty field sets AllVal to 0 and leaves the unit. Taster2 never takes a unit here.
    struct Row {
        const char16_t* type;
        const char16_t* field;
        double allVal;
        const char16_t* unit;
        int bits;
    };
    for (const Row& r : {Row{u"Taster", u"5->s", 5, u"s", 1}, Row{u"Taster", u"2,5", 2, u"", 1},
                         Row{u"Taster2", u"7.9->min", 7, u"alt", 1}, Row{u"Taster", u"", 0, u"alt", 0},
                         Row{u"Taster", u"x->s", 3, u"s", 0}, Row{u"Taster", u"-2,9", -2, u"", 1},
                         Row{u"Taster", u"1e3", 1000, u"", 1},
                         // No number: not finite, or beyond a whole number's range.
                         Row{u"Taster", u"inf->s", 3, u"s", 0}, Row{u"Taster", u"nan", 3, u"", 0},
                         Row{u"Taster", u"1e30", 3, u"", 0}}) {
        TPSObj o;
        // The preset unit "alt" and value 3 make it visible which fields were left untouched.
        o.ObjTyp = QString::fromUtf16(r.type);
        o.VUnit = u"alt"_s;
        o.AllVal = 3;
        ApplyResetField(o, QString::fromUtf16(r.field));
        SCOPED_TRACE(QString::fromUtf16(r.field).toStdString());
        EXPECT_EQ(o.AllVal, r.allVal);
        EXPECT_EQ(o.VUnit, QString::fromUtf16(r.unit));
        EXPECT_EQ(o.BitInfos, r.bits);
    }
    TPSObj t;
    t.ObjTyp = u"Taster"_s;
    EXPECT_TRUE(HasResetField(t));
    t.AllVal = 5;
    t.VUnit = u"s"_s;
    EXPECT_EQ(ResetFieldText(t), u"5->s"_s);
    t.ObjTyp = u"Knopf"_s;
    EXPECT_FALSE(HasResetField(t));
}

TEST(RoomCode, ComesFromTheLocation) {
    // Each name gives its first two letters in capitals, with the umlaut reduced to U. A semicolon
    // splits the location into an R= part and an N= part, and N= is dropped when nothing follows.
    // An empty name between commas ends the list, so "Bad,,Flur" gives only BA.
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"Küche", u"KU"},          {u"Wohnzimmer", u"WO"},          {u"Bad, Flur", u"BA,FL"},
        {u"Haus; Bad, Flur", u"R=HA;N=BA,FL"}, {u"Haus;", u"R=HA"}, {u"  ", u""},
        {u"Bad,,Flur", u"BA"}};
    for (const auto& [location, code] : rows)
        EXPECT_EQ(RoomCodeOfLocation(QString::fromUtf16(location)), QString::fromUtf16(code))
            << QString::fromUtf16(location).toStdString();
}

} // namespace

} // namespace quintor
