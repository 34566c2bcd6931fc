// The gateway part without a window: the entries as the editor stores them, the
// connection tests by the gateway's kind against the simulators, the Hue key of a
// new entry and a silent central given up.

#include "config/hardware/parts/tests/PartsFixture.h"

#include "config/devtypes/LampChecks.h"
#include "config/model/ObjectOperations.h"
#include "testsupport/SilentListener.h"

#include <QSignalSpy>

namespace quintor {

namespace {

class GatewayPartTest : public PartsFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PartsFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(openParts());
    }
    void choose(int row) { pick = TListPick{row, row >= 0}; }
};

TEST_F(GatewayPartTest, EntriesAreStoredAsTheEditorSaysOrRefused) {
    addGateway("CCU", 10, 6000, "127.0.0.1", 2110);
    struct Case {
        TGatewayEntry typed;
        THdwGatewayPart::Stored stored;
        const char* told; // the first message, "" for none
        int iType, sysId, port;
    };
    const Case cases[] = {
        {{" ", "", "", "CCU", "2110"}, THdwGatewayPart::Stored::Refused, "Ungültiger Name", 0, 0, 0},
        {{"ccu", "", "", "CCU", "2110"},
         THdwGatewayPart::Stored::Refused,
         "Es gibt schon ein Gateway mit dem Namen ccu",
         0,
         0,
         0},
        {{"Bridge", "oben", " 127.0.0.2 ", "Philips Hue", "500"},
         THdwGatewayPart::Stored::Stored,
         "",
         500,
         5000,
         500},
        {{"Eno", "", "127.0.0.3", "EnOcean", "14000"},
         THdwGatewayPart::Stored::Stored,
         "",
         100,
         14000,
         14000},
        {{"Ohne", "", "127.0.0.4", "", ""},
         THdwGatewayPart::Stored::Stored,
         "Sie haben keinen Typ ausgewählt",
         20,
         6000,
         2110},
    };
    for (const Case& c : cases) {
        told.clear();
        gateways->beginNew();
        EXPECT_EQ(gateways->storeEntry(c.typed), c.stored) << c.typed.name.toStdString();
        EXPECT_EQ(told.isEmpty(), QString::fromUtf8(c.told).isEmpty()) << c.typed.name.toStdString();
        if (!told.isEmpty()) {
            EXPECT_TRUE(told.first().second.startsWith(QString::fromUtf8(c.told)))
                << told.first().second.toStdString();
        }
        if (c.stored != THdwGatewayPart::Stored::Stored) continue;
        const THdwInterface* entry = model.HdwInterfList.find(c.typed.name);
        ASSERT_TRUE(entry) << c.typed.name.toStdString();
        EXPECT_EQ(entry->IType, c.iType);
        EXPECT_EQ(entry->SysID, c.sysId);
        EXPECT_EQ(entry->IPPort, c.port);
        EXPECT_EQ(entry->IPAdr, c.typed.address.trimmed());
    }
    EXPECT_EQ(model.HdwInterfList.count(), 4);
}

