// Registering at a simulated central (SimCentral as a process) and the device
// events that come back through the library.

#include "config/hardware/tests/HardwareFixture.h"

#include "testsupport/RawPush.h"
#include "testsupport/config/PeerServiceTestAccess.h"

#include <QRegularExpression>

namespace quintor {

namespace {

// Checks registration from both ends, with the simulated central and EnOcean gateway running as
// separate processes. A test starts a simulator, waits for its listener, adds a gateway to the
// model and registers through the registration part, where resultOf turns the callback into a
// return value. The simulator's log then shows which calls reached it, with which callback address
// and id. In the other direction SimCall makes the simulator send an event, which comes back
// through the library and is read from eventText.
class RegistrationTest : public HardwareFixture {
protected:
    // "<ms> <port> init [callback,id]" lines of the log: (ms, port, id).
    struct Init {
        long ms;
        int port;
        QString callback;
        QString id;
    };
    // Parses the whole log anew at each call, so the counts the tests expect are running totals: 3
    // after one registration of a CCU, 6 after two, 9 after unregistering. Lines of other kinds
    // are skipped.
    std::vector<Init> inits(const QString& log) {
        std::vector<Init> out;
        static const QRegularExpression line(QStringLiteral("^(\\d+) (\\d+) init \\[([^,]*),([^\\]]*)\\]$"));
        for (const QString& text : LogLines(log)) {
            const auto m = line.match(text);
            if (m.hasMatch())
                out.push_back({m.captured(1).toLong(), m.captured(2).toInt(), m.captured(3), m.captured(4)});
        }
        return out;
    }
    // The callback address with a fresh token as its path ("/" and 32 hex digits).
    static bool WithToken(const QString& registered, const QString& callback) {
        // The pattern is anchored at both ends and applied to what follows the callback address.
        // If 3101 were expected and 31010 registered, the prefix would still match, but the rest
        // would begin with 0 instead of the slash and fail.
        static const QRegularExpression token(QStringLiteral("^/[0-9a-f]{32}$"));
        return registered.startsWith(callback) && token.match(registered.mid(callback.size())).hasMatch();
    }
};

TEST_F(RegistrationTest, CcuGatewayRegistersOnThreePortsAndEventsArriveAsRecords) {
    const QString log = programLog("central");
    SimProcess central(QStringLiteral("SimCentral"), {"--xmlrpc", QString::number(TestPort(2001)), "--xmlrpc",
                                                      QString::number(TestPort(2010)), "--xmlrpc",
                                                      QString::number(TestPort(2000)), "--log", log});
    ASSERT_TRUE(central.started());
    ASSERT_TRUE(WaitForListener(TestPort(2000)));
    addGateway("CCU", 10, 6000, "127.0.0.1");

    EXPECT_EQ(
        resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("CCU", done); }),
        TGatewayRegistration::Connected);
    EXPECT_TRUE(model.HdwInterfList.object(0)->Connected);
    const std::vector<Init> calls = inits(log);
    ASSERT_EQ(calls.size(), 3u);
    const QString callback = "xmlrpc://127.0.0.1:" + QString::number(model.EinstData.PortOwn);
    // The ports are asked in this order, and each has its own id, the gateway's name with a
    // number. An event later carries that id as its first field, which tells where it came from.
    const std::pair<int, QString> expected[] = {
        {TestPort(2001), "CCU_81"}, {TestPort(2010), "CCU_90"}, {TestPort(2000), "CCU_80"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].port, expected[i].first);
        EXPECT_TRUE(WithToken(calls[i].callback, callback)) << calls[i].callback.toStdString();
        if (i > 0) {
            EXPECT_NE(calls[i].callback, calls[i - 1].callback) << "a token per registration";
        }
        EXPECT_EQ(calls[i].id, expected[i].second);
        if (i > 0) {
            // The pause between registrations is still at its default here. setRegisterPause comes
            // after this loop, since a pause of 1 set earlier would make this check fail.
            EXPECT_GE(calls[i].ms - calls[i - 1].ms, 490) << "registrations too close";
        }
    }
    // Already connected: the gateway is asked again on its three ports.
    EXPECT_EQ(
        resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("CCU", done); }),
        TGatewayRegistration::Connected);
    // Three calls from the first round and three from this one: being connected already does not
    // shorten the registration.
    EXPECT_EQ(inits(log).size(), 6u);
    EXPECT_EQ(
        resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("none", done); }),
        TGatewayRegistration::NoSuchGateway);

    // An event of the central becomes one record of DllEventText.
    eventText.clear();
    EXPECT_TRUE(SimCall(TestPort(2001), "sim.event", XmlRpc::Params({"KEQ0000001:1", "PRESS_SHORT", true})));
    ASSERT_TRUE(WaitUntil([&] { return !eventText.isEmpty(); }));
    EXPECT_EQ(eventText, "[\"CCU_81\",\"KEQ0000001:1\",\"PRESS_SHORT\",true];");
    // A semicolon ends a record, so a single one means that the event arrived once.
    EXPECT_EQ(eventText.count(u';'), 1);

    // Quitting unregisters with the empty id on all three ports.
    PeerServiceTestAccess::setRegisterPause(*registration, 1);
    // unregisterAll() calls back without a value while resultOf needs one, so the inner lambda
    // supplies true.
    resultOf<bool>([&](auto done) { registration->unregisterAll([done] { done(true); }); });
    const std::vector<Init> all = inits(log);
    ASSERT_EQ(all.size(), 9u);
    for (size_t i = 6; i < 9; ++i) {
        EXPECT_EQ(all[i].id, "") << i;
        // each port's central forgets the registration by the address it was last given
        QString last;
        // There is no break, so the later match wins: for each port the entry of the second round
        // replaces that of the first, and the address with the newer token is the one expected.
        for (size_t k = 0; k < 6; ++k)
            if (all[k].port == all[i].port) last = all[k].callback;
        EXPECT_EQ(all[i].callback, last) << all[i].port;
    }
    EXPECT_FALSE(model.HdwInterfList.object(0)->Connected);
}

