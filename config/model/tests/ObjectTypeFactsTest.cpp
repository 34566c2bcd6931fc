// Every built-in object type, written out once as the program treats it: what the
// kind table, the value-code look-up and the editor's choice give an object, and
// the lists the type stands in. A row without its line here (or a line without
// its row) fails.
#include "config/model/NewObject.h"
#include "config/model/ObjectEditing.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ObjectTimeTable.h"
#include "config/model/ObjectTypeFacts.h"
#include "config/model/TypeTables.h"
#include "config/model/UserTypes.h"

#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

#include <set>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

class ObjectTypeFactsTest : public ::testing::Test {
protected:
    ObjectTypeFactsTest() {
        m.InitGlobalDefs();
        m.setPrompts(&prompts);
        LoadStateInfoList(m);
        LoadTypStrRec(m);
        RebuildTypList(m);
    }
    PPSObj fresh() {
        m.ClearProjectLists();
        return CreateObj(m, u"T"_s, false, false);
    }
    ProjectModel m;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
};

struct Outcome {
    char art;
    int hdwKindOrDevCode;
    int valCode;
};

struct Expected {
    const char16_t* name;
    // The kind table on an object 'x' with hardware kind and value code 99.
    Outcome kind;
    // The look-up with kind 'N' and with kind 'U', the current code 17.
    int lookUpN, lookUpU;
    // The editor's choice on a new switch object, then its OK: kind, device code, value code.
    Outcome edit;
    // n: offered for a new object, r: reserved entry, x: refused user type name,
    // t: time table always, c: thermostat device needed, j: shutter panel.
    const char* lists;
};

const Expected kExpected[] = {
    {u"Dimmer", {'N', 1200, 40100}, 50, 17, {'N', 0, 40100}, "nrxt"},
    {u"Jalousie", {'N', 1302, 32}, 30, 17, {'N', 1302, 32}, "nrtj"},
    {u"JaloLam", {'x', 1301, 31}, 30, 17, {'N', 1301, 31}, "nrtj"},
    {u"TempSensor", {'N', 51, 151}, 151, 17, {'N', 0, 151}, "rx"},
    {u"Temperatur", {'x', 99, 99}, 50, 17, {'N', 0, 50}, "r"},
    {u"Zahl", {'N', 0, 0}, 50, 17, {'N', 0, 0}, "nrx"},
    {u"Zeichen", {'x', 0, 9000}, 50, 17, {'S', 0, 9000}, "nrx"},
    {u"Knopf", {'B', 0, 0}, 50, 17, {'B', 0, 0}, "nrx"},
    {u"Makro", {'x', 99, 99}, 50, 17, {'M', 0, 0}, "nrx"},
    {u"RGBW-Contr-Farbe", {'N', 1210, 40110}, 50, 17, {'N', 0, 40110}, "rxt"},
    {u"EAGeraet", {'U', 2, 2}, 50, 2, {'U', 0, 2}, ""},
    {u"Schalter", {'U', 2, 2}, 50, 2, {'U', 0, 2}, ""},
    {u"Licht", {'U', 2, 2}, 50, 2, {'U', 0, 2}, ""},
    {u"Taster", {'U', 2, 2}, 50, 1, {'U', 0, 2}, ""},
    {u"Taster2", {'x', 99, 99}, 50, 3, {'U', 0, 3}, ""},
    {u"SSensor", {'U', 2, 2}, 50, 2, {'U', 0, 2}, ""},
    {u"Regensensor", {'x', 99, 99}, 50, 2, {'U', 0, 2}, ""},
    {u"TuerFenster", {'x', 99, 99}, 50, 5, {'U', 0, 5}, ""},
    {u"Keymatic", {'x', 99, 99}, 50, 5, {'U', 0, 5}, ""},
    {u"ASchalter", {'U', 11, 11}, 50, 17, {'U', 0, 11}, ""},
    {u"ASensor", {'U', 2, 30}, 50, 17, {'U', 0, 30}, ""},
    {u"Farblicht", {'U', 2, 99}, 50, 17, {'U', 1400, 0}, ""},
    {u"Rolllade", {'U', 1300, 6}, 50, 6, {'U', 1300, 6}, ""},
    {u"Rolllade2", {'U', 1300, 6}, 50, 17, {'U', 1300, 6}, ""},
    {u"Markise", {'U', 1300, 6}, 50, 17, {'U', 0, 6}, ""},
    {u"AnalogOut", {'x', 99, 99}, 50, 17, {'N', 0, 40}, "x"},
    {u"AnalogIn", {'x', 99, 99}, 50, 17, {'N', 0, 50}, "x"},
    {u"Lichtsensor", {'N', 52, 152}, 152, 17, {'N', 0, 152}, "x"},
    {u"Feuchtesensor", {'N', 53, 153}, 153, 17, {'N', 0, 153}, "x"},
    {u"Windsensor", {'N', 54, 154}, 154, 17, {'N', 0, 154}, "x"},
    {u"Regenmenge", {'N', 55, 155}, 155, 17, {'N', 0, 155}, "x"},
    {u"Luftdruck", {'N', 59, 159}, 159, 17, {'N', 0, 159}, ""},
    {u"Ventil", {'N', 80, 180}, 180, 17, {'N', 0, 180}, ""},
    {u"Raumthermostat", {'x', 10000, 10000}, 10000, 17, {'N', 0, 10000}, "xtc"},
    {u"Heizköperthermostat", {'x', 10000, 10000}, 10000, 17, {'N', 0, 10000}, "xtc"},
};

