// The key-sensor and FHZ-sensor editors without learning: key layouts, macro
// choice, addresses, range blocks and the counter constants.

#include "config/devedit/ASensorFHZF.h"
#include "config/devedit/BinSensorFS20F.h"
#include "testsupport/qt/TableRow.h"
#include "testsupport/windows/DevEditFixture.h"
#include "testsupport/windows/ShippedModules.h"
#include "config/model/ModelTexts.h"
#include "controls/ELVSpezInp.h"
#include "controls/ExtInpEdt.h"
#include "controls/FloatInp.h"
#include "testsupport/qt/FieldKeys.h"
#include "testsupport/qt/WindowChild.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace quintor {

namespace {

// Drives the two sensor editors through their named child controls and checks what reaches the
// module. A test builds a module in the fixture's model, fills its channels, opens an editor with
// Init and then reads the channels and their objects, in most cases after OKBtn. Messages the
// editors show collect in prompts.messages, and answers to their questions are queued in
// prompts.answers before the click that asks. Some edits, such as a new key layout or a chosen
// macro, reach the objects at once, so those tests check without pressing OK.
class SensorEditorsTest : public DevEditFixture {
protected:
    // Every channel gets the value type PRESS before an editor opens on the module; the tests then
    // set layout and addresses themselves.
    PPSModul keyModule(int keys) {
        PPSModul module = addModule(QStringLiteral("Taster"), 2401, keys);
        for (const PDevice& dev : module->DeviceList)
            dev->ValueType = QStringLiteral("PRESS");
        return module;
    }
    // Builds the instruction line that calls a macro, in the form the object's AnwList holds it.
    // The editor must recognise this exact form to show the bare macro name in its table, so the
    // separator character and the single space before the name matter.
    static QString call(const QString& macro) {
        return QStringLiteral("-") + QChar(28) + ModelTexts::macroCall() + u' ' + macro;
    }
};

// ZInfo 1 opens the pair layout: four channels make 4 / 2 = 2 rows, and only the first two objects
// stay in use. The third radio button switches to single keys, which gives four rows and puts all
// four objects back in use.
TEST_F(SensorEditorsTest, KeyPairsHalveTheRowsAndSingleKeysRetypeTheObjects) {
    PPSModul module = keyModule(4);
    module->ZInfo = 1;
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    EXPECT_EQ(editor.headerText(0), QStringLiteral("Tastenpaar"));
    EXPECT_EQ(editor.dataRows(), 2);
    EXPECT_TRUE(module->DeviceList[1]->ObjP->Used);
    EXPECT_FALSE(module->DeviceList[2]->ObjP->Used);
    EXPECT_FALSE(module->DeviceList[3]->ObjP->Used);
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjTyp, QStringLiteral("Schalter"));
    child<QGroupBox>(editor, "RCModeRG")->findChildren<QRadioButton*>().at(2)->click();
    EXPECT_EQ(editor.headerText(0), QStringLiteral("Taste"));
    EXPECT_EQ(editor.dataRows(), 4);
    // The layout change writes straight into the module's objects: these values are there although
    // OK was not pressed.
    for (const PDevice& dev : module->DeviceList) {
        EXPECT_EQ(dev->ObjP->ObjTyp, QStringLiteral("Taster2"));
        EXPECT_EQ(dev->ObjP->AllVal, 3);
        EXPECT_EQ(dev->DevCode, 1);
        EXPECT_TRUE(dev->ObjP->Used);
    }
}

// In the pair layout channels 3 and 4 have no row of their own. OK must neither wipe their
// addresses nor leave them behind once the user has deleted all addresses.
TEST_F(SensorEditorsTest, PairLayoutLeavesHiddenChannelsAndClearedAddressesStayEmpty) {
    PPSModul module = keyModule(4);
    module->ZInfo = 1;
    for (int i = 0; i < 4; ++i)
        module->DeviceList[i]->AdrS = QStringLiteral("6500C") + QString::number(i);
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    click(editor, "OKBtn");
    // The fourth channel was hidden while OK stored the rows, and its address came through
    // unchanged.
    EXPECT_EQ(module->DeviceList[3]->AdrS, QStringLiteral("6500C3"));

    TBinSensorFS20F again(services);
    again.Init({.module = module, .modId = module->ModID});
    ClickChild(again, "DelAllAddrBt");
    // An empty address is shown as all ones, because each displayed digit is a two-bit value plus
    // one. OK must turn this display back into an empty string, not into 000000.
    EXPECT_EQ(again.cell(2, 1), QStringLiteral("1111 1111 - 1111"));
    click(again, "OKBtn");
    for (const PDevice& dev : module->DeviceList)
        EXPECT_EQ(dev->AdrS, QString());
}

