// The object editor with its time-table and visualisation pages: where it opens
// on the latter, the time-table lock of the security levels, and Cancel.
#include "config/objedit/tests/ObjEditTestSupport.h"
#include "config/objedit/ObjDefF.h"
#include "testsupport/windows/ObjDefFControls.h"

#include "common/qt/Clock.h"
#include "testsupport/qt/TempXdg.h"
#include "config/model/NewObject.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/TypeTables.h"
#include "testsupport/config/FixedHeaderFillers.h"
#include "testsupport/config/QueuedPrompts.h"
#include "config/objedit/DeviceBindingPanel.h"
#include "config/objedit/DeviceF.h"
#include "config/objedit/SelectModuleF.h"
#include "config/objedit/TimeTablePage.h"
#include "config/objedit/VisuPage.h"
#include "config/objedit/tests/ObjEditControls.h"
#include "controls/ClockInpE.h"
#include "testsupport/qt/ScriptedDialogs.h"
#include "testsupport/qt/WindowChild.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Every test here edits the same lamp: two representations, "Standard" at index 0 and "Gross" at
// index 1, and two placements that refer to them by name. The expected row numbers in the tests
// rest on that order, so a form or placement added in front shifts them.
class ObjDefFPages : public ::testing::Test {
protected:
    ObjDefFPages() {
        PrepareTypedModel(m, prompts);
        for (const QString& name : {u"Wohnen"_s, u"Keller"_s}) {
            auto* v = new TViewInfo;
            v->Name = name;
            m.ViewList.add(name, v);
        }
        lamp = CreateNewObject(m, PlanNewObject(u"Licht_Flur"_s, u"Schalter"_s), u"Licht im Flur"_s);
        // Whatever creation put into the two lists is dropped first, so that the calls for index 0
        // and then index 1 fill known places.
        lamp->VisuForm.clear();
        lamp->Plan.clear();
        int w = 0, h = 0;
        SetVisuFormDefaults(m, lamp, 0, u"Standard"_s, u'I', false, w, h);
        SetVisuFormDefaults(m, lamp, 1, u"Gross"_s, u'Q', false, w, h);
        lamp->Plan.push_back({u"Wohnen"_s, u"Standard"_s, 5, 5, 80, 40});
        lamp->Plan.push_back({u"Keller"_s, u"Gross"_s, 10, 10, 120, 60});
    }
    ~ObjDefFPages() override {
        m.setPrompts(nullptr);
    }
    // Writing the project must not disturb what a test observes, so the changed flag is put back
    // to its earlier value once the bytes are made.
    std::string bytes() {
        const bool changed = m.ProjectChanged;
        std::string out = ProjectFileBytes(m, s, u"Haus"_s);
        m.ProjectChanged = changed;
        return out;
    }
    static TDefStart start(int page, int code) {
        TDefStart d;
        d.Page = static_cast<std::uint8_t>(page);
        d.Code = code;
        return d;
    }

    // Members are destroyed in reverse order: the model goes before the prompt queue it was
    // prepared with, and the temporary folders go last.
    TempXdgFolders xdg;
    QueuedPrompts prompts;
    ProjectModel m{FixedFillers('a', 'b')};
    ProgramSettings s;
    PPSObj lamp;
};

// The indexes are handed over before show(), and the list rows are read afterwards. In the second
// row, representation 0 and view 1 are asked for; placement 1 names "Gross", which is
// representation 1, so the display row becomes 1.
TEST_F(ObjDefFPages, OpensAtTheRepresentationAndViewAskedFor) {
    // A view of -1 in the expected columns means that no row is selected. The display row has no
    // such case: with nothing usable asked for it falls back to 0.
    struct Row {
        int page, code, visuIdx, viewIdx;
        bool visuPage;
        int display, view;
        bool viewsEnabled;
    } rows[] = {
        {4, 0, 1, -1, true, 1, -1, true},  // the device editors: a representation
        {4, 0, 0, 1, true, 1, 1, true},    // the view's representation wins
        {1, 1, 1, 0, false, 0, 0, false},  // the view editor: macro page, views fixed
        {0, 0, -2, -2, false, 0, -1, true}, // nothing asked for
        {0, 0, 7, 9, true, 0, -1, true},   // indexes beyond the lists are ignored
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.page << '/' << r.code << ' ' << r.visuIdx << '/' << r.viewIdx);
        TObjDefF f(m, lamp, start(r.page, r.code));
        f.SetViewAndVisuIdx(r.visuIdx, r.viewIdx);
        f.show();
        EXPECT_EQ(ObjDefFControls(f).PageControl->currentWidget() == ObjDefFControls(f).VisuPg, r.visuPage);
        EXPECT_EQ(ObjDefFControls(f).visuPage()->displayList()->currentRow(), r.display);
        EXPECT_EQ(ObjDefFControls(f).visuPage()->viewList()->currentRow(), r.view);
        EXPECT_EQ(ObjDefFControls(f).visuPage()->viewList()->isEnabled(), r.viewsEnabled);
        // Cancel ends this editor before the next row opens another one on the same lamp.
        ObjDefFControls(f).CancelBtn->click();
    }
    // -1 for an object without representation: "Standard" is made and shown.
    lamp->VisuForm.clear();
    // The placements go with the forms, as they name representations that no longer exist.
    lamp->Plan.clear();
    TObjDefF f(m, lamp, start(4, 0));
    f.SetViewAndVisuIdx(-1, -1);
    f.show();
    EXPECT_EQ(ObjDefFControls(f).PageControl->currentWidget(), ObjDefFControls(f).VisuPg);
    // The new representation is read from the lamp itself while the editor is still open. The size
    // is asserted because the next line indexes the list.
    ASSERT_EQ(lamp->VisuForm.size(), 1u);
    EXPECT_EQ(lamp->VisuForm[0].VisuName, u"Standard"_s);
    EXPECT_EQ(ObjDefFControls(f).visuPage()->displayList()->currentRow(), 0);
    picture(f, u"TObjDefF-visualisation"_s);
}

