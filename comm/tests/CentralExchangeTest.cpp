// The library against the simulated central: registration, events, the device list
// with its size protocol, parameter sets, values and a dead central.

#include "comm/tests/LibraryFixture.h"

#include "testsupport/RpcTestSupport.h"
#include "testsupport/SimulatedCentral.h"

#include <cstring>

using CommTest::Params;
using CommTest::WaitFor;
using XmlRpc::XmlRpcValue;

namespace {

// Children go in as ready-made string values, in the order given. That order shows up unchanged in
// the rendered list, so the expected text of the device list test depends on it.
XmlRpcValue Device(const char* address, const char* type, std::vector<XmlRpcValue> children) {
    XmlRpcValue d;
    d["ADDRESS"] = XmlRpcValue(address);
    d["TYPE"] = XmlRpcValue(type);
    d["CHILDREN"].asArray() = std::move(children);
    d["VERSION"] = XmlRpcValue(12);
    return d;
}

// The members are set in no special order, with TYPE last. The rendered record comes out sorted by
// name (ADDRESS, CHILDREN, DIRECTION, PARENT_TYPE, TYPE), so a member added here must appear at
// its sorted place in the expected text.
XmlRpcValue Channel(const char* address, const char* parentType, int direction) {
    XmlRpcValue c;
    c["ADDRESS"] = XmlRpcValue(address);
    c["PARENT_TYPE"] = XmlRpcValue(parentType);
    c["DIRECTION"] = XmlRpcValue(direction);
    // Called only for its effect: it leaves an empty array under CHILDREN. Without it the record
    // would have no "CHILDREN:{}" for the device list test to find.
    c["CHILDREN"].asArray();
    c["TYPE"] = XmlRpcValue("SWITCH");
    return c;
}

class CentralExchange : public CommTest::LoadedLibrary {
protected:
    void SetUp() override {
        LoadedLibrary::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use port()
        // without checking the start again.
        ASSERT_TRUE(central.start());
    }
    int port() const { return central.port(); }

