// Learning a key's address from its press, with SimCentral as the PC's BidCoS
// service or as the gateway, on the radio and the HmIP port.

#include "config/hmkeys/KeyEvents.h"
#include "config/hmsensor/tests/HmSensorFixture.h"
#include "config/peers/BidCosService.h"
#include "testsupport/SilentListener.h"
#include "testsupport/windows/ShippedModules.h"

#include "common/qt/PeerCall.h"
#include "testsupport/config/PeerServiceTestAccess.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

#include <memory>

namespace quintor {

namespace {

class KeyLearningTest : public HmSensorFixture {};

TEST_F(KeyLearningTest, BlankRowTakesTheFirstKeyPressAndTheChannelKeepsIt) {
    configureBidCos();
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 3, 2001, QStringLiteral("HM-PB-6-WM55"));
    auto editor = open(module);
    // Showing the editor in PC mode starts the BidCoS service.
    EXPECT_EQ(programs->bidCos().state(), TBidCosState::Running);
    ASSERT_TRUE(WaitForListener(TestPort(2001)));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    editor->SelectCell(1, 1);

    whenWaiting(*editor, [&] {
        EXPECT_EQ(child<QLabel>(*cancelWindow(*editor), "TextLb")->text(), hmkeys::LearnPrompt());
        EXPECT_EQ(editor->statusText(), QStringLiteral("Warte auf Empfang"));
        EXPECT_FALSE(child<QPushButton>(*editor, "OKBtn")->isEnabled());
        EXPECT_TRUE(centralEvent(2001, "ABC0001234:1", "INSTALL_TEST"));
        EXPECT_TRUE(centralEvent(2001, "ABC0001234:1", "PRESS_SHORT"));
    });
    cancelAfterTimeout(*editor);
    press(*editor, "RecAdrBt");
    EXPECT_EQ(editor->cell(2, 1), QStringLiteral("ABC0001234:1"));
    EXPECT_EQ(beeps, std::vector<BeepKind>{BeepKind::Plain});
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_TRUE(child<QPushButton>(*editor, "OKBtn")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*editor, "RecAdrBt")->isEnabled());
    // The PC registered at its BidCoS service on the radio port.
    EXPECT_TRUE(
        LogLines(centralLog()).filter(QStringLiteral(" init ")).value(0).contains(QStringLiteral(",81]")));

    // The same address again only beeps.
    whenWaiting(*editor, [&] { EXPECT_TRUE(centralEvent(2001, "ABC0001234:1", "PRESS_LONG")); });
    cancelAfterTimeout(*editor);
    press(*editor, "RecAdrBt");
    EXPECT_EQ(beeps.size(), 2u);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    shot(*editor, QStringLiteral("BinSensorF"));

    click(*editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("ABC0001234:1"));
    EXPECT_EQ(module->AdrS, QStringLiteral("ABC0001234"));
    EXPECT_EQ(savedAddresses().value(0), QStringLiteral("ABC0001234:1"));
}

TEST_F(KeyLearningTest, AnotherAddressOnTheHmIPPortIsTakenOnlyWhenTheUserSaysYes) {
    const auto central = startGateway();
    PPSModul module = keyModule(QStringLiteral("Wandtaster"), 6401, 2, 2010, QStringLiteral("HmIP-WRC2"),
                                QStringLiteral("OLD0000001"));
    auto editor = open(module);
    editor->SelectCell(1, 2);
    prompts.answers = {MessageAnswer::No, MessageAnswer::Yes};
    whenWaiting(*editor, [&] {
        EXPECT_TRUE(centralEvent(2010, "NEW0000002:1", "PRESS_SHORT"));
        EXPECT_TRUE(centralEvent(2010, "NEW0000002:2", "SEQUENCE_OK"));
    });
    cancelAfterTimeout(*editor);
    press(*editor, "RecAdrBt");
    EXPECT_EQ(prompts.messages, QStringList({hmkeys::LearnQuestion(QStringLiteral("NEW0000002:1")),
                                             hmkeys::LearnQuestion(QStringLiteral("NEW0000002:2"))}));
    EXPECT_EQ(editor->cell(2, 2), QStringLiteral("NEW0000002:2"));
    EXPECT_TRUE(model.HdwInterfList.object(0)->Connected);
    // A learned address is the channel's as a typed one is: the module follows it.
    click(*editor, "OKBtn");
    EXPECT_EQ(module->AdrS, QStringLiteral("NEW0000002"));
    EXPECT_EQ(savedAddresses(),
              QStringList({QStringLiteral("NEW0000002:1"), QStringLiteral("NEW0000002:2")}));
}

