/*
 * Opens the object editor on a small project, works its widgets as a user would, and compares both
 * the widgets and the project model with what is expected. The fixture builds a switch that a
 * macro and a simulation entry refer to by name, so a rename has references to follow. Some edits,
 * such as a picked type, reach the model while the editor is open; OK keeps the changes, and
 * Cancel has to bring back the same project bytes. Answers to prompts are queued before the click
 * that asks for them, and access masks are set before the editor is shown. The last test leaves
 * the fixture aside and loads an example project instead.
 */
#include "config/objedit/ObjDefF.h"
#include "config/model/ProjectFileReader.h"
#include "config/objedit/tests/ObjEditTestSupport.h"
#include "controls/ModalRun.h"
#include "testsupport/qt/TypingFields.h"
#include "testsupport/windows/ObjDefFControls.h"

#include "testsupport/config/FixedHeaderFillers.h"
#include "testsupport/config/QueuedPrompts.h"
#include "common/qt/Clock.h"
#include "testsupport/qt/TempXdg.h"
#include "config/model/NewObject.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/TypeTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

class ObjDefF : public ::testing::Test {
protected:
    ObjDefF() {
        PrepareTypedModel(m, prompts);
        lamp = CreateNewObject(m, PlanNewObject(u"Licht_Flur"_s, u"Schalter"_s), u"Licht im Flur"_s);
        evening = CreateNewObject(m, PlanNewObject(u"Abend"_s, u"Makro"_s), {});
        // The macro holds the lamp's name as plain text. After a rename to "Flurlicht" this line
        // has to read "-Flurlicht einschalten".
        evening->AnwList.add(u"-Licht_Flur einschalten"_s);
        m.MakroTimeList.add(u"Mo;22:00;Abend"_s);
        m.AnwSimList.add(u"1;08:00;09:00;Licht_Flur;"_s);
        m.GroupList.add(u"Licht"_s);
        // The project knows two groups but the lamp joins just "Licht", which leaves "Flur" free
        // for the tests to add.
        m.GroupList.add(u"Flur"_s);
        lamp->Groups.add(u"Licht"_s);
    }
    ~ObjDefF() override {
        m.setPrompts(nullptr);
    }
    // Saves and restores the changed flag around the writer, so a snapshot can be taken between
    // two checks of that flag.
    std::string bytes() {
        const bool changed = m.ProjectChanged;
        std::string out = ProjectFileBytes(m, s, u"Haus"_s);
        m.ProjectChanged = changed;
        return out;
    }
    TDefStart start(int page, int code = 0, QChar mode = u' ') {
        TDefStart d;
        d.Page = static_cast<std::uint8_t>(page);
        d.Code = code;
        d.Mode = mode;
        return d;
    }

    // The folders are declared first so that they exist before the model is built and outlast it;
    // the prompt queue likewise outlives the model.
    TempXdgFolders xdg;
    QueuedPrompts prompts;
    ProjectModel m{FixedFillers('a', 'b')};
    ProgramSettings s;
    PPSObj lamp, evening;
};

