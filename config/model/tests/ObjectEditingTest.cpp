#include "config/model/NewObject.h"
#include "config/model/ObjectEditing.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"

#include "testsupport/config/FakePrompts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ObjectEditing : public ::testing::Test {
protected:
    ObjectEditing() {
        m.InitGlobalDefs();
        m.setPrompts(&prompts);
        LoadStateInfoList(m);
        LoadTypStrRec(m);
        RebuildTypList(m);
    }
    ProjectModel m;
    FakePrompts prompts;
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
    const ObjectEditSnapshot before = TakeEditSnapshot(*obj);
    EvaluateObjectType(m, *obj, u"Jalousie"_s, false);
    EvaluateObjectType(m, *obj, u"Schalter"_s, false);
    EXPECT_EQ(obj->TypInfo, m.TypDefList.find(u"Schalter"_s)->s);
    EXPECT_GE(StateNames(obj->TypInfo).size(), 2);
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
    obj->DevCode = 10100;
    EXPECT_FALSE(RefusesThermostatType(*obj, u"Raumthermostat"_s));
    EXPECT_FALSE(RefusesThermostatType(*obj, u"Zahl"_s));
    EXPECT_EQ(CheckObjectRename(m, *obj, u""_s), u"Kein Name eingegeben"_s);
    EXPECT_EQ(CheckObjectRename(m, *obj, u"FLURLICHT"_s), u"Es gibt schon ein Objekt mit diesem Namen!"_s);
    EXPECT_TRUE(CheckObjectRename(m, *obj, u"LICHT_FLUR"_s).isEmpty());
    EXPECT_TRUE(CheckObjectRename(m, *obj, u"Licht_Bad"_s).isEmpty());
}

TEST_F(ObjectEditing, AModuleWithOneChannelTakesTheObjectsName) {
    const PPSModul single = CreateModule(m, u"HM_1"_s);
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

TEST(ResetField, ReadsNumberAndUnitOfAButton) {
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
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"Küche", u"KU"},          {u"Wohnzimmer", u"WO"},          {u"Bad, Flur", u"BA,FL"},
        {u"Haus; Bad, Flur", u"R=HA;N=BA,FL"}, {u"Haus;", u"R=HA"}, {u"  ", u""},
        {u"Bad,,Flur", u"BA"}};
    for (const auto& [location, code] : rows)
        EXPECT_EQ(RoomCodeOfLocation(QString::fromUtf16(location)), QString::fromUtf16(code))
            << QString::fromUtf16(location).toStdString();
}

} // namespace
