// The HomeMatic actor editor: channel names and renames, value choices, the
// address change, single-channel modules and channel ranges, the climate panel
// with its profiles, and the picture panel's shapes choosing the channel.

#include "testsupport/qt/WindowChild.h"
#include "config/devedit/SwitchTable.h"
#include "config/hmactor/ActorEditors.h"
#include "config/hmactor/ManageHeatProfsF.h"
#include "config/hmactor/tests/ActorFixture.h"
#include "controls/EActPanel.h"
#include "controls/ExtInpEdt.h"
#include "config/model/ObjectOperations.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace quintor {

namespace {

// Tests the actor editor through its widgets: a test builds a module in the model, opens the
// editor on it, drives child controls found by object name, and then checks the model, the saved
// project lines and the recorded messages. A channel's name and climate values reach the model
// when the channel is switched or OK is pressed, so the checks on them follow one of these steps.
// Questions and input dialogs are answered from lists in prompts, which must be filled before the
// click that asks. Access rights and callbacks in services are set before the editor opens.
class BinAktorTest : public ActorFixture {
protected:
    // Both limits at -1 open the whole module; otherwise they are zero-based indexes into
    // DeviceList, both included. The editor is shown because isVisible() on a child is true only
    // while its window is shown. The returned pointer owns the editor.
    std::unique_ptr<TBinAktorF> open(const PPSModul& module, int minChannel = -1, int maxChannel = -1) {
        auto editor = CreateBinAktorF(services, module, nullptr, minChannel, maxChannel);
        editor->show();
        return editor;
    }
    // A refused OK leaves the editor open and the click itself reports nothing, so tests look at
    // isVisible() or result() afterwards.
    static void clickOK(const QWidget& window) { child<QPushButton>(window, "OKBtn")->click(); }
    static QStringList items(const QComboBox& box) {
        QStringList texts;
        for (int i = 0; i < box.count(); ++i)
            texts << box.itemText(i);
        return texts;
    }
};

// Switching the channel runs a name check just as OK does. A refusal sets the spin box back to 1
// and leaves the typed name in the field for correction, while the object keeps its old name.
TEST_F(BinAktorTest, RenamingToAnotherObjectsNameIsRefusedAndKeepsTheChannel) {
    PPSModul module = addModule(QStringLiteral("Licht"), 6001, 3);
    auto editor = open(module);
    auto* name = child<TExtInpEdt>(*editor, "ObjNamEdt");
    auto* channel = child<QSpinBox>(*editor, "AktChannelSE");
    EXPECT_EQ(name->text(), QStringLiteral("Licht_1"));
    name->setText(QStringLiteral("Licht_3"));
    channel->setValue(2);
    // The whole list is compared, so setting the spin box back to 1 must not raise a second
    // message.
    EXPECT_EQ(prompts.messages, QStringList({QStringLiteral("Es gibt schon ein Objekt mit diesem Namen!")}));
    EXPECT_EQ(channel->value(), 1);
    EXPECT_EQ(name->text(), QStringLiteral("Licht_3"));
    clickOK(*editor);
    EXPECT_TRUE(editor->isVisible()); // OK checks the name as well
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, QStringLiteral("Licht_1"));
    // The channel's own name is no duplicate, so returning to it lets the switch to channel 2
    // through.
    name->setText(QStringLiteral("Licht_1"));
    channel->setValue(2);
    EXPECT_EQ(name->text(), QStringLiteral("Licht_2"));
}

// Licht_1 and LICHT_1 differ in letter case alone, so the duplicate check must not take the
// channel's own object for another one. The rule names both channels to show that the rename
// replaces Licht_1 in the macro text and leaves Licht_2 as it is.
TEST_F(BinAktorTest, TheSameNameInOtherLetterCaseIsTakenIntoTheSavedMacroLines) {
    PPSModul module = addModule(QStringLiteral("Licht"), 6001, 2);
    PPSObj rule = CreateObj(model, QStringLiteral("Regel"), true, false);
    rule->ObjArt = u'M';
    rule->AnwList.add(QStringLiteral("-wenn Licht_2 eingeschaltet dann Licht_1 ausschalten"));
    auto editor = open(module);
    child<TExtInpEdt>(*editor, "ObjNamEdt")->setText(QStringLiteral("LICHT_1"));
    clickOK(*editor);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, QStringLiteral("LICHT_1"));
    EXPECT_TRUE(model.ProjectChanged);
    const QStringList lines = savedProjectLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("*P=wenn Licht_2 eingeschaltet dann LICHT_1 ausschalten")))
        << lines.filter(QStringLiteral("wenn")).join(u'\n').toStdString();
    // Only the descriptions keep the old text.
    for (const QString& line : lines.filter(QStringLiteral("Licht_1")))
        EXPECT_TRUE(line.startsWith(QStringLiteral("OD=")) || line.startsWith(QStringLiteral("DBez="))) << line.toStdString();
}