// Whether "Alle löschen" (all) or "Eintrag &löschen" (not all) is enabled.
bool deleteButtons(TObjDefF& f, bool all) {
    // The buttons are matched by their full text, including the ampersand of the shortcut, so a
    // changed caption or shortcut ends in the failure below.
    for (QPushButton* b : ObjDefFControls(f).timeTablePage()->findChildren<QPushButton*>())
        if (b->text() == (all ? u"Alle löschen"_s : u"Eintrag &löschen"_s)) return b->isEnabled();
    // Returning false alone would satisfy a caller that expects a disabled button; the recorded
    // failure makes the test fail anyway.
    ADD_FAILURE() << "no delete button";
    return false;
}

// Bit 0x80 alone decides the lock: 0x7F sets the seven bits below it and leaves the table usable,
// while 0x0FFFFFFF contains it and locks.
TEST_F(ObjDefFPages, LockedTimeTablesAreLockedWheneverThePageIsShown) {
    struct Row {
        int mask;
        bool locked;
    } rows[] = {{0, false}, {0x80, true}, {0x7F, false}, {0x0FFFFFFF, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mask);
        TObjDefF f(m, lamp, start(0, 0));
        f.setAccessMask(r.mask);
        f.show();
        // The lock disables the controls but keeps the tab, so the page must still be reachable
        // here.
        ASSERT_TRUE(ObjDefFControls(f).PageControl->isTabVisible(ObjDefFControls(f).PageControl->indexOf(ObjDefFControls(f).ZeitTabPg)));
        ObjDefFControls(f).PageControl->setCurrentWidget(ObjDefFControls(f).ZeitTabPg);
        EXPECT_EQ(ObjDefFControls(f).timeTablePage()->grid()->isEnabled(), !r.locked);
        EXPECT_EQ(deleteButtons(f, true), !r.locked);
        if (r.locked) {
            EXPECT_FALSE(deleteButtons(f, false));
            // Selecting a cell by program does not undo the lock.
            ObjDefFControls(f).timeTablePage()->selectCell(1, 1);
            EXPECT_FALSE(deleteButtons(f, false));
            picture(f, u"TObjDefF-time-table-locked"_s);
        }
    }
    // With the general and the macro page hidden the time table opens first, locked.
    TObjDefF f(m, lamp, start(0, 0));
    // 0xB0 is 0x80 for the lock plus 0x30. This editor is not shown, so the page change and the
    // lock must already be in place when setAccessMask returns.
    f.setAccessMask(0xB0);
    EXPECT_EQ(ObjDefFControls(f).PageControl->currentWidget(), ObjDefFControls(f).ZeitTabPg);
    EXPECT_FALSE(ObjDefFControls(f).timeTablePage()->grid()->isEnabled());
}