// Page 1 by itself does not open the macro tab for a switch: with code 0 it lands on tab 0, with
// code 1 or 2 on tab 1. The rename button is missing in the two rows with mode 'C' and present in
// those with a blank mode.
TEST_F(ObjDefF, OpensAtThePageTheCallerAsksFor) {
    struct Row {
        int page, code;
        QChar mode;
        int tab;
        bool rename;
    };
    for (const Row& r : {Row{0, 0, u' ', 0, true}, Row{1, 0, u' ', 0, true}, Row{2, 0, u' ', 1, true},
                         Row{4, 0, u'C', 3, false}, Row{1, 2, u'C', 1, false}, Row{1, 1, u' ', 1, true}}) {
        SCOPED_TRACE(testing::Message() << r.page << '/' << r.code);
        TObjDefF f(m, lamp, start(r.page, r.code, r.mode));
        f.show();
        EXPECT_EQ(ObjDefFControls(f).PageControl->currentIndex(), r.tab);
        EXPECT_EQ(ObjDefFControls(f).ChangeNameBt->isVisible(), r.rename);
    }
    // For the object named "init", page 1 leads to the macro page even with code 0. The editor is
    // not shown, so the constructor alone has chosen the page.
    TObjDefF init(m, CreateNewObject(m, PlanNewObject(u"init"_s, {}), {}), start(1));
    EXPECT_EQ(ObjDefFControls(init).PageControl->currentWidget(), ObjDefFControls(init).MakroPg);
    TObjDefF f(m, lamp, start(0));
    // isVisible() is true only for a widget whose parents are shown as well, so the checks below
    // need the editor on screen.
    f.show();
    EXPECT_FALSE(ObjDefFControls(f).SpecialActionEd->isVisible());
    EXPECT_EQ(f.windowTitle(), u"Objekt bearbeiten"_s);
    EXPECT_EQ(ObjDefFControls(f).ObjNamLb->text(), u"Licht_Flur"_s);
    EXPECT_EQ(ObjDefFControls(f).ObjTypBox->currentText(), u"Schalter"_s);
    EXPECT_EQ(ObjDefFControls(f).ObjDescrEdt->text(), u"Licht im Flur"_s);
    EXPECT_GE(ObjDefFControls(f).StartObjCBox->count(), 2); // the switch's states
    EXPECT_FALSE(ObjDefFControls(f).edVUnit->isVisible());
    EXPECT_TRUE(ObjDefFControls(f).InputExecCB->isChecked());
    // A double click on the description field brings up the panel with the special values.
    QTest::mouseDClick(ObjDefFControls(f).ObjDescrEdt, Qt::LeftButton);
    EXPECT_TRUE(ObjDefFControls(f).pnSpecVals->isVisible());
    ObjDefFControls(f).edRoomCode->setText(u"R12"_s);
    picture(f, u"TObjDefF-general"_s);
    ObjDefFControls(f).PageControl->setCurrentWidget(ObjDefFControls(f).MakroPg);
    picture(f, u"TObjDefF-macro-switch"_s);
}

// The type box is locked for dimmer and colour-lamp channels and while modules
// are locked; sensor value codes lock the start value with its fixed text.
TEST_F(ObjDefF, TypeBoxAndStartValueLockedByCodesAndRights) {
    // The device codes are tried with no rights taken away and the masks with device code 0, so
    // each row has a single cause. Masks 1 and 2 lock the box, 0x80 does not.
    struct Row {
        int devCode, accessMask;
        bool typeBox;
    } rows[] = {{1250, 0, false}, {1260, 0, false}, {1400, 0, false}, {1405, 0, false},
                {0, 0, true},     {0, 1, false},    {0, 2, false},    {0, 0x80, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.devCode << '/' << r.accessMask);
        lamp->DevCode = r.devCode;
        TObjDefF f(m, lamp, start(0));
        f.setAccessMask(r.accessMask);
        f.show();
        EXPECT_EQ(ObjDefFControls(f).ObjTypBox->isEnabled(), r.typeBox);
    }
    lamp->DevCode = 0;

    const PPSObj humidity = CreateNewObject(m, PlanNewObject(u"Feuchte"_s, u"Zahl"_s), {});
    // With this code the box shows the fixed "0.0" although the object holds "12".
    humidity->ValCode = 151;
    humidity->StartVal = u"12"_s;
    {
        TObjDefF f(m, humidity, start(0));
        f.show();
        EXPECT_FALSE(ObjDefFControls(f).StartObjCBox->isEnabled());
        EXPECT_EQ(ObjDefFControls(f).StartObjCBox->currentText(), u"0.0"_s);
        picture(f, u"TObjDefF-start-value-locked"_s);
    }
    // The same object now shows its own "12" again, so the locked editor before it displayed "0.0"
    // without writing it to the object.
    humidity->ValCode = 50;
    TObjDefF f(m, humidity, start(0));
    f.show();
    EXPECT_TRUE(ObjDefFControls(f).StartObjCBox->isEnabled());
    EXPECT_EQ(ObjDefFControls(f).StartObjCBox->currentText(), u"12"_s);
}

