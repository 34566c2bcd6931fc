// The real engine once it has nothing to do: its execution thread sleeps
// between seconds, yet a set over XML-RPC is taken up, a program's wait and
// an automatic reset end at their time, and the engine quits on request.
#include <gtest/gtest.h>

#include <string>

#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"
#include "testsupport/TestProject.h"
#include "testsupport/ServedEngineFixture.h"

namespace {

using namespace EngineTest;
using enginefile::ValueType;
using XmlRpc::XmlRpcValue;

bool WaitFor(EngineProcess& engine, int index, const std::string& text) {
    for (int waited = 0; waited < 10000; waited += 20) {
        if (engine.call("getvarvali", Params({index})) == Params({text})) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(DravixIdle, SetsWaitsAndResetsReachAnIdleEngine) {
    TempFolder folder;
    const int port = FreePort();
    testproject::Home h;
    h.Loopback(port);
    h.project.versionLine = enginefile::versionLineFor(false, "idle");
    const int number = h.Add("ZAHL", 'N', ValueType::Int, "0");
    const int reset = h.Add("TASTE", 'N', ValueType::Int, "0");
    const int step = h.Add("SCHRITT", 'N', ValueType::Int, "0");
    const int go = h.Add("START", 'N', ValueType::Int, "0");
    const auto V = testproject::Home::V;
    // Waits two seconds once the set below has started it.
    const int waiter = h.Add("WARTEN", 'M', ValueType::Bool, {},
                             "set " + V(step) + " = 1\nwait 2\nset " + V(step) + " = 2");
    h.project.objects[static_cast<std::size_t>(go)].exec = 4; // a set runs the program
    h.project.objects[static_cast<std::size_t>(go)].code =
        bytecode::assemble("start o" + std::to_string(waiter));
    // Back to 0 two seconds after each set.
    const int changed = static_cast<int>(h.project.variables.size());
    h.project.variables.push_back(testproject::Variable("TASTE.GEAENDERT", reset, ValueType::Int, "0"));
    h.project.variables.back().objectValue = false;
    h.project.objects[static_cast<std::size_t>(reset)].av = 2;
    h.project.objects[static_cast<std::size_t>(reset)].changeTimeVar = changed;

    const fs::path file = folder.path() / "haus.QVP";
    std::string failure;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), h.project, {}, &failure)) << failure;
    EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();

    // Each request comes after a pause in which the engine has fallen asleep.
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); };
    pause();
    EXPECT_EQ(engine.call("setobjvalidx", Params({5, number, "42"})), Params({1}));
    EXPECT_TRUE(WaitFor(engine, number, "42")) << engine.output();

    pause();
    EXPECT_EQ(engine.call("setobjvalidx", Params({5, go, "1"})), Params({1}));
    EXPECT_EQ(engine.call("setobjvalidx", Params({5, reset, "7"})), Params({1}));
    EXPECT_TRUE(WaitFor(engine, step, "1")) << engine.output();
    EXPECT_TRUE(WaitFor(engine, reset, "7")) << engine.output();
    EXPECT_TRUE(WaitFor(engine, step, "2")) << engine.output();
    EXPECT_TRUE(WaitFor(engine, reset, "0")) << engine.output();

    pause();
    EXPECT_EQ(engine.stop(), EngineProcess::kQuitStatus) << engine.output();
}

// The TLS and crypto library is loaded when first needed: an engine that has
// only started has not mapped it.
TEST(DravixIdle, TheTlsLibraryWaitsForItsFirstUse) {
    const NumberHome home;
    ASSERT_FALSE(home.file.empty()) << home.failure;
    EngineProcess engine;
    ASSERT_TRUE(engine.start(home.folder.path(), home.file, home.port)) << engine.output();
    EXPECT_EQ(engine.call("getvarvali", Params({0})), Params({"0"}));
    const std::string maps = ReadFile("/proc/" + std::to_string(engine.pid()) + "/maps");
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libssl"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libcrypto"), std::string::npos) << maps;
    EXPECT_EQ(engine.stop(), EngineProcess::kQuitStatus) << engine.output();
}

} // namespace