// The shipped contact has one channel; its further key rows show that channel.
// Neither a learned nor a typed address in such a row may rebind the contact.
TEST_F(KeyLearningTest, AKeyRowWithoutAChannelOfItsOwnNeverRebindsTheContact) {
    const auto central = startGateway();
    const PPSModul module = AddShippedModule(model, u"HM-ZX-TK1"_qs, u"Kontakt"_qs, u"CCU"_qs);
    ASSERT_TRUE(module);
    ASSERT_EQ(module->DeviceList.size(), 1u);
    module->DeviceList[0]->AdrS = u"KEQ0000009:1"_qs;
    auto editor = open(module);
    ASSERT_GE(editor->rowCount(), 3);
    editor->SelectCell(1, 2);
    EXPECT_EQ(editor->shownChannel(), 0);
    cancelAfterTimeout(*editor); // a wait (the fault) would end here
    press(*editor, "RecAdrBt");
    EXPECT_EQ(prompts.messages, QStringList{hmkeys::RowWithoutChannel(2)});
    EXPECT_FALSE(cancelWindow(*editor)->isVisible());
    EXPECT_TRUE(editor->cell(2, 2).isEmpty());
    prompts.messages.clear();

    // Typing is refused there too.
    child<QCheckBox>(*editor, "AdressEditCB")->setChecked(true);
    editor->SelectCell(2, 2);
    EXPECT_EQ(prompts.messages, QStringList{hmkeys::RowWithoutChannel(2)});
    EXPECT_TRUE(child<QLineEdit>(*editor, "AdrInp")->isHidden());

    click(*editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[0]->AdrS, u"KEQ0000009:1"_qs);
    EXPECT_EQ(savedAddresses(), QStringList{u"KEQ0000009:1"_qs});
}

TEST_F(KeyLearningTest, CancelLeavesTheCellAsItWas) {
    const auto central = startGateway();
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 1, 2001, QStringLiteral("HM-PB-2-WM55"),
                                QStringLiteral("ABC0001234"));
    auto editor = open(module);
    whenWaiting(*editor, [&] {
        EXPECT_TRUE(centralEvent(2001, "XYZ0000009:0", "CONFIG_PENDING"));
        QTimer::singleShot(300, [&] { child<QPushButton>(*cancelWindow(*editor), "CancelBt")->click(); });
    });
    press(*editor, "RecAdrBt");
    EXPECT_EQ(editor->cell(2, 1), QStringLiteral("ABC0001234:1"));
    EXPECT_TRUE(beeps.empty());
    EXPECT_TRUE(child<QPushButton>(*editor, "OKBtn")->isEnabled());
}

TEST_F(KeyLearningTest, WithoutReachableGatewayNothingWaits) {
    auto* gateway = new THdwInterface;
    gateway->Name = QStringLiteral("CCU");
    gateway->IType = 10;
    gateway->IPAdr = QStringLiteral("127.0.0.1");
    model.HdwInterfList.add(gateway->Name, gateway);
    model.EinstData.DeactivateBidCos = true;
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 1, 2001, QStringLiteral("HM-PB-2-WM55"));
    auto editor = open(module);
    press(*editor, "RecAdrBt");
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral("Fehler beim Verbindungsaufbau mit dem Gateway CCU (127.0.0.1)")});
    EXPECT_FALSE(cancelWindow(*editor)->isVisible());
    EXPECT_FALSE(gateway->Connected);
}

// The gateway (or, in a project without one, the central) answered once and has
// been stopped since, the editor still open: the next learning asks it again and
// names it when it does not answer, instead of waiting for a press that cannot come.
struct StoppedPeer {
    bool gateway;
    const char* named; // the failure's text
};

class KeyLearningAfterThePeerStopped : public HmSensorFixture, public ::testing::WithParamInterface<StoppedPeer> {};

