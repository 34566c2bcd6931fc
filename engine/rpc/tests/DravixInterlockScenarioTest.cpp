// The real engine against a simulated central: a program that refuses a value
// (an interlock) runs before that value's output is built, so the central
// never sees the refused value, whether the refusing program runs on the
// object's own change or every cycle in another object, in a project with
// early cycles (no program of every cycle) and in one without. A value no
// program refuses still reaches the central. A program of every cycle runs
// about 20 times a second however many values are set.

#include "common/xmlrpc/XmlRpcClient.h"
#include "testsupport/ServedEngineFixture.h"
#include "testsupport/SimulatedCentral.h"
#include "testsupport/TestProject.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using EngineTest::Params;
using XmlRpc::XmlRpcValue;

enum InterlockIndex : int { kLicht = 0, kHeizung, kSperre, kLampe, kLichtRefused, kHeizungRefused, kTakt };

// The two kinds of project: with programs of every cycle (timer bit 0x1),
// where sets wait for the ordinary cycle, and without, where a set brings an
// early cycle.
enum class Kind { EveryCyclePrograms, NoEveryCyclePrograms };

// LICHT switches itself off when switched on (its program runs on every
// change); SPERRE, every cycle, switches HEIZUNG off; each counts its
// refusals. LAMPE has no program; TAKT, every cycle, counts its runs. Without
// programs of every cycle, SPERRE and TAKT never run.
enginefile::Project InterlockHome(int port, Kind kind) {
    testproject::Home h;
    h.project.config.centralAddress = "127.0.0.1";
    h.project.config.ownAddress = "127.0.0.1";
    h.project.config.ownRpcPort = port;
    const std::string refuseOwn = "    if v0 == 1 then off else done\n"
                                  "off:\n"
                                  "    set v0 = 0\n"
                                  "    set v4 = [v4 + 1]\n"
                                  "done:\n";
    const std::string refuseOther = "    if v1 == 1 then off else done\n"
                                    "off:\n"
                                    "    set v1 = 0\n"
                                    "    set v5 = [v5 + 1]\n"
                                    "done:\n";
    h.Add("LICHT", 'N', testproject::ValueType::Int, "0", refuseOwn);
    h.Add("HEIZUNG", 'N', testproject::ValueType::Int, "0");
    h.Add("SPERRE", 'M', testproject::ValueType::Int, "0", refuseOther);
    h.Add("LAMPE", 'N', testproject::ValueType::Int, "0");
    h.Add("LICHT_REFUSED", 'N', testproject::ValueType::Int, "0");
    h.Add("HEIZUNG_REFUSED", 'N', testproject::ValueType::Int, "0");
    h.Add("TAKT", 'M', testproject::ValueType::Int, "0", "    set v6 = [v6 + 1]\n");
    // Variables by the object's name ("LICHT.LICHT"), as the compiler names them.
    for (enginefile::Variable& v : h.project.variables)
        v.name += "." + v.name;
    auto& objects = h.project.objects;
    objects[kLicht].exec = 2; // its program runs on every change of its value
    if (kind == Kind::EveryCyclePrograms) {
        for (const int index : {kSperre, kTakt}) {
            objects[index].timerBits = 0x1;
            objects[index].as = true;
        }
    }
    auto device = [](const std::string& address) {
        enginefile::Device d = testproject::Device(address, "STATE");
        d.interfaceIndex = -1; // the default central
        return d;
    };
    objects[kLicht].devices.push_back(device("KEQ0000001:1"));
    objects[kHeizung].devices.push_back(device("KEQ0000002:1"));
    objects[kLampe].devices.push_back(device("KEQ0000003:1"));
    return h.project;
}

class DravixInterlock : public ::testing::TestWithParam<Kind> {
protected:
    void Start(Kind kind) {
        ASSERT_TRUE(central.start());
        const std::filesystem::path file = folder.path() / "interlock.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), InterlockHome(port, kind), {}, &error))
            << error;
        const std::string c = std::to_string(central.port());
        engine.noHardware = false;
        engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c};
        ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
        for (int waited = 0; waited < 10000 && engine.call("comdravix", Params({200})) != Params({1});
             waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(engine.call("comdravix", Params({200})), Params({1})) << engine.output();
    }
    void TearDown() override {
        if (engine.exitStatus() == -1 && !engine.exited()) {
            EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        }
        central.stop();
    }

