// The start-up reads of the polled datapoints against a central that answers
// them slowly: the registration ("init" on every port) goes out beside the
// first slow read, before the remaining reads, which still all come.

#include "testsupport/ServedEngineFixture.h"
#include "testsupport/SimulatedCentral.h"
#include "testsupport/TestProject.h"

#include <algorithm>
#include <thread>

namespace {

using XmlRpc::XmlRpcValue;

// Longer than the engine's budget for the first reads, however fast the machine.
constexpr auto kSlowRead = std::chrono::milliseconds(1200);
constexpr int kPolledLamps = 3;

std::string LampAddress(int i) {
    return "KEQ000000" + std::to_string(i + 1) + ":1";
}

enginefile::Project PolledLamps(int port, int lamps = kPolledLamps) {
    testproject::Home h;
    h.project.config.centralAddress = "127.0.0.1";
    h.project.config.ownAddress = "127.0.0.1";
    h.project.config.ownRpcPort = port;
    for (int i = 0; i < lamps; ++i) {
        const std::string name = "LAMPE" + std::to_string(i + 1);
        h.Add(name, 'N', testproject::ValueType::Int, "0");
        h.project.variables[static_cast<std::size_t>(i)].name = name + "." + name;
        enginefile::Object& lamp = h.project.objects[static_cast<std::size_t>(i)];
        lamp.hc = 2; // read from the central at the start
        enginefile::Device d = testproject::Device(LampAddress(i), "STATE");
        d.interfaceIndex = -1; // the default central
        lamp.devices.push_back(d);
    }
    return h.project;
}

TEST(DravixStartReads, ASlowCentralIsRegisteredOnEveryPortBeforeTheSecondRead) {
    SimulatedCentral central;
    central.onCall = [](const std::string& method, const XmlRpcValue&) {
        if (method == "getValue") std::this_thread::sleep_for(kSlowRead);
    };
    for (int i = 0; i < kPolledLamps; ++i)
        central.setValue(LampAddress(i), "STATE", XmlRpcValue(true));
    ASSERT_TRUE(central.start());
    const std::string c = std::to_string(central.port());

    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const std::filesystem::path file = folder.path() / "slow.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), PolledLamps(port), {}, &error)) << error;
    EngineTest::EngineProcess engine;
    engine.noHardware = false;
    engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();

    const auto count = [&central](const std::string& method) {
        const auto calls = central.calls();
        return std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.method == method; });
    };
    // Every read still comes, after the registration.
    for (int waited = 0; waited < 60000 && count("getValue") < kPolledLamps; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<SimulatedCentral::Call> calls = central.calls();
    std::vector<std::string> order;
    for (const auto& call : calls)
        if (call.method == "getValue" || call.method == "init") order.push_back(call.method);
    ASSERT_EQ(count("getValue"), kPolledLamps) << engine.output();
    // The three registrations come before the second read.
    int reads = 0, inits = 0;
    for (const std::string& method : order) {
        if (method == "getValue" && ++reads == 2) break;
        if (method == "init") ++inits;
    }
    EXPECT_EQ(inits, 3) << "the registration waited for more than the first slow read";
    const auto init =
        std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.method == "init"; });
    std::printf("registration %lld ms after the start (reads take %lld ms each)\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(init->at - started).count()),
                static_cast<long long>(kSlowRead.count()));
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

// The start-up reads of eight slow lamps and a set made once the engine
// answers: the set goes out after at most the reads already under way, not
// behind every read.
TEST(DravixStartReads, ASetMadeDuringTheStartReadsGoesBeforeTheRest) {
    constexpr int kLamps = 8;
    SimulatedCentral central;
    central.onCall = [](const std::string& method, const XmlRpcValue&) {
        if (method == "getValue") std::this_thread::sleep_for(kSlowRead);
    };
    for (int i = 0; i < kLamps; ++i)
        central.setValue(LampAddress(i), "STATE", XmlRpcValue(true));
    ASSERT_TRUE(central.start());
    const std::string c = std::to_string(central.port());

    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const std::filesystem::path file = folder.path() / "slow.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), PolledLamps(port, kLamps), {}, &error)) << error;
    EngineTest::EngineProcess engine;
    engine.noHardware = false;
    engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c};
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    ASSERT_EQ(engine.call("setvarbyname", EngineTest::Params({"LAMPE8.LAMPE8=1"})), EngineTest::Params({1}));

    const auto reads = [&central](bool beforeTheSet) {
        long n = 0;
        for (const auto& call : central.calls()) {
            if (beforeTheSet && call.method == "setValue") break;
            n += call.method == "getValue" ? 1 : 0;
        }
        return n;
    };
    for (int waited = 0; waited < 60000 && reads(false) < kLamps; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(reads(false), kLamps) << engine.output();
    const auto calls = central.calls();
    ASSERT_TRUE(std::any_of(calls.begin(), calls.end(), [](const auto& c) { return c.method == "setValue"; }));
    // The first read (the start's budget), at most one more under way when
    // the set came, and the one the set may have met in flight.
    EXPECT_LE(reads(true), 3) << engine.output();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

} // namespace
