// The central and gateway pages, the connection tests against the simulators and
// the Hue registration.

#include "config/hardware/tests/HardwareFixture.h"

#include "config/devtypes/LampChecks.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "testsupport/config/PeerServiceTestAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quintor {

namespace {

// Works the central and gateway pages as a user would and checks the model, the prompts and the
// simulators' logs. Entries come in two ways: through the editor, or straight into the model with
// addGateway(). An entry added to the model after the page was filled needs its list row added by
// hand, or it cannot be selected. Connection tests answer later, so callsDone() comes before any
// look at the messages, which pile up in order until a test clears them.
class GatewayPageTest : public HardwareFixture {
protected:
    void edit(const char* field, const QString& text) { child<QLineEdit>(field)->setText(text); }
    QComboBox* types() { return child<QComboBox>("InterfTypCB"); }
    // A new gateway through the editor.
    void newGateway(const QString& name, const QString& type, const QString& address) {
        // If OK refuses the entry, the editor stays open, and the caller has to cancel it before
        // beginning another.
        click("NewBt");
        edit("InterfNameEd", name);
        edit("InterfIPAdrEd", address);
        types()->setCurrentIndex(types()->findText(type));
        // setCurrentIndex() does not emit activated(), which a combo box sends only for a choice
        // by the user, so the signal is sent by hand.
        emit types()->activated(types()->currentIndex());
        click("EditOkBt");
    }
};

TEST_F(GatewayPageTest, CentralTypesSetPathsAndThePcWarningComesOnce) {
    // A type the box does not offer: the window falls back to CCU2, as the next check shows.
    model.EinstData.CentTypeName = QStringLiteral("CCU4");
    hardware->show();
    QComboBox* type = child<QComboBox>("CentTypeCB");
    EXPECT_EQ(type->currentText(), "CCU2");
    EXPECT_EQ(model.EinstData.CentTypeCount, 4);
    EXPECT_EQ(type->count(), 6);
    picture("zentrale");
    type->setCurrentIndex(type->findText("CCU1"));
    EXPECT_EQ(child<QLineEdit>("edPathHistory")->text(), "/var/datadisk/");
    // CCU1 locks the write path, and the next type opens it again with a path of its own. Both
    // directions are checked, so a field that stays locked would be noticed.
    EXPECT_FALSE(child<QLineEdit>("edPathWritefile")->isEnabled());
    type->setCurrentIndex(type->findText("Orvendel"));
    EXPECT_EQ(child<QLineEdit>("edPathWritefile")->text(), "/media/pi/");
    EXPECT_TRUE(child<QLineEdit>("edPathWritefile")->isEnabled());
    EXPECT_FALSE(hardware->visiblePages().contains("BidCos"));
    model.EinstData.HardwareDisabled = true;
    // PC is chosen twice with CCU2 in between, since choosing the current entry again would signal
    // nothing. The second choice must bring no second warning.
    type->setCurrentIndex(type->findText("PC"));
    type->setCurrentIndex(type->findText("CCU2"));
    type->setCurrentIndex(type->findText("PC"));
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.value(0).startsWith("Bitte beachten Sie dass nun keine Verbindung"));
    EXPECT_TRUE(hardware->visiblePages().contains("BidCos"));
    EXPECT_FALSE(model.EinstData.DravxInCent);
    picture("zentrale-pc");
    hardware->showPage("eigene IP");
    picture("eigene-ip");
    hardware->hide();
}

