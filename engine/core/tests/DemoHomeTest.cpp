// The demo home: its committed engine file is what MakeDemo writes, it loads
// cleanly, and the engine runs it without hardware until it is told to stop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/core/logs/SysLogMessages.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/engine/EngineFileTestSupport.h"

namespace {

const std::filesystem::path kDemoFolder = std::filesystem::path(HA_SOURCE_DIR) / "examples" / "demo";
const std::filesystem::path kBinFolder = HA_BIN_DIR;

TEST(DemoHome, CommittedFileIsWhatMakeDemoWrites) {
    ScratchFolder folder;
    const std::string made = (folder.Path() / "demo.QVP").string();
    ChildProcess make({(kBinFolder / "MakeDemo").string(), made}, (folder.Path() / "out.txt").string());
    ASSERT_TRUE(make.Spawned()) << "MakeDemo is not built";
    ASSERT_EQ(make.Wait(std::chrono::seconds(20)), 0) << ReadWhole(folder.Path() / "out.txt");
    EXPECT_EQ(ReadWhole(made), ReadWhole(kDemoFolder / "demo.QVP"))
        << "regenerate it: build/bin/MakeDemo examples/demo/demo.QVP";
}

TEST(DemoHome, LoadsWithoutWarnings) {
    ScratchFolder folder;
    FreeEngineTables();
    PfHistText.clear();
    InitLogPaths();
    ASSERT_EQ(LoadEngineFile((kDemoFolder / "demo.QVP").string()), 1);
    EXPECT_TRUE(SysLogOn);
    EXPECT_EQ(ReadWhole(folder.Path() / "syslog.txt"), ""); // no loader message

    EXPECT_EQ(ObjCount(), 11);
    EXPECT_EQ(VarCount(), 20);
    EXPECT_EQ(DevCount(), 8);
    EXPECT_EQ(ModCount(), 2);
    for (const auto& obj : ObjTable) {
        ASSERT_TRUE(obj);
        EXPECT_FALSE(obj->Name.starts_with("Object ")) << obj->Index;
        ASSERT_TRUE(obj->ValueVar) << obj->Name;
        EXPECT_EQ(obj->ValueVar->Owner, obj.get());
        EXPECT_EQ(obj->ValueVar->Name, obj->Name + "." + obj->Name); // as the compiler names it
    }
    for (const auto& var : VarTable)
        ASSERT_TRUE(var);
    const int night = FindObjectByName("NACHTMODUS");
    ASSERT_GE(night, 0);
    EXPECT_EQ(ObjTable[night]->ExecBits & 2, 2); // runs its program on a change
    EXPECT_EQ(ObjTable[night]->Code.back(), 0);
    EXPECT_EQ(ObjTable[night]->Code[ObjTable[night]->CodeLength - 1], 0xFF);
    const int init = FindObjectByName("INIT_DEMO");
    ASSERT_GE(init, 0);
    EXPECT_GT(ObjTable[init]->CodeLength, 0);
    EXPECT_EQ(ObjTable[FindObjectByName("THERMOSTAT_BAD")]->ModuleIndex, 1);
    EXPECT_DOUBLE_EQ(VarTable[5]->Value.Double(), 20.0);
    EXPECT_TRUE(NoCentralRegistration);
    EXPECT_EQ(OwnRpcPort, 2110);
    ReleaseLogPaths();
    SysLogOn = false;
    FreeEngineTables();
}

TEST(DemoHome, EngineRunsTheDemoWithoutHardwareUntilTerminated) {
    const auto dravix = kBinFolder / "Dravix";
    if (!std::filesystem::exists(dravix)) GTEST_SKIP() << "Dravix is not built";
    ScratchFolder folder;
    std::filesystem::copy(kDemoFolder, folder.Path(), std::filesystem::copy_options::recursive);
    // The engine's own port: a free one, so runs side by side do not meet.
    std::string text = ReadWhole(folder.Path() / "demo.QVP");
    const std::string port = "127.0.0.1;127.0.0.1;2110]";
    ASSERT_NE(text.find(port), std::string::npos);
    text.replace(text.find(port), port.size(),
                 "127.0.0.1;127.0.0.1;" + std::to_string(FreeLoopbackPort()) + "]");
    WriteWhole(folder.Path() / "demo.QVP", text);

    const std::string output = (folder.Path() / "output.txt").string();
    ChildProcess engine({dravix.string(), (folder.Path() / "demo.QVP").string(), "NOHDW"}, output);
    ASSERT_TRUE(engine.Spawned());
    // Running once the execution thread has written its info file; then some cycles.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(folder.Path() / "UlmoInfo.txt") &&
           std::chrono::steady_clock::now() < deadline)
        ASSERT_FALSE(engine.Wait(std::chrono::milliseconds(10))) << ReadWhole(output);
    ASSERT_TRUE(std::filesystem::exists(folder.Path() / "UlmoInfo.txt")) << ReadWhole(output);
    ASSERT_FALSE(engine.Wait(std::chrono::milliseconds(1500))) << ReadWhole(output);

    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(std::chrono::seconds(20)), 128 + SIGTERM) << ReadWhole(output); // an orderly quit
    EXPECT_NE(ReadWhole(folder.Path() / "UlmoInfo.txt").find("Projekt: Demohaus"), std::string::npos);
    const std::string log = ReadWhole(folder.Path() / "syslog.txt");
    EXPECT_NE(log.find(LogMsg::StopExecution), std::string::npos) << log;
    EXPECT_NE(log.find(LogMsg::EndExecution), std::string::npos) << log;
}

