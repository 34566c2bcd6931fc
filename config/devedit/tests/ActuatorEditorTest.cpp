// The actuator editor: one house code per module, the interface prefix, the
// address button against the simulators, shutter times, and the saved project.

#include "config/devedit/BinAktorFS20F.h"
#include "config/devedit/DevEditors.h"
#include "config/devedit/SwitchTable.h"
#include "testsupport/windows/DevEditFixture.h"
#include "testsupport/windows/ShippedModules.h"
#include "config/model/ProjectFileWriter.h"
#include "controls/ELVSpezInp.h"
#include "controls/ExtInpEdt.h"

#include <QComboBox>
#include <QSpinBox>

namespace quintor {

namespace {

// Adds one helper to the shared fixture: it opens the actuator editor on a module the test has put
// into the model. Tests then work the controls by object name and compare the model, the recorded
// messages and beeps, or the simulator's log.
class ActuatorEditorTest : public DevEditFixture {
protected:
    // The caller owns the editor, so it is destroyed at the end of the test's scope. Init() runs
    // before show(), and the module's addresses have lost their interface prefix by the time this
    // returns.
    std::unique_ptr<TBinAktorFS20F> open(const PPSModul& module) {
        auto editor = std::make_unique<TBinAktorFS20F>(services);
        editor->Init({.module = module, .modId = module->ModID});
        editor->show();
        return editor;
    }
};

TEST_F(ActuatorEditorTest, OneHouseCodePerModuleAndThePrefixAfterOK) {
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = addModule(QStringLiteral("Licht"), 2001, 4);
    // Gives the four channels 12345:000000 to 12345:000003, so they share a house code and differ
    // in the last two digits.
    for (int i = 0; i < 4; ++i)
        module->DeviceList[i]->AdrS = QStringLiteral("12345:00000") + QString::number(i);
    auto editor = open(module);
    EXPECT_EQ(child<TELVSpezInp>(*editor, "AdressEd")->displayText(), QStringLiteral("1111 1111 - 1111"));
    EXPECT_EQ(module->DeviceList[2]->AdrS, QStringLiteral("000002")); // prefix off while open
    // Each pair of digits from 1 to 4 makes one hexadecimal digit, four times the first less one
    // plus the second less one. 12 12 11 11 gives the house code 1100, and 11 13 gives 02.
    child<TELVSpezInp>(*editor, "AdressEd")->SetDigits(QStringLiteral("121211111113"));
    picture(*editor, QStringLiteral("BinAktorFS20F"));
    click(*editor, "OKBtn");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_TRUE(model.ProjectChanged);
    // The edited channel takes the whole new address. The other three take only the house code
    // 1100 and keep their own endings 01, 02 and 03, even though 02 now occurs twice.
    EXPECT_EQ(savedAddresses(), QStringList({QStringLiteral("12345:110002"), QStringLiteral("12345:110001"),
                                             QStringLiteral("12345:110002"), QStringLiteral("12345:110003")}));
    EXPECT_EQ(module->HdwInterf, QStringLiteral("FHZ1"));
}

// Closing without OK puts every address back as it was, prefixes and all.
TEST_F(ActuatorEditorTest, ClosingWithoutOKRestoresThePrefix) {
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = addModule(QStringLiteral("Licht"), 2001, 2);
    module->DeviceList[0]->AdrS = QStringLiteral("12345:000000");
    // An address with two colons shows that the original text is kept: the editor works with the
    // middle part B, from which neither A nor C could be rebuilt.
    module->DeviceList[1]->AdrS = QStringLiteral("A:B:C");
    auto editor = open(module);
    EXPECT_EQ(module->DeviceList[1]->AdrS, QStringLiteral("B"));
    editor->reject();
    EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("12345:000000"));
    EXPECT_EQ(module->DeviceList[1]->AdrS, QStringLiteral("A:B:C"));
}

// An FHT code is shown as two decimal pairs for its two hexadecimal bytes: 0A is 10 and 1F is 31,
// hence 1031. A code of three digits is refused on OK with a message, and the code in the model
// stays 0A1F, now behind the interface's prefix.
TEST_F(ActuatorEditorTest, FhtCodeOfFourDigitsAndAnIncompleteOne) {
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = addModule(QStringLiteral("Heizung"), 2810, 1, 2000, 10001);
    module->DeviceList[0]->AdrS = QStringLiteral("0A1F");
    auto editor = open(module);
    EXPECT_EQ(child<TELVSpezInp>(*editor, "AdressEd")->Digits(), QStringLiteral("1031"));
    // The button is hidden for this module, which is created with 2000 and 10001; the test that
    // sends an FHT code creates its module without them and presses the button.
    EXPECT_TRUE(child<QPushButton>(*editor, "SendAddrBt")->isHidden());
    child<TELVSpezInp>(*editor, "AdressEd")->SetDigits(QStringLiteral("103"));
    click(*editor, "OKBtn");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Der FHT-Code muss aus 4 Ziffern bestehen")));
    EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("12345:0A1F"));
}