// A renamed gateway carries its name into the modules and channels bound to it and
// into the addresses that begin with its name, never into a device serial; an edit
// refused for its port changes nothing, its name included.
TEST_F(GatewayPartTest, ARenameReachesWhatNamesTheGatewayAndARefusedEditNothing) {
    addGateway("CCU", 10, 6000, "127.0.0.1", 2110);
    PPSModul module = addModule("Aktor", 1, 3);
    module->HdwInterf = QStringLiteral("CCU");
    module->AdrS = QStringLiteral("CCU:1"); // a lamp module's address: the gateway's name and its number
    module->DeviceList[0]->AdrS = QStringLiteral("CCU:LEQ0001");
    module->DeviceList[1]->AdrS = QStringLiteral("ZXH0000001:1");
    module->DeviceList[1]->HdwInterf = QStringLiteral("CCU");
    module->DeviceList[2]->AdrS = QStringLiteral("CCUX:7"); // another gateway's name begins alike
    PPSModul other = addModule("Fremd", 1, 1);
    other->HdwInterf = QStringLiteral("Andere");
    other->DeviceList[0]->AdrS = QStringLiteral("CCU:9"); // bound elsewhere: not this gateway's
    choose(-1);
    EXPECT_FALSE(gateways->beginEdit());
    EXPECT_EQ(toldTexts(), QStringList{"Kein Eintrag ausgewählt"});
    told.clear();
    choose(0);
    ASSERT_TRUE(gateways->beginEdit());
    QSignalSpy changed(gateways.get(), &THdwGatewayPart::entriesChanged);
    EXPECT_EQ(gateways->storeEntry({"Haus", "neu", "127.0.0.9", "CCU", "70000"}),
              THdwGatewayPart::Stored::BadPort);
    EXPECT_EQ(toldTexts(), QStringList{"Ungültige Portangabe"});
    EXPECT_EQ(changed.count(), 0);
    const THdwInterface& entry = *model.HdwInterfList.object(0);
    EXPECT_EQ(model.HdwInterfList.text(0), "CCU");
    EXPECT_EQ(entry.Name, "CCU");
    EXPECT_EQ(entry.IPAdr, "127.0.0.1");
    EXPECT_EQ(entry.IPPort, 2110);
    EXPECT_EQ(module->HdwInterf, "CCU");
    EXPECT_EQ(module->DeviceList[0]->AdrS, "CCU:LEQ0001");

    EXPECT_EQ(gateways->storeEntry({"Haus", "neu", "127.0.0.9", "CCU", "2111"}), THdwGatewayPart::Stored::Stored);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.HdwInterfList.text(0), "Haus");
    EXPECT_EQ(entry.IPAdr, "127.0.0.9");
    EXPECT_EQ(entry.IPPort, 2111);
    EXPECT_EQ(module->HdwInterf, "Haus");
    EXPECT_EQ(module->AdrS, "Haus:1");
    EXPECT_EQ(module->DeviceList[0]->AdrS, "Haus:LEQ0001");
    EXPECT_EQ(module->DeviceList[1]->AdrS, "ZXH0000001:1");
    EXPECT_EQ(module->DeviceList[1]->HdwInterf, "Haus");
    EXPECT_EQ(module->DeviceList[2]->AdrS, "CCUX:7");
    EXPECT_EQ(other->DeviceList[0]->AdrS, "CCU:9");
    // A name an FHZ entry has is refused too.
    addFhz("FHZ1", 2000, "1234");
    ASSERT_TRUE(gateways->beginEdit());
    told.clear();
    EXPECT_EQ(gateways->storeEntry({"fhz1", "neu", "127.0.0.9", "CCU", "2111"}), THdwGatewayPart::Stored::Refused);
    EXPECT_EQ(model.HdwInterfList.text(0), "Haus");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().second.startsWith("Es gibt schon ein FHZ-Interface mit dem Namen fhz1."))
        << told.first().second.toStdString();
    // Renamed back: every field as at the start.
    ASSERT_TRUE(gateways->beginEdit());
    EXPECT_EQ(gateways->storeEntry({"CCU", "neu", "127.0.0.9", "CCU", "2111"}), THdwGatewayPart::Stored::Stored);
    EXPECT_EQ(module->HdwInterf, "CCU");
    EXPECT_EQ(module->AdrS, "CCU:1");
    EXPECT_EQ(module->DeviceList[0]->AdrS, "CCU:LEQ0001");
    EXPECT_EQ(module->DeviceList[1]->HdwInterf, "CCU");
    EXPECT_TRUE(module->DeviceList[2]->HdwInterf.isEmpty());
    EXPECT_TRUE(gateways->deleteEntry());
    EXPECT_TRUE(model.HdwInterfList.isEmpty());
}

TEST_F(GatewayPartTest, TheChosenGatewayIsTestedByItsKind) {
    SimProcess central(QStringLiteral("SimCentral"), {"--xmlrpc", QString::number(TestPort(2001))});
    ASSERT_TRUE(WaitForListener(TestPort(2001)));
    addGateway("CCU", 10, 6000, "127.0.0.1");
    // None chosen, only one there: the list is told to choose it.
    QObject::connect(gateways.get(), &THdwGatewayPart::chooseRow, [this](int row) { choose(row); });
    gateways->testGateway();
    EXPECT_TRUE(calls->waiting());
    EXPECT_EQ(calls->waitText(), "Warte auf Antwort vom Gateway CCU (127.0.0.1) …");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(toldTexts(), QStringList{"Verbindungsprüfung ok CCU"});
    using Busy = QPair<THdwCommand, bool>;
    EXPECT_EQ(busyChanges,
              (QList<Busy>{{THdwCommand::TestGateway, true}, {THdwCommand::TestGateway, false}}));

    addGateway("Zweite", 10, 6000, "127.0.0.1");
    choose(-1);
    told.clear();
    gateways->testGateway();
    EXPECT_EQ(toldTexts(), QStringList{"Kein Eintrag ausgewählt"});
    EXPECT_FALSE(calls->waiting());
}

