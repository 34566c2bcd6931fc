// The analog sensor editor: units, value ranges through the macro editor and
// their order, channel changes and renames, addresses, the composite editors'
// channel ranges; projects saved and read back.

#include "config/compositeedit/CompositeEditors.h"
#include "config/hmanalog/AnalogSensorEditor.h"
#include "config/hmanalog/tests/AnalogSensorFixture.h"
#include "testsupport/qt/TableRow.h"
#include "controls/FloatInp.h"
#include "controls/ModalRun.h"
#include "testsupport/qt/WindowChild.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quintor {

using analogrules::RangeRow;
using namespace Qt::StringLiterals;

namespace {

class AnalogSensorEditorTest : public AnalogSensorFixture {};

// Follows ranges through their whole life: listed, added, deleted, saved and read back. The macro
// gets 20,0 before -5,0, so the first check already needs the sorting.
TEST_F(AnalogSensorEditorTest, RangesListedSortedAndWrittenByTheMacroEditor) {
    PPSModul module = addModule(u"Wetter"_s, 6601,
                                {{"Temp", u'N', "TEMPERATURE", "TEMPERATURE"}, {"Feuchte", u'N', "HUMIDITY", "HUMIDITY"}});
    TPSObj& temp = *module->DeviceList[0]->ObjP;
    // The ranges have to be in the macro before the window opens, as ShowChannel reads them when
    // Init runs.
    addRange(temp, u"20,0"_s, u"30,0"_s);
    addRange(temp, u"-5,0"_s, u"0,0"_s);
    auto editor = open(module);
    EXPECT_EQ(editor->ranges(), (QList<RangeRow>{{u"-5,0"_s, u"0,0"_s}, {u"20,0"_s, u"30,0"_s}, {}}));
    EXPECT_EQ(child<QLabel>(*editor, "EinheitLb")->text(), u"°C"_s);
    EXPECT_EQ(child<QLabel>(*editor, "ValNameLb")->text(), u"Werte in "_s);

    // A new range goes through the macro editor and takes its place by the lower bound.
    child<TFloatInp>(*editor, "FloatInpFrom")->setText(u"10"_s);
    child<TFloatInp>(*editor, "FloatInpTo")->setText(u"15,5"_s);
    child<QPushButton>(*editor, "NewRangeBtn")->click();
    EXPECT_EQ(rangesEdited, 1);
    // The typed 10 comes back as 10,0: the table shows what the macro editor returned, not what
    // was typed.
    EXPECT_EQ(editor->ranges(),
              (QList<RangeRow>{{u"-5,0"_s, u"0,0"_s}, {u"10,0"_s, u"15,5"_s}, {u"20,0"_s, u"30,0"_s}, {}}));
    // The fields are cleared once a range is taken; after a refusal they keep their text.
    EXPECT_TRUE(child<QLineEdit>(*editor, "FloatInpFrom")->text().isEmpty());
    picture(*editor, u"TAnalogSensorF"_s);

    // Deleting a range removes its block from the macro at once.
    PickTableRow(*editor, "SteGrid", 1);
    // PickTableRow counts from 1: row 1 is the range from -5,0.
    child<QPushButton>(*editor, "DelRangeBtn")->click();
    EXPECT_EQ(editor->ranges(), (QList<RangeRow>{{u"10,0"_s, u"15,5"_s}, {u"20,0"_s, u"30,0"_s}, {}}));
    // The empty last row holds no range: deleting it changes nothing.
    PickTableRow(*editor, "SteGrid", 3);
    child<QPushButton>(*editor, "DelRangeBtn")->click();
    EXPECT_EQ(editor->ranges().size(), 3);
    ClickChild(*editor, "OKBtn");
    EXPECT_TRUE(model.ProjectChanged);

    // Saved and read back: the blocks are in the macro, listed sorted again.
    const QString file = saveProject();
    ProjectModel reread;
    QueuedPrompts rereadPrompts;
    reread.setPrompts(&rereadPrompts);
    ProgramSettings rereadSettings;
    ASSERT_EQ(LoadProjectFile(reread, rereadSettings, file), LoadResult::Loaded);
    ASSERT_EQ(reread.ModulList.count(), 1);
    DevEditServices rereadServices{reread, rereadSettings};
    TAnalogSensorF reopened(rereadServices);
    // The channel range is left to the request's defaults; the first channel is shown, which is
    // the one with the ranges.
    reopened.Init({.module = reread.ModulList.object(0)->ModulP, .modId = 6601});
    EXPECT_EQ(reopened.ranges(), (QList<RangeRow>{{u"10,0"_s, u"15,5"_s}, {u"20,0"_s, u"30,0"_s}, {}}));
    // rereadPrompts is declared after reread and so destroyed before it; the pointer is taken out
    // while both still exist.
    reread.setPrompts(nullptr);
}

// Both fields are filled before the click, and NewRangeBtnClick checks the bounds ahead of any
// change to the table or the macro. Each case has one bad bound, so the column in the message
// tells which was found.
TEST_F(AnalogSensorEditorTest, ANonNumericBoundIsRefusedBeforeTheMacroEditor) {
    PPSModul module = addModule(u"Regen"_s, 6620, {{"Regenmenge", u'N', "RAIN_COUNTER", "RAIN_COUNTER"}});
    auto editor = open(module);
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {{"-", "5", "Ungültiges Zahlenformat in Spalte 1"},
                 {"", "5", "Ungültiges Zahlenformat in Spalte 1"},
                 {"1", "", "Ungültiges Zahlenformat in Spalte 2"}};
    // The same window serves all cases, so a row left behind by one would fail the next.
    for (const auto& c : cases) {
        child<TFloatInp>(*editor, "FloatInpFrom")->setText(QString::fromLatin1(c.from));
        child<TFloatInp>(*editor, "FloatInpTo")->setText(QString::fromLatin1(c.to));
        ClickChild(*editor, "NewRangeBtn");
        ASSERT_FALSE(prompts.messages.isEmpty());
        EXPECT_EQ(prompts.messages.last(), QString::fromUtf8(c.message)) << c.from << " " << c.to;
        // The table stays as it was (its one empty row); the typed bounds stay in
        // their fields to be corrected.
        EXPECT_EQ(editor->ranges(), QList<RangeRow>{RangeRow{}}) << c.from << " " << c.to;
        EXPECT_EQ(child<TFloatInp>(*editor, "FloatInpFrom")->text(), QString::fromLatin1(c.from));
        EXPECT_EQ(child<TFloatInp>(*editor, "FloatInpTo")->text(), QString::fromLatin1(c.to));
    }
    EXPECT_EQ(rangesEdited, 0);
    // The macro is untouched as well: the refusal came before the hook that writes range blocks.
    EXPECT_TRUE(module->DeviceList[0]->ObjP->AnwList.isEmpty());
    EXPECT_EQ(child<QLabel>(*editor, "EinheitLb")->text(), u"l/m2"_s);
}

// Two channels have a value type with a unit. BRIGHTNESS is not among those types, and as an
// upper-case value name it gives no unit either, so label and unit are empty.
TEST_F(AnalogSensorEditorTest, UnitsFollowTheChannelsValueType) {
    PPSModul module = addModule(u"Kombi"_s, 6650,
                                {{"Sonne", u'N', "SUNSHINEDURATION", "SUNSHINEDURATION"},
                                 {"Spannung", u'F', "VOLTAGE", "VOLTAGE"},
                                 {"Helligkeit", u'N', "BRIGHTNESS", "BRIGHTNESS"}});
    auto editor = open(module);
    auto* channels = child<QComboBox>(*editor, "ChannelCB");
    const char* units[] = {"Stunden", "V", ""};
    for (int i = 0; i < 3; ++i) {
        // Index 0 is already current, so the first step changes nothing and checks what Init
        // showed; the others go through ChannelChange.
        channels->setCurrentIndex(i);
        EXPECT_EQ(editor->shownChannel(), i);
        EXPECT_EQ(child<QLabel>(*editor, "EinheitLb")->text(), QString::fromUtf8(units[i]));
        EXPECT_EQ(child<QLabel>(*editor, "ValNameLb")->text(), i < 2 ? u"Werte in "_s : QString());
    }
}

// Checks both directions: under each mask the widgets listed with it are disabled and the others
// in the list stay enabled. Mask 0 disables none of them.
TEST_F(AnalogSensorEditorTest, RightsDisableWhatTheyProtect) {
    PPSModul module = addModule(u"Klima"_s, 6601,
                                {{"Temp", u'N', "TEMPERATURE", "TEMPERATURE"}, {"Feuchte", u'N', "HUMIDITY", "HUMIDITY"}});
    const QStringList all{u"SteGrid"_s,   u"FloatInpFrom"_s, u"FloatInpTo"_s, u"NewRangeBtn"_s, u"WorkAnwBtn"_s,
                          u"DelRangeBtn"_s, u"MakroBtn"_s,   u"ObjNamEdt"_s,  u"ModNamEdt"_s,   u"Memo1"_s,
                          u"LocationEd"_s, u"ChannelCB"_s,  u"ObjDescrEdt"_s};
    const struct {
        int mask;
        QStringList disabled;
    } cases[] = {
        {0x00, {}},
        {0x10, {u"SteGrid"_s, u"FloatInpFrom"_s, u"FloatInpTo"_s, u"NewRangeBtn"_s, u"WorkAnwBtn"_s, u"DelRangeBtn"_s,
                u"MakroBtn"_s, u"ObjNamEdt"_s}},
        {0x20, {u"MakroBtn"_s}},
        {0x02, {u"ObjNamEdt"_s, u"ModNamEdt"_s, u"Memo1"_s, u"LocationEd"_s, u"ChannelCB"_s}},
        {0x04, {u"ObjDescrEdt"_s}},
    };
    for (const auto& c : cases) {
        // The mask is set before the window opens, because ShowChannel applies the rights.
        services.accessRightsMask = c.mask;
        auto editor = open(module);
        for (const QString& name : all) {
            QWidget* w = editor->findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name.toStdString();
            EXPECT_EQ(w->isEnabled(), !c.disabled.contains(name)) << c.mask << " " << name.toStdString();
        }
    }
}

// Covers three cases of listing: TEMPERATURE by value name, Feuchte by object name as its kind U
// is no number, and Taupunkt by object name for want of a value name.
TEST_F(AnalogSensorEditorTest, RenamedChannelListedByObjectNameIsFoundAgain) {
    PPSModul module = addModule(u"Klima"_s, 6601,
                                {{"Temp", u'N', "TEMPERATURE", "TEMPERATURE"},
                                 {"Feuchte", u'U', "HUMIDITY", "HUMIDITY"},
                                 {"Taupunkt", u'F', "", "TEMPERATURE"}});
    // Another object whose macro calls Feuchte: renaming the channel's object has to change this
    // line too.
    PPSObj user = CreateObj(model, u"Anzeige"_s, true, false);
    user->AnwList.add(u"-"_s + QChar(28) + u"Makro aufrufen Feuchte"_s);
    auto editor = open(module);
    auto* channels = child<QComboBox>(*editor, "ChannelCB");
    ASSERT_EQ(channels->count(), 3);
    EXPECT_EQ(channels->itemText(0), u"TEMPERATURE"_s);
    EXPECT_EQ(channels->itemText(1), u"Feuchte"_s); // not a number: listed by its object name
    EXPECT_EQ(channels->itemText(2), u"Taupunkt"_s);

    channels->setCurrentIndex(1);
    ASSERT_EQ(editor->shownChannel(), 1);
    auto* name = child<QLineEdit>(*editor, "ObjNamEdt");
    name->setText(u"Feuchte_Bad"_s);
    // Leaving the channel is what stores the new name; setText alone leaves the object as it was.
    channels->setCurrentIndex(2);
    EXPECT_EQ(editor->shownChannel(), 2);
    EXPECT_EQ(module->DeviceList[1]->ObjP->ObjNam, u"Feuchte_Bad"_s);
    EXPECT_EQ(user->AnwList.text(0), u"-"_s + QChar(28) + u"Makro aufrufen Feuchte_Bad"_s);

    // The renamed channel's entry still leads to it.
    EXPECT_EQ(channels->itemText(1), u"Feuchte_Bad"_s);
    // Going back would fail if entries were searched by the old text, as the name Feuchte is gone.
    channels->setCurrentIndex(1);
    EXPECT_EQ(editor->shownChannel(), 1);
    EXPECT_EQ(name->text(), u"Feuchte_Bad"_s);
    channels->setCurrentIndex(0);
    EXPECT_EQ(editor->shownChannel(), 0);
}

// Feuchte already names the second channel's object, so CheckObjName refuses it for the first one.
// The channel list had moved to entry 1 and must return to 0.
TEST_F(AnalogSensorEditorTest, ARefusedNameKeepsTheChannel) {
    PPSModul module = addModule(u"Klima"_s, 6601,
                                {{"Temp", u'N', "TEMPERATURE", "TEMPERATURE"}, {"Feuchte", u'N', "HUMIDITY", "HUMIDITY"}});
    auto editor = open(module);
    auto* channels = child<QComboBox>(*editor, "ChannelCB");
    child<QLineEdit>(*editor, "ObjNamEdt")->setText(u"Feuchte"_s);
    channels->setCurrentIndex(1);
    EXPECT_EQ(prompts.messages.last(), u"Es gibt schon ein Objekt mit diesem Namen!"_s);
    EXPECT_EQ(editor->shownChannel(), 0);
    EXPECT_EQ(channels->currentIndex(), 0);
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, u"Temp"_s);
    // OK with the refused name stores nothing and stays open.
    ClickChild(*editor, "OKBtn");
    // OKBtnClick returned before accept, so the result is still 0.
    EXPECT_EQ(editor->result(), 0);
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, u"Temp"_s);
}

