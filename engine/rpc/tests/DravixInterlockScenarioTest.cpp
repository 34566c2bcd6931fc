// The real engine against a simulated central: a program that refuses a value
// (an interlock) runs before that value's output is built, so the central
// never sees the refused value, whether the refusing program runs on the
// object's own change or every cycle in another object. A value no program
// refuses still reaches the central at once.

#include "testsupport/ServedEngineFixture.h"
#include "testsupport/SimulatedCentral.h"
#include "testsupport/TestProject.h"

#include <random>

namespace {

using EngineTest::Params;
using XmlRpc::XmlRpcValue;

enum InterlockIndex : int { kLicht = 0, kHeizung, kSperre, kLampe, kLichtRefused, kHeizungRefused };

// LICHT switches itself off when switched on (its program runs on every
// change); SPERRE, every cycle, switches HEIZUNG off; each counts its
// refusals. LAMPE has no program.
enginefile::Project InterlockHome(int port) {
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
    // Variables by the object's name ("LICHT.LICHT"), as the compiler names them.
    for (enginefile::Variable& v : h.project.variables)
        v.name += "." + v.name;
    auto& objects = h.project.objects;
    objects[kLicht].exec = 2; // its program runs on every change of its value
    objects[kSperre].timerBits = 0x1;
    objects[kSperre].as = true;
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

class DravixInterlock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(central.start());
        const std::filesystem::path file = folder.path() / "interlock.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), InterlockHome(port), {}, &error)) << error;
        const std::string c = std::to_string(central.port());
        engine.noHardware = false;
        engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c};
        ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
        for (int waited = 0; waited < 10000 && engine.call("comdravix", Params({200})) != Params({1}); waited += 20)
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
            if (call.method == "setValue" && call.params.size() >= 3 && call.params[0].getString() == address &&
                call.params[1].getString() == "STATE" &&
                call.params[2].type() == XmlRpc::XmlRpcValueType::Boolean && call.params[2].getBool() == value)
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

// Sets at random points of the cycle (in its wait and outside it), by both
// set methods: the interlocked objects end at 0 and the central never hears
// them switched on, while LAMPE, set after each, is switched on and off.
TEST_F(DravixInterlock, TheCentralNeverSeesAValueThatAProgramRefuses) {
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
    EXPECT_EQ(Value(kHeizung), 0);
    EXPECT_EQ(Value(kLichtRefused), 12);
    EXPECT_EQ(Value(kHeizungRefused), 12);
    EXPECT_EQ(SetValues("KEQ0000001:1", true), 0);
    EXPECT_EQ(SetValues("KEQ0000002:1", true), 0);
}

} // namespace