// A multi-mode channel: the type the user picks sets the device's value type and
// code, not the type the editor opens with.
TEST_F(ObjDefF, AMultiModeChannelFollowsThePickedType) {
    const PPSModul module = CreateModule(m, u"HM_1"_s);
    lamp->DeviceP = AddDevice(m, module, u"HM_1_1"_s);
    // Pairs of type and value type, joined by '&'. Picking "TuerFenster" selects the pair
    // "TuerFenster=STATE", so the channel's value type becomes "STATE".
    lamp->DeviceP->MultiMode = u"Taster=PRESS&TuerFenster=STATE&Default=PRESS"_s;
    // Object and channel start with the same code 7; both must move to 10 together when the type
    // is picked.
    lamp->DevCode = lamp->DeviceP->DevCode = 7;
    TObjDefF f(m, lamp, start(0));
    f.show();
    EXPECT_EQ(lamp->DevCode, 7); // opening changes nothing
    EXPECT_TRUE(lamp->DeviceP->ValueType.isEmpty());
    // Qt emits textActivated for a user's choice, not for a change made by program, so the test
    // emits it by hand.
    emit ObjDefFControls(f).ObjTypBox->textActivated(u"TuerFenster"_s);
    EXPECT_EQ(lamp->DevCode, 10);
    EXPECT_EQ(lamp->DeviceP->DevCode, 10);
    EXPECT_EQ(lamp->DeviceP->ValueType, u"STATE"_s);
    EXPECT_EQ(lamp->AllVal, 0);
}

// Follows one long editing session up to OK. A refused rename comes first, to show that it does
// not stand in the way of a later valid one.
TEST_F(ObjDefF, RenameAndFieldsTakeEffectOnOkEverywhere) {
    TObjDefF f(m, lamp, start(0));
    f.show();
    // "Abend" is already the macro's name, so this attempt must end in the message and no rename.
    prompts.inputs.push_back(u"Abend"_s);
    ObjDefFControls(f).ChangeNameBt->click();
    EXPECT_EQ(prompts.messages, QStringList({u"Es gibt schon ein Objekt mit diesem Namen!"_s}));
    prompts.inputs.push_back(u"Flurlicht"_s);
    ObjDefFControls(f).ChangeNameBt->click();
    EXPECT_EQ(ObjDefFControls(f).ObjNamLb->text(), u"Flurlicht"_s);
    // Setting the index makes the box show the type, and the signal after it makes the editor
    // react; neither does the work of the other.
    ObjDefFControls(f).ObjTypBox->setCurrentIndex(ObjDefFControls(f).ObjTypBox->findText(u"Zahl"_s));
    emit ObjDefFControls(f).ObjTypBox->textActivated(u"Zahl"_s);
    EXPECT_TRUE(ObjDefFControls(f).edVUnit->isVisibleTo(&f));
    ObjDefFControls(f).edVUnit->setText(u"%"_s);
    // A blank room code is filled from the location on OK: "Haus; Flur" becomes "R=HA;N=FL", built
    // from the first two letters of each part in capitals.
    ObjDefFControls(f).edRoomCode->setText(u"  "_s);
    ObjDefFControls(f).edLocation->setText(u"Haus; Flur"_s);
    // An emptied description is replaced by the object's name on OK, and it is the new name
    // "Flurlicht" that is used.
    ObjDefFControls(f).ObjDescrEdt->clear();
    ObjDefFControls(f).HistoryCB->setChecked(true);
    // Nothing is selected in the group list yet, so the button can only report that. The Delete
    // key then removes "Licht" once row 0 is selected.
    ObjDefFControls(f).DelGroupBt->click();
    EXPECT_EQ(prompts.messages.last(), u"Kein Eintrag ausgewählt"_s);
    ObjDefFControls(f).GroupLB->setCurrentRow(0);
    QTest::keyClick(ObjDefFControls(f).GroupLB, Qt::Key_Delete);
    emit ObjDefFControls(f).GroupsCB->textActivated(u"Flur"_s);
    // The second choice of the same group must not add it again: the list ends as "Flur" once.
    emit ObjDefFControls(f).GroupsCB->textActivated(u"Flur"_s);
    // Cleared right before the click, so that the flag checked below was set by OK and not by an
    // earlier step.
    m.ProjectChanged = false;
    ObjDefFControls(f).OKBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(m.ProjectChanged);
    EXPECT_EQ(lamp->ObjNam, u"Flurlicht"_s);
    EXPECT_TRUE(m.ObjList.contains(u"Flurlicht"_s));
    EXPECT_EQ(evening->AnwList.text(0), u"-Flurlicht einschalten"_s);
    EXPECT_EQ(m.AnwSimList.text(0), u"1;08:00;09:00;Flurlicht;"_s);
    EXPECT_EQ(lamp->ObjTyp, u"Zahl"_s);
    EXPECT_EQ(lamp->ObjArt, u'N');
    EXPECT_EQ(lamp->VUnit, u"%"_s);
    EXPECT_EQ(lamp->Location, u"Haus; Flur"_s);
    EXPECT_EQ(lamp->RoomCode, u"R=HA;N=FL"_s);
    EXPECT_EQ(lamp->ObjDescr, u"Flurlicht"_s);
    EXPECT_EQ(lamp->Groups.texts(), QStringList({u"Flur"_s}));
    EXPECT_TRUE(lamp->History);
    EXPECT_TRUE(lamp->EditChanged);
}