// The address warning comes once per entering of the field by the user, not again
// each time a closing message box gives the focus back.
TEST_F(AnalogSensorEditorTest, TheAddressWarningComesOncePerEnteringOfTheField) {
    PPSModul module = addModule(u"Klima"_s, 6601, {{"Temp", u'N', "TEMPERATURE", "TEMPERATURE"}});
    auto editor = open(module);
    auto* address = child<QLineEdit>(*editor, "AdressEd");
    // Opening may already have shown messages; only those from the events below count.
    prompts.messages.clear();
    // Of the focus-in events only those by Tab and mouse raise the count; coming back after a
    // window change or a popup does not, and neither does leaving the field.
    const struct {
        QEvent::Type type;
        Qt::FocusReason reason;
        int warnings; // shown so far
    } steps[] = {
        {QEvent::FocusIn, Qt::TabFocusReason, 1},           {QEvent::FocusOut, Qt::ActiveWindowFocusReason, 1},
        {QEvent::FocusIn, Qt::ActiveWindowFocusReason, 1}, {QEvent::FocusOut, Qt::PopupFocusReason, 1},
        {QEvent::FocusIn, Qt::PopupFocusReason, 1},        {QEvent::FocusOut, Qt::TabFocusReason, 1},
        {QEvent::FocusIn, Qt::MouseFocusReason, 2},
    };
    for (const auto& step : steps) {
        QFocusEvent event(step.type, step.reason);
        // The event is sent straight to the field, so the test does not depend on a real window
        // having the focus.
        QCoreApplication::sendEvent(address, &event);
        EXPECT_EQ(prompts.messages.size(), step.warnings) << "focus reason " << step.reason;
    }
    EXPECT_TRUE(prompts.messages.value(0).startsWith(u"Achtung! Die Adresse darf nur"_s));
}