TEST_F(BinAktorTest, TemperatureValuesAreListedInHalfDegrees) {
    PPSModul module = addModule(QStringLiteral("Heizung"), 6101, 2, 10000, 1);
    auto editor = open(module);
    auto* table = child<TSwitchTable>(*editor, "SwitchTable");
    const QStringList values = items(*child<QComboBox>(*table, "ValCB"));
    // Half-degree steps from 6,0 to 30,0 give (30 - 6) / 0,5 + 1 = 49 entries. The ASSERT ends the
    // test before front(), at() and back() can run on an empty list.
    ASSERT_EQ(values.size(), 49);
    EXPECT_EQ(values.front(), QStringLiteral("6,0"));
    EXPECT_EQ(values.at(1), QStringLiteral("6,5"));
    EXPECT_EQ(values.back(), QStringLiteral("30,0"));
    EXPECT_FALSE(table->hasDurationColumn());
    // The column comes first and counts from 0, the row second and counts from 1. These three
    // calls fill row 1 with value, day and time, which is stored as one text with a semicolon
    // after each field.
    table->setCell(0, 1, QStringLiteral("21,5"));
    table->setCell(1, 1, QStringLiteral("Montag"));
    table->setCell(2, 1, QStringLiteral("06:30:00"));
    table->setCell(0, 2, QStringLiteral("18,0")); // no day: not stored
    picture(*editor, QStringLiteral("BinAktorF"));
    clickOK(*editor);
    EXPECT_EQ(module->DeviceList[0]->ObjP->timeTable().texts(), QStringList({QStringLiteral("21,5;Montag;06:30:00;")}));
}

TEST_F(BinAktorTest, ValueListsAndHeaderByValCode) {
    // The number of values does not decide the duration column: ValCode 2 and 6 both offer two
    // values, yet only 2 has the column.
    const struct {
        int valCode;
        int count;
        const char* header;
        bool duration;
    } cases[] = {{31, 101, "", false}, {40004, 5, "Wert", false}, {2, 2, "", true}, {6, 2, "", false}};
    for (const auto& c : cases) {
        // The modules of all four cases live in one model, so the ValCode goes into the name to
        // keep them distinct: M31, M40004, M2 and M6.
        PPSModul module = addModule(QStringLiteral("M") + QString::number(c.valCode), 6001, 2, c.valCode);
        auto editor = open(module);
        auto* table = child<TSwitchTable>(*editor, "SwitchTable");
        EXPECT_EQ(child<QComboBox>(*table, "ValCB")->count(), c.count) << c.valCode;
        EXPECT_EQ(child<QTableWidget>(*table, "SteGrid")->horizontalHeaderItem(0)->text(), QString::fromLatin1(c.header)) << c.valCode;
        EXPECT_EQ(table->hasDurationColumn(), c.duration) << c.valCode;
    }
}

// The new address replaces the part before the colon. A channel part is kept, though 3456 reaches
// the saved lines as 345, and a channel without a colon gets its index in DeviceList plus one, so
// DeviceList[1] becomes channel 2.
TEST_F(BinAktorTest, AddressChangeGivesChannelsWithoutColonTheirNumber) {
    PPSModul module = addModule(QStringLiteral("Licht"), 6001, 3);
    module->DeviceList[1]->AdrS = QStringLiteral("KEQ0000001");  // no ':'
    module->DeviceList[2]->AdrS = QStringLiteral("KEQ0000001:3456"); // a long channel part
    auto editor = open(module);
    auto* address = child<QLineEdit>(*editor, "AdressEd");
    EXPECT_EQ(address->text(), QStringLiteral("KEQ0000001:1"));
    // The button asks for confirmation first and for the address second, so one answer and one
    // input are prepared. The module's AdrS and SerNo change at once, before OK is pressed.
    prompts.answers = {MessageAnswer::Yes};
    prompts.inputs = {QStringLiteral("NEQ0000009")};
    child<QPushButton>(*editor, "ChangeAddrBt")->click();
    EXPECT_EQ(address->text(), QStringLiteral("NEQ0000009:1"));
    EXPECT_EQ(module->AdrS, QStringLiteral("NEQ0000009"));
    EXPECT_EQ(module->SerNo, QStringLiteral("NEQ0000009"));
    clickOK(*editor);
    EXPECT_EQ(savedValues(QStringLiteral("DAS=")), QStringList({QStringLiteral("NEQ0000009:1"), QStringLiteral("NEQ0000009:2"),
                                                               QStringLiteral("NEQ0000009:345")}));

    // Answered No, or the input cancelled: nothing changes.
    auto again = open(module);
    prompts.answers = {MessageAnswer::No};
    child<QPushButton>(*again, "ChangeAddrBt")->click();
    prompts.answers = {MessageAnswer::Yes};
    // std::nullopt is a cancelled input, as distinct from an entered text.
    prompts.inputs = {std::nullopt};
    child<QPushButton>(*again, "ChangeAddrBt")->click();
    EXPECT_EQ(module->AdrS, QStringLiteral("NEQ0000009"));
    EXPECT_EQ(module->DeviceList[1]->AdrS, QStringLiteral("NEQ0000009:2"));
}