    SimulatedCentral central;
};

// The registered address carries a fresh token as its path ("/" and 32 hex digits).
std::string TokenOf(const std::string& registered, const std::string& callback) {
    // rfind with position 0 is a prefix test. An address that does not match gives the empty
    // string, which is why callers check for emptiness before they use the token.
    if (registered.rfind(callback + "/", 0) != 0) return {};
    const std::string token = registered.substr(callback.size() + 1);
    // Upper-case digits do not count, nor does a longer path: 32 valid digits followed by "/" make
    // a size of 33 and give the empty string.
    if (token.size() != 32 || token.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
    return token;
}

TEST_F(CentralExchange, InitRegistersAndEventsComeBackAsRecords) {
    ASSERT_EQ(lib.InitInterface(callbackUrl().c_str(), "81", "127.0.0.1", port()), 0);
    EXPECT_FALSE(TokenOf(central.registration().first, callbackUrl()).empty()) << central.registration().first;
    EXPECT_EQ(central.registration().second, "81");

    ASSERT_TRUE(central.sendEvent("KEQ0123456:1", "PRESS_SHORT", XmlRpcValue(true)));
    // The event arrives on a thread of its own, so the test waits for the notice before it reads.
    // Reading at once could find an empty queue.
    ASSERT_TRUE(WaitFor([&] { return notices.events.load() > 0; }));
    EXPECT_EQ(events(), "[\"81\",\"KEQ0123456:1\",\"PRESS_SHORT\",true]");
    // Reading takes the records out, so a second read with no new event gives the empty string.
    EXPECT_EQ(events(), "");

    // several events in one multicall, fetched together; separators inside values replaced
    ASSERT_TRUE(central.sendEvents({{"KEQ0123456:2", "LEVEL", XmlRpcValue(0.5)},
                                    {"KEQ0123456:3", "TEXT", XmlRpcValue("a,b;[c]\"d\"")}}));
    // The notice count runs on from the first event: 1 from before and 2 from this multicall make
    // 3.
    ASSERT_TRUE(WaitFor([&] { return notices.events.load() >= 3; }));
    // Records are joined by ";" and a double is written with six decimals. In the text, comma and
    // semicolon become ".", square brackets become round ones and double quotes become single
    // ones, so a,b;[c]"d" turns into a.b.(c)'d' and cannot be mistaken for record syntax.
    EXPECT_EQ(events(), "[\"81\",\"KEQ0123456:2\",\"LEVEL\",0.500000];"
                        "[\"81\",\"KEQ0123456:3\",\"TEXT\",\"a.b.(c)'d'\"]");

    // the empty id unregisters, naming the address as registered (the central forgets it)
    ASSERT_EQ(lib.InitInterface(callbackUrl().c_str(), "", "127.0.0.1", port()), 0);
    EXPECT_EQ(central.registration().first, "");
    EXPECT_TRUE(central.registrations().empty());
    // With the address forgotten, the central has nowhere to send the event and reports false.
    EXPECT_FALSE(central.sendEvent("KEQ0123456:1", "PRESS_SHORT", XmlRpcValue(true)));
}

// Events are bound to the registration: a local process that posts an event
// without the registration's token, or a web page posting across sites, is
// refused and counted; the central's own events (on the registered address) get
// in, from each central registered; after the unregistration its token is
// refused as well.
TEST_F(CentralExchange, OnlyARegisteredPeersTokenBringsEventsIn) {
    // A second central gives two live registrations at the same callback address, so the test can
    // tell a token for one registration from a token for the whole library.
    SimulatedCentral second;
    ASSERT_TRUE(second.start());
    ASSERT_EQ(lib.InitInterface(callbackUrl().c_str(), "81", "127.0.0.1", port()), 0);
    ASSERT_EQ(lib.InitInterface(callbackUrl().c_str(), "90", "127.0.0.1", second.port()), 0);
    const std::string token = TokenOf(central.registration().first, callbackUrl());
    const std::string otherToken = TokenOf(second.registration().first, callbackUrl());
    ASSERT_FALSE(token.empty()) << central.registration().first;
    ASSERT_FALSE(otherToken.empty()) << second.registration().first;
    EXPECT_NE(token, otherToken);

    // The body is a well-formed event that names a registered id. What decides between refusal and
    // acceptance below is therefore the path and the headers, not the content.
    const std::string event = "<?xml version=\"1.0\"?><methodCall><methodName>event</methodName><params>"
                              "<param><value>81</value></param><param><value>KEQ0123456:1</value></param>"
                              "<param><value>STATE</value></param><param><value><boolean>1</boolean></value>"
                              "</param></params></methodCall>";
    // Writes the request by hand on a new connection, so path and headers can be chosen freely.
    // Content-Length is taken from the body, so a changed event text needs no other edit.
    auto post = [&](const std::string& path, const std::string& headers) {
        RpcTest::Socket s = RpcTest::Socket::connectTo(ownPort);
        s.sendAll("POST " + path + " HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(event.size()) +
                  "\r\n\r\n" + event);
        return s.receiveMessage();
    };
    const std::string xml = "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n";
    // The counter may already be above zero, so the checks compare against this starting value and
    // not against fixed numbers.
    const int refusedBefore = lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS);
    // The first four rows fail on the path alone. The last row has the right token and is still
    // refused because of its Origin and content type, so the token does not outweigh the header
    // checks.
    const struct {
        const char* what;
        std::string path;
        std::string headers;
    } forged[] = {
        {"the default path", "/RPC2", xml},
        {"the root", "/", xml},
        {"another token", "/0123456789abcdef0123456789abcdef", xml},
        {"the token with more", "/" + token + "/", xml},
        {"a web page's post", "/RPC2", "Host: 127.0.0.1\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n"},
        {"a web page's post with the token", "/" + token,
         "Host: 127.0.0.1\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n"},
    };
    int refused = 0;
    for (const auto& f : forged) {
        EXPECT_EQ(post(f.path, f.headers).rfind("HTTP/1.1 403", 0), 0u) << f.what;
        // The increment happens inside the comparison, so each row must add exactly one: after the
        // sixth row the counter stands at refusedBefore + 6.
        EXPECT_EQ(lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + ++refused) << f.what;
    }
    // A refusal has to happen before queueing, so none of the six posts may have left a record.
    EXPECT_EQ(events(), "");

    ASSERT_TRUE(central.sendEvent("KEQ0123456:1", "PRESS_SHORT", XmlRpcValue(true)));
    ASSERT_TRUE(second.sendEvent("KEQ0123456:2", "STATE", XmlRpcValue(false)));
    ASSERT_TRUE(WaitFor([&] { return notices.events.load() >= 2; }));
    // The id in front comes from the registration the event belongs to, which is how a reader
    // tells the two centrals apart.
    EXPECT_EQ(events(), "[\"81\",\"KEQ0123456:1\",\"PRESS_SHORT\",true];[\"90\",\"KEQ0123456:2\",\"STATE\",false]");
    EXPECT_EQ(lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + refused);

    // unregistered: the central's token is refused now; the other one still gets in
    ASSERT_EQ(lib.InitInterface(callbackUrl().c_str(), "", "127.0.0.1", port()), 0);
    EXPECT_EQ(post("/" + token, xml).rfind("HTTP/1.1 403", 0), 0u);
    // The body still names id 81 although this path belongs to 90. Only the HTTP status is checked
    // here; the event is not fetched.
    EXPECT_EQ(post("/" + otherToken, xml).rfind("HTTP/1.1 200", 0), 0u);
    ASSERT_EQ(lib.InitInterface(callbackUrl().c_str(), "", "127.0.0.1", second.port()), 0);
    // no registration left: no path is served (no peer was given one)
    EXPECT_EQ(post("/" + otherToken, xml).rfind("HTTP/1.1 403", 0), 0u);
    // Having no registration does not bring the default path back into use: it stays refused, as
    // it was while tokens were in force.
    EXPECT_EQ(post("/RPC2", xml).rfind("HTTP/1.1 403", 0), 0u);
}

TEST_F(CentralExchange, DeviceListRendersRecordsAndFollowsTheSizeProtocol) {
    central.addDevice(
        Device("KEQ0123456", "HM-LC-Sw1-FM", {XmlRpcValue("KEQ0123456:0"), XmlRpcValue("KEQ0123456:1")}));
    central.addDevice(Channel("KEQ0123456:1", "HM-LC-Sw1-FM", 2));
    const std::string expected =
        "[ADDRESS:\"KEQ0123456\",CHILDREN:{\"KEQ0123456:0\",\"KEQ0123456:1\"},TYPE:\"HM-LC-Sw1-FM\",VERSION:"
        "12]"
        "[ADDRESS:\"KEQ0123456:1\",CHILDREN:{},DIRECTION:2,PARENT_TYPE:\"HM-LC-Sw1-FM\",TYPE:\"SWITCH\"]";

    // The buffer is 16 bytes longer than the text and filled with 'x', so a write beyond the size
    // passed in becomes visible.
    std::vector<char> buffer(expected.size() + 16, 'x');
    const int tooSmall = static_cast<int>(expected.size()); // no room for the terminating zero
    // A list that does not fit returns the size needed, including the terminating zero. For a text
    // of n characters, a buffer of n gives n + 1 and only an empty string is written, never a cut
    // list.
    EXPECT_EQ(lib.DeviceList(buffer.data(), tooSmall, 0, "127.0.0.1", port()), tooSmall + 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(std::string(buffer.begin() + tooSmall, buffer.end()), std::string(16, 'x'));

    // Calling again with exactly the size reported must succeed with 0, which is the second half
    // of the protocol.
    EXPECT_EQ(lib.DeviceList(buffer.data(), tooSmall + 1, 0, "127.0.0.1", port()), 0);
    EXPECT_EQ(std::string(buffer.data()), expected);
    // One more byte now belongs to the call, for the zero, so 15 of the 16 guard bytes remain.
    EXPECT_EQ(std::string(buffer.begin() + tooSmall + 1, buffer.end()), std::string(15, 'x'));
}

TEST_F(CentralExchange, ParameterSetsReadAsTheImportSearchesThem) {
    XmlRpcValue level;
    level["DEFAULT"] = XmlRpcValue(0.0);
    level["FLAGS"] = XmlRpcValue(1);
    level["ID"] = XmlRpcValue("LEVEL");
    level["TYPE"] = XmlRpcValue("FLOAT");
    XmlRpcValue description;
    description["LEVEL"] = level;
    central.setParamsetDescription("KEQ0123456:1", "VALUES", description);
    XmlRpcValue master;
    master["METER_TYPE"] = XmlRpcValue(1);
    central.setParamset("KEQ0123456:1", "MASTER", master);

    // GetParamInfo uses one buffer both ways: the method name goes in and the reply overwrites it.
    // That is why the name is copied in again before each further call.
    std::vector<char> buffer(SKERVIL_PARAMSET_DESCRIPTION_SIZE);
    std::strcpy(buffer.data(), "getParamsetDescription");
    ASSERT_GE(lib.GetParamInfo(buffer.data(), "KEQ0123456:1", "VALUES", "127.0.0.1", port()), 0);
    const std::string reply = buffer.data();
    // the reader: the quoted text after ",ID:" and after ",TYPE:"
    auto quotedAfter = [&reply](const std::string& key) {
        const std::size_t at = reply.find(key);
        if (at == std::string::npos) return std::string();
        // The field ends at the next comma. If none follows, find gives npos, the length becomes
        // huge and substr stops at the end of the reply.
        const std::string field =
            reply.substr(at + key.size(), reply.find(',', at + key.size()) - at - key.size());
        const std::size_t open = field.find('"');
        return field.substr(open + 1, field.find('"', open + 1) - open - 1);
    };
    EXPECT_EQ(quotedAfter(",ID:") + ":" + quotedAfter(",TYPE:"), "LEVEL:FLOAT") << reply;

    std::strcpy(buffer.data(), "getParamset");
    ASSERT_GE(lib.GetParamInfo(buffer.data(), "KEQ0123456:1", "MASTER", "127.0.0.1", port()), 0);
    EXPECT_NE(std::string(buffer.data()).find("METER_TYPE:1"), std::string::npos) << buffer.data();

    std::strcpy(buffer.data(), "getParamset");
    // No parameter set was stored for channel 9, so the central itself turns the request down.
    // That is a different result from the bad argument below, which the library decides alone.
    EXPECT_EQ(lib.GetParamInfo(buffer.data(), "KEQ0123456:9", "MASTER", "127.0.0.1", port()),
              SKERVIL_REFUSED);
    const std::size_t callsBefore = central.calls().size();
    std::strcpy(buffer.data(), "deleteDevice");
    EXPECT_EQ(lib.GetParamInfo(buffer.data(), "KEQ0123456", "VALUES", "127.0.0.1", port()),
              SKERVIL_BAD_ARGUMENT);
    // An unchanged call count shows that the method name was rejected before anything was sent to
    // the central.
    EXPECT_EQ(central.calls().size(), callsBefore);
}

TEST_F(CentralExchange, ValuesTravelTypedAndReadBack) {
    // The result is what SetValue must return, sent is the typed value the central must receive,
    // and readBack is the text GetValue must give for it.
    struct Case {
        const char* value;
        int type;
        int result;
        XmlRpcValue sent;
        const char* readBack;
    };
    // The rows show type 1 as boolean, 2 as integer, 3 as double and 4 as string. Text is
    // converted before sending: "00" arrives as the integer 0 and reads back as "0", and a leading
    // blank with one plus sign is accepted, so " +7" arrives as 7.
    const Case cases[] = {
        {"1", 1, 0, XmlRpcValue(true), "true"},
        {"00", 2, 0, XmlRpcValue(0), "0"},
        {"0.5", 3, 0, XmlRpcValue(0.5), "0.500000"},
        {"Flur, oben", 4, 0, XmlRpcValue("Flur, oben"), "Flur, oben"},
        {"zz", 2, SKERVIL_BAD_ARGUMENT, XmlRpcValue(), ""},
        {"0,5", 3, SKERVIL_BAD_ARGUMENT, XmlRpcValue(), ""},
        {" +7", 2, 0, XmlRpcValue(7), "7"},
        {"-2.5e2", 3, 0, XmlRpcValue(-250.0), "-250.000000"},
        // One sign, and no number an XML-RPC double cannot carry.
        {"+-5", 2, SKERVIL_BAD_ARGUMENT, XmlRpcValue(), ""},
        {"inf", 3, SKERVIL_BAD_ARGUMENT, XmlRpcValue(), ""},
        {"nan", 3, SKERVIL_BAD_ARGUMENT, XmlRpcValue(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Type and text together make a key of its own for each row, such as "KEY200" for type 2
        // and "00", so a value left by an earlier row cannot pass for this one.
        const std::string key = "KEY" + std::to_string(c.type) + c.value;
        ASSERT_EQ(lib.SetValue("KEQ0123456:1", key.c_str(), c.value, c.type, "127.0.0.1", port()), c.result);
        // The buffer carries the address in and the value out, so it is set up anew for each row.
        char buffer[SKERVIL_VALUE_BUFFER_SIZE] = "KEQ0123456:1";
        const int read = lib.GetValue(buffer, key.c_str(), "127.0.0.1", port());
        if (c.result < 0) {
            // The rejected value never reached the central, so the key does not exist there and
            // reading it is refused.
            EXPECT_EQ(read, SKERVIL_REFUSED); // never set
            continue;
        }
        SimulatedCentral::Call call;
        // No waiting is needed: SetValue has returned with success, so the central has already
        // handled the call.
        ASSERT_TRUE(central.waitForCall("setValue", std::chrono::milliseconds(0), &call));
        EXPECT_EQ(call.params, Params({"KEQ0123456:1", key, c.sent}));
        // The return value is the text length without the terminating zero, for example 8 for
        // "0.500000".
        EXPECT_EQ(read, static_cast<int>(std::strlen(c.readBack)));
        EXPECT_STREQ(buffer, c.readBack);
    }

    ASSERT_EQ(lib.ReportValueUsage("KEQ0123456:1", "PRESS", 1, "127.0.0.1", port()), 0);
    SimulatedCentral::Call usage;
    ASSERT_TRUE(central.waitForCall("reportValueUsage", std::chrono::milliseconds(0), &usage));
    EXPECT_EQ(usage.params, Params({"KEQ0123456:1", "PRESS", 1}));
}

TEST_F(CentralExchange, SerialNumberIsCutToItsBuffer) {
    // The 8 extra bytes lie beyond the size the library may use and must still hold 'x' after the
    // long serial number.
    char buffer[SKERVIL_SERIAL_BUFFER_SIZE + 8];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(lib.ReadSerialNumber(0, buffer, "127.0.0.1", port()), 10);
    EXPECT_STREQ(buffer, "KEQ0000001");

    central.setSerialNumber(std::string(100, 'S'));
    std::memset(buffer, 'x', sizeof buffer);
    // A serial number that is too long is cut, not refused: the last byte is kept for the zero,
    // and the returned length is that of the cut text.
    ASSERT_EQ(lib.ReadSerialNumber(0, buffer, "127.0.0.1", port()), SKERVIL_SERIAL_BUFFER_SIZE - 1);
    EXPECT_EQ(std::string(buffer), std::string(SKERVIL_SERIAL_BUFFER_SIZE - 1, 'S'));
    EXPECT_EQ(std::string(buffer + SKERVIL_SERIAL_BUFFER_SIZE, 8), std::string(8, 'x'));
}

TEST_F(CentralExchange, AnAddressMayCarryItsPort) {
    const std::string withPort = "127.0.0.1:" + std::to_string(port());
    const std::string url = "xmlrpc://" + withPort;
    for (const std::string& address : {withPort, url}) {
        EXPECT_EQ(lib.InitInterface(callbackUrl().c_str(), "90", address.c_str(), 1), 0) << address;
        EXPECT_EQ(central.registration().second, "90");
    }
    // These fail as arguments: no address, an empty port, a port that is not a number, and one
    // above 65535.
    for (const char* bad : {"", "127.0.0.1:", "127.0.0.1:x", "127.0.0.1:70000"})
        EXPECT_EQ(lib.InitInterface(callbackUrl().c_str(), "90", bad, 0), SKERVIL_BAD_ARGUMENT) << bad;
}

// This test checks the simulated central itself. It talks to the script port directly over a
// socket and makes no library call.
TEST_F(CentralExchange, ScriptPortAnswersTheNameList) {
    const std::string names = ";@KEQ0123456=Licht Flur;\n;&KEQ0123456:1=Licht Flur:1;\n";
    central.setNameList(names);
    auto post = [&](const std::string& path, const std::string& body) {
        RpcTest::Socket socket = RpcTest::Socket::connectTo(central.scriptPort());
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void and this lambda returns the reply.
        EXPECT_TRUE(socket.sendAll("POST " + path +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; "
                                   "charset=utf-8\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body));
        return socket.receiveAll();
    };
    const std::string reply = post("/Test.exe", "string id;\nforeach(id, root.Devices().EnumIDs()){}");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    // The body starts 4 characters after the start of the blank line, and it must be the name list
    // byte for byte.
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), names);
    EXPECT_EQ(central.scripts(),
              std::vector<std::string>{"string id;\nforeach(id, root.Devices().EnumIDs()){}"});
    EXPECT_EQ(post("/other", "x").rfind("HTTP/1.1 404", 0), 0u);
}

// A central that accepts connections but never answers, and one whose port is closed:
// every entry comes back with its failure within the time-outs, and tells the two
// apart: SKERVIL_FAILED when the request went out (it may have arrived),
// SKERVIL_NOT_REACHED when no connection was made (nothing was sent).
TEST(DeadCentral, EveryEntryFailsWithinTheTimeoutsAndSaysWhetherItReachedThePeer) {
    SkervilLibrary lib;
    ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
    int silentPort = 0;
    // Nothing accepts on this socket, yet the system completes connections to a listening port. A
    // call therefore connects, sends its request and then waits in vain.
    RpcTest::Socket silent = RpcTest::Socket::listenOn(silentPort, 64);
    const RefusingPort closed;

    // Gives the entries one common signature so that a single loop can run them. Only DeviceList
    // fills text; the others ignore it.
    struct Entry {
        const char* name;
        std::function<int(int port, std::string& text)> call;
    };
    const std::vector<Entry> entries = {
        {"InitInterface",
         [&](int p, std::string&) { return lib.InitInterface("xmlrpc://127.0.0.1:1", "81", "127.0.0.1", p); }},
        {"DeviceList",
         [&](int p, std::string& text) {
             std::vector<char> buffer(256);
             const int r = lib.DeviceList(buffer.data(), 256, 0, "127.0.0.1", p);
             // Copied even though the call fails, since DeviceList leaves its error message in the
             // buffer.
             text = buffer.data();
             return r;
         }},
        {"GetParamInfo",
         [&](int p, std::string&) {
             std::vector<char> buffer(SKERVIL_PARAMSET_DESCRIPTION_SIZE);
             std::strcpy(buffer.data(), "getParamsetDescription");
             return lib.GetParamInfo(buffer.data(), "ZXH0000001:1", "VALUES", "127.0.0.1", p);
         }},
        {"SetValue",
         [&](int p, std::string&) { return lib.SetValue("ABC:1", "STATE", "1", 1, "127.0.0.1", p); }},
        {"GetValue",
         [&](int p, std::string&) {
             char buffer[SKERVIL_VALUE_BUFFER_SIZE] = "ABC:1";
             return lib.GetValue(buffer, "STATE", "127.0.0.1", p);
         }},
        {"ReportValueUsage",
         [&](int p, std::string&) { return lib.ReportValueUsage("ABC:1", "STATE", 1, "127.0.0.1", p); }},
        {"Command", [&](int p, std::string&) { return lib.Command("ALIVE", "127.0.0.1", p); }},
        {"EnoGatewayConfig",
         [&](int p, std::string&) {
             // The peer under test is the gateway here, so its port is written into the address
             // text and is not passed as an argument of its own.
             const std::string gateway = "127.0.0.1:" + std::to_string(p);
             return lib.EnoGatewayConfig(gateway.c_str(), "127.0.0.1:1", 1);
         }},
        {"ReadSerialNumber",
         [&](int p, std::string&) {
             char buffer[SKERVIL_SERIAL_BUFFER_SIZE] = "";
             return lib.ReadSerialNumber(0, buffer, "127.0.0.1", p);
         }},
        {"ComDravix",
         [&](int p, std::string&) {
             char buffer[64] = "";
             return lib.ComDravix(buffer, 10, sizeof buffer, "127.0.0.1", p);
         }},
        {"DravxSetObjValue", [&](int p, std::string&) { return lib.DravxSetObjValue(11, 0, "1", "127.0.0.1", p); }},
    };
    const struct {
        const char* peer;
        int port;
        int failure;
        const char* listText;
    } peers[] = {
        {"silent", silentPort, SKERVIL_FAILED, "ERROR: no answer from 127.0.0.1"},
        {"closed", closed.port(), SKERVIL_NOT_REACHED, "ERROR: no connection to 127.0.0.1"},
    };
    // Must come before the loop: every entry on the silent port runs until its time-out, so the
    // limits in force decide how long the test takes.
    lib.SetCallTimeouts(300, 600);
    for (const auto& peer : peers)
        for (const Entry& e : entries) {
            SCOPED_TRACE(std::string(e.name) + " on the " + peer.peer + " port");
            std::string text;
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(e.call(peer.port, text), peer.failure);
            // The bound is deliberately wide. It catches a call that hangs without failing on a
            // slow machine.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
            if (std::string(e.name) == "DeviceList") {
                EXPECT_EQ(text, peer.listText);
            }
        }
    // The loop uses EXPECT, so a failed entry does not end the test early and the limits are still
    // set back here.
    lib.SetCallTimeouts(0, 0);
}

} // namespace