// The demo (lines end in CR LF) with DEVCNT= one off: an older file (no end marker) announcing one
// device more runs with the eight read, a file announcing one less runs without
// the last device; the system log names the counts, or the object whose device
// was not created, from the first start on.
TEST(DemoHome, ADeviceCountOneOffRunsAndTheLogSaysIt) {
    const auto dravix = kBinFolder / "Dravix";
    if (!std::filesystem::exists(dravix)) GTEST_SKIP() << "Dravix is not built";
    const std::string demo = ReadWhole(kDemoFolder / "demo.QVP");
    // The object of the last device block: the last "NA=" before the last "&DEV".
    const std::size_t lastDevice = demo.rfind("\n&DEV\r\n");
    const std::size_t nameAt = demo.rfind("\nNA=", lastDevice) + 4;
    const std::string lastOwner = demo.substr(nameAt, demo.find('\r', nameAt) - nameAt);
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::string line;
    } cases[] = {
        {"older, one above",
         replaced(replaced(replaced(demo, "\nENDSEC=1\r\n", "\n"), "\n@END", "\n"), "\nDEVCNT=8\r", "\nDEVCNT=9\r"),
         std::string(LogMsg::FewerDevicesThanAnnounced) + "DEVCNT=9, 8 read"},
        {"marker, one below", replaced(demo, "\nDEVCNT=8\r", "\nDEVCNT=7\r"),
         std::string(LogMsg::DevicesNotCreated) + "DEVCNT=7, 8 read; objects: " + lastOwner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::filesystem::copy(kDemoFolder, folder.Path(), std::filesystem::copy_options::recursive);
        const std::string port = "127.0.0.1;127.0.0.1;2110]";
        WriteWhole(folder.Path() / "demo.QVP",
                   replaced(c.text, port, "127.0.0.1;127.0.0.1;" + std::to_string(FreeLoopbackPort()) + "]"));
        const std::string output = (folder.Path() / "output.txt").string();
        ChildProcess engine({dravix.string(), (folder.Path() / "demo.QVP").string(), "NOHDW"}, output);
        ASSERT_TRUE(engine.Spawned());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(folder.Path() / "UlmoInfo.txt") &&
               std::chrono::steady_clock::now() < deadline)
            ASSERT_FALSE(engine.Wait(std::chrono::milliseconds(10))) << ReadWhole(output);
        ASSERT_TRUE(std::filesystem::exists(folder.Path() / "UlmoInfo.txt")) << ReadWhole(output);
        engine.Signal(SIGTERM);
        EXPECT_EQ(engine.Wait(std::chrono::seconds(20)), 128 + SIGTERM) << ReadWhole(output);
        const std::string log = ReadWhole(folder.Path() / "syslog.txt");
        const std::size_t at = log.find(c.line + "\n");
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(c.line, at + 1), std::string::npos) << "one line: " << log;
    }
}

} // namespace