TEST_F(ObjectTypeFactsTest, EveryTypeAsTheKindTableTheLookUpAndTheEditorTreatIt) {
    std::set<QString> rows;
    for (const ObjectTypeFacts& row : ObjectTypeFactsTable()) {
        const QString name = QString::fromUtf16(row.name);
        EXPECT_TRUE(rows.insert(name).second) << "twice: " << name.toStdString();
        EXPECT_EQ(ObjectTypeFactsOf(name), &row);
    }
    EXPECT_EQ(rows.size(), std::size(kExpected));

    QStringList offered, reserved;
    for (const Expected& e : kExpected) {
        const QString name = QString::fromUtf16(e.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(rows.count(name)) << "no row";
        const std::string lists = e.lists;

        const PPSObj k = fresh();
        k->ObjTyp = name;
        k->ObjArt = u'x';
        k->HdwKind = 99;
        k->ValCode = 99;
        SetObjKindByType(m, k);
        EXPECT_EQ(k->ObjArt, QChar(e.kind.art));
        EXPECT_EQ(k->HdwKind, e.kind.hdwKindOrDevCode);
        EXPECT_EQ(k->ValCode, e.kind.valCode);

        EXPECT_EQ(ValCodeByType(u'N', name, 17), e.lookUpN);
        EXPECT_EQ(ValCodeByType(u'U', name, 17), e.lookUpU);
        EXPECT_EQ(ValCodeByType(u'S', name, 17), 0);

        const PPSObj o = fresh();
        EvaluateObjectType(m, *o, name, false);
        EXPECT_EQ(o->ObjTyp, name);
        EXPECT_EQ(o->ObjArt, QChar(e.edit.art));
        EXPECT_EQ(o->DevCode, e.edit.hdwKindOrDevCode);
        EXPECT_EQ(o->ValCode, e.edit.valCode);

        if (lists.find('n') != std::string::npos) offered << name;
        if (lists.find('r') != std::string::npos) reserved << name;
        EXPECT_EQ(IsRefusedTypeName(name.toLower()), lists.find('x') != std::string::npos);
        o->ObjArt = u'N';
        EXPECT_EQ(OffersTimeTable(*o), lists.find('t') != std::string::npos);
        EXPECT_EQ(RefusesThermostatType(*o, name), lists.find('c') != std::string::npos);
        EXPECT_EQ(ObjectTypeHas(name, TypeShutterPanel), lists.find('j') != std::string::npos);
    }
    EXPECT_EQ(NewObjectTypes(m).mid(m.TypDefList.count()), offered);
    EXPECT_EQ(ReservedTypeListNames(), reserved);
}

TEST_F(ObjectTypeFactsTest, AProjectsOwnTypeAndTheSpecifiedQuirks) {
    // A type without a row: the look-up's defaults, the hardware kind its picture text names.
    const PPSObj own = fresh();
    own->ObjTyp = u"Eigener"_s;
    own->TypInfoB = u"Eigener;1B:Ra;OZ:20"_s;
    SetObjKindByType(m, own);
    EXPECT_EQ(own->HdwKind, 20);
    EXPECT_EQ(ValCodeByType(u'N', u"Eigener"_s, 17), 50);
    EXPECT_EQ(ValCodeByType(u'U', u"Eigener"_s, 17), 17);
    EXPECT_EQ(ObjectTypeFactsOf(u"jalousie"), nullptr); // names are exact

    // The editor hands the look-up the kind and type the object had before the
    // choice: a shutter that becomes an own switch type keeps the look-up's 30,
    // a light that becomes a door contact keeps the light's 2.
    const PPSObj shutter = fresh();
    EvaluateObjectType(m, *shutter, u"Jalousie"_s, false);
    EvaluateObjectType(m, *shutter, u"Eigener"_s, false);
    EXPECT_EQ(shutter->ObjArt, u'U');
    EXPECT_EQ(shutter->ValCode, 30);
    const PPSObj light = fresh();
    EvaluateObjectType(m, *light, u"Licht"_s, false);
    EvaluateObjectType(m, *light, u"TuerFenster"_s, false);
    EXPECT_EQ(light->ValCode, 2);

    // A number on the blind's device code is a percentage; a first evaluation
    // keeps the code of a number and of a text.
    const PPSObj blind = fresh();
    blind->DevCode = 1300;
    EvaluateObjectType(m, *blind, u"Zahl"_s, false);
    EXPECT_EQ(blind->ValCode, 30);
    EXPECT_EQ(blind->maxVal, 100);
    for (const QString& type : {u"Zahl"_s, u"Zeichen"_s}) {
        const PPSObj opened = fresh();
        opened->ObjTyp = type;
        opened->ValCode = 7;
        EvaluateObjectType(m, *opened, type, true);
        EXPECT_EQ(opened->ValCode, 7) << type.toStdString();
    }
    // A two-part colour lamp's dimmer keeps its hardware kind.
    const PPSObj lamp = fresh();
    lamp->ObjTyp = u"Dimmer"_s;
    lamp->DevCode = 1410;
    lamp->HdwKind = 99;
    SetObjKindByType(m, lamp);
    EXPECT_EQ(lamp->HdwKind, 99);
    EXPECT_EQ(lamp->ValCode, 40100);
}

} // namespace

} // namespace quintor