// Vorhanden is taken by a module, so the refusal comes from the module name check, and the field
// returns to the old name instead of keeping the typed one. An accepted name goes to the module,
// its object and its device alike, which is why the separate module name field is hidden.
TEST_F(BinAktorTest, ASingleChannelModuleShowsNoSpinAndItsObjectNameNamesTheModule) {
    PPSModul module = addModule(QStringLiteral("Stehlampe"), 6001, 1);
    CreateModule(model, QStringLiteral("Vorhanden"));
    auto editor = open(module);
    EXPECT_TRUE(child<QSpinBox>(*editor, "AktChannelSE")->isHidden());
    EXPECT_TRUE(child<QLineEdit>(*editor, "ModNamEdt")->isHidden());
    auto* name = child<TExtInpEdt>(*editor, "ObjNamEdt");
    name->setText(QStringLiteral("Vorhanden"));
    clickOK(*editor);
    EXPECT_EQ(prompts.messages,
              QStringList({QStringLiteral("Der neue Modulname existiert schon und kann daher nicht verwendet werden.")}));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Stehlampe"));
    name->setText(QStringLiteral("Flurlampe"));
    clickOK(*editor);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(module->Name, QStringLiteral("Flurlampe"));
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, QStringLiteral("Flurlampe"));
    EXPECT_EQ(module->DeviceList[0]->DevNam, QStringLiteral("Flurlampe"));
}

// An imported single-channel module whose object has another name than the module:
// leaving the name field names the module by its object, and OK takes it unchanged;
// Cancel gives the module its old name back.
TEST_F(BinAktorTest, AnUnchangedObjectNameLeavesTheModuleNameAndCancelKeepsIt) {
    PPSModul module = addModule(QStringLiteral("Stehlampe"), 6001, 1);
    module->Name = QStringLiteral("_KEQ0000001");
    // Name was assigned directly, and the lookup in ModulList further down goes by name, so the
    // list has to be brought in line first.
    RefreshModulNames(model);
    auto editor = open(module);
    auto* name = child<TExtInpEdt>(*editor, "ObjNamEdt");
    EXPECT_EQ(name->text(), QStringLiteral("Stehlampe"));
    emit name->editingFinished(); // the focus leaves the field on the way to OK
    clickOK(*editor);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(module->Name, QStringLiteral("_KEQ0000001"));

    auto again = open(module);
    auto* field = child<TExtInpEdt>(*again, "ObjNamEdt");
    field->setText(QStringLiteral("Leselampe"));
    // QLineEdit's setText() does not emit editingFinished, so the test sends it. The module is
    // renamed at this point, before OK, and that is what Cancel has to undo.
    emit field->editingFinished();
    EXPECT_EQ(module->Name, QStringLiteral("Leselampe"));
    child<QPushButton>(*again, "CancelBtn")->click();
    EXPECT_EQ(again->result(), QDialog::Rejected);
    EXPECT_EQ(module->Name, QStringLiteral("_KEQ0000001"));
    // Restoring the Name field is not enough: the module list must find the module under the old
    // name as well.
    EXPECT_EQ(model.ModulList.find(QStringLiteral("_KEQ0000001")), module.get());
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, QStringLiteral("Stehlampe"));

    // Escape as Cancel
    auto third = open(module);
    auto* third_field = child<TExtInpEdt>(*third, "ObjNamEdt");
    third_field->setText(QStringLiteral("Leselampe"));
    emit third_field->editingFinished();
    // QDialog by default turns Escape into reject() without a click on CancelBtn, so the old name
    // must come back on that path too.
    QTest::keyClick(third.get(), Qt::Key_Escape);
    EXPECT_EQ(module->Name, QStringLiteral("_KEQ0000001"));
}

