// The central's and the gateways' callbacks on a server of their own over
// loopback, in XML and Bin: what each call puts into InputQueue, the flags it
// raises and the peers it takes calls from.

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "engine/core/DateTime.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/rpc/outgoing/DeviceCalls.h"
#include "engine/rpc/served/CallbackPeers.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/CentralEvents.h"
#include "engine/rpc/served/ServedMethods.h"
#include "engine/rpc/tests/ServedMethodsFixture.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/ServedEngineFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <thread>

namespace {

using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

// An entry as "kind|address|datapoint|value|port|interface kind"; status
// entries show their bits as the value, set requests their object index as
// the address.
std::string Describe(const TQueueEntry& e) {
    std::ostringstream out;
    // The threshold works because set requests hold the higher kinds: 5 and 6 print an object
    // index, while events (2) and status entries (3) print an address.
    out << int(e.EntryKind) << '|' << (e.EntryKind >= qkSetValue ? std::to_string(e.Index) : e.Address)
        << '|';
    // A status entry has no datapoint or value field, so it comes out one field shorter, for
    // example "3|ABC0012345|bits2|2001|6000".
    if (e.EntryKind == qkDeviceStatus) {
        out << "bits" << e.Index;
    } else {
        out << e.Datapoint << '|';
        // The letter keeps the value's type in the comparison: list item 1 prints as L1 and
        // integer 1 as I1, so an entry with the right number but the wrong type fails the test.
        switch (e.Value.Type) {
        case TRtValueType::rvListItem:
            out << 'L' << e.Value.Int();
            break;
        case TRtValueType::rvInt:
            out << 'I' << e.Value.Int();
            break;
        case TRtValueType::rvDouble:
            out << 'D' << e.Value.Double();
            break;
        case TRtValueType::rvText:
            out << 'T' << e.Value.Text.value_or("");
            break;
        default:
            // A type without a case of its own shows as its number, so it can't pass for one of
            // the expected values.
            out << '?' << int(e.Value.Type);
        }
    }
    out << '|' << e.Port << '|' << e.InterfaceKind;
    return out.str();
}

// Fills the engine's global tables, queue and flags with a small known project, on which the tests
// below rely by index and address. These globals outlive a test, so what SetUp fills in the tables
// and queue, TearDown has to empty again.
class CentralCallbacks : public ServedMethodsTest {
protected:
    void SetUp() override {
        AllocInputQueue(64);
        {
            // The lock is held just for this block and is released before the base fixture's SetUp
            // runs.
            std::unique_lock lock(EngineLock);
            CentralAddress = "192.168.0.5";
            // With one central, "BidCos-RF_71" decodes to port 2001, the port in the expected
            // entries; with a count of 0 it would be 1930.
            CentralIfCount = 1;
            auto ccu = std::make_unique<TRtInterface>();
            ccu->Name = "CCU1";
            ccu->Type = 10;
            ccu->Address = "192.168.0.9";
            // Anything but 0 would do here: the interfacestart test checks that the state falls
            // back to 0.
            ccu->RegistrationState = 3;
            IfTable.push_back(std::move(ccu));
            // Indexes 0 to 12 exist. The newhdwmsg test uses 3 and 12 as valid objects and 99 as
            // one outside the table.
            for (int i = 0; i < 13; ++i) {
                auto object = std::make_unique<TRtObject>();
                object->Index = i;
                object->Name = "OBJ" + std::to_string(i);
                ObjTable.push_back(std::move(object));
            }
            // Two channels of one device and one of another, all starting with the communication
            // error set, so a test can tell clearing one device from clearing them all.
            for (const char* address : {"ABC0012345:1", "ABC0012345:2", "OTHER00001:1"}) {
                auto device = std::make_unique<TRtDevice>();
                device->Address = address;
                device->StatusBits = dsCommunicationError;
                DevTable.push_back(std::move(device));
            }
            // The second channel carries a further bit, which has to survive when the
            // communication error is cleared.
            DevTable[1]->StatusBits = dsCommunicationError | dsLowBattery;
            // Links object 12 and the first device both ways with plain pointers; the tables keep
            // the ownership. A newhdwmsg call for object 12 finds its device through this link.
            DevTable[0]->Owner = ObjTable[12].get();
            ObjTable[12]->Device = DevTable[0].get();
        }
        CentralType = 1;
        ServedMethodsTest::SetUp();
    }
    void TearDown() override {
        ServedMethodsTest::TearDown();
        FreeEngineTables();
        FreeQueues();
        ResetEngineFlags();
        CentralAddress.clear();
        CentralIfCount = 0;
    }

