/*
 * Drives the dialogs for creating, copying and cross-referencing objects one at a time against a
 * model in memory, and checks their texts, results and the objects they leave behind. A fixture
 * supplies the model and a prompt queue that records the messages shown. Most tests build the
 * dialog themselves, show it and click its controls. Those that go through RunRelObjF install a
 * modal hook first, which takes the place of the user and returns the dialog's result.
 */
#include "config/objedit/tests/ObjEditTestSupport.h"
#include "config/objedit/tests/ObjEditControls.h"
#include "config/objedit/CopyObjF.h"
#include "config/objedit/NewObjF.h"
#include "config/objedit/RelObjF.h"

#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/qt/TempXdg.h"
#include "config/model/NewObject.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"
#include "controls/ExtInpEdt.h"
#include "controls/ModalRun.h"
#include "testsupport/qt/ListTexts.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// visualItemRect answers in viewport coordinates, so the events go to the viewport and not to the
// list. The single click comes first, as with a real mouse, and makes the item current before the
// double click arrives.
void doubleClick(QListWidget* list, QListWidgetItem* item) {
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

class ObjectDialogs : public ::testing::Test {
protected:
    ObjectDialogs() {
        PrepareTypedModel(m, prompts);
    }
    // Runs after a failed assertion too. The hook is not tied to the fixture and its lambdas refer
    // to locals of the test, so it must not stay set for the next one.
    ~ObjectDialogs() override {
        SetModalHook({});
        m.setPrompts(nullptr);
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with no
    // type chosen.
    void selectType(TNewObjF& f, const QString& type) {
        const QList<QListWidgetItem*> found = child<QListWidget>(f, "ObjTypBox")->findItems(type, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << type.toStdString();
        child<QListWidget>(f, "ObjTypBox")->setCurrentItem(found.first());
    }

    // Members are built in this order and destroyed in reverse: the folders are there before the
    // model, and the prompts outlive the model that points to them.
    TempXdgFolders xdg;
    QueuedPrompts prompts;
    ProjectModel m;
};

// Three clicks on OK meet three refusals in turn: no name, no type, name taken. The second click
// already carries the taken name, yet only the missing type is reported, so the type is checked
// before the duplicate.
TEST_F(ObjectDialogs, NewObjectStaysOpenOnEachRefusalAndMakesInitAMacro) {
    CreateObj(m, u"Licht_Flur"_s, true, false);
    TNewObjF f(m);
    f.show();
    EXPECT_EQ(f.windowTitle(), u"Neues Objekt anlegen"_s);
    EXPECT_EQ(child<QLabel>(f, "LbHinwBez")->text(), u"Wenn keine Bezeichnung ein-\ngegeben wird, wird der Name\nverwendet."_s);
    child<QPushButton>(f, "OKBtn")->click();
    QTest::keyClicks(child<TExtInpEdt>(f, "ObjNam"), u"Licht Flur"_s); // the name entry takes no blank
    EXPECT_EQ(child<TExtInpEdt>(f, "ObjNam")->text(), u"LichtFlur"_s);
    // Differs from the existing Licht_Flur only in case, which still counts as the same name.
    child<TExtInpEdt>(f, "ObjNam")->setText(u"licht_flur"_s);
    child<QPushButton>(f, "OKBtn")->click();
    selectType(f, u"Zahl"_s);
    child<QPushButton>(f, "OKBtn")->click();
    EXPECT_EQ(prompts.messages, QStringList({u"Kein Name eingegeben"_s, u"Es muss ein Typ ausgewählt werden"_s,
                                             u"Es gibt schon ein Objekt mit diesem Namen!"_s}));
    EXPECT_TRUE(f.isVisible());
    // Rejected is also the value a QDialog starts with, so this shows that no refusal has ended
    // the dialog.
    EXPECT_EQ(f.result(), QDialog::Rejected);

    // For this name the missing type is no obstacle: "init" becomes INIT in the entry, the type is
    // set to Makro, and the object is stored as *INIT. The description falls back to the name
    // without the star.
    child<TExtInpEdt>(f, "ObjNam")->setText(u"init"_s);
    child<QListWidget>(f, "ObjTypBox")->setCurrentRow(-1);
    child<QPushButton>(f, "OKBtn")->click();
    EXPECT_EQ(child<TExtInpEdt>(f, "ObjNam")->text(), u"INIT"_s);
    EXPECT_EQ(child<QListWidget>(f, "ObjTypBox")->currentItem()->text(), u"Makro"_s);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.AktObjName(), u"*INIT"_s);
    const TPSObj* init = m.ObjList.find(u"*INIT"_s);
    ASSERT_TRUE(init);
    EXPECT_EQ(init->ObjTyp, u"Makro"_s);
    EXPECT_EQ(init->ObjDescr, u"INIT"_s);
}

TEST_F(ObjectDialogs, NewObjectInAViewGetsOnePlacementSizedByItsName) {
    TNewObjF f(m);
    f.setPlan(u"Erdgeschoss"_s, false);
    f.show();
    child<TExtInpEdt>(f, "ObjNam")->setText(u"Licht_Flur"_s);
    child<QLineEdit>(f, "ObjDescr")->setText(u"Licht im Flur"_s);
    selectType(f, u"Schalter"_s);
    picture(f, u"TNewObjF"_s);
    // The double click on the type accepts the dialog by itself; OK is not pressed here.
    doubleClick(child<QListWidget>(f, "ObjTypBox"), child<QListWidget>(f, "ObjTypBox")->currentItem());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const TPSObj* obj = m.ObjList.find(u"Licht_Flur"_s);
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->ObjDescr, u"Licht im Flur"_s);
    // An ASSERT, because the next lines index Plan[0].
    ASSERT_EQ(obj->Plan.size(), 1u);
    EXPECT_EQ(obj->Plan[0].Name, u"Erdgeschoss"_s);
    // Only a lower bound, since the width of a text varies with the font.
    EXPECT_GT(obj->Plan[0].Width, 65);
}

// Unlike the dialog for new objects, this one closes on a refusal as well, so a caller has to ask
// Error() to learn whether the copy was made.
TEST_F(ObjectDialogs, CopyWindowClosesAlsoAfterARefusal) {
    const PPSObj source = CreateNewObject(m, PlanNewObject(u"Licht_Flur"_s, u"Schalter"_s), {});
    source->AnwList.add(u"-Zaehler:=Zaehler+1"_s);
    TCopyObjF f(m);
    f.setSource(source);
    f.show();
    EXPECT_EQ(f.windowTitle(), u"Makros und Objekte kopieren"_s);
    EXPECT_EQ(child<QLabel>(f, "SourceObjectLb")->text(), u"Licht_Flur"_s);
    // The typed blank turns into an underscore here, giving Licht_Bad, while the dialog for new
    // objects drops it.
    QTest::keyClicks(child<QLineEdit>(f, "NewObjNameEd"), u"Licht Bad"_s);
    picture(f, u"TCopyObjF"_s);
    child<QPushButton>(f, "Button1")->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.Error());
    ASSERT_TRUE(m.ObjList.find(u"Licht_Bad"_s));
    EXPECT_EQ(m.ObjList.find(u"Licht_Bad"_s)->AnwList.texts(), source->AnwList.texts());

    // The same form is used again, so the source is set anew before showing it. LICHT_BAD then
    // collides with the copy just made, as case is ignored.
    f.setSource(source);
    f.show();
    child<QLineEdit>(f, "NewObjNameEd")->setText(u"LICHT_BAD"_s);
    child<QPushButton>(f, "Button1")->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.Error());
    EXPECT_EQ(prompts.messages, QStringList({u"Es gibt schon ein Objekt mit diesem Namen!"_s}));
}

