// The peer service on its own, over loopback: registration at a simulated central
// (SimCentral as a process) and its unregistration, the device events as a signal,
// peers that are silent or refuse, and the bounded unregistration at the end.

#include "testsupport/config/PeerServiceFixture.h"

#include "config/peers/LibraryCalls.h"
#include "testsupport/SilentListener.h"

#include <QElapsedTimer>
#include <QFile>

namespace quintor {

namespace {

class PeerServiceTest : public PeerServiceFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PeerServiceFixture::SetUp());
        model.EinstData.DravxInCent = true;
        ASSERT_NO_FATAL_FAILURE(openPeerService());
        PeerServiceTestAccess::setRegisterPause(*registration, 1);
    }
    // The ids of the central's "init" calls as its log has them, in order.
    static QStringList initIds(const QString& log) {
        QStringList ids;
        for (const QString& line : LogLines(log)) {
            const qsizetype at = line.indexOf(QStringLiteral(" init ["));
            if (at >= 0) ids << line.mid(at + 7).section(u',', 1).chopped(1);
        }
        return ids;
    }
};

TEST_F(PeerServiceTest, RegistersAnnouncesEventsInOrderAndUnregisters) {
    const QString log = folder.path() + "/central.log";
    // Spawned without QProcess, so the sanitizer builds can run this test too.
    ChildProcess central(
        {HA_BIN_DIR "/SimCentral", "--xmlrpc", std::to_string(TestPort(2001)), "--log", log.toStdString()},
        (folder.path() + "/central.out").toStdString());
    ASSERT_TRUE(central.Spawned());
    ASSERT_TRUE(WaitForListener(TestPort(2001)));
    addGateway("CCU", 1, 6000, "127.0.0.1");

    EXPECT_EQ(
        resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("CCU", done); }),
        TGatewayRegistration::Connected);
    EXPECT_EQ(initIds(log), QStringList{"CCU_81"});
    EXPECT_TRUE(registration->registered());
    // Connected before: a second request asks the gateway again (it may have gone since).
    EXPECT_EQ(
        resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("CCU", done); }),
        TGatewayRegistration::Connected);
    EXPECT_EQ(initIds(log), (QStringList{"CCU_81", "CCU_81"}));

    EXPECT_TRUE(SimCall(TestPort(2001), "sim.event", XmlRpc::Params({"KEQ0000001:1", "PRESS_SHORT", true})));
    EXPECT_TRUE(SimCall(TestPort(2001), "sim.event", XmlRpc::Params({"KEQ0000001:2", "PRESS_LONG", true})));
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 2; })) << events.size();
    EXPECT_EQ(events[0].unquoted(1), "CCU_81");
    EXPECT_EQ(events[0].unquoted(2), "KEQ0000001:1");
    EXPECT_EQ(events[0].unquoted(3), "PRESS_SHORT");
    EXPECT_EQ(events[1].unquoted(2), "KEQ0000001:2");

    bool unregistered = false;
    registration->unregisterAll([&] { unregistered = true; });
    ASSERT_TRUE(WaitUntil([&] { return unregistered; }, 30000));
    EXPECT_EQ(initIds(log), (QStringList{"CCU_81", "CCU_81", ""}));
    EXPECT_FALSE(model.HdwInterfList.object(0)->Connected);
    EXPECT_FALSE(registration->registered());
    // Nothing left to undo: done follows at once, without a call.
    bool again = false;
    registration->unregisterAll([&] { again = true; });
    EXPECT_TRUE(again);
    EXPECT_EQ(initIds(log).size(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The import's device list: a buffer too small gets the size needed, the next
// one the list; a silent central's list ends at the deadline or, cancelled, never.
TEST_F(PeerServiceTest, DeviceListsComeWithTheirSizeAndASilentOneEndsOrIsCancelled) {
    const QString devices = folder.path() + "/devices.txt";
    QFile file(devices);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("device ADDRESS=KEQ0000001;TYPE=HM-LC-Sw1-FM;CHILDREN=KEQ0000001:0|KEQ0000001:1\n");
    file.close();
    ChildProcess central({HA_BIN_DIR "/SimCentral", "--xmlrpc", std::to_string(TestPort(2001)), "--devices",
                          devices.toStdString()},
                         (folder.path() + "/central.out").toStdString());
    ASSERT_TRUE(central.Spawned());
    ASSERT_TRUE(WaitForListener(TestPort(2001)));
    const auto list = [&](int port, int size) {
        return resultOf<TDeviceListAnswer>(
            [&](auto done) { imports->requestDeviceList("127.0.0.1", port, size, done); });
    };
    const TDeviceListAnswer small = list(2001, 8);
    ASSERT_EQ(small.result, TDeviceListResult::BufferTooSmall);
    ASSERT_GT(small.neededSize, 8);
    const TDeviceListAnswer whole = list(2001, small.neededSize + 8);
    EXPECT_EQ(whole.result, TDeviceListResult::Complete);
    EXPECT_TRUE(whole.text.contains("KEQ0000001")) << whole.text.toStdString();

    SilentListener silent(TestPort(2010));
    ASSERT_NE(silent.port(), 0);
    PeerServiceTestAccess::setPeerDeadline(*peers, 300);
    const TDeviceListAnswer silentList = list(2010, 1000);
    EXPECT_EQ(silentList.result, TDeviceListResult::Failed);
    EXPECT_EQ(silentList.text, "ERROR: keine Antwort");
    bool answered = false;
    imports->cancelRequest(
        imports->requestDeviceList("127.0.0.1", 2010, 1000, [&](TDeviceListAnswer) { answered = true; }));
    EXPECT_FALSE(WaitUntil([&] { return answered; }, 1500));
}

// A gateway that takes the connection and never answers, and one whose port is
// closed: the registration fails (within the peer deadline for the silent one),
// the gateway stays unconnected, and the central's registration says so.
TEST_F(PeerServiceTest, SilentAndRefusingPeersFailWithinTheDeadline) {
    PeerServiceTestAccess::setPeerDeadline(*peers, 1500);
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "refusing");
        SilentListener peer;
        ASSERT_NE(peer.port(), 0);
        if (!silent) peer.close();
        const QString address = "127.0.0.1:" + QString::number(peer.port());
        model.HdwInterfList.clear();
        addGateway("CCU", 1, 6000, address);
        EXPECT_EQ(
            resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("CCU", done); }),
            TGatewayRegistration::Refused);
        EXPECT_FALSE(model.HdwInterfList.object(0)->Connected);
        EXPECT_FALSE(registration->registered());

        messages.clear();
        model.EinstData.IPCentr = address;
        EXPECT_EQ(resultOf<bool>([&](auto done) { registration->registerAtPcBidCos(2001, done); }), false);
        EXPECT_EQ(messages, QStringList{"Fehler bei Verbindungsaufbau mit Zentrale - Abbruch"});
        EXPECT_FALSE(PeerServiceTestAccess::pcBidCosRegistered(*registration));
    }
}