    // The queued entries, described; the queue is empty afterwards.
    static std::vector<std::string> Take() {
        std::vector<std::string> taken;
        // TakeBusy can fail while another thread holds the queue, so it is retried until it
        // succeeds. Entries and LastIndex are read and reset between here and ReleaseBusy.
        while (!InputQueue.TakeBusy())
            std::this_thread::yield();
        // LastIndex is the position of the last entry, not a count: -1 means empty and 0 means one
        // entry, hence the <=.
        for (int i = 0; i <= InputQueue.LastIndex.load(); ++i)
            taken.push_back(Describe(InputQueue.Entries[static_cast<std::size_t>(i)]));
        InputQueue.LastIndex.store(-1);
        InputQueue.ReleaseBusy();
        return taken;
    }

    static std::uint8_t Bits(int device) {
        std::shared_lock lock(EngineLock);
        return DevTable[static_cast<std::size_t>(device)]->StatusBits.load();
    }
};

// Each expected pair is interface kind, then port, the reverse of the order Describe prints.
// "*14000&15" gives 14000 and 15, while "*5000" has no "&" part and gets port 0. The count of
// centrals matters for the ids with an underscore: "BidCos-RF_71" gives 2001 with one central and
// 1930 with none, the same result as an empty id.
TEST(InterfaceId, DecodesKindAndPort) {
    struct Case {
        const char* id;
        int centrals;
        TInterfaceOrigin expected;
    };
    const Case cases[] = {
        {"BidCos-RF_71", 1, {6000, 2001}}, {"BidCos-RF_71", 0, {6000, 1930}}, {"CCU1_80", 2, {6000, 2010}},
        {"*14000&15", 1, {14000, 15}},     {"*5000", 0, {5000, 0}},           {"10070", 0, {2000, 12000}},
        {"10071", 0, {12001, 12001}},      {"Zeph", 1, {1000, 100}},          {"", 0, {6000, 1930}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeInterfaceId(c.id, c.centrals), c.expected) << c.id << " " << c.centrals;
}

TEST_F(CentralCallbacks, EventQueuesByKeyInXmlAndBin) {
    // A date is a value type the event callback accepts without a fault but does not queue, as the
    // "WHEN" case shows.
    XmlRpc::XmlRpcDateTime when{};
    when.year = 2024;
    when.month = 1;
    when.day = 2;
    struct Case {
        const char* id;
        const char* key;
        XmlRpcValue value;
        std::vector<std::string> expected;
    };
    // The key decides both the entry and the types that count. PRESS_SHORT and PRESS_LONG both
    // become PRESS, with list items 1 and 2. UNREACH, LOWBAT and ERROR give status entries under
    // the device address without its channel, with bits 2, 4 and 8. ERROR reports at 7 but not at
    // 3, and SABOTAGE reports for a boolean true but not for the integer 1. An empty list means
    // the call is answered normally and nothing is queued.
    const Case cases[] = {
        {"BidCos-RF_71", "STATE", true, {"2|ABC0012345:1|STATE|L1|2001|6000"}},
        {"BidCos-RF_71", "MOTION", 3, {"2|ABC0012345:1|MOTION|L3|2001|6000"}},
        {"*14000&15", "TEMP", 21.5, {"2|ABC0012345:1|TEMP|D21.5|15|14000"}},
        {"10070", "FS20", 17, {"2|ABC0012345:1|FS20|I17|12000|2000"}},
        {"Zeph", "PRESS_SHORT", XmlRpcValue(), {"2|ABC0012345:1|PRESS|L1|100|1000"}},
        {"BidCos-RF_71", "PRESS_LONG", true, {"2|ABC0012345:1|PRESS|L2|2001|6000"}},
        {"BidCos-RF_71", "SENSOR", false, {"2|ABC0012345:1|SENSOR|L0|2001|6000"}},
        {"BidCos-RF_71", "UNREACH", true, {"3|ABC0012345|bits2|2001|6000"}},
        {"BidCos-RF_71", "STICKY_UNREACH", 1, {"3|ABC0012345|bits2|2001|6000"}},
        {"BidCos-RF_71", "LOWBAT", 1, {"3|ABC0012345|bits4|2001|6000"}},
        {"BidCos-RF_71", "LOWBAT", false, {}},
        {"BidCos-RF_71", "LOW_BAT", "x", {}},
        {"BidCos-RF_71", "ERROR", 7, {"3|ABC0012345|bits8|2001|6000"}},
        {"BidCos-RF_71", "ERROR", 3, {}},
        {"BidCos-RF_71", "ERROR_SABOTAGE", 1, {"3|ABC0012345|bits8|2001|6000"}},
        {"BidCos-RF_71", "SABOTAGE", true, {"3|ABC0012345|bits8|2001|6000"}},
        {"BidCos-RF_71", "SABOTAGE", 1, {}},
        {"BidCos-RF_71", "ERROR_POWER", 2, {"2|ABC0012345:1|ERROR_POWER|L2|2001|6000"}},
        {"BidCos-RF_71", "WINOPEN", 1, {"2|ABC0012345:1|WINOPEN|L1|2001|6000"}},
        {"BidCos-RF_71", "CONFIG_PENDING", true, {}},
        {"BidCos-RF_71", "LEVEL", 0.5, {"2|ABC0012345:1|LEVEL|D0.5|2001|6000"}},
        {"BidCos-RF_71", "TEXT", "T\xFCr", {"2|ABC0012345:1|TEXT|TT\xFCr|2001|6000"}},
        {"BidCos-RF_71", "WHEN", when, {}},
        {"BidCos-RF_71", "CONNECTED", true, {}},
    };
    // Each framing reports for a device of its own (the FS20 filter would
    // drop the repeat).
    for (const bool bin : {false, true}) {
        const std::string base = bin ? "BIN0012345" : "ABC0012345";
        for (const Case& c : cases) {
            // Starts as true, so the check below also proves that Call has cleared it.
            bool fault = true;
            XmlRpcValue params = Params({c.id, base + ":1", c.key});
            // A case with an empty value sends three parameters instead of four; PRESS_SHORT is
            // queued even so.
            if (c.value.valid()) params.asArray().push_back(c.value);
            EXPECT_EQ(Call("event", params, bin, &fault), XmlRpcValue("")) << c.key;
            EXPECT_FALSE(fault) << c.key;
            std::vector<std::string> expected = c.expected;
            // The expected texts are written for the XML device and rewritten for the Bin one.
            // Every expected entry must contain "ABC0012345", otherwise find returns npos and
            // replace throws.
            for (std::string& e : expected)
                e.replace(e.find("ABC0012345"), 10, base);
            EXPECT_EQ(Take(), expected) << c.id << " " << c.key << (bin ? " bin" : " xml");
        }
    }
}

TEST_F(CentralCallbacks, ValueOfAnotherTypeThanTheKeyReadsIsAFaultAndQueuesNothing) {
    // These keys insist on a type: SENSOR takes the boolean false in the test above but faults on
    // the integer 1, and FS20 takes 17 but faults on 1.5. Compare LOW_BAT with a text, which is
    // ignored without a fault.
    const std::pair<const char*, XmlRpcValue> cases[] = {
        {"SENSOR", 1}, {"STATE", "on"}, {"ERROR", true}, {"FS20", 1.5}, {"WINOPEN", "1"}};
    for (const auto& [key, value] : cases) {
        bool fault = false;
        XmlRpcValue answer =
            Call("event", Params({"BidCos-RF_71", "ABC0012345:1", key, value}), false, &fault);
        EXPECT_TRUE(fault) << key;
        EXPECT_EQ(answer["faultString"], XmlRpcValue("type error")) << key;
        EXPECT_TRUE(Take().empty()) << key;
    }
}

TEST_F(CentralCallbacks, UnreachFalseClearsTheBitOnEveryChannelOfTheDevice) {
    // Channel 0 is not in DevTable, so the devices are matched by the part of the address before
    // the colon. Unlike UNREACH with true, which queues a status entry, this changes the table
    // directly.
    EXPECT_EQ(Call("event", Params({"BidCos-RF_71", "ABC0012345:0", "UNREACH", false})), XmlRpcValue(""));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Bits(0), 0);
    // Only the communication error goes; the low battery bit stays.
    EXPECT_EQ(Bits(1), dsLowBattery);
    EXPECT_EQ(Bits(2), dsCommunicationError);
    EXPECT_TRUE(DeviceStatusChanged.load());
}

TEST_F(CentralCallbacks, Fs20RepeatsWithin300MsAreDropped) {
    // One filter serves all cases, since each result depends on what was queued before it. The
    // handler is called directly with a made-up tick, so the test needs no waiting.
    TFs20Filter filter;
    struct Case {
        std::int64_t tick;
        const char* address;
        int value;
        bool queued;
    };
    // The limit is inclusive: 1300 is 300 after 1000 and is dropped, 1301 is queued. That also
    // shows a dropped repeat does not restart the time, or 1301 would be only 1 after 1300. A new
    // value (1302) or a new address (1303) passes at once.
    const Case cases[] = {
        {1000, "F1", 17, true}, {1300, "F1", 17, false}, {1301, "F1", 17, true},
        {1302, "F1", 18, true}, {1303, "F2", 18, true},  {1603, "F2", 18, false},
    };
    for (const Case& c : cases) {
        HandleCentralEvent({2000, 12000}, c.address, "FS20", c.value, filter, c.tick);
        EXPECT_EQ(Take().size(), c.queued ? 1u : 0u) << c.tick;
    }
}

TEST_F(CentralCallbacks, EnoEventQueuesTelegramsAndDatapoints) {
    struct Case {
        const char* id;
        const char* type;
        // For F6, D5 and A5 the marker has to be the integer 0 for the data to be queued; "0" and
        // 1.0 queue nothing. For a datapoint name such as TEMP the marker itself is the value and
        // the data is not used.
        XmlRpcValue marker;
        XmlRpcValue data;
        std::vector<std::string> expected;
    };
    // F6 moves its data into the address: 3 gives "0081A2B3:3" with list item 1, and 0 queues
    // nothing. D5 queues its data as a list item, A5 as an integer. The port is the number at the
    // start of the id, so "14001Qgateway" gives 14001 and "gateway" gives 0.
    const Case cases[] = {
        {"14001Qgateway", "F6", 0, 3, {"2|0081A2B3:3|F6|L1|14001|14000"}},
        {"14001Qgateway", "F6", 0, 0, {}},
        {"14001Qgateway", "F6", "0", 3, {}},
        {"14001Qgateway", "D5", 0, 9, {"2|0081A2B3|D5|L9|14001|14000"}},
        {"14001Qgateway", "A5", 0, 1234567, {"2|0081A2B3|A5|I1234567|14001|14000"}},
        {"14001Qgateway", "A5", 1.0, 1234567, {}},
        {"14001Qgateway", "TEMP", 21.5, 0, {"2|0081A2B3|TEMP|D21.5|14001|14000"}},
        {"14001Qgateway", "WINDOW", true, 0, {"2|0081A2B3|WINDOW|L1|14001|14000"}},
        {"14001Qgateway", "NAME", "Flur", 0, {"2|0081A2B3|NAME|TFlur|14001|14000"}},
        {"gateway", "TEMP", 3, 0, {"2|0081A2B3|TEMP|I3|0|14000"}},
        {"14002", "TEMP", 3, 0, {"2|0081A2B3|TEMP|I3|14002|14000"}},
        {"14001Qgateway", "IFSIGNON", 0, 0, {}},
    };
    for (const bool bin : {false, true}) {
        for (const Case& c : cases) {
            bool fault = true;
            EXPECT_EQ(
                Call("enoevent", Params({c.id, "0081A2B3", c.type, c.marker, c.data, "x"}), bin, &fault),
                XmlRpcValue(""));
            EXPECT_FALSE(fault) << c.type;
            EXPECT_EQ(Take(), c.expected) << c.id << " " << c.type << (bin ? " bin" : " xml");
        }
    }
    bool fault = false;
    // Data of the wrong type is a fault, unlike a marker of the wrong type, which is passed over
    // silently.
    Call("enoevent", Params({"14001Qgateway", "0081A2B3", "F6", 0, "3"}), false, &fault);
    EXPECT_TRUE(fault);
    EXPECT_TRUE(Take().empty());
}

TEST_F(CentralCallbacks, NewHdwMsgMarksCommunicationErrorsAndQueuesSetRequests) {
    {
        std::unique_lock lock(EngineLock);
        // SetUp has set this very bit, so it is cleared first; otherwise the check on COMERR would
        // pass without the call doing anything.
        DevTable[0]->StatusBits = 0;
    }
    // Object 12 leads to the first device through its Device pointer. The bit is set in the table
    // at once, without a queue entry.
    EXPECT_EQ(Call("newhdwmsg", Params({6000, 5, 12, "COMERR", ""})), Params({1}));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Bits(0), dsCommunicationError);
    // An index beyond the 13 objects is answered with 1 like a valid one, so the caller can't tell
    // the difference.
    EXPECT_EQ(Call("newhdwmsg", Params({6000, 5, 99, "COMERR", ""})), Params({1}));

