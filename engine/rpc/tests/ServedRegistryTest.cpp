// The served-method registry on a server of its own over loopback: names,
// introspection, and that every method has its body.

#include "engine/core/EngineArgs.h"
#include "engine/rpc/EngineRpc.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/CallerTrust.h"
#include "engine/rpc/served/DoorTable.h"
#include "engine/rpc/served/ServedMethods.h"
#include "engine/rpc/tests/ServedMethodsFixture.h"
#include "testsupport/EngineProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using XmlRpc::XmlRpcValue;
namespace fs = std::filesystem;

namespace {

using ServedRegistry = ServedMethodsTest;

TEST_F(ServedRegistry, ListMethodsAnswersEveryNameByteWiseThenMulticall) {
    std::vector<std::string> expected;
    for (const std::string_view name : ServedMethodNames())
        expected.emplace_back(name);
    expected.push_back("system.listMethods");
    expected.push_back("system.methodHelp");
    std::sort(expected.begin(), expected.end());
    expected.push_back("system.multicall");

    XmlRpcValue list = Call("system.listMethods", XmlRpcValue());
    std::vector<std::string> names;
    for (int i = 0; i < list.size(); ++i)
        names.push_back(list[i].asString());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.front(), "NotifyAlert");
}

TEST_F(ServedRegistry, MethodHelpOfAServedMethodIsEmpty) {
    XmlRpcValue params;
    params[0] = "getvarvali";
    EXPECT_EQ(Call("system.methodHelp", params), XmlRpcValue(""));
}

TEST_F(ServedRegistry, NamesAreCaseSensitive) {
    bool fault = false;
    XmlRpcValue answer = Call("GetVarVali", XmlRpcValue(), false, &fault);
    EXPECT_TRUE(fault);
    EXPECT_EQ(answer["faultString"], XmlRpcValue("GetVarVali: unknown method name"));
    EXPECT_EQ(answer["faultCode"], XmlRpcValue(-1));
}

TEST_F(ServedRegistry, EveryMethodHasItsBody) {
    // Once answered "<name>: not available" while their bodies were missing.
    const std::vector<std::string> formerlyPending = {
        "setmacro",       "newhdwmsg",       "event",          "listDevices",    "newDevices",
        "deleteDevices",  "updateDevices",   "replaceDevices", "readdedDevices", "enoevent",
        "interfacestart", "datetimerequest", "NotifyAlert",    "getinterfaces",  "getcentraltype",
    };
    for (const std::string& name : formerlyPending) {
        bool fault = false;
        XmlRpcValue params;
        params[0] = 1;
        XmlRpcValue answer = Call(name, params, false, &fault);
        if (fault) {
            EXPECT_NE(answer["faultString"], XmlRpcValue(name + ": not available")) << name;
        }
    }
}

// Every served method has its row in the door table (a method without one
// would be closed to everybody), and the engine command's codes have theirs.
TEST(DoorTable, EveryMethodAndCodeHasItsDoor) {
    for (const std::string_view name : ServedMethodNames())
        EXPECT_NE(DoorRowOf(name, XmlRpcValue()).Door, TDoor::Closed) << name;
    EXPECT_EQ(DoorRowOf("system.shutdown", XmlRpcValue()).Door, TDoor::Closed);
    const std::pair<int, TDoor> codes[] = {
        {10, TDoor::Open},     {100, TDoor::Control}, {300, TDoor::Control},
        {1001, TDoor::Open},   {1003, TDoor::Open},   {1010, TDoor::Values},
        {1131, TDoor::Values}, {1300, TDoor::Open},   {4711, TDoor::Open}};
    for (const auto& [code, door] : codes) {
        XmlRpcValue params;
        params[0] = code;
        EXPECT_EQ(DoorRowOf("comdravix", params).Door, door) << code;
    }
    XmlRpcValue notAnInt;
    notAnInt[0] = "300";
    EXPECT_EQ(DoorRowOf("comdravix", notAnInt).Door, TDoor::Open) << "answered as a bad command";
}

// What the engine's server lists is served behind its door: every name but
// the server's own introspection is one of the door host's doors, so a
// method registered with the server itself fails here.
TEST(DoorTable, EveryListedMethodOfTheEngineIsADoor) {
    TEngineRpc rpc;
    XmlRpcValue names;
    rpc.Server().listMethodNames(names);
    ASSERT_GE(names.size(), static_cast<int>(ServedMethodNames().size()));
    for (int i = 0; i < names.size(); ++i) {
        const std::string name = names[i].asString();
        if (name == "system.listMethods" || name == "system.methodHelp" || name == "system.multicall")
            continue; // the server's own: names and help only
        EXPECT_TRUE(rpc.Doors().IsDoor(rpc.Server().findMethodByName(name))) << name;
    }
    // A method registered with the server itself is listed without a door.
    struct TRaw : XmlRpc::XmlRpcServerMethod {
        using XmlRpcServerMethod::XmlRpcServerMethod;
        void execute(XmlRpcValue&, XmlRpcValue&) override {}
    } raw("planted", &rpc.Server());
    EXPECT_FALSE(rpc.Doors().IsDoor(rpc.Server().findMethodByName("planted")));
}