TEST_F(SensorEditorsTest, AddressColumnNeedsReleasedFields) {
    PPSModul module = keyModule(2);
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    // The cell arguments are column first, then row: this enters the address column of the first
    // key. While the fields are locked the click brings one warning and the input stays hidden.
    editor.SelectCell(2, 1);
    EXPECT_TRUE(child<TELVSpezInp>(editor, "AdrInp")->isHidden());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Die Adresse sollte nur in Ausnahmefällen")));
    child<QCheckBox>(editor, "AdressEditCB")->setChecked(true);
    editor.SelectCell(2, 2);
    ASSERT_TRUE(child<TELVSpezInp>(editor, "AdrInp")->isVisible());
    // Two displayed digits, each lowered by one, make one hex digit: 12 gives 0 * 4 + 1 = 1 and 13
    // gives 0 * 4 + 2 = 2. So 1212 1111 - 1113 is stored as 110002.
    child<TELVSpezInp>(editor, "AdrInp")->SetDigits(QStringLiteral("121211111113"));
    // The typed digits are taken over into the cell when the input loses the focus, so this has to
    // come before the cell is read.
    LeaveField(child<QWidget>(editor, "AdrInp"));
    EXPECT_EQ(editor.cell(2, 2), QStringLiteral("1212 1111 - 1113"));
    click(editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[1]->AdrS, QStringLiteral("110002"));
}

// A row switch refused for the object's name leaves the cursor on the other row
// while the first key stays shown: the next switch stores the first key with its
// own address, which stays so when the window is closed without OK.
TEST_F(SensorEditorsTest, ARefusedRowSwitchKeepsEachKeysAddress) {
    PPSModul module = keyModule(3);
    // Each key gets a different address, 6500C0 to 6500C2, so that a key stored with the address
    // of the row under the cursor would show up at the end.
    for (int i = 0; i < 3; ++i)
        module->DeviceList[i]->AdrS = QStringLiteral("6500C") + QString::number(i);
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    editor.SelectCell(1, 1);
    auto* name = child<TExtInpEdt>(editor, "ObjNamEdt");
    const QString own = name->text();
    // Borrowing the second key's object name makes the first key impossible to store, which is
    // what refuses the switch to row 2.
    name->setText(module->DeviceList[1]->ObjP->ObjNam);
    prompts.messages.clear();
    editor.SelectCell(1, 2);
    EXPECT_EQ(prompts.messages, QStringList(ModelTexts::duplicateObject()));
    name->setText(own);
    editor.SelectCell(1, 3);
    editor.reject();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(module->DeviceList[i]->AdrS, QStringLiteral("6500C") + QString::number(i)) << "key " << i + 1;
}

TEST_F(SensorEditorsTest, MacroChoiceReplacesTheCallOnlyOnOK) {
    PPSModul module = keyModule(2);
    TPSObj& obj = *module->DeviceList[0]->ObjP;
    obj.AnwList.add(call(QStringLiteral("Alt")));
    // Empty means the choice was cancelled. The hook reads this variable at each call, so
    // assigning it later changes what the next click on SelectMakroBtn gets.
    std::optional<QString> answer;
    QString askedFor;
    services.chooseMacro = [&](const QString& name, QWidget*) {
        askedFor = name;
        return answer;
    };
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    EXPECT_EQ(editor.cell(1, 1), QStringLiteral("Alt"));
    ClickChild(editor, "SelectMakroBtn"); // Cancel
    EXPECT_EQ(askedFor, obj.ObjNam);
    EXPECT_EQ(obj.AnwList.texts(), QStringList(call(QStringLiteral("Alt"))));
    answer = QStringLiteral("Neu");
    ClickChild(editor, "SelectMakroBtn");
    // The new call replaces the old one instead of being added to it, and the object has it at
    // once, without the editor's own OK.
    EXPECT_EQ(obj.AnwList.texts(), QStringList(call(QStringLiteral("Neu"))));
    EXPECT_EQ(editor.cell(1, 1), QStringLiteral("Neu"));

    // With a second instruction beside the macro call, choosing a macro would lose the user's
    // work, so the editor refuses with a message.
    obj.AnwList.add(QStringLiteral("-") + QChar(28) + QStringLiteral("warte 5"));
    ClickChild(editor, "SelectMakroBtn");
    EXPECT_EQ(prompts.messages.last(),
              QStringLiteral("Es kann nur ein Makro ausgewählt werden, wenn keine Anweisungen vorhanden sind"));
    // Deleting asks first: No keeps both instructions, Yes removes them all, the wait included,
    // and the cell then reads "frei".
    prompts.answers = {MessageAnswer::No};
    ClickChild(editor, "DelMakroBtn");
    EXPECT_EQ(obj.AnwList.count(), 2);
    prompts.answers = {MessageAnswer::Yes};
    ClickChild(editor, "DelMakroBtn");
    EXPECT_EQ(obj.AnwList.count(), 0);
    EXPECT_EQ(editor.cell(1, 1), QStringLiteral("frei"));
}