// A bad engine port skips only that value: the own address, the lists and the
// connection settings are still stored.
TEST_F(GatewayPageTest, ClosingWithABadPortStoresTheRest) {
    hardware->show();
    hardware->showPage("Gateways");
    newGateway("GW1", "CCU", "10.0.0.7");
    // setText() puts in text that a validator would stop during typing, so the close has to cope
    // with a port that is no number.
    child<QLineEdit>("CentPortEd")->setText("21x0");
    child<QLineEdit>("IPPortOwnEd")->setText("3202");
    child<QLineEdit>("CentIPEd")->setText("10.1.2.3");
    child<QLineEdit>("OrvdMaxTempEd")->setText("23,5"); // as typed in German
    child<QLineEdit>("OrvdMinTempEd")->setText("6.5");  // as shown
    hardware->close();
    EXPECT_EQ(prompts.messages, QStringList{"Ungültige Portangabe"});
    // The refused engine port leaves the value from before the close, while the own port typed
    // beside it is taken.
    EXPECT_EQ(model.EinstData.PortDravx, 2110);
    EXPECT_EQ(model.EinstData.PortOwn, 3202);
    EXPECT_EQ(model.HdwInterfList.count(), 1);
    EXPECT_DOUBLE_EQ(model.EinstData.OrvdMaxTemp, 23.5);
    EXPECT_DOUBLE_EQ(model.EinstData.OrvdMinTemp, 6.5);
    // Read back into a fresh model, so the check covers what was stored and not just what the
    // window's model holds.
    ProjectModel stored;
    LoadConnectionSettings(stored);
    EXPECT_EQ(stored.EinstData.IPCentr, "10.1.2.3");
}

TEST_F(GatewayPageTest, EditorTypesPortsAndRenameCarryIntoModules) {
    hardware->show();
    hardware->showPage("Gateways");
    newGateway("GW1", "CCU", "127.0.0.1");
    ASSERT_EQ(model.HdwInterfList.count(), 1);
    const THdwInterface* gw = model.HdwInterfList.object(0);
    EXPECT_EQ(gw->IType, 10);
    EXPECT_EQ(gw->SysID, 6000);
    EXPECT_EQ(gw->IPPort, 2110);
    // Done step by step and not with newGateway(), because the port has to be emptied between the
    // choice of type and OK.
    click("NewBt");
    edit("InterfNameEd", "Eno");
    types()->setCurrentIndex(types()->findText("EnOcean"));
    emit types()->activated(types()->currentIndex());
    edit("InterfPortEd", ""); // no port: 2110
    click("EditOkBt");
    EXPECT_EQ(model.HdwInterfList.object(1)->IPPort, 2110);
    EXPECT_EQ(model.HdwInterfList.object(1)->SysID, 14000);

    PPSModul module = CreateModule(model, "Aktor");
    module->HdwInterf = "GW1";
    module->CntDev = 2;
    // The two channels name their gateway in different places: K1 in front of the colon in its
    // address, K2 in its interface field. A rename has to reach both, and the module's own field
    // as well.
    AddDevice(model, module, "K1")->AdrS = "GW1:ABC123";
    AddDevice(model, module, "K2")->HdwInterf = "GW1";
    select("InterfLB", 0);
    click("EditBt");
    picture("gateways");
    edit("InterfNameEd", "GW2");
    click("EditOkBt");
    EXPECT_EQ(module->HdwInterf, "GW2");
    // Only the part before the colon changes: "GW1:ABC123" becomes "GW2:ABC123".
    EXPECT_EQ(module->DeviceList[0]->AdrS, "GW2:ABC123");
    EXPECT_EQ(module->DeviceList[1]->HdwInterf, "GW2"); // bound to the gateway, whatever its address
    EXPECT_EQ(model.HdwInterfList.text(0), "GW2");

    // A stored entry of a type the list does not offer: the warning, then IType 20.
    addGateway("RF", 801, 0, "10.0.0.9");
    hardware->showPage("Gateways");
    // The entry went into the model alone; this row, the third, makes it selectable at index 2.
    child<QListWidget>("InterfLB")->addItem("RF");
    select("InterfLB", 2);
    click("EditBt");
    // -1 is a combo box without a choice: nothing offered matches the stored type 801.
    EXPECT_EQ(types()->currentIndex(), -1);
    prompts.messages.clear();
    // The warning does not stop the OK: the entry is still stored, with the replacement values
    // checked below.
    click("EditOkBt");
    EXPECT_EQ(prompts.messages.value(0),
              "Sie haben keinen Typ ausgewählt, die Kommunikation mit dem Interface wird "
              "eventuell nicht funktionieren.");
    EXPECT_EQ(model.HdwInterfList.object(2)->IType, 20);
    EXPECT_EQ(model.HdwInterfList.object(2)->SysID, 6000);

    // A port past 65535 is refused, not cut to 16 bits.
    select("InterfLB", 0);
    click("EditBt");
    // Cut to 16 bits, 70000 would become 4464, a valid but wrong port. The stored 2110 must stay.
    edit("InterfPortEd", "70000");
    prompts.messages.clear();
    click("EditOkBt");
    EXPECT_EQ(prompts.messages, QStringList{"Ungültige Portangabe"});
    EXPECT_EQ(model.HdwInterfList.object(0)->IPPort, 2110);
    hardware->hide();
}