TEST_F(ObjectDialogs, ReferencesListTheMacroLinesAndOpenOneAtItsLine) {
    CreateObj(m, u"Licht"_s, true, false);
    const PPSObj evening = CreateObj(m, u"Abend"_s, true, false);
    // Of the three lines only the second is a use: the first does not name Licht, and Licht1 is a
    // different name, so the search matches whole names. The leading dash belongs to the stored
    // line and is not listed.
    evening->AnwList.add(u"-Rollladen schliessen"_s);
    evening->AnwList.add(u"-Licht einschalten"_s);
    evening->AnwList.add(u"-Licht1 einschalten"_s);
    PPSObj opened;
    int openedLine = 0;
    TRelObjF f(m);
    // Stands in for the macro editor and deletes the line that held the use, so the form has
    // something to notice when it searches again.
    f.setOpenAtLine([&](const PPSObj& macro, int line) {
        opened = macro;
        openedLine = line;
        macro->AnwList.removeAt(1);
    });
    f.Init({u"Licht"_s, true});
    f.show();
    EXPECT_EQ(f.windowTitle(), u"Objektbezüge"_s);
    EXPECT_EQ(child<QLabel>(f, "HeadLab")->text(), u"Licht  wird in folgenden Makros verwendet:"_s);
    EXPECT_EQ(ListTexts(child<QListWidget>(f, "RelObjLB")), QStringList({u"Abend  :  Licht einschalten"_s}));
    // Entry lines count from 0, while the callback below receives the same line counted from 1,
    // hence 2.
    EXPECT_EQ(f.entryLines(), QStringList({u"1"_s}));
    EXPECT_EQ(f.entryCount(), 1);
    EXPECT_FALSE(child<QPushButton>(f, "DelConfirmBt")->isVisible());
    picture(f, u"TRelObjF"_s);
    doubleClick(child<QListWidget>(f, "RelObjLB"), child<QListWidget>(f, "RelObjLB")->item(0));
    EXPECT_EQ(opened, evening);
    EXPECT_EQ(openedLine, 2);
    EXPECT_EQ(f.entryCount(), 0); // searched again after the editing
    EXPECT_EQ(child<QLabel>(f, "HeadLab")->text(), u"Licht  wird in keinem Makro verwendet"_s);
}