TEST_F(AnalogSensorEditorTest, ChannelAddressMovesTheModuleAndASavedProjectHoldsIt) {
    auto* gateway = new THdwInterface;
    gateway->Name = u"CCU"_s;
    model.HdwInterfList.add(gateway->Name, gateway);
    PPSModul module = addModule(u"Wetter"_s, 6601,
                                {{"Temp", u'N', "TEMPERATURE", "TEMPERATURE"}, {"Feuchte", u'N', "HUMIDITY", "HUMIDITY"}});
    // An unknown gateway leaves InterfCB without a selection, and storing must not wipe it.
    module->DeviceList[1]->HdwInterf = u"Gateway2"_s; // not among the project's gateways
    auto editor = open(module);
    EXPECT_EQ(child<QComboBox>(*editor, "InterfCB")->currentText(), u"CCU"_s);
    child<QLineEdit>(*editor, "AdressEd")->setText(u"NEW0000009:1"_s);
    // Changing the channel stores the first address; the module and the second channel follow
    // before the second is shown, so its field reads NEW0000009:2.
    child<QComboBox>(*editor, "ChannelCB")->setCurrentIndex(1);
    EXPECT_EQ(module->AdrS, u"NEW0000009"_s);
    EXPECT_EQ(child<QLineEdit>(*editor, "AdressEd")->text(), u"NEW0000009:2"_s);
    EXPECT_EQ(child<QComboBox>(*editor, "InterfCB")->currentIndex(), -1);
    // An address without ':' moves nothing.
    child<QLineEdit>(*editor, "AdressEd")->setText(u"ODD"_s);
    ClickChild(*editor, "OKBtn");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(module->AdrS, u"NEW0000009"_s);
    EXPECT_EQ(module->DeviceList[1]->HdwInterf, u"Gateway2"_s);
    // The saved file holds both: the moved address and ODD, stored as typed.
    EXPECT_EQ(savedValues(u"DAS="_s), (QStringList{u"NEW0000009:1"_s, u"ODD"_s}));
}