// Modules name their gateway, so a second gateway of a name (in any case) is refused,
// new or renamed; an entry keeps its own name.
TEST_F(GatewayPageTest, ASecondGatewayOfTheSameNameIsRefused) {
    hardware->show();
    hardware->showPage("Gateways");
    newGateway("CCU", "CCU", "127.0.0.1");
    newGateway("Eno", "EnOcean", "127.0.0.1");
    ASSERT_EQ(model.HdwInterfList.count(), 2);
    prompts.messages.clear();
    // Differs from the first entry's name only in case and has another address, so the name alone
    // decides.
    newGateway("ccu", "CCU", "127.0.0.2");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith("Es gibt schon ein Gateway mit dem Namen ccu."));
    EXPECT_EQ(model.HdwInterfList.count(), 2);
    // The refused entry is still in the editor, which has to be left before another row is edited.
    click("EditCanceBt");

    select("InterfLB", 1);
    click("EditBt");
    edit("InterfNameEd", "CCU");
    prompts.messages.clear();
    click("EditOkBt");
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(model.HdwInterfList.text(1), "Eno");
    // The editor is still open after the refusal. The entry's own name must pass, so the search
    // for a double has to leave out the entry being edited.
    edit("InterfNameEd", "Eno");
    prompts.messages.clear();
    click("EditOkBt");
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(model.HdwInterfList.text(1), "Eno");
    hardware->hide();
}

// Tried as a user would: "&Verbindung testen" against SimCentral, then with it gone.
TEST_F(GatewayPageTest, CcuConnectionTestAgainstTheSimulator) {
    // Held by pointer so that the simulator can be ended in the middle of the test.
    auto central = std::make_unique<SimProcess>(QStringLiteral("SimCentral"),
                                                QStringList{"--xmlrpc", QString::number(TestPort(2001))});
    ASSERT_TRUE(WaitForListener(TestPort(2001)));
    addGateway("CCU", 10, 6000, "127.0.0.1");
    hardware->show();
    hardware->showPage("Gateways");
    click("TestConnectBt"); // the only entry is selected and tested
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(0), "Verbindungsprüfung ok CCU");
    // Ends the simulator. Nothing listens on the port any more, and the same click must now report
    // the failure.
    central.reset();
    click("TestConnectBt");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(1), "Fehler beim Verbindungsaufbau mit dem Gateway CCU");
    // With a second entry the rule for a single one no longer applies, and a cleared selection
    // really means that nothing is chosen.
    addGateway("Zweite", 10, 6000, "127.0.0.1");
    child<QListWidget>("InterfLB")->addItem("Zweite");
    child<QListWidget>("InterfLB")->clearSelection();
    click("TestConnectBt");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(2), "Kein Eintrag ausgewählt");
    hardware->hide();
}