// "eigene IP" names only the network address while the central runs on 127.0.0.1:
// the central is given the loopback callback address, so its events arrive.
TEST_F(RegistrationTest, AGatewayOnLoopbackIsAnsweredThroughLoopback) {
    const QString log = programLog("central-loop");
    SimProcess central(QStringLiteral("SimCentral"), {"--xmlrpc", QString::number(TestPort(2001)), "--xmlrpc",
                                                      QString::number(TestPort(2010)), "--xmlrpc",
                                                      QString::number(TestPort(2000)), "--log", log});
    ASSERT_TRUE(WaitForListener(TestPort(2000)));
    model.EinstData.IPAdrOwn = "192.0.2.17"; // an address the simulator cannot call back
    addGateway("CCU", 10, 6000, "127.0.0.1");
    PeerServiceTestAccess::setRegisterPause(*registration, 1);
    EXPECT_EQ(
        resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("CCU", done); }),
        TGatewayRegistration::Connected);
    const std::vector<Init> calls = inits(log);
    ASSERT_EQ(calls.size(), 3u);
    for (const Init& call : calls)
        EXPECT_TRUE(WithToken(call.callback, "xmlrpc://127.0.0.1:" + QString::number(model.EinstData.PortOwn)))
            << call.callback.toStdString();
    eventText.clear();
    EXPECT_TRUE(SimCall(TestPort(2010), "sim.event", XmlRpc::Params({"KEQ0000002:1", "STATE", true})));
    ASSERT_TRUE(WaitUntil([&] { return !eventText.isEmpty(); }));
    EXPECT_EQ(eventText, "[\"CCU_90\",\"KEQ0000002:1\",\"STATE\",true];");
    // unregistering names the same address, so the central forgets it
    resultOf<bool>([&](auto done) { registration->unregisterAll([done] { done(true); }); });
    const std::vector<Init> all = inits(log);
    ASSERT_EQ(all.size(), 6u);
    // Entry 3 is the first unregistration, right after the three registrations. It goes out in the
    // same port order, so it pairs with entry 0.
    EXPECT_EQ(all[3].callback, calls[0].callback);
    // With the registration gone the simulator has no one to deliver to on this port, and the call
    // reports failure.
    EXPECT_FALSE(SimCall(TestPort(2001), "sim.event", XmlRpc::Params({"KEQ0000002:1", "STATE", true})));
}