TEST_F(ActuatorEditorTest, AddressButtonSendsThroughTheFhzProgram) {
    const QString log = folder.path() + QStringLiteral("/fhz.log");
    SimProcess fhz(QStringLiteral("SimFhz"),
                   {QStringLiteral("--port"), QString::number(TestPort(12000)), QStringLiteral("--log"), log});
    ASSERT_TRUE(fhz.started());
    // The program has started before it listens, so the test waits for the port; an earlier send
    // could find nobody to take the connection.
    ASSERT_TRUE(WaitForListener(TestPort(12000)));
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = addModule(QStringLiteral("Licht"), 2001, 1);
    auto editor = open(module);
    child<TELVSpezInp>(*editor, "AdressEd")->SetDigits(QStringLiteral("121211111113"));
    press(*editor, "SendAddrBt");
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    // The log is written by another process, so its content has to be waited for before it is read
    // and checked.
    EXPECT_TRUE(WaitUntil([&] { return LogLines(log).join(u'\n').contains(QStringLiteral("setValue")); }));
    const QString text = LogLines(log).join(u'\n');
    // The typed digits arrive converted and with the interface's prefix, the same form that the
    // saved project uses.
    EXPECT_TRUE(text.contains(QStringLiteral("12345:110002"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ISTATE"))) << text.toStdString();
    // The answer comes back on the loop; the button is back after the send pause.
    WaitUntil([&] { return child<QPushButton>(*editor, "SendAddrBt")->isEnabled(); });
    EXPECT_TRUE(child<QPushButton>(*editor, "SendAddrBt")->isEnabled());
    // A send that succeeds gives exactly one plain beep; the tests for cancelled and unanswered
    // sends expect none.
    EXPECT_EQ(beeps, std::vector<BeepKind>{BeepKind::Plain});
}

// The shipped switch actor's address sent through an FHZ interface program that
// accepts and never answers: the cancel window says what the send waits for, its
// "Abbruch" ends it at once, the button back and no message, also once the call
// given up has ended.
TEST_F(ActuatorEditorTest, AddressSentToASilentInterfaceProgramCanBeCancelled) {
    auto program = std::make_unique<SilentListener>(TestPort(12000));
    ASSERT_TRUE(program->port());
    onlyCancelEndsPeerCalls();
    model.EinstData.IPCentr = QStringLiteral("127.0.0.1");
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    const PPSModul module = AddShippedModule(model, QStringLiteral("FX-ST1"), QStringLiteral("Licht"));
    ASSERT_TRUE(module);
    auto editor = open(module);
    child<QComboBox>(*editor, "InterfCB")->setCurrentIndex(0);
    child<TELVSpezInp>(*editor, "AdressEd")->SetDigits(QStringLiteral("121211111113"));
    QString shown;
    // Has to be prepared before the click, because the click is what brings up the cancel window.
    // The window's text ends up in shown, which also tells the wait below that the window has
    // appeared at all.
    cancelOnceShown(*editor, shown, QStringLiteral("LearnCancelF-silent-send"));
    click(*editor, "SendAddrBt");
    // "Abbruch" closes the window at once (the 30 s only end a failing test).
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty() && !cancelWindow(*editor)->isVisible(); }, 30000));
    EXPECT_EQ(shown, QStringLiteral("Adresse wird über das Interface FHZ1 (127.0.0.1) gesendet …"));
    EXPECT_TRUE(WaitUntil([&] { return child<QPushButton>(*editor, "SendAddrBt")->isEnabled(); }));
    // Ends the peer only after the button is back, which proves that the cancel did not need the
    // peer to go away. The beep check follows, so that it also covers the end of the abandoned
    // call.
    endSilentPeer(std::move(program));
    EXPECT_TRUE(beeps.empty());
}