    // The second parameter picks the entry kind: 5 queues kind 5, 0x106 queues kind 6, its low
    // byte, and 2 queues nothing. Integers stay integers here (I1), where a STATE event would
    // queue a list item (L1). No port comes with the call, so it is 0.
    const std::pair<XmlRpcValue, std::vector<std::string>> cases[] = {
        {Params({5000, 5, 3, "STATE", 1}), {"5|3|STATE|I1|0|5000"}},
        {Params({5000, 0x106, 3, "LEVEL", 0.25}), {"6|3|LEVEL|D0.25|0|5000"}},
        {Params({5000, 5, 3, "TEXT", "hallo"}), {"5|3|TEXT|Thallo|0|5000"}},
        {Params({5000, 2, 3, "STATE", 1}), {}},
    };
    for (const auto& [params, expected] : cases) {
        EXPECT_EQ(Call("newhdwmsg", params, true), Params({1}));
        EXPECT_EQ(Take(), expected) << params.writeXml();
    }
}

TEST_F(CentralCallbacks, InterfaceStartGetInterfacesAndTheSmallAnswers) {
    // The name is compared with its case: "ccu1" gets the same answer as "CCU1" but restarts
    // nothing.
    EXPECT_EQ(Call("interfacestart", Params({"ccu1"})), Params({1}));
    EXPECT_EQ(InterfaceRestarted.load(), 0u);
    EXPECT_EQ(Call("interfacestart", Params({"CCU1"})), Params({1}));
    EXPECT_EQ(InterfaceRestarted.load(), 1u);
    EXPECT_EQ(IfTable[0]->RegistrationState.load(), 0);

    EXPECT_EQ(Call("getinterfaces", Params({5000, 60, "127.0.0.1:4000"})), Params({std::string(1, '\1')}));
    // The escapes are octal, so '\11' is a single byte of 9. This refused request must not replace
    // the one accepted before it, which the checks below read back as 5000 and 60.
    EXPECT_EQ(Call("getinterfaces", Params({1, 2, "x"}), true), Params({std::string(1, '\11')}));
    const std::optional<TInterfaceRequest> request = PendingInterfaceListRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Kind, 5000);
    EXPECT_EQ(request->Type, 60);
    EXPECT_EQ(request->Address, "127.0.0.1:4000");

    // The answer is the CentralType of 1 from SetUp, packed as one byte rather than as an integer.
    EXPECT_EQ(Call("getcentraltype", Params({})), Params({std::string(1, '\1')}));
    XmlRpcValue now = Call("datetimerequest", Params({}), true);
    ASSERT_EQ(now.size(), 1);
    // The clock is read twice, once for the answer and once here, so the two may differ a little.
    EXPECT_NEAR(now[0].getInt(), NowLocal(), 5);
    for (const bool bin : {false, true}) {
        XmlRpcValue none;
        // Turns the empty value into an array without elements, which is not equal to a value that
        // was never set.
        none.asArray();
        EXPECT_EQ(Call("listDevices", Params({"BidCos-RF_71"}), bin), none) << bin;
        for (const char* name :
             {"newDevices", "deleteDevices", "updateDevices", "replaceDevices", "readdedDevices"})
            EXPECT_EQ(Call(name, Params({"BidCos-RF_71", Params({})}), bin), XmlRpcValue("")) << name;
    }
}