// Once registered, the callback server takes calls only on the registered
// addresses: a local process that forges an event or a push without a token,
// or a web page posting across sites, is refused and counted; the central's
// own event still arrives.
TEST_F(RegistrationTest, ForgedCallsToTheCallbackPortAreRefusedAndCounted) {
    const QString log = programLog("central");
    SimProcess central(QStringLiteral("SimCentral"), {"--xmlrpc", QString::number(TestPort(2001)), "--xmlrpc",
                                                      QString::number(TestPort(2010)), "--xmlrpc",
                                                      QString::number(TestPort(2000)), "--log", log});
    ASSERT_TRUE(WaitForListener(TestPort(2000)));
    addGateway("CCU", 10, 6000, "127.0.0.1");
    PeerServiceTestAccess::setRegisterPause(*registration, 1);
    ASSERT_EQ(
        resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("CCU", done); }),
        TGatewayRegistration::Connected);
    const std::vector<Init> calls = inits(log);
    ASSERT_EQ(calls.size(), 3u);
    // The token is what follows the last slash of the registered address; the last case below uses
    // it as its path.
    const std::string token = calls[0].callback.section(u'/', -1).toStdString();

    SkervilLibrary& library = PeerServiceTestAccess::library(*peers);
    const int refusedBefore = library.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS);
    const int own = model.EinstData.PortOwn;
    const std::string xml = "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n";
    const std::string page = "Host: 127.0.0.1\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n";
    // The cases differ in path and headers. The last one names the registered path and must still
    // be refused, because it comes with the headers of a web page: the token alone does not open
    // the port to a browser.
    const struct {
        const char* what;
        std::string headers;
        std::string path;
    } forged[] = {
        {"a local process on the default path", xml, "/RPC2"},
        {"a local process on the root", xml, "/"},
        {"a web page", page, "/"},
        {"a web page that knows the token", page, "/" + token},
    };
    int refused = 0;
    for (const auto& f : forged) {
        const std::string answer =
            testsupport::PushAnswer("127.0.0.1", own, 7, "ISW=/bin/sh,-c,touch forged", f.headers, f.path);
        EXPECT_EQ(answer.rfind("HTTP/1.1 403", 0), 0u) << f.what << "\n" << answer;
        // refused is raised inside the comparison, so the counter has to go up by exactly one per
        // call: the starting value plus 1 after the first case, plus 4 after the last.
        EXPECT_EQ(library.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + ++refused) << f.what;
    }
    std::vector<char> list(4096);
    // The push carried an ISW entry; a result of 0 shows that none of the four calls left an input
    // behind.
    EXPECT_EQ(library.GetInputList(list.data(), static_cast<int>(list.size())), 0);

    eventText.clear();
    EXPECT_TRUE(SimCall(TestPort(2001), "sim.event", XmlRpc::Params({"KEQ0000003:1", "STATE", true})));
    ASSERT_TRUE(WaitUntil([&] { return !eventText.isEmpty(); }));
    EXPECT_EQ(eventText, "[\"CCU_81\",\"KEQ0000003:1\",\"STATE\",true];");
    // The central's event came in on its registered address, so the counter stays at the starting
    // value plus 4.
    EXPECT_EQ(library.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + refused);
    resultOf<bool>([&](auto done) { registration->unregisterAll([done] { done(true); }); });
}

// Only the wired port answers: 2 and not connected, so the next call tries again.
TEST_F(RegistrationTest, RegistrationOnTheWiredPortAloneFails) {
    const QString log = programLog("central");
    SimProcess central(QStringLiteral("SimCentral"),
                       {"--xmlrpc", QString::number(TestPort(2000)), "--log", log});
    ASSERT_TRUE(WaitForListener(TestPort(2000)));
    addGateway("CCU", 10, 6000, "127.0.0.1");
    PeerServiceTestAccess::setRegisterPause(*registration, 1);
    EXPECT_EQ(
        resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("CCU", done); }),
        TGatewayRegistration::Refused);
    EXPECT_FALSE(model.HdwInterfList.object(0)->Connected);
    // Ports 2001 and 2010 have no listener here, so the log holds just the call that reached port
    // 2000.
    EXPECT_EQ(inits(log).size(), 1u);
    EXPECT_EQ(
        resultOf<TGatewayRegistration>([&](auto done) { registration->registerAtGateway("CCU", done); }),
        TGatewayRegistration::Refused);
    EXPECT_EQ(inits(log).size(), 2u);
}

