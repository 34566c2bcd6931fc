// Registering a key or a whole module at the gateway (SimCentral records the
// value usages and refuses those it is told to).

#include "config/hmkeys/KeyEvents.h"
#include "config/hmkeys/ModuleRegistration.h"
#include "config/hmsensor/tests/HmSensorFixture.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <array>

namespace quintor {

namespace {

class KeyRegistrationTest : public HmSensorFixture {};

// The gateway's ports (wired, radio, HmIP) answering the registration ("init")
// and nothing else: the other calls wait unanswered until it goes.
class InitOnlyGateway {
public:
    // The early return on a failed listen leaves listening_ false, so a test must check
    // listening() before it relies on this gateway. The lambdas keep references to the elements of
    // ports_, which stay valid because a QTcpServer can be neither copied nor moved.
    InitOnlyGateway() {
        for (int i = 0; i < 3; ++i) {
            QTcpServer& server = ports_[i];
            if (!server.listen(QHostAddress::LocalHost, quint16(TestPort(std::array{2000, 2001, 2010}[i]))))
                return;
            QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
                // One newConnection signal may stand for several waiting connections, so the loop
                // takes them all. Each socket gets its own readyRead handler and keeps its own
                // request bytes.
                while (QTcpSocket* socket = server.nextPendingConnection())
                    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                     [socket] { answerInit(*socket); });
            });
        }
        listening_ = true;
    }
    bool listening() const { return listening_; }

private:
    // TCP may deliver a request in pieces, so the bytes are gathered until the closing methodCall
    // tag is there. A complete request for another method passes the first check, fails the second
    // and stays open without an answer, which is what keeps the caller waiting.
    static void answerInit(QTcpSocket& socket) {
        // The bytes so far are kept as a dynamic property of the socket, so parallel connections
        // don't mix and nothing needs cleaning up when a socket goes.
        const QByteArray seen = socket.property("seen").toByteArray() + socket.readAll();
        socket.setProperty("seen", seen);
        if (!seen.contains("</methodCall>") || !seen.contains("<methodName>init</methodName>")) return;
        const QByteArray body =
            "<?xml version=\"1.0\"?><methodResponse><params><param><value><string></string>"
            "</value></param></params></methodResponse>";
        // Content-Length comes from the body's byte count, so the client can tell where the
        // response ends.
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Qt closes the socket only after the pending bytes are written, so the answer isn't cut
        // off.
        socket.disconnectFromHost();
    }
    QTcpServer ports_[3];
    bool listening_ = false;
};

// Runs two registrations in one editor: the first ends on a plain key press, the second first
// changes the prompt. The callbacks are set up before press(), because the expectations right
// after it count on the wait being over.
TEST_F(KeyRegistrationTest, KeyIsRegisteredOnceItsPressArrives) {
    const auto central = startGateway();
    // The arguments are name, module id, channel count, bus port, device type and serial. The
    // channels get the addresses ABC0001234:1 and ABC0001234:2, and the first one is registered
    // here.
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 2, 2001, QStringLiteral("HM-PB-2-WM55"),
                                QStringLiteral("ABC0001234"));
    auto editor = open(module);
    EXPECT_TRUE(child<QPushButton>(*editor, "RegisterButtonBt")->isVisible());
    // Another device's configuration request leaves the prompt; the key's press ends the wait.
    whenWaiting(*editor, [&] {
        EXPECT_EQ(child<QLabel>(*cancelWindow(*editor), "TextLb")->text(), hmkeys::KeyRegisterPrompt());
        EXPECT_TRUE(centralEvent(2001, "XYZ0000009:0", "CONFIG_PENDING"));
        // Channel 2 is the other key of the same device. The key being registered is channel 1,
        // whose press follows.
        EXPECT_TRUE(centralEvent(2001, "ABC0001234:2", "PRESS_SHORT"));
        EXPECT_TRUE(centralEvent(2001, "ABC0001234:1", "PRESS_SHORT"));
    });
    cancelAfterTimeout(*editor);
    press(*editor, "RegisterButtonBt");
    // Exactly one usage is recorded, for channel 1, so none of the three events led to a further
    // call at the gateway.
    EXPECT_EQ(valueUsages(),
              QStringList{QString::number(TestPort(2001)) + QStringLiteral(" [ABC0001234:1,PRESS,1]")});
    EXPECT_EQ(prompts.messages, QStringList{hmkeys::KeyRegistered()});
    // The label is read after the window has closed. Still holding the key prompt, it shows that
    // the request from XYZ0000009 didn't switch it to the configuration text.
    EXPECT_EQ(child<QLabel>(*cancelWindow(*editor), "TextLb")->text(), hmkeys::KeyRegisterPrompt());
    EXPECT_EQ(beeps, std::vector<BeepKind>{BeepKind::Plain});
    EXPECT_FALSE(cancelWindow(*editor)->isVisible());

    // Its own device asking for the configuration key changes the prompt.
    prompts.messages.clear();
    whenWaiting(*editor,
                [&] { EXPECT_TRUE(centralEvent(2001, "ABC0001234:0", "CONFIG_PENDING")); });
    // The press is sent only when the new text is in the label. Sent together with the request, it
    // could end the wait before the changed prompt was seen.
    when([&] { return child<QLabel>(*cancelWindow(*editor), "TextLb")->text() == hmkeys::ConfigPendingPrompt(); },
         [&] {
             EXPECT_EQ(editor->statusText(), hmkeys::ConfigPendingPrompt());
             shot(*cancelWindow(*editor), QStringLiteral("CancelF-configuration-key"));
             // A bare PRESS ends the wait just as PRESS_SHORT did in the first round.
             EXPECT_TRUE(centralEvent(2001, "ABC0001234:1", "PRESS"));
         });
    cancelAfterTimeout(*editor);
    press(*editor, "RegisterButtonBt");
    EXPECT_EQ(prompts.messages, QStringList{hmkeys::KeyRegistered()});
}

