// Thermostat and FHT set requests sent to the real engine by Python's
// xmlrpc.client with "setobjvalname" (sources 5, 6 and a client slot).
#include "common/EngineFileBuilder.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/EngineProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Runs a real engine on a small home built in code and lets a Python XML-RPC client judge it from
// outside. ThermostatHome supplies a room, an FHT and a lamp, the test saves them as an engine
// file and starts the engine on it, then the script sends its requests and reads the variables
// back. The enum, the order of the variables and the index texts in the devices must agree, since
// variables are addressed by position. The script's verdict comes back as its exit status and its
// output.
constexpr const char* kPython = "/usr/bin/python3";

// Variable indices of the test home.
enum : int { kRoom = 0, kFht, kRoomSetPoint, kFhtSetPoint, kFhtMode, kLamp };

enginefile::Project ThermostatHome(int port) {
    using namespace enginefile;
    Project p;
    // The test starts no central here, so the script's checks rest on the engine's own variables
    // alone.
    p.config.centralAddress = "127.0.0.1";
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = port;
    p.config.ccManTdMinutes = 0;
    // The new variable's index is its place in the list, so the calls below must keep the enum's
    // order. The owner is likewise a position, in the order the objects are pushed: 0 RAUM, 1 FHT,
    // 2 LAMPE.
    auto variable = [&p](std::string name, int owner, bool objectValue, ValueType type, std::string start) {
        Variable v;
        v.name = std::move(name);
        v.owner = owner;
        v.objectValue = objectValue;
        v.type = type;
        v.startValue = std::move(start);
        v.decimals = 1;
        p.variables.push_back(v);
    };
    // The start values differ from what the script requests, so an untouched variable can be told
    // from a set one: RAUM stays at 20.0 while source 5 moves RAUM.SOLL to 23.0.
    variable("RAUM.RAUM", 0, true, ValueType::Double, "20.0");
    variable("FHT.FHT", 1, true, ValueType::Double, "18.0");
    variable("RAUM.SOLL", 0, false, ValueType::Double, "0.0");
    variable("FHT.SOLL", 1, false, ValueType::Double, "0.0");
    variable("FHT.MODUS", 1, false, ValueType::Int, "0");
    variable("LAMPE.LAMPE", 2, true, ValueType::Int, "0");

    Object room;
    room.name = "RAUM";
    room.kind = 'N';
    room.valueVar = kRoom;
    room.decimals = 1;
    room.deviceCode = 10012;
    Device thermostat;
    thermostat.address = "THERMO0001:1";
    thermostat.datapoint = "SET_POINT_TEMPERATURE";
    thermostat.interfaceKind = 6000;
    // Gives ";;;;2": four empty fields, then the index of RAUM.SOLL.
    thermostat.extra = ";;;;" + std::to_string(kRoomSetPoint); // the set point is field 5
    room.devices.push_back(thermostat);
    p.objects.push_back(room);

    Object fht;
    fht.name = "FHT";
    fht.kind = 'N';
    fht.valueVar = kFht;
    fht.decimals = 1;
    fht.deviceCode = 10020;
    Device radiator;
    radiator.address = "FHT:4711";
    radiator.datapoint = "SETPOINT";
    radiator.interfaceKind = 2000;
    // Gives ";3;;4": field 2 holds the index of FHT.SOLL and field 4 that of FHT.MODUS. The
    // client's "21.5%2%30" is expected to leave 21.5 in the first and 2 in the second.
    radiator.extra = ";" + std::to_string(kFhtSetPoint) + ";;" + std::to_string(kFhtMode);
    fht.devices.push_back(radiator);
    p.objects.push_back(fht);

    // The lamp has no device and serves as a marker: once its value reads 7, the FHT request sent
    // before it has had its turn, so unchanged FHT values mean more than a request still waiting.
    Object lamp;
    lamp.name = "LAMPE";
    lamp.kind = 'N';
    lamp.valueVar = kLamp;
    p.objects.push_back(lamp);
    return p;
}

// Each step polls for its effect: requests pass the engine's input queue.
constexpr const char* kScript = R"(import sys, time, xmlrpc.client
s = xmlrpc.client.ServerProxy('http://127.0.0.1:%s/RPC2' % sys.argv[1])
ROOM, FHT, ROOM_SET, FHT_SET, FHT_MODE, LAMP = 'RAUM', 'FHT', 'RAUM.SOLL', 'FHT.SOLL', 'FHT.MODUS', 'LAMPE'

def value(name):
    answer = s.getvarbyname(1, name)[0]
    assert answer.startswith(name + '='), answer
    return float(answer[len(name) + 1:].replace(',', '.'))

def wait(check, what):
    for _ in range(400):
        if check():
            return
        time.sleep(0.02)
    state = s.getvarbyname(1, ';'.join([ROOM, FHT, ROOM_SET, FHT_SET, FHT_MODE, LAMP]))
    raise SystemExit('timed out: %s %s' % (what, state))

assert s.setobjvalname(5, 'RAUM', '23.0', 'SETPOINT') == [1]
wait(lambda: value(ROOM_SET) == 23.0, 'source 5 keeps the requested set point')
assert value(ROOM) == 20.0, value(ROOM)

assert s.setobjvalname(11, 'RAUM', '21.5/25.0/N', 'SETPOINT2') == [1]
wait(lambda: value(ROOM) == 21.5, 'a client sets the room')
assert value(ROOM_SET) == 21.5, value(ROOM_SET)

assert s.setobjvalname(6, 'FHT', '25.0', '0') == [1]
assert s.setobjvalname(5, 'LAMPE', '7', '') == [1]
wait(lambda: value(LAMP) == 7.0, 'the marker request after the FHT request')
assert value(FHT) == 18.0 and value(FHT_SET) == 0.0, (value(FHT), value(FHT_SET))

assert s.setobjvalname(11, 'FHT', '21.5%2%30', '') == [1]
wait(lambda: value(FHT) == 21.5, 'a client sets the FHT')
assert value(FHT_SET) == 21.5 and value(FHT_MODE) == 2.0, (value(FHT_SET), value(FHT_MODE))
print('ok')
)";

TEST(DravixThermostatRequests, PythonClientSetsThermostatsBySource) {
    if (!fs::exists(kPython)) GTEST_SKIP() << "python3 is not installed";
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const fs::path engineFile = folder.path() / "haus.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), ThermostatHome(port), {}, &error)) << error;
    EngineTest::EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();

    EngineTest::WriteFile(folder.path() / "client.py", kScript);
    const fs::path output = folder.path() / "client.txt";
    ChildProcess python({kPython, (folder.path() / "client.py").string(), std::to_string(port)}, output.string());
    ASSERT_TRUE(python.Spawned());
    // Each wait in the script gives up after 400 polls 0.02 s apart, about 8 s plus the calls, so
    // a stuck step normally reports itself before this limit. Without an exit status the optional
    // is empty and the comparison with 0 fails.
    const std::optional<int> status = python.Wait(std::chrono::seconds(30));
    EXPECT_EQ(status, 0) << EngineTest::ReadFile(output) << engine.output();
    // The script prints this only after its last assertion. These checks are EXPECTs, so the
    // engine is still stopped and its quit status checked when the client fails.
    EXPECT_EQ(EngineTest::ReadFile(output), "ok\n");
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

} // namespace
