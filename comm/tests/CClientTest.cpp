// A plain C program loads libSkervil.so from the build folder, registers at the
// simulated central, receives an event and reads the device list.

#include "testsupport/ChildProcess.h"
#include "testsupport/SimulatedCentral.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using XmlRpc::XmlRpcValue;

namespace {

// Reads the client's key=value output. Each line is split at its first '=', so "needed=84
// untouched=1" gives the key "needed" and the value "84 untouched=1". Lines without '=' are
// skipped, a repeated key keeps its last value, and a file that can't be opened gives an empty
// map.
std::map<std::string, std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) lines[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return lines;
}

TEST(CClient, RegistersReceivesAnEventAndReadsTheDeviceList) {
    SimulatedCentral central;
    ASSERT_TRUE(central.start());
    XmlRpcValue device;
    device["ADDRESS"] = XmlRpcValue("LEQ0000001");
    device["TYPE"] = XmlRpcValue("HM-PB-2-WM55");
    device["CHILDREN"].asArray() = {XmlRpcValue("LEQ0000001:1"), XmlRpcValue("LEQ0000001:2")};
    central.addDevice(device);

    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string output =
        (std::filesystem::temp_directory_path() / ("skervil-c-" + std::to_string(::getpid()) + ".txt"))
            .string();
    const int ownPort = FreeLoopbackPort();
    ChildProcess client({HA_C_CLIENT, HA_BIN_DIR, std::to_string(central.port()), std::to_string(ownPort)},
                        output);
    ASSERT_TRUE(client.Spawned());

    SimulatedCentral::Call init;
    // The event below can only be sent once the client has registered. On a timeout the client's
    // own "init" line is printed as a hint.
    ASSERT_TRUE(central.waitForCall("init", std::chrono::seconds(20), &init)) << Lines(output)["init"];
    // the callback address with the registration's token as its path
    const std::string callback = "xmlrpc://127.0.0.1:" + std::to_string(ownPort) + "/";
    EXPECT_EQ(central.registration().first.rfind(callback, 0), 0u) << central.registration().first;
    // The token after the slash is 32 characters long; its content differs from the literal checks
    // here, so only its length is compared.
    EXPECT_EQ(central.registration().first.size(), callback.size() + 32) << central.registration().first;
    EXPECT_EQ(central.registration().second, "81");
    EXPECT_TRUE(central.sendEvent("LEQ0000001:1", "PRESS_SHORT", XmlRpcValue(true)));

    // The client has to exit before its output is read, or lines could still be missing.
    ASSERT_EQ(client.Wait(std::chrono::seconds(30)), std::optional<int>(0));
    // Not const: operator[] gives an empty string for a missing key, which then fails its
    // comparison.
    auto lines = Lines(output);
    std::filesystem::remove(output);
    EXPECT_EQ(lines["server"], "1");
    EXPECT_EQ(lines["init"], "0");
    EXPECT_EQ(lines["records"], "1");
    EXPECT_EQ(lines["event"], "[\"81\",\"LEQ0000001:1\",\"PRESS_SHORT\",true]");
    const std::string list =
        "[ADDRESS:\"LEQ0000001\",CHILDREN:{\"LEQ0000001:1\",\"LEQ0000001:2\"},TYPE:\"HM-PB-2-WM55\"]";
    // The needed size includes the terminator: the list has 83 characters, so 84 are reported.
    EXPECT_EQ(lines["needed"], std::to_string(list.size() + 1) + " untouched=1");
    EXPECT_EQ(lines["complete"], "0");
    EXPECT_EQ(lines["list"], list);
    EXPECT_EQ(lines["done"], "1");
}

} // namespace