// startGateway takes the channel addresses whose value usage is to be refused. No press is sent in
// this test: the refusal alone must end the registration.
TEST_F(KeyRegistrationTest, RefusalNamesTheGatewayAndItsPort) {
    const auto central = startGateway({QStringLiteral("ABC0001234:1")});
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 1, 2001, QStringLiteral("HM-PB-2-WM55"),
                                QStringLiteral("ABC0001234"));
    auto editor = open(module);
    press(*editor, "RegisterButtonBt");
    // The message shows the bus port 2001, while the recorded usages carry TestPort(2001), the
    // port really used in the test.
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral(
                  "Anforderung zur Registrierung von Gateway abgelehnt.IP = 127.0.0.1, Port = 2001")});
    // A size of 1 means the refused key was not asked for a second time.
    EXPECT_EQ(valueUsages().size(), 1);
    EXPECT_FALSE(cancelWindow(*editor)->isVisible());
    for (QWidget* w :
         std::initializer_list<QWidget*>{child<QPushButton>(*editor, "RecAdrBt"), child<QPushButton>(*editor, "RegisterButtonBt"), child<QPushButton>(*editor, "OKBtn")})
        EXPECT_TRUE(w->isEnabled());
}

// Both types finish without an event from the gateway: the first reports success directly, the
// second asks the user to press on the device. Neither may leave the cancel window open.
TEST_F(KeyRegistrationTest, HmIPModulesThatNeedNoPressWait) {
    const auto central = startGateway();
    const struct {
        const char* modTyp;
        QString message;
    } cases[] = {{"HmIP-MIO16-PCB", hmkeys::KeyRegistered()}, {"HmIP-WRCD", hmkeys::PressOnDeviceText()}};
    for (const auto& c : cases) {
        prompts.messages.clear();
        // The module name is the type without its hyphens, for example HmIPMIO16PCB, so the two
        // rounds have different names.
        PPSModul module = keyModule(QString::fromLatin1(c.modTyp).remove(u'-'), 6401, 1, 2010,
                                    QString::fromLatin1(c.modTyp), QStringLiteral("HMIP000001"));
        auto editor = open(module);
        press(*editor, "RegisterButtonBt");
        EXPECT_EQ(prompts.messages, QStringList{c.message}) << c.modTyp;
        EXPECT_FALSE(cancelWindow(*editor)->isVisible());
    }
    // The usages add up over the loop, unlike the messages, which are cleared each round. Both
    // modules have the same serial and port, so the same line is expected twice.
    EXPECT_EQ(valueUsages(),
              QStringList(2, QString::number(TestPort(2010)) + QStringLiteral(" [HMIP000001:1,PRESS,1]")));
}