// The library's calls as a window hands them to a worker: one whose caller has
// gone is given up (nothing follows, its reply buffer stays the call's), one
// refused answers with the library's failure, and the device goes out in the
// reply buffer.
TEST_F(PeerServiceTest, LibraryCallsRunAsideAndOutliveTheirCaller) {
    PeerServiceTestAccess::setPeerDeadline(*peers, 1500);
    PeerServiceTestAccess::library(*peers).SetCallTimeouts(300, 500);
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    auto buffer = std::make_shared<std::vector<char>>(64, '\0');
    const LibraryCall get = GetValueCall(*peers, buffer, "ABCD1234", "FHTCODE", "127.0.0.1", silent.port());
    ASSERT_TRUE(get);
    EXPECT_STREQ(buffer->data(), "ABCD1234");
    bool followed = false;
    {
        QObject caller;
        peers->callAside(get, [&followed](std::optional<int>) { followed = true; }, 0, &caller);
    }
    SilentListener closed;
    const int refusing = closed.port();
    closed.close();
    const std::optional<int> refused = resultOf<std::optional<int>>(
        [&](auto done) { peers->callAside(CommandCall(*peers, "ALIVE", "127.0.0.1", refusing), done); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_LT(*refused, 0);
    EXPECT_FALSE(followed);
    PeerServiceTestAccess::library(*peers).SetCallTimeouts(0, 0);
}

// The unregistration when the program closes: each call is given up after its
// grace, and a gateway that gave no answer is not asked on its other ports, so a
// silent gateway holds the close for one grace, not one per port.
TEST_F(PeerServiceTest, UnregistrationAtTheEndIsBoundedWithASilentPeer) {
    // The gateway's radio, wired and IP ports: they accept and never answer.
    SilentListener radio(TestPort(2001)), wired(TestPort(2000)), ip(TestPort(2010));
    ASSERT_TRUE(radio.port() && wired.port() && ip.port());
    THdwInterface* gateway = addGateway("CCU", 10, 6000, "127.0.0.1");
    gateway->Connected = true; // registered earlier; the gateway has gone silent since
    ASSERT_TRUE(registration->registered());
    PeerServiceTestAccess::setPeerDeadline(*peers, 600000);

    bool done = false;
    QElapsedTimer clock;
    clock.start();
    registration->unregisterAllWithin(200, [&] { done = true; });
    EXPECT_FALSE(done);
    ASSERT_TRUE(WaitUntil([&] { return done; }, 60000));
    EXPECT_GE(clock.elapsed(), 180); // given up after its grace (a coarse timer may end a few ms early)
    EXPECT_FALSE(gateway->Connected);
    EXPECT_FALSE(registration->registered());
    EXPECT_EQ(radio.takeConnections(), 1);
    EXPECT_EQ(wired.takeConnections() + ip.takeConnections(), 0)
        << "the other ports of a gateway that gave no answer";
}

} // namespace

} // namespace quintor