// What the ladder decides on callbacks from the address.
bool CallbackPeer(const std::string& address) {
    return CallerAccessAt(address).Callbacks;
}

TEST(CallbackPeers, LoopbackTheCentralAndConfiguredInterfacesOnly) {
    {
        // This test has no fixture, so it fills the globals itself and has to clear them at its
        // end.
        std::unique_lock lock(EngineLock);
        CentralAddress = "192.168.0.5";
        auto gateway = std::make_unique<TRtInterface>();
        gateway->Address = "192.168.0.20";
        IfTable.push_back(std::move(gateway));
    }
    // All of 127.x.x.x counts as loopback, but the IPv6 form "::1" does not, nor does an empty
    // address.
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},     {"127.8.9.10", true}, {"192.168.0.5", true}, {"192.168.0.20", true},
        {"192.168.0.21", false}, {"10.0.0.1", false},  {"", false},           {"::1", false},
    };
    for (const auto& [address, accepted] : cases)
        EXPECT_EQ(CallbackPeer(address), accepted) << address;
    FreeEngineTables();
    CentralAddress.clear();
    // The same address was accepted above, so acceptance follows the current interface table.
    EXPECT_FALSE(CallbackPeer("192.168.0.20"));
}

// A central or interface named by host name: its callbacks come from an
// address, so the names are resolved (here by the resolver's short dotted
// form, which needs no name service) and the addresses compared.
TEST(CallbackPeers, PeersNamedByHostNameAreComparedByTheirAddresses) {
    {
        std::unique_lock lock(EngineLock);
        CentralAddress = "10.1"; // the resolver reads it as 10.0.0.1
        auto gateway = std::make_unique<TRtInterface>();
        // In the three-part form the last number fills the two low bytes, so this is read as
        // 192.168.0.7.
        gateway->Address = "192.168.7";
        IfTable.push_back(std::move(gateway));
    }
    EXPECT_FALSE(CallbackPeer("10.0.0.1")); // not resolved yet
    ResolveCallbackPeerHosts();
    // The configured spelling "10.1" is still accepted as it stands, beside the address it
    // resolves to.
    const std::pair<const char*, bool> cases[] = {
        {"10.0.0.1", true}, {"192.168.0.7", true}, {"10.0.0.2", false}, {"10.1", true}, {"", false},
    };
    for (const auto& [address, accepted] : cases)
        EXPECT_EQ(CallbackPeer(address), accepted) << address;
    FreeEngineTables();
    CentralAddress.clear();
    ResolveCallbackPeerHosts(); // the names are gone with the project
    EXPECT_FALSE(CallbackPeer("10.0.0.1"));
}