TEST_F(BinAktorTest, AChannelRangeOfACompositeModuleLeavesTheModuleName) {
    PPSModul module = addModule(QStringLiteral("Kombi"), 6001, 4);
    // The limits are indexes, so the range holds DeviceList[2] and DeviceList[3], the objects
    // Kombi_3 and Kombi_4. The spin box counts from 1 within the range: its value 2 is index 2 + 2
    // - 1 = 3.
    auto range = open(module, 2, 3);
    auto* channel = child<QSpinBox>(*range, "AktChannelSE");
    EXPECT_FALSE(channel->isHidden());
    EXPECT_EQ(channel->maximum(), 2);
    auto* name = child<TExtInpEdt>(*range, "ObjNamEdt");
    EXPECT_EQ(name->text(), QStringLiteral("Kombi_3"));
    channel->setValue(2);
    EXPECT_EQ(name->text(), QStringLiteral("Kombi_4"));
    clickOK(*range);

    // A range of one channel hides the spin box as a single-channel module does. The module still
    // has four channels, so the new object name must not become the module's name.
    auto single = open(module, 1, 1);
    EXPECT_TRUE(child<QSpinBox>(*single, "AktChannelSE")->isHidden());
    child<TExtInpEdt>(*single, "ObjNamEdt")->setText(QStringLiteral("Zweiter"));
    clickOK(*single);
    EXPECT_EQ(module->Name, QStringLiteral("Kombi"));
    EXPECT_EQ(module->DeviceList[1]->ObjP->ObjNam, QStringLiteral("Zweiter"));
}

TEST_F(BinAktorTest, ClimateChannelsKeepTheirActuatorsAndAnEmptyLinkStartsAtZero) {
    PPSModul actors = addModule(QStringLiteral("Pumpe"), 6001, 1);
    // The test sets HdwTyp on this object alone, and Pumpe is the one name offered besides the
    // blank entry; the channels of Raum do not appear.
    actors->DeviceList[0]->ObjP->HdwTyp = 1;
    PPSModul module = addModule(QStringLiteral("Raum"), 6001, 2, 1, 10010);
    // Field 1 fills HeatActorCB, field 2 HeatProfSE and field 4 CoolProfSE. Field 3 is empty and
    // must keep its place when the text is written back.
    module->DeviceList[0]->ExtHdwInfo = QStringLiteral("Pumpe;3;;5");
    auto editor = open(module);
    auto* panel = child<QWidget>(*editor, "BinActorPn");
    auto* heat = child<QComboBox>(*editor, "HeatActorCB");
    auto* heatProfile = child<QSpinBox>(*editor, "HeatProfSE");
    auto* coolProfile = child<QSpinBox>(*editor, "CoolProfSE");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(items(*heat), QStringList({QString(), QStringLiteral("Pumpe")}));
    EXPECT_EQ(heat->currentText(), QStringLiteral("Pumpe"));
    EXPECT_EQ(heatProfile->value(), 3);
    EXPECT_EQ(coolProfile->value(), 5);
    picture(*editor, QStringLiteral("BinAktorF-climate"));
    heatProfile->setValue(4);
    // The switch writes the shown values to DeviceList[0] and then loads DeviceList[1]. Its empty
    // link must reset the controls, or Pumpe and the profiles 4 and 5 would carry over to the
    // second channel.
    child<QSpinBox>(*editor, "AktChannelSE")->setValue(2);
    EXPECT_EQ(module->DeviceList[0]->ExtHdwInfo, QStringLiteral("Pumpe;4;;5"));
    EXPECT_EQ(heat->currentIndex(), 0);
    EXPECT_EQ(heatProfile->value(), 0);
    EXPECT_EQ(coolProfile->value(), 0);
    clickOK(*editor);
    // The second channel is written although nothing was entered: blank actuators and zero
    // profiles give ;0;;0.
    EXPECT_EQ(module->DeviceList[1]->ExtHdwInfo, QStringLiteral(";0;;0"));
}