    // Sets the object by name, by the method given; true when accepted.
    bool Set(const std::string& method, const std::string& name, int value) {
        if (method == "setvarbyname")
            return engine.call(method, Params({name + "=" + std::to_string(value)})) == Params({1});
        return engine.call(method, Params({5, name, std::to_string(value), ""})) == Params({1});
    }
    // "setValue" calls for the address with the value, so far.
    int SetValues(const std::string& address, bool value) const {
        int n = 0;
        for (SimulatedCentral::Call call : central.calls())
            if (call.method == "setValue" && call.params.size() >= 3 &&
                call.params[0].getString() == address && call.params[1].getString() == "STATE" &&
                call.params[2].type() == XmlRpc::XmlRpcValueType::Boolean &&
                call.params[2].getBool() == value)
                ++n;
        return n;
    }
    // Waits until the central got the value for the address n times (10 s).
    bool WaitForSetValues(const std::string& address, bool value, int n) const {
        for (int waited = 0; waited < 10000; waited += 5) {
            if (SetValues(address, value) >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    int Value(int index) {
        XmlRpcValue answer = engine.call("getvarvali", Params({index}));
        return answer.size() == 1 && answer[0].type() == XmlRpc::XmlRpcValueType::String
                   ? std::stoi(answer[0].getString())
                   : -1;
    }

    EngineTest::TempFolder folder;
    int port = EngineTest::FreePort();
    SimulatedCentral central;
    EngineTest::EngineProcess engine;
};

// Sets at random points of the cycle (between cycles and in them), by both
// set methods: the interlocked objects end at 0 and the central hears
// nothing of them (a refused set leaves the device as it is), while LAMPE,
// set after each, is switched on and off.
// Without programs of every cycle HEIZUNG is not refused.
TEST_P(DravixInterlock, TheCentralNeverSeesAValueThatAProgramRefuses) {
    const bool everyCycle = GetParam() == Kind::EveryCyclePrograms;
    ASSERT_NO_FATAL_FAILURE(Start(GetParam()));
    std::mt19937 random(76);
    std::uniform_int_distribution<int> pause(0, 60);
    int lampOn = 0, lampOff = 0;
    for (int round = 0; round < 12; ++round) {
        const std::string method = round % 2 == 0 ? "setvarbyname" : "setobjvalname";
        SCOPED_TRACE(method + " round " + std::to_string(round));
        ASSERT_TRUE(Set(method, "LICHT", 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        ASSERT_TRUE(Set(method, "HEIZUNG", 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        // A set that nothing refuses goes out; what came before it went out too.
        const bool on = round % 2 == 0;
        ASSERT_TRUE(Set(method, "LAMPE", on ? 1 : 0));
        ASSERT_TRUE(WaitForSetValues("KEQ0000003:1", on, on ? ++lampOn : ++lampOff)) << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    // Each set reached its object and was refused by the program.
    EXPECT_EQ(Value(kLicht), 0);
    EXPECT_EQ(Value(kLichtRefused), 12);
    EXPECT_EQ(SetValues("KEQ0000001:1", true), 0);
    // The refused sets left the devices as they were: nothing went to them.
    EXPECT_EQ(SetValues("KEQ0000001:1", false), 0);
    if (everyCycle) {
        EXPECT_EQ(Value(kHeizung), 0);
        EXPECT_EQ(Value(kHeizungRefused), 12);
        EXPECT_EQ(SetValues("KEQ0000002:1", true), 0);
        EXPECT_EQ(SetValues("KEQ0000002:1", false), 0);
    } else {
        EXPECT_EQ(Value(kHeizung), 1);
        EXPECT_EQ(Value(kTakt), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, DravixInterlock,
                         ::testing::Values(Kind::EveryCyclePrograms, Kind::NoEveryCyclePrograms),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::EveryCyclePrograms ? "EveryCyclePrograms"
                                                                           : "NoEveryCyclePrograms";
                         });

// TAKT, a program of every cycle, counts its runs: about 20 a second idle, as
// many while LAMPE is set every 5 ms, and while eight connections set it as fast
// as they are answered (their sets run beside each other on the I/O threads). A
// cycle lasts at least 50 ms, so more than 20 a second would mean extra runs; a
// busy machine makes fewer.
TEST_F(DravixInterlock, AProgramOfEveryCycleRunsAboutTwentyTimesASecondWhateverTheTraffic) {
    ASSERT_NO_FATAL_FAILURE(Start(Kind::EveryCyclePrograms));
    using Clock = std::chrono::steady_clock;
    const auto runsPerSecond = [this](const std::function<void()>& meanwhile) {
        const int before = Value(kTakt);
        const auto from = Clock::now();
        meanwhile();
        const int runs = Value(kTakt) - before;
        return runs / std::chrono::duration<double>(Clock::now() - from).count();
    };
    const double idle = runsPerSecond([] { std::this_thread::sleep_for(std::chrono::seconds(2)); });
    int sets = 0;
    const double busy = runsPerSecond([&] {
        for (const auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end; ++sets) {
            ASSERT_TRUE(Set("setvarbyname", "LAMPE", sets % 2));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::atomic<int> floodSets{0};
    const double flooded = runsPerSecond([&] {
        std::vector<std::thread> setters;
        const auto end = Clock::now() + std::chrono::seconds(2);
        for (int c = 0; c < 8; ++c) {
            setters.emplace_back([&, c] {
                XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
                for (int n = 0; Clock::now() < end; ++n) {
                    XmlRpcValue answer;
                    if (!client.execute("setvarbyname", Params({"LAMPE=" + std::to_string((n + c) % 2)}), answer) ||
                        client.faultReceived() || !(answer == Params({1})))
                        return;
                    ++floodSets;
                }
            });
        }
        for (auto& setter : setters)
            setter.join();
    });
    std::printf("program of every cycle: %.1f runs/s idle, %.1f runs/s with %d sets in 2 s (%.2fx), "
                "%.1f runs/s with %d sets from 8 connections in 2 s\n",
                idle, busy, sets, busy / idle, flooded, floodSets.load());
    EXPECT_LE(idle, 23.0);
    EXPECT_LE(busy, 23.0);
    EXPECT_LE(flooded, 23.0);
    EXPECT_GE(idle, 5.0) << "it runs every cycle";
    EXPECT_GE(busy, 5.0) << "it runs every cycle";
    EXPECT_GE(flooded, 5.0) << "it runs every cycle";
    EXPECT_GT(floodSets.load(), 100);
}

} // namespace
