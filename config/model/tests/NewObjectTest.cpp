/*
 * Checks how a new object is planned, created and copied in a project model. PlanNewObject turns a
 * typed name and type into either an error text or the names and type to use, and CreateNewObject
 * takes that plan and enters the object in the model. CopyObject starts from an existing object
 * instead, but has to pass the same checks for blank and taken names. Refusals come back as an
 * empty pointer plus a message, which the tests count in the fixture's prompts.
 */
#include "config/model/NewObject.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"

#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// When error is not empty, the last three strings are never compared, so the refused rows leave
// them blank.
struct PlanCase {
    const char* name;
    const char* type;
    const char* error;
    const char* shown;
    const char* objectName;
    const char* planType;
};

class NewObjectPlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(NewObjectPlanTable, NameAndTypeRules) {
    const PlanCase c = GetParam();
    const NewObjectPlan plan = PlanNewObject(QString::fromUtf8(c.name), QString::fromUtf8(c.type));
    EXPECT_EQ(plan.error, QString::fromUtf8(c.error));
    if (plan.error.isEmpty()) {
        EXPECT_EQ(plan.shownName, QString::fromUtf8(c.shown));
        EXPECT_EQ(plan.objectName, QString::fromUtf8(c.objectName));
        EXPECT_EQ(plan.type, QString::fromUtf8(c.planType));
    }
}

// Names made only of blanks count as empty. "init" and "End" are matched regardless of case and as
// whole names: they become *INIT and *END of type Makro, whatever type was chosen and even without
// one, while "Ending" stays an ordinary Zahl.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewObjectPlanTable,
    ::testing::Values(PlanCase{"", "Licht", "Kein Name eingegeben", "", "", ""},
                      PlanCase{"   ", "Licht", "Kein Name eingegeben", "", "", ""},
                      PlanCase{"Licht_Flur", "", "Es muss ein Typ ausgewählt werden", "", "", ""},
                      PlanCase{"Licht_Flur", "EAGeraet", "", "Licht_Flur", "Licht_Flur", "EAGeraet"},
                      PlanCase{"Licht Flur", "Schalter", "", "Licht Flur", "Licht_Flur", "Schalter"},
                      PlanCase{"init", "", "", "INIT", "*INIT", "Makro"},
                      PlanCase{"End", "Zahl", "", "END", "*END", "Makro"},
                      PlanCase{"Ending", "Zahl", "", "Ending", "Ending", "Zahl"}));

class NewObject : public ::testing::Test {
protected:
    NewObject() {
        m.InitGlobalDefs();
        m.setPrompts(&prompts);
        LoadStateInfoList(m);
        LoadTypStrRec(m);
        RebuildTypList(m);
    }
    ProjectModel m;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
};

// The seven fixed types close the list, so the size check also proves that at least one entry of
// TypDefList comes before them.
TEST_F(NewObject, OffersTheTypeListThenTheFixedTypes) {
    const QStringList types = NewObjectTypes(m);
    ASSERT_GT(types.size(), 7);
    EXPECT_EQ(types.mid(0, m.TypDefList.count()), m.TypDefList.texts());
    EXPECT_EQ(types.mid(types.size() - 7), QStringList({u"Dimmer"_s, u"Jalousie"_s, u"JaloLam"_s, u"Zahl"_s,
                                                        u"Zeichen"_s, u"Knopf"_s, u"Makro"_s}));
}

TEST_F(NewObject, CreatesWithTypeKindAndDescriptionAndRefusesTakenNames) {
    ASSERT_TRUE(m.TypDefList.contains(u"Schalter"_s));
    // An empty description falls back to the name; the Zaehler object below keeps the one it is
    // given.
    const PPSObj sw = CreateNewObject(m, PlanNewObject(u"Licht_Flur"_s, u"Schalter"_s), QString());
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->ObjDescr, u"Licht_Flur"_s);
    EXPECT_EQ(sw->ObjTyp, u"Schalter"_s);
    EXPECT_EQ(sw->ObjArt, u'U');
    EXPECT_EQ(sw->ExecEvent, ExecOnInput);
    EXPECT_EQ(sw->HdwKind, 2);
    EXPECT_EQ(sw->TypInfo, m.TypDefList.find(u"Schalter"_s)->s);

    const PPSObj number = CreateNewObject(m, PlanNewObject(u"Zaehler"_s, u"Zahl"_s), u"Anzahl"_s);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->ObjArt, u'N');
    EXPECT_EQ(number->ObjDescr, u"Anzahl"_s);
    EXPECT_EQ(CreateNewObject(m, PlanNewObject(u"Knopf1"_s, u"Knopf"_s), {})->ObjArt, u'B');

    // The type differs from the first object's, so the name alone, compared regardless of case,
    // causes the refusal.
    EXPECT_FALSE(CreateNewObject(m, PlanNewObject(u"licht_flur"_s, u"Zahl"_s), {}));
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST_F(NewObject, CopyTakesTheMacroAndSettingsButNoDeviceNorPlacements) {
    const PPSModul mod = CreateModule(m, u"M1"_s);
    const PDevice dev = AddDevice(m, mod, u"M1_1"_s);
    const PPSObj source = CreateNewObject(m, PlanNewObject(u"Licht_Flur"_s, u"Schalter"_s), u"Flur"_s);
    source->DeviceP = dev;
    source->AnwList.add(u"-Licht_Flur einschalten"_s);
    source->VarList.add(u"X"_s);
    source->timeTable().add(u"Mo;08:00;1"_s);
    source->Plan.push_back(TPlan{u"Erdgeschoss"_s, u"V1"_s, 1, 2, 3, 4});
    source->Top = 10;
    source->Height = 40;
    source->History = true;
    source->DevCode = 7;

    // The blank becomes an underscore in the name, the list key and the description alike; the
    // source's own description "Flur" is not taken over.
    const PPSObj copy = CopyObject(m, *source, u"Licht Bad"_s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ObjNam, u"Licht_Bad"_s);
    EXPECT_TRUE(m.ObjList.contains(u"Licht_Bad"_s));
    EXPECT_EQ(copy->ObjDescr, u"Licht_Bad"_s);
    EXPECT_EQ(copy->ObjTyp, u"Schalter"_s);
    EXPECT_EQ(copy->AnwList.texts(), source->AnwList.texts());
    EXPECT_EQ(copy->VarList.texts(), QStringList({u"X"_s}));
    ASSERT_TRUE(copy->TimeTabList);
    EXPECT_EQ(copy->TimeTabList->texts(), QStringList({u"Mo;08:00;1"_s}));
    // The copy is placed just below its source: Top 10 plus Height 40 plus a gap of 5 gives 55.
    EXPECT_EQ(copy->Top, 55);
    EXPECT_TRUE(copy->History);
    EXPECT_EQ(copy->DevCode, 7);
    EXPECT_FALSE(copy->DeviceP);
    EXPECT_TRUE(copy->Plan.empty());
    EXPECT_NE(copy->OrdNo, source->OrdNo);

    source->AnwList.add(u"-neu"_s);
    EXPECT_EQ(copy->AnwList.count(), 1); // own lists

    // Each refusal adds one message: first the blank name, then the name that the copy above has
    // already taken in another case.
    EXPECT_FALSE(CopyObject(m, *source, u"  "_s));
    EXPECT_FALSE(CopyObject(m, *source, u"licht_bad"_s));
    EXPECT_EQ(prompts.messages.first(), u"Kein Name eingegeben"_s);
    EXPECT_EQ(prompts.messages.size(), 2);
}

} // namespace

} // namespace quintor
