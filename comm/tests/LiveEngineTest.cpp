// The library against the real engine on a free loopback port: values sent with
// DravxSetObjValue reach the object, and the engine's command method.

#include "comm/tests/LibraryFixture.h"

#include "testsupport/RawPush.h"
#include "testsupport/ServedEngineFixture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

using CommTest::WaitFor;

namespace {

class LiveEngine : public EngineTest::ServedEngine {
protected:
    void SetUp() override {
        ServedEngine::SetUp();
        ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
        lib.SetCallTimeouts(5000, 10000);
    }
    void TearDown() override {
        lib.SetParentHandle(nullptr, nullptr, 0);
        lib.StopXMLServer();
        ServedEngine::TearDown();
    }
    // Skips the test while the engine's command method is not there yet.
    bool commandMethodMissing() {
        bool fault = false;
        Call("comdravix", EngineTest::Params({10, ""}), &fault);
        return fault;
    }

    SkervilLibrary lib;
};

TEST_F(LiveEngine, ValuesSentReachTheObject) {
    // source 5 sets as an engine-side source; a client slot that never signed on
    // (slot 1: source 12) is told so with 0
    EXPECT_EQ(lib.DravxSetObjValue(5, EngineTest::kLamp, "an", "127.0.0.1", port), 1);
    EXPECT_TRUE(
        WaitForAnswer("getvarvali", EngineTest::Params({EngineTest::kLamp}), EngineTest::Params({"1"})));
    EXPECT_EQ(lib.DravxSetObjValue(12, EngineTest::kLamp, "aus", "127.0.0.1", port), 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(lib.DravxSetObjValue(5, EngineTest::kDimmer, "30", address.c_str(), 1), 1);
    EXPECT_TRUE(
        WaitForAnswer("getvarvali", EngineTest::Params({EngineTest::kDimmer}), EngineTest::Params({"30,0"})));
}

TEST_F(LiveEngine, VersionSignOnAndPushes) {
    if (commandMethodMissing()) GTEST_SKIP() << "the engine's command method is not available";

    char buffer[32000] = "";
    ASSERT_EQ(lib.ComDravix(buffer, 10, sizeof buffer, "127.0.0.1", port), 1);
    EXPECT_STREQ(buffer, "3.79 - 201021");

    CommTest::Notices notices;
    const int ownPort = FreeLoopbackPort();
    ASSERT_EQ(lib.StartXMLServer(ownPort), 1);
    lib.SetParentHandle(&CommTest::Notices::receive, &notices, SKERVIL_WM_DLLEVENT);
    // clients sign on once execution runs; before that the engine answers "*E"
    ASSERT_TRUE(WaitForAnswer("comdravix", EngineTest::Params({200}), EngineTest::Params({1})));
    std::snprintf(buffer, sizeof buffer, "127.0.0.1;%d", ownPort);
    ASSERT_EQ(lib.ComDravix(buffer, 1001, sizeof buffer, "127.0.0.1", port), 1);
    ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(buffer[0]))) << buffer;
    const int slot = std::atoi(buffer);
    ASSERT_GE(slot, 0);
    ASSERT_LE(slot, 6);

    // a value set over RPC comes back as a push
    EXPECT_EQ(Call("setobjvalidx", EngineTest::Params({5, EngineTest::kLamp, "an"})),
              EngineTest::Params({1}));
    ASSERT_TRUE(WaitFor([&] { return notices.changes.load() > 0; }));
    std::vector<char> list(256000);
    ASSERT_GT(lib.GetInputList(list.data(), static_cast<int>(list.size())), 0);
    EXPECT_EQ(std::string(list.data()).rfind(std::to_string(EngineTest::kLamp) + "=D", 0), 0u) << list.data();
    while (lib.GetInputList(list.data(), static_cast<int>(list.size())) > 0) {
    }
    EXPECT_EQ(lib.GetInputList(list.data(), static_cast<int>(list.size())), 0);

    // the client's own slot sets the value; signing off twice: the second is refused
    EXPECT_EQ(lib.DravxSetObjValue(slot + 11, EngineTest::kLamp, "aus", "127.0.0.1", port), 1);
    EXPECT_TRUE(
        WaitForAnswer("getvarvali", EngineTest::Params({EngineTest::kLamp}), EngineTest::Params({"0"})));
    std::snprintf(buffer, sizeof buffer, "%d", slot);
    EXPECT_EQ(lib.ComDravix(buffer, 1002, 64, "127.0.0.1", port), 1);
    std::snprintf(buffer, sizeof buffer, "%d", 8);
    EXPECT_EQ(lib.ComDravix(buffer, 1002, 64, "127.0.0.1", port), SKERVIL_REFUSED);
}

// After a sign-on only the engine's pushes get in: they carry the token the
// library gave it; a local process's push on any other path is refused and
// counted, whatever it asks for.
TEST_F(LiveEngine, OnlyTheSignedOnEnginesPushesGetIn) {
    CommTest::Notices notices;
    const int ownPort = FreeLoopbackPort();
    ASSERT_EQ(lib.StartXMLServer(ownPort), 1);
    lib.SetParentHandle(&CommTest::Notices::receive, &notices, SKERVIL_WM_DLLEVENT);
    ASSERT_TRUE(WaitForAnswer("comdravix", EngineTest::Params({200}), EngineTest::Params({1})));
    char buffer[32000] = "";
    std::snprintf(buffer, sizeof buffer, "127.0.0.1;%d;V", ownPort);
    ASSERT_EQ(lib.ComDravix(buffer, 1001, sizeof buffer, "127.0.0.1", port), 1);
    ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(buffer[0]))) << buffer;
    EXPECT_EQ(std::string(buffer).find("@PTH:"), std::string::npos) << buffer; // kept in the library

    const int refusedBefore = lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS);
    const char* paths[] = {"/RPC2", "/", "/0123456789abcdef0123456789abcdef"};
    int refused = 0;
    for (const char* path : paths) {
        const std::string answer = testsupport::PushAnswer(
            "127.0.0.1", ownPort, -1, "ISW=/bin/sh,-c,touch /tmp/forged",
            "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n", path);
        EXPECT_EQ(answer.rfind("HTTP/1.1 403", 0), 0u) << path << "\n" << answer;
        EXPECT_EQ(lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + ++refused) << path;
    }
    std::vector<char> list(256000);
    EXPECT_EQ(lib.GetInputList(list.data(), static_cast<int>(list.size())), 0);

    // the engine's own push is shown
    EXPECT_EQ(Call("setobjvalidx", EngineTest::Params({5, EngineTest::kLamp, "an"})),
              EngineTest::Params({1}));
    ASSERT_TRUE(WaitFor([&] { return notices.changes.load() > 0; }));
    ASSERT_GT(lib.GetInputList(list.data(), static_cast<int>(list.size())), 0);
    EXPECT_EQ(std::string(list.data()).rfind(std::to_string(EngineTest::kLamp) + "=D", 0), 0u) << list.data();
}

} // namespace
