// The window while it waits for a peer: a central that takes the connection and
// never answers, and the interface programs ended with the window.

#include "config/hardware/tests/HardwareFixture.h"
#include "testsupport/PaintCounter.h"
#include "testsupport/SilentListener.h"

#include "common/qt/PeerCall.h"
#include "config/model/SharedHelpers.h"
#include "testsupport/config/PeerServiceTestAccess.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace quintor {

namespace {

// Accepts on 127.0.0.1:port and keeps every connection open without a word.
class SilentCentral {
public:
    explicit SilentCentral(int port) {
        listening_ = server_.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
    }
    bool listening() const { return listening_; }
    // Closes the listener and every connection.
    void close() {
        sockets_.clear();
        server_.close();
    }
    int accepted() {
        while (QTcpSocket* socket = server_.nextPendingConnection())
            sockets_.emplace_back(socket);
        return static_cast<int>(sockets_.size());
    }

private:
    QTcpServer server_;
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
    bool listening_ = false;
};

class PeerWaitTest : public HardwareFixture {};

TEST_F(PeerWaitTest, CentralTestAgainstASilentCentralKeepsTheWindowLiveAndFailsAtTheDeadline) {
    SilentCentral central(TestPort(3456));
    ASSERT_TRUE(central.listening());
    PeerServiceTestAccess::setPeerDeadline(*peers, 1500);
    hardware->show();
    child<QLineEdit>("CentIPEd")->setText("127.0.0.1");
    QPushButton* test = child<QPushButton>("TestCentConnectBt");
    click("TestCentConnectBt");

    // Waiting: the command is disabled, the window says so, and it stays live.
    EXPECT_TRUE(hardware->waitingForPeer());
    EXPECT_FALSE(test->isEnabled());
    EXPECT_TRUE(child<QLabel>("WaitLb")->isVisible());
    EXPECT_EQ(hardware->cursor().shape(), Qt::WaitCursor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return central.accepted() == 1; }, 5000));
    PaintCounter counter;
    QLineEdit* path = child<QLineEdit>("edPathHistory");
    path->installEventFilter(&counter);
    path->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 1000));
    path->setFocus();
    path->clear();
    QTest::keyClicks(path, "/tmp/");
    EXPECT_EQ(path->text(), "/tmp/");
    click("Page_Gateways");
    EXPECT_EQ(hardware->findChild<QWidget*>("Gateways")->isVisible(), true);
    click("Page_Zentrale");
    EXPECT_TRUE(hardware->waitingForPeer()); // still waiting after all that
    EXPECT_TRUE(prompts.messages.isEmpty());
    picture("zentrale-waiting");

    // The deadline ends the wait with the window's failure text.
    ASSERT_TRUE(callsDone(10000));
    EXPECT_EQ(prompts.messages, QStringList{"Fehler bei Verbindungsaufbau mit Zentrale - Abbruch"});
    EXPECT_TRUE(test->isEnabled());
    EXPECT_FALSE(child<QLabel>("WaitLb")->isVisible());
    EXPECT_EQ(hardware->cursor().shape(), Qt::ArrowCursor);
    path->removeEventFilter(&counter);
    hardware->hide();
    // The given-up call ends once the central closes its side.
    central.close();
    EXPECT_TRUE(QTest::qWaitFor([] { return TPeerCall::givenUpPending() == 0; }, 5000));
}

// Closing the window gives its waiting command up: no late message, the button back.
TEST_F(PeerWaitTest, ClosingTheWindowGivesTheWaitingTestUp) {
    SilentCentral central(TestPort(3456));
    ASSERT_TRUE(central.listening());
    PeerServiceTestAccess::setPeerDeadline(*peers, 1000);
    hardware->show();
    child<QLineEdit>("CentIPEd")->setText("127.0.0.1");
    click("TestCentConnectBt");
    ASSERT_TRUE(hardware->waitingForPeer());
    hardware->close();
    EXPECT_FALSE(hardware->waitingForPeer());
    EXPECT_TRUE(child<QPushButton>("TestCentConnectBt")->isEnabled());
    QTest::qWait(1500);
    EXPECT_TRUE(prompts.messages.filter("Zentrale").isEmpty()) << prompts.messages.join('\n').toStdString();
    central.close();
    EXPECT_TRUE(QTest::qWaitFor([] { return TPeerCall::givenUpPending() == 0; }, 5000));
}