TEST_F(ObjDefF, CancelAfterChangesLeavesTheProjectByteEqual) {
    // Both files carry the same save time.
    const QDateTime now = QDateTime::currentDateTime();
    setClock([now] { return now; });
    struct RestoreClock {
        // Runs on every way out of the test, so the frozen clock does not leak into the tests that
        // follow.
        ~RestoreClock() { setClock({}); }
    } restoreClock;
    const std::string before = bytes();
    // The flag is remembered instead of assumed, since building the project in the fixture may
    // already have set it.
    const bool changedBefore = m.ProjectChanged;
    TObjDefF f(m, lamp, start(0));
    f.show();
    prompts.inputs.push_back(u"Flurlicht"_s);
    ObjDefFControls(f).ChangeNameBt->click();
    // Several types are picked in a row, so Cancel has to return to the state before the first
    // pick and not just undo the last one. Exactly one message may come out of the three picks.
    for (const QString& type : {u"Jalousie"_s, u"Raumthermostat"_s, u"Knopf"_s}) {
        ObjDefFControls(f).ObjTypBox->setCurrentIndex(ObjDefFControls(f).ObjTypBox->findText(type));
        emit ObjDefFControls(f).ObjTypBox->textActivated(type);
    }
    EXPECT_EQ(prompts.messages, QStringList({u"Dieser Typ kann nur mit entsprechender Hardware verwendet werden."_s}));
    ObjDefFControls(f).ObjDescrEdt->setText(u"anders"_s);
    ObjDefFControls(f).edRoomCode->setText(u"R1"_s);
    ObjDefFControls(f).UnUsedCB->setChecked(true);
    ObjDefFControls(f).edLocation->setText(u"Küche"_s);
    emit ObjDefFControls(f).GroupsCB->textActivated(u"Flur"_s);
    ObjDefFControls(f).CancelBtn->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(m.ProjectChanged, changedBefore);
    // The byte comparison covers the whole written project; the checks after it name the parts
    // most likely to be left behind, such as the renamed reference in the macro.
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(lamp->ObjNam, u"Licht_Flur"_s);
    EXPECT_EQ(evening->AnwList.text(0), u"-Licht_Flur einschalten"_s);
    EXPECT_EQ(lamp->Groups.texts(), QStringList({u"Licht"_s}));
}