// Outside a request (no caller to check) the callbacks' door refuses, before
// the method reads its parameters: NotifyAlert with none answers -1.
TEST_F(CentralCallbacks, CallbacksWithoutACheckableCallerAreRefused) {
    for (const char* method : {"event", "enoevent", "newhdwmsg", "listDevices", "getinterfaces"}) {
        // The same parameters go to every method, though they don't fit newhdwmsg, for one. The
        // refusal comes before they are read, so each method must fail with the caller message and
        // not with a type error.
        XmlRpcValue params = Params({"BidCos-RF_71", "ABC0012345:1", "STATE", true});
        XmlRpcValue result;
        try {
            // Called directly on the test's thread, so there is no request from which a caller
            // could be taken.
            server.findMethodByName(method)->execute(params, result);
            ADD_FAILURE() << method << " answered " << result.writeXml();
        } catch (const XmlRpc::XmlRpcException& refused) {
            EXPECT_EQ(refused.getMessage(), std::string(method) + ": caller not accepted");
        }
    }
    XmlRpcValue none, result;
    server.findMethodByName("NotifyAlert")->execute(none, result);
    EXPECT_EQ(result, Params({-1}));
    EXPECT_TRUE(Take().empty());
    // getinterfaces was among the refused calls, so no request for the interface list may be left
    // behind.
    EXPECT_FALSE(InterfaceListRequested.load());
}