// A central that takes the connection and never answers: the window's event loop
// goes on (timers, painting) until the library's reply limit ends the call.
TEST_F(GatewayPageTest, ASilentCentralDoesNotStopTheEventLoop) {
    // The socket listens, but accept() is never called. The kernel completes the connection from
    // the backlog by itself, so the caller can connect and send its request and then waits for a
    // reply that does not come.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(TestPort(2001)));
    // Fails at once if the port is taken, since the test would otherwise talk to something else.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    // Shortens the library's limits, so that the call ends long before callsDone() gives up after
    // its own.
    PeerServiceTestAccess::library(*peers).SetCallTimeouts(1000, 1000);
    addGateway("CCU", 10, 6000, "127.0.0.1");
    hardware->show();
    hardware->showPage("Gateways");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // Runs before the click, so that the ticks fall into the time of the call.
    timer.start(20);
    click("TestConnectBt");
    ASSERT_TRUE(callsDone());
    timer.stop();
    ::close(fd);
    EXPECT_EQ(prompts.messages.value(0), "Fehler beim Verbindungsaufbau mit dem Gateway CCU");
    // Ten ticks of 20 ms stand for 200 ms of a running event loop. A call that blocked the loop
    // would leave hardly any, because Qt does not make up for missed timeouts.
    EXPECT_GE(ticks, 10);
    hardware->hide();
}

TEST_F(GatewayPageTest, CentralTestReadsTheSerialNumber) {
    SimProcess central(QStringLiteral("SimCentral"), {"--xmlrpc", QString::number(TestPort(3456))});
    ASSERT_TRUE(WaitForListener(TestPort(3456)));
    hardware->show();
    // The address is just typed in; the window is neither closed nor confirmed before the test of
    // the connection.
    child<QLineEdit>("CentIPEd")->setText("127.0.0.1");
    click("TestCentConnectBt");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(0), "Verbindung hergestellt mit Zentrale KEQ0000001");
    hardware->hide();
}