// The channels share one sensor number. No address is set here, so the box opens on 5, and OK
// writes WS15 to both channels, whichever one is on show.
TEST_F(SensorEditorsTest, WsSensorStoresItsNumberInEveryChannel) {
    PPSModul module = addModule(QStringLiteral("Wetter"), 2920, 2);
    module->DeviceList[0]->ValueName = QStringLiteral("Temperatur");
    module->DeviceList[0]->ValueType = QStringLiteral("TEMPERATURE");
    module->DeviceList[1]->ValueName = QStringLiteral("Feuchte");
    module->DeviceList[1]->ValueType = QStringLiteral("HUMIDITY");
    TASensorFHZF editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    EXPECT_EQ(child<QComboBox>(editor, "AddrCB")->currentText(), QStringLiteral("5"));
    EXPECT_TRUE(child<QPushButton>(editor, "WaitForAddrBt")->isHidden());
    EXPECT_EQ(child<QLabel>(editor, "EinheitLb")->text(), QStringLiteral("°C"));
    // Changing the channel changes the unit with the channel's value type: °C for TEMPERATURE, %
    // for HUMIDITY.
    child<QComboBox>(editor, "ChannelCB")->setCurrentIndex(1);
    EXPECT_EQ(child<QLabel>(editor, "EinheitLb")->text(), QStringLiteral("%"));
    picture(editor, QStringLiteral("ASensorFHZF-WS"));
    click(editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("WS15"));
    EXPECT_EQ(module->DeviceList[1]->AdrS, QStringLiteral("WS15"));
}

TEST_F(SensorEditorsTest, HmsAddressInDecimal) {
    PPSModul module = addModule(QStringLiteral("Thermo"), 2705, 1);
    // The module holds the address in hex, the field shows it in decimal: 1A is 1 * 16 + 10 = 26,
    // and 255 goes back as FF.
    module->DeviceList[0]->AdrS = QStringLiteral("1A");
    TASensorFHZF editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    EXPECT_EQ(child<QLineEdit>(editor, "AddressEd")->text(), QStringLiteral("26"));
    EXPECT_TRUE(child<QComboBox>(editor, "ChannelCB")->isHidden());
    // These letters would be valid hex, but the field takes decimal only, so OK leaves the stored
    // 1A alone.
    child<QLineEdit>(editor, "AddressEd")->setText(QStringLiteral("abc"));
    click(editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("1A"));
    child<QLineEdit>(editor, "AddressEd")->setText(QStringLiteral("255"));
    click(editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("FF"));
    EXPECT_EQ(module->Name, module->DeviceList[0]->ObjP->ObjNam); // one channel names the module
}

// The shipped outdoor temperature sensor: no learning rule takes its telegrams, so
// no button waits for them; the address warning comes once per entering of the
// field, not again when the focus comes back as the warning closes.
TEST_F(SensorEditorsTest, ShippedTemperatureSensorTypesItsAddressAndWarnsOnce) {
    const PPSModul module = AddShippedModule(model, u"FX-TS1"_qs, u"Aussen"_qs);
    ASSERT_TRUE(module);
    ASSERT_EQ(module->ModID, 2201u);
    TASensorFHZF editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    EXPECT_TRUE(child<QPushButton>(editor, "WaitForAddrBt")->isHidden());
    auto* address = child<QLineEdit>(editor, "AddressEd");
    ASSERT_TRUE(address->isVisible());
    // Delivers the focus event directly and returns once it is handled, so the test chooses the
    // reason itself and does not depend on the desktop giving the window the focus.
    const auto focus = [&](QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent event(type, reason);
        QCoreApplication::sendEvent(address, &event);
    };
    prompts.messages.clear();
    focus(QEvent::FocusIn, Qt::TabFocusReason);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(u"Achtung! Die Adresse darf nur"_qs));
    // The box takes the focus and gives it back.
    focus(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // Coming back by window activation or from a popup does not count as entering the field; Tab
    // and the mouse do.
    focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    focus(QEvent::FocusOut, Qt::PopupFocusReason);
    focus(QEvent::FocusIn, Qt::PopupFocusReason);
    EXPECT_EQ(prompts.messages.size(), 1);
    // Entered again by the user: once more.
    focus(QEvent::FocusOut, Qt::TabFocusReason);
    focus(QEvent::FocusIn, Qt::MouseFocusReason);
    EXPECT_EQ(prompts.messages.size(), 2);
    address->setText(u"1234"_qs);
    click(editor, "OKBtn");
    // Unlike the address of module 2705, this one is stored as typed, without conversion to hex.
    EXPECT_EQ(module->DeviceList[0]->AdrS, u"1234"_qs);
}