TEST_F(ObjectDialogs, AViewPlacementIsNotCalledAMacro) {
    const PPSObj light = CreateObj(m, u"Licht"_s, true, false);
    light->Plan.push_back({.Name = u"Flur"_s, .VisuName = {}});
    TRelObjF f(m);
    f.Init({u"Licht"_s, true});
    f.show();
    EXPECT_EQ(child<QLabel>(f, "HeadLab")->text(), u"Licht  wird an folgenden Stellen verwendet:"_s);
    EXPECT_EQ(ListTexts(child<QListWidget>(f, "RelObjLB")), QStringList({u"Ansicht \"Flur\" (platziert)"_s}));
    // With a macro and a placement both in the list, the heading must keep the general wording;
    // "Makros" is right only when nothing else is listed.
    CreateObj(m, u"Abend"_s, true, false)->AnwList.add(u"-Licht einschalten"_s);
    f.Init({u"Licht"_s, true});
    EXPECT_EQ(child<QLabel>(f, "HeadLab")->text(), u"Licht  wird an folgenden Stellen verwendet:"_s);
}

TEST_F(ObjectDialogs, DeletionGoesAheadOnlyWhenUnusedOrConfirmed) {
    CreateObj(m, u"Licht"_s, true, false);
    CreateObj(m, u"Abend"_s, true, false)->AnwList.add(u"-Licht einschalten"_s);
    const QString caption = u"Das Objekt wird verwendet und kann daher nicht gelöscht werden"_s;
    int shown = 0;
    // Called in place of the modal run. The first time it answers with OK, which keeps the object,
    // the second time with the delete button; the return value is what RunRelObjF sees.
    SetModalHook([&](QDialog& d) {
        ++shown;
        auto& f = dynamic_cast<TRelObjF&>(d);
        f.show();
        EXPECT_EQ(f.windowTitle(), caption);
        EXPECT_TRUE(child<QPushButton>(f, "DelConfirmBt")->isVisible());
        EXPECT_FALSE(child<QLabel>(f, "HeadLab")->isVisible());
        if (shown == 1) {
            picture(f, u"TRelObjF-delete"_s);
            child<QPushButton>(f, "OKBtn")->click();
        } else {
            child<QPushButton>(f, "DelConfirmBt")->click();
        }
        return f.result();
    });
    EXPECT_FALSE(RunRelObjF(m, nullptr, u"Licht"_s, true, caption));
    EXPECT_TRUE(RunRelObjF(m, nullptr, u"Licht"_s, true, caption));
    EXPECT_EQ(shown, 2);
    // Nothing refers to Abend, so the call returns true without opening a dialog and the count
    // stays at 2.
    EXPECT_TRUE(RunRelObjF(m, nullptr, u"Abend"_s, true, caption)); // unused: no question
    EXPECT_EQ(shown, 2);
}