TEST_F(GatewayPartTest, TheCentralTestReadsTheSerialNumberAndASilentOneIsGivenUp) {
    {
        SimProcess central(QStringLiteral("SimCentral"), {"--xmlrpc", QString::number(TestPort(3456))});
        ASSERT_TRUE(WaitForListener(TestPort(3456)));
        gateways->testCentral(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(callsDone());
        EXPECT_EQ(toldTexts(), QStringList{"Verbindung hergestellt mit Zentrale KEQ0000001"});
    }
    SilentListener silent(TestPort(3456));
    ASSERT_NE(silent.port(), 0);
    PeerServiceTestAccess::setPeerDeadline(*peers, 600000);
    told.clear();
    busyChanges.clear();
    gateways->testCentral(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(calls->waiting());
    EXPECT_EQ(calls->waitText(), "Warte auf Antwort der Zentrale 127.0.0.1 …");
    calls->cancel(false);
    EXPECT_FALSE(calls->waiting());
    using Busy = QPair<THdwCommand, bool>;
    EXPECT_EQ(busyChanges,
              (QList<Busy>{{THdwCommand::TestCentral, true}, {THdwCommand::TestCentral, false}}));
    EXPECT_TRUE(told.isEmpty()); // a call given up says nothing, now or later
}

// A Hue bridge that takes the connection and never answers is named when the test gives up.
TEST_F(GatewayPartTest, ASilentHueBridgeIsToldByName) {
    SilentListener silent(TestPort(80));
    ASSERT_NE(silent.port(), 0);
    addGateway("Bridge", 500, 5000, "127.0.0.1")->HdwAddr = "0123456789abcdef0123456789abcdef";
    choose(0);
    gateways->testGateway();
    EXPECT_EQ(calls->waitText(), "Warte auf Antwort vom Gateway Bridge (127.0.0.1) …");
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(toldTexts(), QStringList{HueNoReplyText("Bridge", "127.0.0.1")});
}

// "Anmelden" while a new entry is made: the key waits for that entry's OK and
// does not go into the entry chosen in the list.
TEST_F(GatewayPartTest, AHueKeyWaitsForTheNewEntry) {
    SimProcess hue(QStringLiteral("SimHue"),
                   {"--http", QString::number(TestPort(80)), "--pressed", "--log", programLog("hue")});
    ASSERT_TRUE(WaitForListener(TestPort(80)));
    addGateway("CCU", 10, 6000, "127.0.0.1");
    choose(0);
    gateways->beginNew();
    EXPECT_EQ(gateways->hueHint().left(13), "Zum Anmelden ");
    gateways->registerHue(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(toldTexts(), QStringList{"Anmeldung erfolgreich ausgeführt!"});
    EXPECT_TRUE(model.ProjectChanged);
    EXPECT_TRUE(model.HdwInterfList.object(0)->HdwAddr.isEmpty());
    EXPECT_EQ(gateways->hueKey(), "3kDq8Fz1RJmW2vX9cYtLpA7sNbE5uGhK0oQiTeVw");
    EXPECT_EQ(gateways->storeEntry({"Bridge", "", "127.0.0.1", "Philips Hue", "500"}),
              THdwGatewayPart::Stored::Stored);
    ASSERT_TRUE(model.HdwInterfList.find("Bridge"));
    EXPECT_EQ(model.HdwInterfList.find("Bridge")->HdwAddr, "3kDq8Fz1RJmW2vX9cYtLpA7sNbE5uGhK0oQiTeVw");
    // The next new entry starts without a key; an edited one shows its own.
    gateways->beginNew();
    EXPECT_TRUE(gateways->hueKey().isEmpty());
    choose(1);
    ASSERT_TRUE(gateways->beginEdit());
    EXPECT_EQ(gateways->hueKey(), "3kDq8Fz1RJmW2vX9cYtLpA7sNbE5uGhK0oQiTeVw");
    EXPECT_TRUE(gateways->hueHint().startsWith("Es existiert schon eine eine Anmeldung"));
}

} // namespace

} // namespace quintor