// With three channels and the first one refused, the registration gives up at once: channels 2 and
// 3 never reach the gateway. This module offers the module button in place of the key button.
TEST_F(KeyRegistrationTest, ModuleRegistrationStopsWhenTheFirstChannelIsRefused) {
    const auto central = startGateway({QStringLiteral("DISP000001:1")});
    PPSModul module = keyModule(QStringLiteral("Display"), 6412, 3, 2010, QStringLiteral("HmIP-WRCD"),
                                QStringLiteral("DISP000001"));
    auto editor = open(module);
    EXPECT_TRUE(child<QPushButton>(*editor, "RegisterModulBt")->isVisible());
    EXPECT_FALSE(child<QPushButton>(*editor, "RegisterButtonBt")->isVisible());
    press(*editor, "RegisterModulBt");
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Fehler bei Registrierung. Abbruch.")});
    EXPECT_EQ(valueUsages(),
              QStringList{QString::number(TestPort(2010)) + QStringLiteral(" [DISP000001:1,PRESS,1]")});
}

// A refusal after the first channel doesn't stop the module. Channel 1 is accepted, channel 2 is
// refused and asked once more, and channel 3 still follows, giving the order 1, 2, 2, 3. The error
// for channel 2 is shown before the closing message, which appears all the same.
TEST_F(KeyRegistrationTest, LaterRefusalIsRetriedOnceAtTheCentralAddress) {
    const auto central = startGateway({QStringLiteral("DISP000001:2")});
    // The address for the retry is the local host too, so the second attempt shows up in the same
    // list of usages.
    model.EinstData.IPCentr = QStringLiteral("127.0.0.1");
    PPSModul module = keyModule(QStringLiteral("Display"), 6430, 3, 2010, QStringLiteral("HmIP-WRCD"),
                                QStringLiteral("DISP000001"));
    auto editor = open(module);
    press(*editor, "RegisterModulBt");
    const QString port = QString::number(TestPort(2010)) + u' ';
    EXPECT_EQ(valueUsages(), QStringList({port + "[DISP000001:1,PRESS,1]", port + "[DISP000001:2,PRESS,1]",
                                          port + "[DISP000001:2,PRESS,1]", port + "[DISP000001:3,PRESS,1]"}));
    EXPECT_EQ(prompts.messages,
              QStringList({QStringLiteral("Fehler bei Registrierung des Kanals DISP000001:2\n"
                                          "Die Registrierung muss erneut durchgeführt werden."),
                           hmkeys::ModuleRegisteredText(6430)}));
    EXPECT_TRUE(child<QPushButton>(*editor, "OKBtn")->isEnabled());
}

// A gateway that accepts and never answers: the registration ends with the
// error at the peer deadline, the editor usable again, nothing left waiting.
TEST_F(KeyRegistrationTest, SilentGatewayEndsWithTheErrorNotAHang) {
    // The deadline is far below the 30000 ms allowed further down, so the time check tells an
    // ended call from a hanging one without depending on exact timing.
    PeerServiceTestAccess::setPeerDeadline(*peers, 1500);
    const struct {
        const char* name;
        bool connected; // registered at the gateway before: it is asked again all the same
        QString message;
    } cases[] = {
        {"registration at the gateway", false,
         QStringLiteral("Fehler beim Verbindungsaufbau mit dem Gateway CCU (127.0.0.1)")},
        {"registered before", true, QStringLiteral("Fehler beim Verbindungsaufbau mit dem Gateway CCU (127.0.0.1)")},
    };
    QTcpServer silent[3]; // the gateway's ports: they accept, never read or answer
    // The ports must really listen: on a closed port the connection would be refused at once, and
    // the test would no longer cover a silent peer.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(silent[i].listen(QHostAddress::LocalHost, quint16(TestPort(std::array{2000, 2001, 2010}[i]))));
    // The name CCU is the key for the lookups in the loop and also appears in the expected
    // message, together with the address.
    addGateway(QStringLiteral("CCU"), 10, 6000, QStringLiteral("127.0.0.1"), 0);
    model.EinstData.DeactivateBidCos = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        // Set before the editor opens, so each round starts from its own connection state whatever
        // the round before left behind.
        model.HdwInterfList.find(QStringLiteral("CCU"))->Connected = c.connected;
        // Both rounds work on the same model, so the modules get different names.
        PPSModul module = keyModule(c.connected ? QStringLiteral("TasterB") : QStringLiteral("TasterA"), 6401, 1,
                                    2001, QStringLiteral("HM-PB-2-WM55"), QStringLiteral("ABC0001234"));
        auto editor = open(module);
        QElapsedTimer clock;
        clock.start();
        press(*editor, "RegisterButtonBt");
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(prompts.messages, QStringList{c.message});
        EXPECT_FALSE(cancelWindow(*editor)->isVisible());
        for (const char* name : {"RecAdrBt", "RegisterButtonBt", "OKBtn"})
            EXPECT_TRUE(child<QPushButton>(*editor, name)->isEnabled()) << name;
    }
}