TEST_F(BinAktorTest, ProfilesButtonEditsTheSettingsProfiles) {
    PPSModul module = addModule(QStringLiteral("Raum"), 6001, 1, 1, 10012);
    model.EinstData.HeatProfs = QStringLiteral("-0,5/+0,5;");
    auto editor = open(module);
    QStringList opened;
    // The hook operates the profiles window and returns its result, so it must be set before the
    // click. It captures locals by reference, so no modal window may open between the end of this
    // body and TearDown, which clears the hook.
    SetModalHook([&](QDialog& dialog) {
        opened << dialog.windowTitle();
        EXPECT_EQ(dialog.parent(), editor.get());
        auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("HeatProfGd"));
        EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("-0,5"));
        dialog.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
        return dialog.result();
    });
    child<QPushButton>(*editor, "ManageProfsBt")->click();
    EXPECT_EQ(opened, QStringList({QStringLiteral("Profile für Temperatursteuerung über Schaltaktoren ")}));
    // OK with the table as shown writes nothing: the stored text stays as it was.
    EXPECT_EQ(model.EinstData.HeatProfs, QStringLiteral("-0,5/+0,5;"));
}

TEST_F(BinAktorTest, APictureShapeShowsItsChannel) {
    PPSModul module = addModule(QStringLiteral("Licht"), 6001, 4);
    auto editor = open(module);
    TEActPanel* panel = child<TEActPanel>(*editor, "ActPanel");
    for (int i = 0; i < 4; ++i)
        panel->AddShape(TShapeBtnRec{});
    // Shapes count from 0 in the order they were added and channels from 1, so shape 2 selects
    // channel 3, Licht_3.
    panel->pressShape(2);
    panel->releaseShape(2);
    auto* name = child<TExtInpEdt>(*editor, "ObjNamEdt");
    EXPECT_EQ(name->text(), QStringLiteral("Licht_3"));
    emit panel->ShapeButton(1, 1001); // the panel reports a long press
    EXPECT_EQ(name->text(), QStringLiteral("Licht_2"));
    // Shape 2 would select Licht_3, so the unchanged Licht_2 shows that the report was ignored.
    emit panel->ShapeButton(2, 0); // a report with another panel's id
    EXPECT_EQ(name->text(), QStringLiteral("Licht_2"));
}

TEST_F(BinAktorTest, TheAddressWarningShowsOnEveryEntryTheGatewayWarningOnce) {
    auto* gateway = new THdwInterface;
    gateway->Name = QStringLiteral("CCU");
    gateway->SysID = 6000;
    model.HdwInterfList.add(gateway->Name, gateway);
    PPSModul module = addModule(QStringLiteral("Licht"), 6001, 2);
    module->DeviceList[0]->HdwInterf = QStringLiteral("CCU");
    auto editor = open(module);
    auto* gatewayBox = child<QComboBox>(*editor, "InterfCB");
    auto* address = child<QLineEdit>(*editor, "AdressEd");
    EXPECT_EQ(gatewayBox->currentText(), QStringLiteral("CCU"));
    // sendEvent() delivers the event before it returns, so the event can live on the stack.
    // Sending it directly also lets the test choose the focus reason.
    const auto enter = [](QWidget* field, Qt::FocusReason reason) {
        QFocusEvent in(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(field, &in);
    };
    // Entering by Tab and by mouse both count. Two rounds give one gateway warning and two address
    // warnings, in the order gateway, address, address.
    for (int i = 0; i < 2; ++i) {
        enter(gatewayBox, Qt::TabFocusReason);
        enter(address, Qt::MouseFocusReason);
    }
    // This event must add nothing to the count of 3; otherwise closing the warning would bring it
    // up again.
    enter(address, Qt::ActiveWindowFocusReason); // back from the message itself
    ASSERT_EQ(prompts.messages.size(), 3);
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Achtung! Das Interface")));
    EXPECT_TRUE(prompts.messages[1].startsWith(QStringLiteral("Achtung! Die Adresse")));
    EXPECT_EQ(prompts.messages[2], prompts.messages[1]);
}

TEST_F(BinAktorTest, AGatewayMissingFromTheListIsKept) {
    auto* gateway = new THdwInterface;
    gateway->Name = QStringLiteral("CCU");
    model.HdwInterfList.add(gateway->Name, gateway);
    PPSModul module = addModule(QStringLiteral("Licht"), 6001, 2);
    module->DeviceList[0]->HdwInterf = QStringLiteral("Alt");
    module->HdwInterf = QStringLiteral("Alt");
    auto editor = open(module);
    // Index -1 means that no entry is selected, because Alt is not in the list. OK must then leave
    // the stored names alone instead of overwriting them with a blank selection.
    EXPECT_EQ(child<QComboBox>(*editor, "InterfCB")->currentIndex(), -1);
    clickOK(*editor);
    EXPECT_EQ(module->DeviceList[0]->HdwInterf, QStringLiteral("Alt"));
    EXPECT_EQ(module->HdwInterf, QStringLiteral("Alt"));
}

} // namespace