// One bridge entry goes through its stages in order: refused registration, successful
// registration, saving, connection test, bad key; a Lightify entry follows. The messages are never
// cleared, so the indexes 0 to 4 also fix their order.
TEST_F(GatewayPageTest, HueRegistrationKeyTestAndLightify) {
    const QString log = programLog("hue");
    // A port of its own for commands to the simulator, such as the press of the bridge's button
    // further down.
    const int control = FreeLoopbackPort();
    SimProcess hue(QStringLiteral("SimHue"),
                   {"--http", QString::number(TestPort(80)), "--lightify", QString::number(TestPort(4000)),
                    "--control", QString::number(control), "--lightify-silent", "--log", log});
    ASSERT_TRUE(WaitForListener(TestPort(80)));
    ASSERT_TRUE(WaitForListener(control));
    hardware->show();
    hardware->showPage("Gateways");
    newGateway("Bridge", "Philips Hue", "127.0.0.1");
    select("InterfLB", 0);
    click("EditBt");
    click("PHGetUserkey");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(0),
              "Der Knopf an der Hue Bridge wurde nicht gedrückt! Bitte drücken Sie den Knopf "
              "an der Bridge und dann erst den Anmelde-Knopf!");
    const QString body = "{\"devicetype\":\"Tovarin#ZephKambrell\"}";
    const QStringList requests = LogLines(log).filter(" http POST /api");
    ASSERT_EQ(requests.size(), 1);
    // The log shows line ends as the characters \r\n, hence the doubled backslashes.
    // Content-Length counts the body alone, 37 bytes here, and not the line end sent after it.
    EXPECT_TRUE(requests[0].contains("http POST /api HTTP/1.1\\r\\nHost:127.0.0.1\\r\\nContent-Length: " +
                                     QString::number(body.size()) + "\\r\\n\\r\\n" + body + "\\r\\n"))
        << requests[0].toStdString();
    picture("gateways-hue");

    // Presses the simulated button, which turns the same request from a refusal into a success.
    ASSERT_TRUE(SimCall(control, "sim.press", XmlRpc::Params({true})));
    click("PHGetUserkey");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(1), "Anmeldung erfolgreich ausgeführt!");
    const QString key = "3kDq8Fz1RJmW2vX9cYtLpA7sNbE5uGhK0oQiTeVw";
    // The entry already exists, so the key is in it before OK is clicked. With a new entry it
    // waits for the OK.
    EXPECT_EQ(model.HdwInterfList.object(0)->HdwAddr, key);
    click("EditOkBt");

    // The saved project carries the key in its gateway line.
    const QString project = folder.path() + "/Haus.SPG";
    CreateClockObj(model);
    ASSERT_TRUE(SaveProjectFile(model, settings, project, SaveMode::Normal));
    QStringList gatewayLines;
    LoadOptions options;
    // Sees the lines of the file as they are read, so the stored text itself is compared and not
    // the objects made from it.
    options.observer = [&](const ProjectLine& line) {
        if (line.text.startsWith("HIF=")) gatewayLines << line.text;
    };
    ProjectModel loaded;
    EXPECT_EQ(LoadProjectFile(loaded, settings, project, options), LoadResult::Loaded);
    // The key is the last field of the line; a changed order of fields would fail here.
    EXPECT_EQ(gatewayLines, QStringList{"HIF=0;Bridge;500;127.0.0.1;500;5000;" + key});

    click("TestConnectBt");

    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(2), "Verbindung zum Gateway Bridge ist ok.");
    // The key never reaches the log except in the request line the bridge needs.
    EXPECT_EQ(LogLines(log).filter(key).size(), 1);

    // A key with a blank or '/' is refused before any request.
    model.HdwInterfList.object(0)->HdwAddr = "abc/def ghi 0123456789012345678901234";
    click("TestConnectBt");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(3),
              "Der Zugriffsschlüssel der Philips-Hue-Bridge enthält unzulässige Zeichen.");
    // Still the one request of the successful test before: the refused key sent none.
    EXPECT_EQ(LogLines(log).filter(" http GET").size(), 1);

    // A silent Lightify gateway is still ok.
    addGateway("Licht", 600, 5100, "127.0.0.1", 600);
    child<QListWidget>("InterfLB")->addItem("Licht");
    select("InterfLB", 1);
    click("TestConnectBt");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(4), "Verbindung zum Gateway Licht ist ok.");
    // The simulator logs the probe once the gateway has sent nothing more for a while.
    EXPECT_TRUE(WaitUntil([&] { return LogLines(log).filter(" lightify ").size() >= 1; }));
    EXPECT_EQ(LogLines(log).filter(" lightify 07 00 01 13 01 02 03 04 01").size(), 1);
    hardware->hide();
}

// The entry's faults come first, as the checks give them: after a short address or
// key the test still asks ("127.1" is loopback), a refused key stops it.
TEST_F(GatewayPageTest, LampEntryFaultsComeBeforeTheConnectionTest) {
    const QString log = programLog("hue-faults");
    SimProcess hue(QStringLiteral("SimHue"), {"--http", QString::number(TestPort(80)), "--lightify",
                                              QString::number(TestPort(4000)), "--log", log});
    ASSERT_TRUE(WaitForListener(TestPort(80)));
    ASSERT_TRUE(WaitForListener(TestPort(4000)));
    THdwInterface* bridge = addGateway("Bridge", 500, 5000, "127.1", 500);
    // The pointer to the entry is kept, so the key can be changed between the tests without
    // opening the editor.
    bridge->HdwAddr = "abc";
    addGateway("Licht", 600, 5100, "127.1", 600);
    hardware->show();
    hardware->showPage("Gateways");
    select("InterfLB", 0);
    click("TestConnectBt");
    ASSERT_TRUE(callsDone());
    // The expected list starts with the texts of the entry checks and ends with the bridge's
    // answer. Comparing whole lists fixes the order too, and a missing or extra message fails.
    EXPECT_EQ(prompts.messages, HueEntryFaults("127.1", "abc") << "unauthorized user");
    prompts.messages.clear();
    bridge->HdwAddr.clear();
    click("TestConnectBt");
    ASSERT_TRUE(callsDone());
    // Without a key: the one true fault, then the bridge's own answer.
    EXPECT_EQ(prompts.messages, HueEntryFaults("127.1", "") << "unauthorized user");
    // An empty key counts as missing, not as one with forbidden characters.
    EXPECT_EQ(HueEntryFaults("127.1", "").filter("unzulässige Zeichen").size(), 0);
    prompts.messages.clear();
    select("InterfLB", 1);
    click("TestConnectBt");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages, LightifyEntryFaults("127.1") << "Verbindung zum Gateway Licht ist ok.");
    // One request for the short key and one for the empty key. Neither fault held the request
    // back, and the Lightify test adds none.
    EXPECT_EQ(LogLines(log).filter(" http GET").size(), 2);
    hardware->hide();
}

