/*
 * Runs the view and object edits on a small project, built anew for each test, and compares the
 * model afterwards. The fixture supplies two views, three objects and one user with a right for
 * both views; tests add table rows where they need them. Indexes follow the order of creation in
 * the constructor, so view 0 is Erdgeschoss and view 1 is Keller.
 */
#include "config/settings/ProjectEdits.h"

#include "config/model/ObjectOperations.h"
#include "config/model/ObjectReferences.h"

#include <gtest/gtest.h>

namespace quintor {

namespace {

// Sets the name alone, which is the field that RenameView and DeleteView match on.
TPlan placement(const char* view) {
    TPlan plan;
    plan.Name = QString::fromUtf8(view);
    return plan;
}

// The project shared by the tests below. The cells lamp, fan and night give direct access to the
// objects, so a test can look at them without searching ObjList.
class ProjectEditsTest : public ::testing::Test {
protected:
    ProjectEditsTest() {
        m.InitGlobalDefs();
        AddView(m, QStringLiteral("Erdgeschoss"), 1280, 1024);
        AddView(m, QStringLiteral("Keller"), 1280, 1024);
        lamp = CreateObj(m, QStringLiteral("Lampe"), true, false);
        fan = CreateObj(m, QStringLiteral("Luefter"), true, false);
        night = CreateObj(m, QStringLiteral("Nacht"), true, false);
        // Lampe stands in both views and Luefter only in Keller, so an edit of Keller touches part
        // of one list and the whole of the other.
        lamp->Plan = {placement("Erdgeschoss"), placement("Keller")};
        fan->Plan = {placement("Keller")};
        // Names Lampe in another case and Luefter in its own, which makes Nacht a user of both.
        night->AnwList.add(QStringLiteral("IF LAMPE=1 THEN Luefter:=0"));
        auto* user = new TUserData;
        user->Views = QStringLiteral("Erdgeschoss:1&Keller:0&");
        m.UserList.add(QStringLiteral("Anna"), user);
    }
    ProjectModel m;
    PPSObj lamp, fan, night;
};

TEST_F(ProjectEditsTest, ViewNamesAreRefusedWhenEmptyOrTaken) {
    struct Case {
        const char* name;
        int except;
        // An empty refusal means that the name is accepted.
        QString refusal;
    } cases[] = {
        {"", -1, SettingsTexts::noViewName()},
        {"   ", -1, SettingsTexts::noViewName()},
        {"Keller", -1, SettingsTexts::viewExists()},
        {"KELLER", -1, SettingsTexts::viewExists()},  // case does not count
        {"keller", 0, SettingsTexts::viewExists()},   // renaming another view to it
        {"keller", 1, QString()},                     // the view itself, other case
        {"Dachboden", -1, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckViewName(m, QString::fromUtf8(c.name), c.except), c.refusal) << c.name;
}

TEST_F(ProjectEditsTest, NewViewHasTheDefaults) {
    const TViewInfo* v = m.ViewList.object(0);
    EXPECT_EQ(v->BKColor, colorFromBgr(0xFFFFFF));
    EXPECT_EQ(v->Top, 100);
    EXPECT_EQ(v->Left, 100);
    // 1280 - 200, and below it 1024 - 200.
    EXPECT_EQ(v->Width, 1080);
    EXPECT_EQ(v->Height, 824);
}

TEST_F(ProjectEditsTest, RenamingAViewRewritesPlacementsAndUserRights) {
    RenameView(m, 1, QStringLiteral("Untergeschoss"));
    EXPECT_EQ(m.ViewList.text(1), QStringLiteral("Untergeschoss"));
    EXPECT_EQ(lamp->Plan[0].Name, QStringLiteral("Erdgeschoss"));
    EXPECT_EQ(lamp->Plan[1].Name, QStringLiteral("Untergeschoss"));
    EXPECT_EQ(fan->Plan[0].Name, QStringLiteral("Untergeschoss"));
    // Only the name part is exchanged; the right behind the ':' and the closing '&' stay as they
    // were.
    EXPECT_EQ(m.UserList.object(0)->Views, QStringLiteral("Erdgeschoss:1&Untergeschoss:0&"));
}

TEST_F(ProjectEditsTest, DeletingAViewDropsOnlyItsPlacements) {
    DeleteView(m, 1);
    ASSERT_EQ(m.ViewList.count(), 1);
    // An assertion that stops the test, because Plan[0] is read next and needs an element.
    ASSERT_EQ(lamp->Plan.size(), 1u);
    EXPECT_EQ(lamp->Plan[0].Name, QStringLiteral("Erdgeschoss"));
    EXPECT_TRUE(fan->Plan.empty());
    // Luefter has lost its only placement but remains an object of the project.
    EXPECT_EQ(m.ObjList.count(), 3);
    // The users no longer hold a right for a view that is gone.
    EXPECT_EQ(m.UserList.object(0)->Views, QStringLiteral("Erdgeschoss:1&"));
}

TEST_F(ProjectEditsTest, UsersOfAnObjectAreFoundByWholeWords) {
    m.AnwSimList.add(QStringLiteral("1;08:00;09:00;Luefter"));
    // The name is in the third field here and in the fourth field of the presence row above,
    // matching the field numbers ObjectUsers passes on.
    m.MakroTimeList.add(QStringLiteral("Mo;06:00;Nacht"));
    struct Case {
        const char* name;
        QStringList users;
    } cases[] = {
        {"Lampe", {QStringLiteral("Nacht")}}, // other case in the macro line
        {"Luefter", {QStringLiteral("Nacht"), SettingsTexts::presenceSimulation()}},
        {"Nacht", {SettingsTexts::macroTimes()}}, // its own lines do not count
        {"Lamp", {}},                             // part of a word is no use
    };
    // The lists are compared in order: objects first, then the presence simulation, then the macro
    // times.
    for (const Case& c : cases)
        EXPECT_EQ(ObjectUsers(m, QString::fromUtf8(c.name)), c.users) << c.name;
}

TEST_F(ProjectEditsTest, DeletingAnObjectFreesItsCellAndMacroTimes) {
    m.MakroTimeList.add(QStringLiteral("Mo;06:00;Nacht"));
    // Written in lower case on purpose: the object is found under any case, and its row "Nacht"
    // must go too.
    DeleteObject(m, QStringLiteral("nacht"));
    EXPECT_FALSE(m.ObjList.contains(QStringLiteral("Nacht")));
    EXPECT_FALSE(night); // the cell reads as none
    EXPECT_EQ(m.MakroTimeList.count(), 0);
}

// The presence simulation, the macro times and the special-object roles name
// objects too: they count as uses, and a deleted object leaves none of them.
TEST_F(ProjectEditsTest, DeletingAnObjectRemovesItsPresenceMacroTimeAndSpecialUses) {
    // Each table gets one row for Luefter and one for another object, so the test also shows that
    // foreign rows survive.
    m.AnwSimList.add(QStringLiteral("1;08:00;09:00;Luefter"));
    m.AnwSimList.add(QStringLiteral("2;10:00;11:00;Lampe"));
    m.MakroTimeList.add(QStringLiteral("Mo;06:00;luefter"));
    m.MakroTimeList.add(QStringLiteral("Di;06:00;Nacht"));
    m.ProjectData.SysLogSwitch = QStringLiteral("Luefter");
    m.ProjectData.MainSwitchCooling = QStringLiteral("Luefter");
    m.ProjectData.GeneralErrMacro = QStringLiteral("Nacht");
    // The row texts are reported as they stand, which is why "luefter" keeps its small letter
    // although the search was for "Luefter".
    EXPECT_EQ(OtherReferences(m, QStringLiteral("Luefter")),
              QStringList({QStringLiteral("Anwesenheitssimulation  :  1;08:00;09:00;Luefter"),
                           QStringLiteral("Makro-Zeiten  :  Mo;06:00;luefter"),
                           QStringLiteral("Spezielle Objekte  :  Einstellung für Systemlog"),
                           QStringLiteral("Spezielle Objekte  :  Hauptschalter für Kühlen")}));
    // A mere beginning of the name is no reference.
    EXPECT_TRUE(OtherReferences(m, QStringLiteral("Luef")).isEmpty());

    DeleteObject(m, QStringLiteral("Luefter"));
    EXPECT_EQ(m.AnwSimList.texts(), QStringList{QStringLiteral("2;10:00;11:00;Lampe")});
    EXPECT_EQ(m.MakroTimeList.texts(), QStringList{QStringLiteral("Di;06:00;Nacht")});
    EXPECT_TRUE(m.ProjectData.SysLogSwitch.isEmpty());
    EXPECT_TRUE(m.ProjectData.MainSwitchCooling.isEmpty());
    // This role names Nacht, so deleting Luefter must not clear it.
    EXPECT_EQ(m.ProjectData.GeneralErrMacro, QStringLiteral("Nacht"));
    EXPECT_TRUE(OtherReferences(m, QStringLiteral("Luefter")).isEmpty());
}

} // namespace

} // namespace quintor