// A gateway that takes the registration and then never answers the value usage:
// the cancel window says what the key or module waits for, and "Abbruch" gives
// the buttons back at once, without a message; the late end shows nothing.
TEST_F(KeyRegistrationTest, RegistrationAtAGatewayThatGoesSilentCanBeCancelled) {
    // A key and a whole module are covered, because their prompts differ: the key's names just the
    // gateway, the module's also names the channel being registered.
    const struct {
        const char* button;
        const char* modTyp;
        int busTyp;
        const char* serial;
        int modId;
        QString prompt;
    } cases[] = {
        {"RegisterButtonBt", "HM-PB-2-WM55", 2001, "ABC0001234", 6401,
         QStringLiteral("Taste wird beim Gateway CCU (127.0.0.1) angemeldet …")},
        {"RegisterModulBt", "HmIP-WRCD", 2010, "DISP000001", 6412,
         QStringLiteral("Kanal DISP000001:1 wird beim Gateway CCU (127.0.0.1) angemeldet …")},
    };
    addGateway(QStringLiteral("CCU"), 10, 6000, QStringLiteral("127.0.0.1"), 0);
    model.EinstData.DeactivateBidCos = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // With the click as the only way out, the buttons can't come back because a deadline
        // happened to pass.
        onlyCancelEndsPeerCalls();
        // Each round needs a gateway of its own, since endSilentPeer takes it over at the end. Its
        // ports must be free again by then, because the next round listens on the same ones.
        auto gateway = std::make_unique<InitOnlyGateway>();
        ASSERT_TRUE(gateway->listening());
        // Reset in each round so that the registration is sent again. The check for true after the
        // press then proves that init was answered and that the silence began later, at the value
        // usage.
        model.HdwInterfList.find(QStringLiteral("CCU"))->Connected = false;
        PPSModul module = keyModule(QString::fromLatin1(c.modTyp), c.modId, 1, c.busTyp,
                                    QString::fromLatin1(c.modTyp), QString::fromLatin1(c.serial));
        auto editor = open(module);
        // Set in the callback, so the test fails if press() returns without the expected prompt
        // ever having been on screen.
        bool shown = false;
        QWidget& window = *editor;
        when(
            [&window, &c] {
                return cancelWindow(window)->isVisible() &&
                       child<QLabel>(*cancelWindow(window), "TextLb")->text() == c.prompt;
            },
            [&] {
                shown = true;
                shot(*cancelWindow(window), QStringLiteral("CancelF-silent-registration-") + c.button);
                // The click comes from a later timer event, not from inside the callback. With the
                // window as context object, the timer doesn't fire once the editor is gone.
                QTimer::singleShot(200, &window, [&window] {
                    child<QPushButton>(*cancelWindow(window), "CancelBt")->click();
                });
            });
        press(*editor, c.button);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(model.HdwInterfList.find(QStringLiteral("CCU"))->Connected);
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
        EXPECT_FALSE(cancelWindow(*editor)->isVisible());
        for (const char* name : {"RecAdrBt", "RegisterButtonBt", "OKBtn"})
            EXPECT_TRUE(child<QPushButton>(*editor, name)->isEnabled()) << name;
        // Ends the call that was still open after the cancel. The buttons are checked again
        // afterwards, because this late end must not lock them.
        endSilentPeer(std::move(gateway));
        for (const char* name : {"RecAdrBt", "RegisterButtonBt", "OKBtn"})
            EXPECT_TRUE(child<QPushButton>(*editor, name)->isEnabled()) << name;
    }
}

} // namespace

} // namespace quintor