// Local programs are 127.0.0.1 and the machine's own addresses; another
// loopback address (127.0.0.2, as tests bind for "another host") is not.
TEST(CallerTrust, LocalProgramsOrSignedOnClientsOnly) {
    struct Case {
        const char* address;
        bool loopback;
        bool local;
    };
    const Case cases[] = {
        {"127.0.0.1", true, true},   {"127.1.2.3", true, false},  {"127.0.0.2", true, false},
        {"128.0.0.1", false, false}, {"10.0.0.1", false, false},  {"192.168.5.5", false, true},
        {"", false, false},          {"localhost", false, false}, {"::1", false, false},
    };
    SetOwnAddressesForTest({"127.0.0.1", "192.168.5.5"});
    for (const Case& c : cases) {
        EXPECT_EQ(IsLoopbackAddress(c.address), c.loopback) << c.address;
        EXPECT_EQ(IsLocalAddress(c.address), c.local) << c.address;
        EXPECT_EQ(IsTrustedPeer(c.address), c.local) << c.address;
    }
    SetOwnAddressesForTest({});
    EXPECT_FALSE(IsLocalAddress("127.0.0.2")); // the interfaces as the system lists them
    SetSignedOnCheck([](const std::string& address) {
        if (address == "10.0.0.9") return TClientTrust::UserLimited;
        return address == "10.0.0.7" ? TClientTrust::UserChecked : TClientTrust::None;
    });
    EXPECT_TRUE(IsTrustedPeer("10.0.0.7"));
    EXPECT_FALSE(IsTrustedPeer("10.0.0.8"));
    EXPECT_FALSE(IsTrustedPeer("10.0.0.9")); // a user with rights to some views only
    SetSignedOnCheck(nullptr);
    EXPECT_FALSE(IsTrustedPeer("10.0.0.7"));
}

// Code and file methods from another host: a client whose user passed the
// check; in a project without users a signed-on client only on a network
// DRAVIX_TRUSTED_NETS names; never a host that merely signed on.
TEST_F(ServedRegistry, TrustByCallerKind) {
    SetSignedOnCheck([](const std::string& address) {
        if (address == "192.168.1.20" || address == "10.1.2.3") return TClientTrust::SignedOnWithoutUsers;
        if (address == "172.16.0.9") return TClientTrust::UserChecked;
        return TClientTrust::None;
    });
    const struct {
        const char* what;
        const char* networks;
        const char* address;
        bool trusted;
    } cases[] = {
        {"loopback", "", "127.0.0.1", true},
        {"loopback, other networks named", "192.168.1.0/24", "127.0.0.1", true},
        {"another loopback address", "", "127.0.0.5", false},
        {"signed on, no users, no networks named", "", "192.168.1.20", false},
        {"signed on, no users, its network named", "192.168.1.0/24", "192.168.1.20", true},
        {"signed on, no users, its address named", "10.1.2.3", "10.1.2.3", true},
        {"signed on, no users, another network named", "192.168.2.0/24", "192.168.1.20", false},
        {"signed on, no users, list with a bad entry", "x, 10.0.0.0/8", "10.1.2.3", true},
        {"user checked, no networks named", "", "172.16.0.9", true},
        {"not signed on, its network named", "192.168.1.0/24", "192.168.1.21", false},
        {"not signed on, every network named", "0.0.0.0/0", "8.8.8.8", false},
        {"no address", "0.0.0.0/0", "", false},
    };
    for (const auto& c : cases) {
        SetTrustedNetworks(c.networks);
        EXPECT_EQ(IsTrustedPeer(c.address), c.trusted) << c.what;
    }
    EXPECT_FALSE(SetTrustedNetworks("10.0.0.0/33,10.0.0.0/8"));
    EXPECT_TRUE(SetTrustedNetworks(""));
    SetSignedOnCheck(nullptr);
}

// Outside a loopback request (here: no request at all) the file methods touch nothing.
TEST_F(ServedRegistry, FileMethodsRefuseCallersThatAreNotTrusted) {
    EngineTest::TempFolder data;
    DataFolder = data.path().string() + "/";
    const std::string kept = (data.path() / "kept.txt").string();
    const std::string list = (data.path() / "list.txt").string();
    EngineTest::WriteFile(kept, "k");
    struct Case {
        const char* method;
        XmlRpcValue params;
        XmlRpcValue expected;
    };
    Case cases[] = {
        {"workfile", XmlRpcValue(), XmlRpcValue()},
        {"workfile", XmlRpcValue(), XmlRpcValue()},
        {"createvarlist", XmlRpcValue(), XmlRpcValue()},
        {"setmacro", XmlRpcValue(), XmlRpcValue()},
    };
    cases[0].params[0] = "del";
    cases[0].params[1] = kept;
    cases[0].expected[0] = -1;
    cases[1].params[0] = "ren";
    cases[1].params[1] = kept;
    cases[1].params[2] = list;
    cases[1].expected[0] = -1;
    cases[2].params[0] = list;
    cases[2].expected[0] = 0;
    cases[3].params[0] = "{Object:Untrusted,Action:x,Source:a}";
    cases[3].expected[0] = "ERROR";
    for (Case& c : cases) {
        XmlRpcValue result;
        server.findMethodByName(c.method)->execute(c.params, result);
        EXPECT_EQ(result, c.expected) << c.method;
    }
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(list));
    EXPECT_FALSE(fs::exists("UNTRUSTED.SPD"));
    DataFolder.reset();
}

} // namespace