// The server with an I/O thread, as the engine runs it: a "PONG" is noted on
// the I/O thread that read it while a look waits for it on another.
class CentralPongs : public CentralCallbacks {
protected:
    void SetUp() override {
        server.setIoThreads(1);
        CentralCallbacks::SetUp();
    }
};

TEST_F(CentralPongs, APongIsNotedWhereItIsReadAndAReportKeepsItsOrder) {
    XmlRpc::XmlRpcServerMethod* event = server.findMethodByName("event");
    ASSERT_NE(event, nullptr);
    const std::string token = NewPingToken();
    const XmlRpcValue pong = Params({"BidCos-RF_71", "CENTRAL", "PONG", token});
    // Only a "PONG" from "CENTRAL" with a text as token may run on the reading thread. A normal
    // report, a missing token and an integer token all have to take the usual way.
    EXPECT_TRUE(event->runsWhereParsed(pong));
    EXPECT_FALSE(event->runsWhereParsed(Params({"BidCos-RF_71", "ABC0012345:1", "STATE", true})));
    EXPECT_FALSE(event->runsWhereParsed(Params({"BidCos-RF_71", "CENTRAL", "PONG"})));
    EXPECT_FALSE(event->runsWhereParsed(Params({"BidCos-RF_71", "CENTRAL", "PONG", 1})));
    for (const bool bin : {false, true}) {
        // The token is announced before the sending thread starts, so that the "PONG" can't arrive
        // ahead of it. It is announced afresh for each framing.
        ExpectPong(token, {"127.0.0.1"});
        // The call needs a thread of its own, since AwaitPong blocks this one. The lambda refers
        // to locals of the loop, so the thread must be joined before the round ends.
        std::thread central([&] { EXPECT_EQ(Call("event", pong, bin), XmlRpcValue("")); });
        EXPECT_TRUE(AwaitPong(token, 30000)) << (bin ? "bin" : "xml");
        central.join();
        // A "PONG" is used up by the wait and leaves no entry in the queue.
        EXPECT_TRUE(Take().empty());
    }
    // The door stands before a "PONG" as before any report.
    XmlRpcValue params = pong, result;
    EXPECT_THROW(event->execute(params, result), XmlRpc::XmlRpcException);
    // A report beside it still reaches the queue.
    EXPECT_EQ(Call("event", Params({"BidCos-RF_71", "ABC0012345:1", "STATE", true})), XmlRpcValue(""));
    EXPECT_EQ(Take(), std::vector<std::string>{"2|ABC0012345:1|STATE|L1|2001|6000"});
}

} // namespace