TEST_P(KeyLearningAfterThePeerStopped, NamesItAndDoesNotWait) {
    auto central = startGateway({}, GetParam().gateway);
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 1, 2001, QStringLiteral("HM-PB-2-WM55"));
    auto editor = open(module);
    whenWaiting(*editor, [&] { EXPECT_TRUE(centralEvent(2001, "ABC0001234:1", "PRESS_SHORT")); });
    cancelAfterTimeout(*editor);
    press(*editor, "RecAdrBt");
    ASSERT_EQ(editor->cell(2, 1), QStringLiteral("ABC0001234:1"));
    if (GetParam().gateway) {
        ASSERT_TRUE(model.HdwInterfList.object(0)->Connected);
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();

    central->stop();
    // Had it waited for a press, the wait would end by "Abbruch" without a message.
    cancelAfterTimeout(*editor);
    press(*editor, "RecAdrBt");
    EXPECT_TRUE(prompts.messages.contains(QString::fromUtf8(GetParam().named)))
        << prompts.messages.join(u'\n').toStdString();
    if (GetParam().gateway) {
        EXPECT_FALSE(model.HdwInterfList.object(0)->Connected);
    }
    EXPECT_FALSE(cancelWindow(*editor)->isVisible());
    EXPECT_TRUE(child<QPushButton>(*editor, "RecAdrBt")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    GatewayOrCentral, KeyLearningAfterThePeerStopped,
    ::testing::Values(StoppedPeer{true, "Fehler beim Verbindungsaufbau mit dem Gateway CCU (127.0.0.1)"},
                      StoppedPeer{false, "Fehler beim Verbindungsaufbau mit der Zentrale 127.0.0.1"}),
    [](const ::testing::TestParamInfo<StoppedPeer>& info) { return info.param.gateway ? "Gateway" : "Central"; });

// A module with no gateway chosen (two in the project, none picked) says so
// instead of a connection failure, and asks no peer.
TEST_F(KeyLearningTest, WithoutAGatewayChosenItSaysSo) {
    for (const char* name : {"CCU", "CCU2"}) {
        auto* gateway = new THdwInterface;
        gateway->Name = QString::fromLatin1(name);
        gateway->IType = 10;
        gateway->IPAdr = QStringLiteral("127.0.0.1");
        model.HdwInterfList.add(gateway->Name, gateway);
    }
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 1, 2001, QStringLiteral("HM-PB-2-WM55"));
    auto editor = open(module);
    child<QComboBox>(*editor, "InterfCB")->setCurrentIndex(-1);
    press(*editor, "RecAdrBt");
    EXPECT_EQ(prompts.messages, QStringList{QString::fromUtf8("Kein Gateway gewählt")});
    EXPECT_FALSE(cancelWindow(*editor)->isVisible());
    EXPECT_TRUE(child<QPushButton>(*editor, "RecAdrBt")->isEnabled());
}

// Learning at a gateway that accepts and never answers: the cancel window says
// what the editor waits for, and "Abbruch" ends the talk at once, without an
// error, the editor usable again.
TEST_F(KeyLearningTest, LearningAtASilentGatewayShowsTheWaitAndCanBeCancelled) {
    PeerServiceTestAccess::setPeerDeadline(*peers, 600000);
    PeerServiceTestAccess::library(*peers).SetCallTimeouts(600000, 600000); // only "Abbruch" ends the wait
    // The gateway's ports: they accept and never answer.
    auto wired = std::make_unique<SilentListener>(TestPort(2000));
    auto radio = std::make_unique<SilentListener>(TestPort(2001));
    auto ip = std::make_unique<SilentListener>(TestPort(2010));
    ASSERT_TRUE(wired->port() && radio->port() && ip->port());
    addGateway(QStringLiteral("GatewayStumm"), 10, 6000, QStringLiteral("127.0.0.1"), 0);
    model.EinstData.DeactivateBidCos = true;
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 1, 2001, QStringLiteral("HM-PB-2-WM55"));
    auto editor = open(module);
    QString shown;
    when([&] { return cancelWindow(*editor)->isVisible(); },
         [&] {
             shown = child<QLabel>(*cancelWindow(*editor), "TextLb")->text();
             shot(*cancelWindow(*editor), QStringLiteral("CancelF-silent-gateway"));
             child<QPushButton>(*cancelWindow(*editor), "CancelBt")->click();
         });
    press(*editor, "RecAdrBt");
    EXPECT_EQ(shown, QStringLiteral("Verbindung zum Gateway GatewayStumm (127.0.0.1) wird aufgebaut …"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_FALSE(cancelWindow(*editor)->isVisible());
    EXPECT_TRUE(editor->statusText().isEmpty());
    for (const char* name : {"RecAdrBt", "RegisterButtonBt", "OKBtn"})
        EXPECT_TRUE(child<QPushButton>(*editor, name)->isEnabled()) << name;
    PeerServiceTestAccess::library(*peers).SetCallTimeouts(0, 0);
    for (auto* port : {&wired, &radio, &ip})
        port->reset(); // the calls given up end with the gateway
    EXPECT_TRUE(WaitUntil([] { return TPeerCall::givenUpPending() == 0; }, 30000));
}

} // namespace

} // namespace quintor