// The views an object is placed on are listed with its uses: deleting it (or its
// module) takes it off them.
TEST_F(ObjectDialogs, ViewPlacementsAreListedAsUses) {
    const PPSObj lamp = CreateObj(m, u"Lampe"_s, true, false);
    lamp->Plan.push_back({u"Wohnen"_s, u"I"_s, 10, 10, 24, 24});
    lamp->Plan.push_back({u"Flur"_s, u"I"_s, 40, 10, 24, 24});
    TRelObjF f(m);
    // Init alone fills the list, without show(), and the rows follow the order of the placements
    // in Plan.
    f.Init({u"Lampe"_s, true});
    EXPECT_EQ(ListTexts(child<QListWidget>(f, "RelObjLB")),
              QStringList({u"Ansicht \"Wohnen\" (platziert)"_s, u"Ansicht \"Flur\" (platziert)"_s}));
    EXPECT_EQ(f.entryCount(), 2);
    picture(f, u"TRelObjF-placements"_s);
}

// An object used only by the presence simulation, a macro time or a special-object
// role is listed and asked for like one used in a macro.
TEST_F(ObjectDialogs, PresenceMacroTimesAndSpecialRolesCountAsUses) {
    CreateObj(m, u"Heizung"_s, true, false);
    // In these two lists the object is the last field of the entry, whereas the special role holds
    // the bare name and is listed by the role's caption.
    m.AnwSimList.add(u"1;08:00;09:00;Heizung"_s);
    m.MakroTimeList.add(u"Mo;06:00;Heizung"_s);
    m.ProjectData.MainSwitchHeating = u"Heizung"_s;
    TRelObjF f(m);
    f.Init({u"Heizung"_s, true});
    f.show();
    EXPECT_EQ(ListTexts(child<QListWidget>(f, "RelObjLB")),
              QStringList({u"Anwesenheitssimulation  :  1;08:00;09:00;Heizung"_s, u"Makro-Zeiten  :  Mo;06:00;Heizung"_s,
                           u"Spezielle Objekte  :  Hauptschalter für Heizen"_s}));
    EXPECT_EQ(f.entryCount(), 3);
    picture(f, u"TRelObjF-other-uses"_s);
    // A double click on such an entry opens nothing.
    bool opened = false;
    f.setOpenAtLine([&](const PPSObj&, int) { opened = true; });
    doubleClick(child<QListWidget>(f, "RelObjLB"), child<QListWidget>(f, "RelObjLB")->item(0));
    EXPECT_FALSE(opened);

    int shown = 0;
    // Neither shows nor clicks anything, so the result stays at the initial Rejected and
    // RunRelObjF returns false.
    SetModalHook([&](QDialog& d) {
        ++shown;
        return d.result();
    });
    EXPECT_FALSE(RunRelObjF(m, nullptr, u"Heizung"_s, true, u"Das Objekt wird verwendet"_s));
    EXPECT_EQ(shown, 1);
    // The hook refers to the local counter, so it is taken off before that goes out of scope.
    SetModalHook({});
}

} // namespace

} // namespace quintor