// The gateway's connection test at a gateway that accepts and never answers,
// with no deadline but "Abbruch": the window says whom it waits for, "Abbruch"
// ends the wait at once without a message, and the late end of the call given
// up shows nothing.
TEST_F(PeerWaitTest, GatewayTestAtASilentGatewayShowsTheWaitAndCanBeCancelled) {
    PeerServiceTestAccess::setPeerDeadline(*peers, 600000);
    PeerServiceTestAccess::library(*peers).SetCallTimeouts(600000, 600000);
    auto gateway = std::make_unique<SilentListener>(TestPort(2001));
    ASSERT_TRUE(gateway->port());
    addGateway("GatewayStumm", 10, 6000, "127.0.0.1");
    hardware->show();
    hardware->showPage("Gateways");
    QPushButton* test = child<QPushButton>("TestConnectBt");
    QPushButton* cancel = child<QPushButton>("WaitCancelBt");
    EXPECT_FALSE(cancel->isVisible());
    click("TestConnectBt");
    ASSERT_TRUE(hardware->waitingForPeer());
    EXPECT_EQ(child<QLabel>("WaitLb")->text(), "Warte auf Antwort vom Gateway GatewayStumm (127.0.0.1) …");
    EXPECT_TRUE(child<QLabel>("WaitLb")->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(test->isEnabled());
    picture("gateway-test-waiting");

    click("WaitCancelBt");
    EXPECT_FALSE(hardware->waitingForPeer());
    EXPECT_TRUE(test->isEnabled());
    EXPECT_FALSE(child<QLabel>("WaitLb")->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(hardware->cursor().shape(), Qt::ArrowCursor);

    // The given-up call ends with the gateway; its failure is not shown.
    PeerServiceTestAccess::library(*peers).SetCallTimeouts(0, 0);
    gateway.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return TPeerCall::givenUpPending() == 0; }, 30000));
    QTest::qWait(100);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    hardware->hide();
}

// "EnOcean Anlernmodus" ends with a message naming the gateway: a failure at a
// gateway that accepts and never answers (at the deadline), a success at one that
// answers.
TEST_F(PeerWaitTest, EnOceanLearningSaysWhichGatewayAnsweredAndWhichDidNot) {
    PeerServiceTestAccess::setPeerDeadline(*peers, 1500);
    auto silent = std::make_unique<SilentListener>(TestPort(14000));
    ASSERT_TRUE(silent->port());
    addGateway("EnoStumm", 100, 14000, "127.0.0.1", 14000);
    hardware->show();
    hardware->showPage("Gateways");
    QListWidget* list = child<QListWidget>("InterfLB");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QPushButton* learn = child<QPushButton>("btEnoConfig");
    ASSERT_TRUE(learn->isVisible());
    learn->click();
    ASSERT_TRUE(hardware->waitingForPeer());
    EXPECT_EQ(child<QLabel>("WaitLb")->text(),
              QString::fromUtf8("Anlernmodus: warte auf Antwort vom EnOcean-Gateway EnoStumm (127.0.0.1) …"));
    picture("enocean-learning-waiting");
    ASSERT_TRUE(callsDone(20000));
    EXPECT_EQ(prompts.messages,
              QStringList{QString::fromUtf8(
                  "Fehler beim Einschalten des Anlernmodus am EnOcean-Gateway EnoStumm (127.0.0.1)")});
    EXPECT_TRUE(learn->isEnabled());
    silent.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return TPeerCall::givenUpPending() == 0; }, 30000));

    prompts.clear();
    SimProcess enocean(QStringLiteral("SimEnocean"), {"--port", QString::number(TestPort(14000))});
    ASSERT_TRUE(WaitForListener(TestPort(14000)));
    learn->click();
    ASSERT_TRUE(callsDone(20000));
    EXPECT_EQ(prompts.messages,
              QStringList{QString::fromUtf8("Das EnOcean-Gateway EnoStumm (127.0.0.1) ist im Anlernmodus.")});
    hardware->hide();
}

// The interface programs are the children of their part of the peer floor: the
// window's end leaves them, the part's end (the program's) ends them.
TEST_F(PeerWaitTest, InterfaceProgramsEndWithTheirPart) {
    installFhzProgram("Ambrel2");
    installFhzProgram("Ambrel1");
    TEinstData& e = model.EinstData;
    e.CentTypeName = QStringLiteral("PC");
    e.DravxInCent = false;
    e.DeactivateBidCos = true;
    e.ComPort = QStringLiteral("COM1");
    EXPECT_TRUE(programs->start(TFhzProgram::Fhz1xxx));
    EXPECT_TRUE(programs->start(TFhzProgram::Fhz2000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return programs->running(TFhzProgram::Fhz2000) && programs->running(TFhzProgram::Fhz1xxx); },
        10000));
    ASSERT_TRUE(WaitForListener(TestPort(12000)));
    ASSERT_TRUE(WaitForListener(TestPort(12001)));
    hardware.reset();
    EXPECT_TRUE(programs->running(TFhzProgram::Fhz2000) && programs->running(TFhzProgram::Fhz1xxx));
    programs.reset();
    for (int port : {TestPort(12000), TestPort(12001)}) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        EXPECT_FALSE(probe.waitForConnected(500)) << port;
    }
}

} // namespace

} // namespace quintor