// The second channel starts without ':' and so gets its number from its place in the module: index
// 1 gives :2. The first keeps its :1.
TEST_F(AnalogSensorEditorTest, ChangeAddressRebuildsEveryChannel) {
    PPSModul module = addModule(u"Wetter"_s, 6601,
                                {{"Temp", u'N', "TEMPERATURE", "TEMPERATURE"}, {"Feuchte", u'N', "HUMIDITY", "HUMIDITY"}});
    module->DeviceList[1]->AdrS = u"ABC0001234"_s;
    auto editor = open(module);
    // The answers are queued before the click because the questions are asked while click() runs.
    prompts.answers.push_back(MessageAnswer::Yes);
    prompts.inputs.push_back(u"XYZ0000001"_s);
    child<QPushButton>(*editor, "ChangeAddrBt")->click();
    EXPECT_EQ(module->AdrS, u"XYZ0000001"_s);
    EXPECT_EQ(module->SerNo, u"XYZ0000001"_s);
    EXPECT_EQ(module->DeviceList[0]->AdrS, u"XYZ0000001:1"_s);
    EXPECT_EQ(module->DeviceList[1]->AdrS, u"XYZ0000001:2"_s);
    EXPECT_EQ(child<QLineEdit>(*editor, "AdressEd")->text(), u"XYZ0000001:1"_s);
    // No changes the address not.
    prompts.answers.push_back(MessageAnswer::No);
    child<QPushButton>(*editor, "ChangeAddrBt")->click();
    EXPECT_EQ(module->AdrS, u"XYZ0000001"_s);
}