namespace {

TEST_F(BinAktorTest, OKRefusesAModuleNameAnotherModuleHolds) {
    CreateModule(model, QStringLiteral("Keller"));
    PPSModul module = addModule(QStringLiteral("Licht"), 6001, 2);
    auto editor = open(module);
    auto* moduleName = child<QLineEdit>(*editor, "ModNamEdt");
    // Module names are compared without regard to letter case, so keller collides with Keller.
    moduleName->setText(QStringLiteral("keller"));
    clickOK(*editor);
    EXPECT_EQ(prompts.messages,
              QStringList({QStringLiteral("Der neue Modulname existiert schon und kann daher nicht verwendet werden.")}));
    EXPECT_TRUE(editor->isVisible());
    // A refused module name is reset in its field, unlike a duplicate object name, which stays
    // there.
    EXPECT_EQ(moduleName->text(), QStringLiteral("Licht"));
    moduleName->setText(QStringLiteral("Licht Flur"));
    clickOK(*editor);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(module->Name, QStringLiteral("Licht Flur"));
}

TEST_F(BinAktorTest, ModuleSpecificFieldsAndRights) {
    PPSModul chime = addModule(QStringLiteral("Gong"), 6312, 2);
    auto chimeEditor = open(chime);
    auto* table = child<TSwitchTable>(*chimeEditor, "SwitchTable");
    EXPECT_TRUE(table->isVisible());
    // For module id 6312 the table shows on channel 1 and hides on channel 2, so its visibility
    // must follow the channel switch.
    child<QSpinBox>(*chimeEditor, "AktChannelSE")->setValue(2);
    EXPECT_FALSE(table->isVisible());

    PPSModul keys = addModule(QStringLiteral("Tasten"), 6320, 2);
    // The module id 6320 and the mask 0x80 apply together here, so the checks below hold for the
    // combination. The object name stays editable.
    services.accessRightsMask = 0x80;
    auto keysEditor = open(keys);
    EXPECT_TRUE(child<QPushButton>(*keysEditor, "ChangeAddrBt")->isHidden());
    EXPECT_FALSE(child<QLineEdit>(*keysEditor, "AdressEd")->isEnabled());
    EXPECT_TRUE(child<TExtInpEdt>(*keysEditor, "ObjNamEdt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*keysEditor, "DelAllBtn")->isEnabled());

    // The mask is replaced, not extended: with 0x80 gone the address field is enabled, while name,
    // description and macro button are locked.
    services.accessRightsMask = 0x10 | 0x04;
    auto limited = open(addModule(QStringLiteral("Licht"), 6001, 2));
    EXPECT_FALSE(child<TExtInpEdt>(*limited, "ObjNamEdt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*limited, "MakroBtn")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(*limited, "ObjDescrEdt")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(*limited, "AdressEd")->isEnabled());
}

} // namespace

namespace {

TEST_F(BinAktorTest, MacroAndVisualisationButtonsOpenTheObjectEditorPages) {
    PPSModul module = addModule(QStringLiteral("Licht"), 6001, 2);
    QStringList calls;
    // Takes the place of the object editor and records object, code and page. It also changes the
    // description, so the test can see that the field is reloaded once the callback returns.
    services.goToObj = [&](TPSObj& obj, int code, int page) {
        calls << QStringLiteral("%1 %2 %3").arg(obj.ObjNam).arg(code).arg(page);
        obj.ObjDescr = QStringLiteral("im Objekteditor geändert");
    };
    auto editor = open(module);
    child<QSpinBox>(*editor, "AktChannelSE")->setValue(2);
    child<QPushButton>(*editor, "MakroBtn")->click();
    EXPECT_EQ(child<QLineEdit>(*editor, "ObjDescrEdt")->text(), QStringLiteral("im Objekteditor geändert"));
    child<QPushButton>(*editor, "VisuBt")->click();
    // Both buttons pass the object of the channel now shown, Licht_2: the macro button with code 1
    // and page 1, the visualisation button with code 0 and page 4.
    EXPECT_EQ(calls, QStringList({QStringLiteral("Licht_2 1 1"), QStringLiteral("Licht_2 0 4")}));
}

} // namespace

} // namespace quintor