TEST_F(ObjDefF, ButtonsTakeTheirResetTimeAndVisualisationAction) {
    const PPSObj button = CreateNewObject(m, PlanNewObject(u"Klingel"_s, u"Taster"_s), {});
    {
        TObjDefF f(m, button, start(0));
        f.show();
        EXPECT_TRUE(ObjDefFControls(f).SpecialActionEd->isVisible());
        EXPECT_EQ(ObjDefFControls(f).SpecialActionLb->text(), u"Reset-Zeit in Sekunden"_s);
        // The text before "->" is the time and the text after it the unit: "5->s" is stored as 5
        // in AllVal and "s" in VUnit, and bit 0 of BitInfos is set. The next editor puts the two
        // together again as "5->s".
        ObjDefFControls(f).SpecialActionEd->setText(u"5->s"_s);
        ObjDefFControls(f).OKBtn->click();
    }
    EXPECT_EQ(button->AllVal, 5);
    EXPECT_EQ(button->VUnit, u"s"_s);
    EXPECT_EQ(button->BitInfos & 1, 1);
    TObjDefF again(m, button, start(0));
    EXPECT_EQ(ObjDefFControls(again).SpecialActionEd->text(), u"5->s"_s);
    // The same field changes its meaning with the type: for "Knopf" it holds a visualisation
    // action, which is stored in TypInfo without the surrounding blanks.
    ObjDefFControls(again).ObjTypBox->setCurrentIndex(ObjDefFControls(again).ObjTypBox->findText(u"Knopf"_s));
    emit ObjDefFControls(again).ObjTypBox->textActivated(u"Knopf"_s);
    EXPECT_EQ(ObjDefFControls(again).SpecialActionLb->text(), u"Visualisierungs-Aktion"_s);
    ObjDefFControls(again).SpecialActionEd->setText(u" Erdgeschoss "_s);
    ObjDefFControls(again).OKBtn->click();
    EXPECT_EQ(button->ObjArt, u'B');
    EXPECT_EQ(button->TypInfo, u"Erdgeschoss"_s);
}

// Return in every field of every page of the object editor, opened on the example
// home's living-room light: OK or nothing; never "Namen ändern" (its prompt would be
// recorded) nor any other window.
TEST(ObjDefFOnTheExampleHome, ReturnOnEveryPageIsOkOrNothingAndNeverRenames) {
    TempXdgFolders xdg;
    QueuedPrompts prompts;
    ProjectModel home;
    PrepareTypedModel(home, prompts);
    home.InitDayList();
    ProgramSettings s;
    ASSERT_EQ(LoadProjectFile(home, s, QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG")),
              LoadResult::Loaded)
        << prompts.all().toStdString();
    // Messages from loading are dropped, because the loop below treats a recorded message as a
    // failure.
    prompts.clear();
    TPSObj* light = home.ObjList.find(u"Licht_Wohnzimmer"_s);
    ASSERT_NE(light, nullptr);
    QStringList opened;
    // Dialogs run through the hook are noted by title and answered as rejected, so an unexpected
    // one is reported instead of blocking the test.
    SetModalHook([&opened](QDialog& d) {
        opened << d.windowTitle();
        return int(QDialog::Rejected);
    });
    int tried = 0;
    for (int page = 0; page < 4; ++page) {
        // The number of fields is known only once an editor exists, so count starts at 1 to let
        // the first pass in and is then corrected. With three fields k runs through 0, 1 and 2;
        // with none, the break below ends the page.
        for (int k = 0, count = 1; k < count; ++k) {
            // Return may close the editor through OK, so each field gets a fresh one.
            TObjDefF f(home, light->OwnP, TDefStart{});
            f.show();
            auto* pages = ObjDefFControls(f).PageControl;
            pages->setCurrentIndex(page);
            const QList<QWidget*> fields = TypingFields(*pages->currentWidget());
            count = static_cast<int>(fields.size());
            if (k >= count) break;
            if (k == 0) picture(f, u"return-page-"_s + QString::number(page));
            SCOPED_TRACE((pages->tabText(page) + u' ' + FieldName(*fields[k])).toStdString());
            fields[k]->setFocus();
            QTest::keyClick(fields[k], Qt::Key_Return);
            ++tried;
            EXPECT_TRUE(prompts.proposals.isEmpty()) << "a name was asked for";
            EXPECT_TRUE(opened.isEmpty()) << opened.join(u'|').toStdString();
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.all().toStdString();
            // An editor that is closed without being accepted fails here, which rules out Return
            // acting as Cancel.
            EXPECT_TRUE(f.isVisible() || f.result() == QDialog::Accepted);
            EXPECT_EQ(light->ObjNam, u"Licht_Wohnzimmer"_s);
            // The records are emptied after each field, so that one failure is not reported again
            // for the next.
            prompts.proposals.clear();
            prompts.clear();
            opened.clear();
        }
    }
    // The hook refers to the local list of titles and must be removed before that list goes out of
    // scope.
    SetModalHook({});
    // Guards against a pass in which hardly any field was found and so nothing was tried.
    EXPECT_GT(tried, 8);
}

} // namespace

} // namespace quintor