TEST_F(ObjDefFPages, CancelPutsBackWhatTheTimeTableAndVisualisationPagesChanged) {
    const QDateTime now = QDateTime::currentDateTime();
    // The time is captured by value, so both snapshots are written with the same clock reading and
    // differ only if the project does.
    setClock([now] { return now; });
    struct RestoreClock {
        // A destructor resets the clock even when a failed ASSERT leaves the test early; otherwise
        // later tests would run with the frozen time.
        ~RestoreClock() { setClock({}); }
    } restoreClock;
    // This entry belongs to the starting state, so it has to be added before the first snapshot is
    // taken.
    lamp->timeTable().add(u"an;Täglich;07:00:00;"_s);
    const std::string before = bytes();
    TObjDefF f(m, lamp, start(4, 0));
    f.show();
    TVisuPage& visu = *ObjDefFControls(f).visuPage();
    // Representations: one more, one deleted, another output form.
    prompts.inputs.push_back(u"Klein"_s);
    // The click asks for a name, which is why "Klein" is queued beforehand.
    child<QAbstractButton>(visu, "NewVisuBT")->click();
    visu.outputForm()->button(1)->click();
    visu.displayList()->setCurrentRow(0);
    child<QAbstractButton>(visu, "DelVisuBt")->click();
    // Placements: one removed, the other connected to another representation.
    visu.viewList()->setCurrentRow(0);
    child<QAbstractButton>(visu, "RemoveViewBt")->click();
    // Row 0 is selected again because removing the first placement moved the second one up.
    visu.viewList()->setCurrentRow(0);
    visu.displayList()->setCurrentRow(1);
    child<QAbstractButton>(visu, "ConnectViewBt")->click();
    // Time table: a second row and the first deleted.
    TTimeTablePage& times = *ObjDefFControls(f).timeTablePage();
    ObjDefFControls(f).PageControl->setCurrentWidget(ObjDefFControls(f).ZeitTabPg);
    // Column 1 takes the day and column 2 the time. Row 1 lies just below the one existing entry,
    // so filling it creates the second entry.
    times.selectCell(1, 1);
    times.dayBox()->setCurrentIndex(times.dayBox()->findText(u"Sonntag"_s));
    times.selectCell(1, 2);
    // The digits are typed without separators, as a user would enter 12:00:00.
    QTest::keyClicks(times.clockEdit(), u"120000"_s);
    times.selectCell(0, 1);
    child<QAbstractButton>(times, "DelBtn")->click();
    // Without this check the test would also pass if none of the clicks had any effect. It also
    // shows that the edits reach the project before the editor is closed.
    ASSERT_NE(bytes(), before);
    ObjDefFControls(f).CancelBtn->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(lamp->TimeTabList->texts(), QStringList{u"an;Täglich;07:00:00;"_s});
    ASSERT_EQ(lamp->VisuForm.size(), 2u);
    EXPECT_EQ(lamp->Plan[1].VisuName, u"Gross"_s);
}

// Unlike the page edits, a device binding survives Cancel. The project must then count as changed,
// although the editor itself was rejected.
TEST_F(ObjDefFPages, CancelKeepsABindingMadeAndMarksTheProjectChanged) {
    const PPSModul module = CreateModule(m, u"Aktor_Flur"_s);
    module->AdrS = u"LEQ0007"_s;
    // Type and flag start at 0 and false, so the values 1 and true at the end can only come from
    // what the test does.
    lamp->HdwTyp = 0;
    m.ProjectChanged = false;
    TObjDefF f(m, lamp, start(0, 0));
    f.show();
    auto* panel = f.findChild<TDeviceBindingPanel*>();
    ASSERT_TRUE(panel);
    // One click on the connect button leads through two dialogs, module choice and then device.
    // Their answers must be queued in that order before the click; a dialog of another class makes
    // the dynamic_cast throw.
    ScriptedDialogs dialogs;
    dialogs.expect([](QDialog& d) {
        auto& chooser = dynamic_cast<TfmSelectModule&>(d);
        TfmSelectModuleControls(chooser).modules()->setCurrentRow(0);
        child<QAbstractButton>(chooser, "btOK")->click();
    });
    dialogs.expect([](QDialog& d) {
        auto& device = dynamic_cast<TfmDevice&>(d);
        TfmDeviceControls(device).channelEdit()->setText(u"2"_s);
        device.kindBox()->setCurrentIndex(0); // "Aktor"
        child<QAbstractButton>(device, "btOK")->click();
    });
    child<QAbstractButton>(*panel, "btConnectToHdw")->click();
    ASSERT_TRUE(lamp->DeviceP);
    ObjDefFControls(f).CancelBtn->click();
    ASSERT_TRUE(lamp->DeviceP);
    // The address joins that of the module and the channel typed in: "LEQ0007" and "2" give
    // "LEQ0007:2".
    EXPECT_EQ(lamp->DeviceP->AdrS, u"LEQ0007:2"_s);
    EXPECT_EQ(lamp->DeviceP->HdwTyp, 1);
    EXPECT_EQ(lamp->HdwTyp, 1); // the object and its channel agree
    EXPECT_TRUE(m.ProjectChanged);
}

} // namespace

} // namespace quintor