TEST_F(RegistrationTest, BidCosAndEnOceanRegistration) {
    const QString log = programLog("central");
    SimProcess central(QStringLiteral("SimCentral"),
                       {"--xmlrpc", QString::number(TestPort(2001)), "--log", log});
    const QString enoLog = programLog("enocean");
    SimProcess enocean(QStringLiteral("SimEnocean"),
                       {"--port", QString::number(TestPort(14000)), "--log", enoLog});
    ASSERT_TRUE(WaitForListener(TestPort(2001)));
    ASSERT_TRUE(WaitForListener(TestPort(14000)));
    PeerServiceTestAccess::setRegisterPause(*registration, 1);
    EXPECT_TRUE(resultOf<bool>([&](auto done) { registration->registerAtPcBidCos(2001, done); }));
    EXPECT_TRUE(PeerServiceTestAccess::pcBidCosRegistered(*registration));
    ASSERT_EQ(inits(log).size(), 1u);
    // Through registerAtPcBidCos the id is the bare number 81, without a gateway name in front as
    // in CCU_81.
    EXPECT_EQ(inits(log)[0].id, "81");

    addGateway("Hue", 500, 5000, "127.0.0.1", 80);
    addGateway("Eno", 100, 14000, "127.0.0.1", 14000);
    // An entry of type 500 is turned down for its type and an unknown name for having no entry,
    // each with its own result; the type 100 entry is then accepted.
    EXPECT_EQ(
        resultOf<TEnoConfiguration>([&](auto done) { registration->configureEnoGateway("Hue", 1, done); }),
        TEnoConfiguration::NotEnOcean);
    EXPECT_EQ(
        resultOf<TEnoConfiguration>([&](auto done) { registration->configureEnoGateway("none", 1, done); }),
        TEnoConfiguration::NoSuchGateway);
    EXPECT_EQ(
        resultOf<TEnoConfiguration>([&](auto done) { registration->configureEnoGateway("Eno", 1, done); }),
        TEnoConfiguration::Done);
    const QString own = "xmlrpc://127.0.0.1:" + QString::number(model.EinstData.PortOwn);
    const QStringList configs = LogLines(enoLog).filter(" enoconfig [" + own + "/");
    ASSERT_EQ(configs.size(), 1) << LogLines(enoLog).join('\n').toStdString();
    EXPECT_TRUE(configs[0].endsWith(",1]")) << configs[0].toStdString();

    // "EnOcean Anlernmodus" follows the same rule: a gateway on loopback is given
    // the loopback address, not the own network address.
    model.EinstData.IPAdrOwn = "192.0.2.17";
    hardware->showPage("Gateways");
    child<QPushButton>("btEnoConfig")->click();
    // A click returns no result to wait for, so the log is polled until the button's entry stands
    // beside the one from the direct call.
    ASSERT_TRUE(WaitUntil([&] { return LogLines(enoLog).filter(" enoconfig [").size() == 2; }));
    const QStringList all = LogLines(enoLog).filter(" enoconfig [");
    // own holds the loopback address, while IPAdrOwn has just been changed to a network address.
    // Finding own here shows that the gateway's address decides.
    EXPECT_TRUE(all[1].contains(" enoconfig [" + own + "/")) << all[1].toStdString();
    EXPECT_TRUE(all[1].endsWith(",1]")) << all[1].toStdString();

    // A telegram of the gateway lands as a record with kind and key.
    eventText.clear();
    EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"F6", "0181B2C3", 112, 3})));
    ASSERT_TRUE(WaitUntil([&] { return !eventText.isEmpty(); }));
    // The call names the kind first and the key second; the record has them the other way round.
    // What stands before the key is not checked.
    EXPECT_TRUE(eventText.contains("\"0181B2C3\",\"F6\",112,3]"));

    model.EinstData.DravxInCent = false; // PC mode: the BidCoS registration is undone
    resultOf<bool>([&](auto done) { registration->unregisterAll([done] { done(true); }); });
    EXPECT_FALSE(PeerServiceTestAccess::pcBidCosRegistered(*registration));
    // The newest entry is the unregistration, with an empty id where the registration had 81.
    EXPECT_EQ(inits(log).back().id, "");
}

} // namespace

} // namespace quintor