TEST_F(SensorEditorsTest, RangesAreSortedByTheirLowerBound) {
    PPSModul module = addModule(QStringLiteral("Thermo"), 2705, 1);
    TPSObj& obj = *module->DeviceList[0]->ObjP;
    obj.ObjArt = u'N';
    QList<std::pair<QString, QString>> deleted;
    // Plays the macro editor: it appends the block header with the bounds it was given and reports
    // success, so the object's macro really holds both ranges afterwards.
    services.editRange = [&](TPSObj& target, QString& from, QString& to, QWidget*) {
        const QString header = QStringLiteral("-") + QChar(28) + QChar(25) + QStringLiteral("SA;VW:") + from +
                               QStringLiteral(";BW:") + to;
        target.AnwList.add(header);
        return true;
    };
    // Only notes the bounds and leaves the macro as it is, which is why the deleted range is
    // listed again when the editor is reopened below.
    services.deleteRange = [&](TPSObj&, const QString& from, const QString& to) { deleted.append({from, to}); };
    TASensorFHZF editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    child<TFloatInp>(editor, "FloatInpFrom")->setText(QStringLiteral("10"));
    child<TFloatInp>(editor, "FloatInpTo")->setText(QStringLiteral("20"));
    ClickChild(editor, "NewRangeBtn");
    child<TFloatInp>(editor, "FloatInpFrom")->setText(QStringLiteral("-5"));
    child<TFloatInp>(editor, "FloatInpTo")->setText(QStringLiteral("0"));
    ClickChild(editor, "NewRangeBtn");
    using Row = QPair<QString, QString>;
    // The range entered second comes first, and an empty row for the next entry stays at the end.
    EXPECT_EQ(editor.ranges(), (QList<Row>{{QStringLiteral("-5"), QStringLiteral("0")},
                                           {QStringLiteral("10"), QStringLiteral("20")},
                                           {QString(), QString()}}));
    picture(editor, QStringLiteral("ASensorFHZF"));

    // A bound that is no number stops before the macro editor.
    PickTableRow(editor, "SteGrid", 3);
    ClickChild(editor, "WorkAnwBtn");
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Ungültiges Zahlenformat in Spalte 1"));

    PickTableRow(editor, "SteGrid", 1);
    ClickChild(editor, "DelRangeBtn");
    EXPECT_EQ(deleted, (QList<std::pair<QString, QString>>{{QStringLiteral("-5"), QStringLiteral("0")}}));
    EXPECT_EQ(editor.ranges(), (QList<Row>{{QStringLiteral("10"), QStringLiteral("20")}, {QString(), QString()}}));

    // Reopened, the table lists the blocks of the macro, sorted.
    TASensorFHZF reopened(services);
    reopened.Init({.module = module, .modId = module->ModID});
    EXPECT_EQ(reopened.ranges().first(), (Row{QStringLiteral("-5"), QStringLiteral("0")}));
}

TEST_F(SensorEditorsTest, MeterConstantDefaultsTo75) {
    PPSModul module = addModule(QStringLiteral("Strom"), 2765, 1);
    TASensorFHZF editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    EXPECT_EQ(child<QSpinBox>(editor, "CounterConstSE")->value(), 75);
    // isHidden() is asked because the editor is never shown here: isVisible() would be false for
    // both panels, while isHidden() tells which one the editor switched off.
    EXPECT_FALSE(child<QWidget>(editor, "CounterConstPn")->isHidden());
    EXPECT_TRUE(child<QWidget>(editor, "AnalogPn")->isHidden());
    child<QSpinBox>(editor, "CounterConstSE")->setValue(120);
    click(editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[0]->ObjP->AllVal, 120);

    PPSModul gas = addModule(QStringLiteral("Gas"), 2755, 1);
    // For module 2755 the 5 set here does not survive: OK stores 1000 although no control was
    // touched.
    gas->DeviceList[0]->ObjP->AllVal = 5;
    TASensorFHZF other(services);
    other.Init({.module = gas, .modId = gas->ModID});
    click(other, "OKBtn");
    EXPECT_EQ(gas->DeviceList[0]->ObjP->AllVal, 1000);
}

} // namespace

} // namespace quintor