// "Anmelden" while a new entry is being made: the key goes into that entry at its
// OK, not into the entry still selected in the list.
TEST_F(GatewayPageTest, HueKeyOfANewEntryGoesIntoTheNewEntry) {
    const QString log = programLog("hue-new");
    // The button counts as pressed from the start, so the first registration succeeds and no
    // control port is needed.
    SimProcess hue(QStringLiteral("SimHue"), {"--http", QString::number(TestPort(80)), "--pressed", "--log", log});
    ASSERT_TRUE(WaitForListener(TestPort(80)));
    addGateway("CCU", 10, 6000, "127.0.0.1", 2110);
    hardware->show();
    hardware->showPage("Gateways");
    select("InterfLB", 0);
    // Row 0 was selected just before, so a key written to the selected entry would land in the CCU
    // entry.
    click("NewBt");
    edit("InterfNameEd", "Bridge");
    edit("InterfIPAdrEd", "127.0.0.1");
    types()->setCurrentIndex(types()->findText("Philips Hue"));
    emit types()->activated(types()->currentIndex());
    click("PHGetUserkey");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(prompts.messages.value(0), "Anmeldung erfolgreich ausgeführt!");
    // Checked before OK, when the key has arrived but its entry is not yet in the list.
    EXPECT_TRUE(model.HdwInterfList.object(0)->HdwAddr.isEmpty()) << model.HdwInterfList.object(0)->HdwAddr.toStdString();
    click("EditOkBt");
    ASSERT_EQ(model.HdwInterfList.count(), 2);
    const THdwInterface* bridge = model.HdwInterfList.find("Bridge");
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge->HdwAddr, "3kDq8Fz1RJmW2vX9cYtLpA7sNbE5uGhK0oQiTeVw");
    EXPECT_TRUE(model.HdwInterfList.object(0)->HdwAddr.isEmpty());

    // a cancelled new entry leaves its key behind: the next new entry starts without one
    click("NewBt");
    edit("InterfNameEd", "Bridge2");
    types()->setCurrentIndex(types()->findText("Philips Hue"));
    emit types()->activated(types()->currentIndex());
    edit("InterfIPAdrEd", "127.0.0.1");
    click("PHGetUserkey");
    ASSERT_TRUE(callsDone());
    // Bridge2 has its key by now; the cancel drops the entry and must drop the key with it.
    click("EditCanceBt");
    click("NewBt");
    edit("InterfNameEd", "Bridge3");
    // Bridge3 never asked for a key, so one found in it could only be left over from an earlier
    // registration.
    click("EditOkBt");
    ASSERT_TRUE(model.HdwInterfList.find("Bridge3"));
    EXPECT_TRUE(model.HdwInterfList.find("Bridge3")->HdwAddr.isEmpty());
    hardware->hide();
}

} // namespace

} // namespace quintor