// A send whose interface program takes the request and does not answer in time may
// still be carried out when the program resumes: the message says so, not that the
// address was not sent. One whose program does not take the connection sent nothing,
// and says that.
TEST_F(ActuatorEditorTest, AnUnansweredSendSaysWhetherTheAddressMayStillArrive) {
    // A short deadline lets the unanswered call run out by itself, well within the wait for the
    // message below.
    PeerServiceTestAccess::setPeerDeadline(*peers, 300);
    model.EinstData.IPCentr = QStringLiteral("127.0.0.1");
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    const struct {
        const char* program;
        bool listens;
        const char* message;
    } cases[] = {
        {"takes the connection, never answers", true,
         "Auf das Senden der Adresse über das Interface FHZ1 (127.0.0.1) kam keine Antwort. Ob sie angekommen "
         "ist, ist nicht bekannt: Sie kann das Gerät noch erreichen, sobald das Interface FHZ1 (127.0.0.1) "
         "wieder antwortet."},
        {"refuses the connection", false,
         "Das Interface FHZ1 (127.0.0.1) hat die Verbindung nicht angenommen; die Adresse wurde nicht gesendet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Just one of the two helpers exists in each round, both on the same port: one takes the
        // connection and stays silent, the other turns it away. The assertion checks whichever was
        // created.
        auto silent = c.listens ? std::make_unique<SilentListener>(TestPort(12000)) : nullptr;
        auto refusing = c.listens ? nullptr : std::make_unique<RefusingPort>(TestPort(12000));
        ASSERT_TRUE(silent ? silent->port() : refusing->port());
        const PPSModul module = AddShippedModule(model, QStringLiteral("FX-ST1"), QStringLiteral("Licht"));
        ASSERT_TRUE(module);
        auto editor = open(module);
        child<QComboBox>(*editor, "InterfCB")->setCurrentIndex(0);
        child<TELVSpezInp>(*editor, "AdressEd")->SetDigits(QStringLiteral("121211111113"));
        click(*editor, "SendAddrBt");
        // Waits for any message first and compares the whole list afterwards, so that a wrong or
        // an additional text fails with its content shown.
        ASSERT_TRUE(WaitUntil([&] { return !prompts.messages.isEmpty(); }, 30000));
        EXPECT_EQ(prompts.messages, QStringList(QString::fromUtf8(c.message)));
        EXPECT_TRUE(WaitUntil([&] { return child<QPushButton>(*editor, "SendAddrBt")->isEnabled(); }));
        // Without this the next round's wait would be satisfied at once by the message of this
        // round.
        prompts.messages.clear();
        // Ownership goes to the helper, and the port is needed again by the next round.
        if (silent) endSilentPeer(std::move(silent));
        EXPECT_TRUE(beeps.empty());
    }
}

// An FHT code is sent in its own hexadecimal form, not read as FS20 digits.
TEST_F(ActuatorEditorTest, FhtCodeIsSentAsItsHexadecimalPairs) {
    const QString log = folder.path() + QStringLiteral("/fhz.log");
    SimProcess fhz(QStringLiteral("SimFhz"),
                   {QStringLiteral("--port"), QString::number(TestPort(12001)), QStringLiteral("--log"), log});
    ASSERT_TRUE(fhz.started());
    ASSERT_TRUE(WaitForListener(TestPort(12001)));
    // This interface is identified by a device path instead of a number, and that path becomes the
    // prefix of the address sent.
    addFhz(QStringLiteral("FHZ1300"), ITypeFHZ1000, QStringLiteral("/dev/ttyUSB0"));
    PPSModul module = addModule(QStringLiteral("Ventil"), 2810, 1);
    auto editor = open(module);
    child<TELVSpezInp>(*editor, "AdressEd")->SetDigits(QStringLiteral("1031"));
    press(*editor, "SendAddrBt");
    ASSERT_TRUE(WaitUntil([&] { return LogLines(log).join(u'\n').contains(QStringLiteral("setValue")); }));
    // 1031 is read as the decimal pairs 10 and 31 and sent as 0A1F, the reverse of what the editor
    // does when it shows a stored code.
    EXPECT_TRUE(LogLines(log).join(u'\n').contains(QStringLiteral("[/dev/ttyUSB0:0A1F,ISTATE,0]")))
        << LogLines(log).join(u'\n').toStdString();
}

TEST_F(ActuatorEditorTest, EnOceanAddressIsANumberUpTo255) {
    const QString log = enoLog();
    ASSERT_NO_FATAL_FAILURE(startEnoGateway());
    PPSModul module = addModule(QStringLiteral("Schalter"), 14001, 1, 14000);
    auto editor = open(module);
    EXPECT_EQ(child<TELVSpezInp>(*editor, "AdressEd")->toolTip(), QStringLiteral("Wertebereich: 0 bis 255"));
    // Tries the first number above the range and then both of its ends. 256 is refused with a
    // message, while 0 and 255 are sent.
    for (const QString& typed : {QStringLiteral("256"), QStringLiteral("0"), QStringLiteral("255")}) {
        child<TELVSpezInp>(*editor, "AdressEd")->setText(typed);
        press(*editor, "SendAddrBt");
        // the next address once this one's send (and its pause) is over
        ASSERT_TRUE(WaitUntil([&] { return child<QPushButton>(*editor, "SendAddrBt")->isEnabled(); }));
    }
    // Comparing the complete list also proves that 0 and 255 caused no message.
    EXPECT_EQ(prompts.messages,
              QStringList(QStringLiteral("Ungültige Adresse, bitte geben Sie eine Zahl zwischen 0 und 255 ein")));
    // Two entries are expected from three presses, since the refused 256 never reaches the
    // program.
    ASSERT_TRUE(WaitUntil([&] { return LogLines(log).join(u'\n').count(QStringLiteral("setValue")) == 2; }));
    // Only the two valid addresses were sent; a line's leading fields (time, peer) are left aside.
    QStringList sent;
    // Takes the part after the marker from each line, which leaves the order of the two sends to
    // be compared as well.
    for (const QString& line : LogLines(log).filter(QStringLiteral("setValue")))
        sent << line.section(QStringLiteral("setValue "), 1);
    EXPECT_EQ(sent, QStringList({QStringLiteral("[FFFFFFFF,ISTATE,0]"), QStringLiteral("[FFFFFFFF,ISTATE,255]")}))
        << sent.join(u'\n').toStdString();
}

// In PC mode the interface programs run on this PC: "Adresse einstellen" reaches them
// on 127.0.0.1 as the FHZ page does, whatever the central's address (127.0.0.2, where
// nothing listens, stands for the PC's network address).
TEST_F(ActuatorEditorTest, PcModeSendsTheAddressToTheProgramsOnThisPc) {
    model.EinstData.IPCentr = QStringLiteral("127.0.0.2");
    const QString fhzLog = folder.path() + QStringLiteral("/fhz.log");
    SimProcess fhz(QStringLiteral("SimFhz"),
                   {QStringLiteral("--port"), QString::number(TestPort(12000)), QStringLiteral("--log"), fhzLog});
    ASSERT_TRUE(fhz.started());
    ASSERT_TRUE(WaitForListener(TestPort(12000)));
    ASSERT_NO_FATAL_FAILURE(startEnoGateway());
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    struct Case {
        const char* what;
        PPSModul module;
        QString address;
        QString log;
        QString sent;
    };
    // Building the array already adds both modules to the model, so the project holds the two of
    // them before the first editor opens.
    const Case cases[] = {
        {"FS20", addModule(QStringLiteral("Licht"), 2001, 1), QStringLiteral("121211111113"), fhzLog,
         QStringLiteral("12345:110002")},
        {"EnOcean", addModule(QStringLiteral("Schalter"), 14001, 1, 14000), QStringLiteral("7"), enoLog(),
         QStringLiteral("[FFFFFFFF,ISTATE,7]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto editor = open(c.module);
        // The EnOcean address is typed as a plain number, while the FS20 address is given as its
        // twelve digits from 1 to 4.
        if (c.module->ModID == 14001)
            child<TELVSpezInp>(*editor, "AdressEd")->setText(c.address);
        else
            child<TELVSpezInp>(*editor, "AdressEd")->SetDigits(c.address);
        press(*editor, "SendAddrBt");
        EXPECT_TRUE(WaitUntil([&] { return LogLines(c.log).join(u'\n').contains(c.sent); }))
            << LogLines(c.log).join(u'\n').toStdString();
        // The send has to be over before the round ends, because the editor is destroyed there and
        // the next one starts its own send.
        ASSERT_TRUE(WaitUntil([&] { return child<QPushButton>(*editor, "SendAddrBt")->isEnabled(); }));
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    }
    // The beeps are not cleared between the rounds, so two entries mean one for each interface.
    EXPECT_EQ(beeps, std::vector<BeepKind>({BeepKind::Plain, BeepKind::Plain}));
}

TEST_F(ActuatorEditorTest, ShutterGetsRunningTimesForItsStates) {
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = addModule(QStringLiteral("Rollo"), 2001, 1, 2000, 1300);
    TPSObj& obj = *module->DeviceList[0]->ObjP;
    // Entries with Z name the states and entries with V hold times. States 3 and 4 have no time
    // yet.
    obj.TypInfo = QStringLiteral("1Z:oben;2Z:Mitte;3Z:Schlitz;4Z:unten;1V:B30;2V:B12");
    auto editor = open(module);
    // Opening the editor is enough to add the missing times, 5 for state 3 and 10 for state 4; the
    // times already there are kept.
    EXPECT_EQ(obj.TypInfo, QStringLiteral("1Z:oben;2Z:Mitte;3Z:Schlitz;4Z:unten;1V:B30;2V:B12;3V:B5;4V:B10"));
    EXPECT_FALSE(child<QWidget>(*editor, "RolloPnl")->isHidden());
    EXPECT_EQ(child<QSpinBox>(*editor, "GesLaufSE")->value(), 30);
    EXPECT_EQ(child<QSpinBox>(*editor, "ZustLaufSE")->value(), 12);
    // Three of the four states can be chosen. GesLaufSE shows the time of state 1, and the list
    // covers states 2 to 4, so index 0 shows 12 and index 1 shows the 5 just added.
    EXPECT_EQ(child<QComboBox>(*editor, "RolloZustCB")->count(), 3);
    child<QComboBox>(*editor, "RolloZustCB")->setCurrentIndex(1);
    EXPECT_EQ(child<QSpinBox>(*editor, "ZustLaufSE")->value(), 5);
    child<QSpinBox>(*editor, "ZustLaufSE")->setValue(7);
    child<QSpinBox>(*editor, "GesLaufSE")->setValue(40);
    picture(*editor, QStringLiteral("BinAktorFS20F-Rollo"));
    click(*editor, "OKBtn");
    // Only the two edited times change: 30 becomes 40 and the 5 of state 3 becomes 7. States 2 and
    // 4 keep 12 and 10.
    EXPECT_EQ(obj.TypInfo, QStringLiteral("1Z:oben;2Z:Mitte;3Z:Schlitz;4Z:unten;1V:B40;2V:B12;3V:B7;4V:B10"));
}

TEST_F(ActuatorEditorTest, ValueListAndDurationColumnFollowTheObject) {
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = addModule(QStringLiteral("Dimmer"), 2001, 1);
    TPSObj& obj = *module->DeviceList[0]->ObjP;
    obj.TypInfo = QStringLiteral("1Z:aus;2Z:ein;3Z:halb");
    // With this code the list offers just the first two of the three states, so halb is missing
    // below, and the duration column stays hidden.
    obj.ValCode = 5;
    auto editor = open(module);
    QStringList values;
    for (int i = 0; i < child<QComboBox>(*editor, "ValCB")->count(); ++i)
        values << child<QComboBox>(*editor, "ValCB")->itemText(i);
    EXPECT_EQ(values, QStringList({QStringLiteral("aus"), QStringLiteral("ein")}));
    EXPECT_FALSE(child<TSwitchTable>(*editor, "SwitchTable")->hasDurationColumn());
}

TEST_F(ActuatorEditorTest, ObjectNameOfAnotherObjectIsRefused) {
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = addModule(QStringLiteral("Licht"), 2001, 2);
    auto editor = open(module);
    // The second channel's object is called Licht_2, so the refusal shows that names are compared
    // without regard to case.
    child<TExtInpEdt>(*editor, "ObjNamEdt")->setText(QStringLiteral("licht_2"));
    EXPECT_FALSE(editor->CheckObjName());
    EXPECT_EQ(prompts.messages, QStringList(QStringLiteral("Es gibt schon ein Objekt mit diesem Namen!")));
    // The channel cannot be changed while the name is refused: the box goes back to 1, so the bad
    // name is not left behind on a channel out of sight.
    child<QSpinBox>(*editor, "AktChannelSE")->setValue(2); // the switch is refused too
    EXPECT_EQ(child<QSpinBox>(*editor, "AktChannelSE")->value(), 1);
    // The object's own name in other letters is accepted, so the check leaves out the object being
    // edited.
    child<TExtInpEdt>(*editor, "ObjNamEdt")->setText(QStringLiteral("LICHT_1"));
    EXPECT_TRUE(editor->CheckObjName());
    child<TExtInpEdt>(*editor, "ObjNamEdt")->setText(QStringLiteral("FlurLicht"));
    // Changing the channel takes over the typed name, for the object and its device alike, without
    // OK being pressed. The name field then shows the second channel's object.
    child<QSpinBox>(*editor, "AktChannelSE")->setValue(2);
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, QStringLiteral("FlurLicht"));
    EXPECT_EQ(module->DeviceList[0]->DevNam, QStringLiteral("FlurLicht"));
    EXPECT_EQ(child<TExtInpEdt>(*editor, "ObjNamEdt")->text(), QStringLiteral("Licht_2"));
}

TEST_F(ActuatorEditorTest, FactoryKnowsItsEditorNumbers) {
    PPSModul module = addModule(QStringLiteral("Licht"), 2001, 1);
    // The numbers include close neighbours on both sides, such as 2201 and 2202 or 2702 and 2703,
    // so that a range drawn too wide is noticed.
    for (int code : {2001, 2100, 2201, 2401, 2701, 2702, 2750})
        EXPECT_TRUE(HandlesEditPgm(code)) << code;
    for (int code : {2000, 2202, 2400, 2703, 3001})
        EXPECT_FALSE(HandlesEditPgm(code)) << code;
    // The temporary owner lives until the end of the statement, so the raw pointer may be tested
    // here but must not be kept.
    EXPECT_TRUE(dynamic_cast<TBinAktorFS20F*>(CreateDeviceEditor(services, *module, 2001).get()));
    EXPECT_EQ(CreateDeviceEditor(services, *module, 3001), nullptr);
}

} // namespace

} // namespace quintor