// With one channel ModNamEdt is hidden, so StoreChannel, run by OK, gives the module the object's
// name along with the object itself.
TEST_F(AnalogSensorEditorTest, SingleChannelObjectNamesTheModule) {
    PPSModul module = addModule(u"Thermo"_s, 6660, {{"Thermo", u'N', "TEMPERATURE", "TEMPERATURE"}});
    auto editor = open(module);
    EXPECT_TRUE(child<QLineEdit>(*editor, "ModNamEdt")->isHidden());
    child<QLineEdit>(*editor, "ObjNamEdt")->setText(u"Aussen"_s);
    ClickChild(*editor, "OKBtn");
    EXPECT_EQ(module->Name, u"Aussen"_s);
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, u"Aussen"_s);
}

// Opens the editor the way a composite editor does, on part of a module. Of the four channels the
// one at 0 lies outside the range 1..5, and 4 and 5 are beyond the end.
TEST_F(AnalogSensorEditorTest, CompositeEditorOpensItOnItsChannelRange) {
    PPSModul module = addModule(u"Schalter"_s, 6003,
                                {{"Aktor", u'U', "STATE", "STATE"}, {"Leistung", u'N', "POWER", "POWER"},
                                 {"Spannung", u'N', "VOLTAGE", "VOLTAGE"}, {"Strom", u'N', "", "CURRENT"}});
    QStringList shown;
    // The hook stands in for the user while the window is modal: it reads the channel list and
    // presses OK itself.
    SetModalHook([&](QDialog& dialog) {
        auto* editor = qobject_cast<TAnalogSensorF*>(&dialog);
        if (!editor) return int(QDialog::Rejected);
        auto* channels = editor->findChild<QComboBox*>(u"ChannelCB"_s);
        for (int i = 0; i < channels->count(); ++i)
            shown << channels->itemText(i);
        picture(*editor, u"TAnalogSensorF-range"_s);
        ClickChild(*editor, "OKBtn");
        return editor->result();
    });
    const ChannelEditorHook hook = [this](const ChannelEditorRequest& r) {
        if (r.kind != ChannelEditorKind::AnalogSensor) return 0;
        return OpenAnalogSensorEditor(services, r.module, r.minChannel, r.maxChannel, r.mode, r.modId, r.owner);
    };
    auto shell = CreateCompositeEditor(model, folder.path(), 6999, module, hook);
    ASSERT_TRUE(shell);
    shell->findChild<QPushButton*>(u"SwitchSensorsBt"_s)->click(); // "Messwerte": analog sensors 1..5
    // The hook refers to shown and to this test, so it is taken out before they go.
    SetModalHook({});
    // A range lists value names whatever the object's kind; channels beyond the module are left out.
    EXPECT_EQ(shown, (QStringList{u"POWER"_s, u"VOLTAGE"_s, u"Strom"_s}));
    // The module keeps its name although OK stored a channel: with four devices ModNamEdt is not
    // hidden.
    EXPECT_EQ(module->Name, u"Schalter"_s);
    // Both ends of the number range and the lone 6660 belong to the editor; the neighbours 6600
    // and 6651 do not.
    EXPECT_TRUE(IsAnalogSensorEditor(6601) && IsAnalogSensorEditor(6650) && IsAnalogSensorEditor(6660));
    EXPECT_FALSE(IsAnalogSensorEditor(6652) || IsAnalogSensorEditor(6651) || IsAnalogSensorEditor(6600));
}

} // namespace

} // namespace quintor
