// What the client relies on: the engine's answers to an empty value and a busy
// queue, its refusals, a sign-on without an own address, a callback server that
// accepts exactly its engine, and a notifier that is not called after it was cleared.

#include "comm/tests/LibraryFixture.h"

#include "comm/CallbackService.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/ServedEngineFixture.h"
#include "testsupport/RawPush.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using CommTest::Params;
using CommTest::WaitFor;
using XmlRpc::XmlRpcValue;

namespace {

class ClientEntries : public EngineTest::ServedEngine {
protected:
    void SetUp() override {
        ServedEngine::SetUp();
        ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
        lib.SetCallTimeouts(5000, 10000);
        ASSERT_TRUE(WaitForAnswer("comdravix", Params({200}), Params({1})));
    }
    int command(int code, std::string& text, int size = 32000) {
        std::vector<char> buffer(static_cast<std::size_t>(size) + 1, 0);
        std::snprintf(buffer.data(), buffer.size(), "%s", text.c_str());
        const int result = lib.ComDravix(buffer.data(), code, size, "127.0.0.1", port);
        text = buffer.data();
        return result;
    }
    SkervilLibrary lib;
};

TEST_F(ClientEntries, AnEmptyValueIsTaken) {
    EXPECT_EQ(lib.DravxSetObjValue(5, EngineTest::kLamp, "", "127.0.0.1", port), 1);
    EXPECT_EQ(lib.DravxSetObjValue(5, EngineTest::kLamp, "an", "127.0.0.1", port), 1);
}

TEST_F(ClientEntries, RefusalsOfAStoppedEngineAreRefusedWithTheirText) {
    std::string text;
    ASSERT_EQ(command(110, text), 1);
    ASSERT_TRUE(WaitForAnswer("comdravix", Params({200}), Params({2})));
    text = "127.0.0.1;4000";
    EXPECT_EQ(command(1001, text), SKERVIL_REFUSED);
    EXPECT_EQ(text, "*E");
    text.clear();
    EXPECT_EQ(command(1000, text), SKERVIL_REFUSED);
    EXPECT_EQ(text, "*E");
}

TEST_F(ClientEntries, ASignOnWithoutOwnAddressUsesTheConnectionsAddress) {
    std::string text = ";4000";
    ASSERT_EQ(command(1001, text), 1);
    const int slot = std::atoi(text.c_str());
    ASSERT_GE(slot, 0);
    // the engine keeps the slot under the loopback address the connection came from
    text = std::to_string(slot) + ";127.0.0.1";
    EXPECT_EQ(command(1300, text, 32), 1);
    text = std::to_string(slot) + ";";
    EXPECT_EQ(command(1300, text, 32), 1);
    text = std::to_string(slot) + ";;4000"; // naming its port
    EXPECT_EQ(command(1300, text, 32), 1);
    text = std::to_string(slot) + ";127.0.0.9";
    EXPECT_EQ(command(1300, text, 32), 2);
    text = std::to_string(slot);
    EXPECT_EQ(command(1002, text, 64), 1);
    // the same address is told to the client that names the cause of a refusal
    char own[32] = "x";
    EXPECT_EQ(lib.LocalAddressTowards(own, sizeof own, "127.0.0.1", port), 9);
    EXPECT_STREQ(own, "127.0.0.1");
    EXPECT_EQ(lib.LocalAddressTowards(own, 9, "127.0.0.1", port), SKERVIL_BAD_ARGUMENT);
    EXPECT_STREQ(own, "");
}

// A stand-in whose "setobjvalidx" answers what the engine answers when its queue
// stays busy.
TEST(ClientEntriesStandIn, ABusyQueueHasAResultOfItsOwn) {
    SkervilLibrary lib;
    ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
    XmlRpc::XmlRpcServer server;
    RpcTest::FunctionMethod busy("setobjvalidx", &server,
                                 [](XmlRpcValue&, XmlRpcValue& result) { result = Params({-1}); });
    RpcTest::ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    EXPECT_EQ(lib.DravxSetObjValue(5, 1, "1", "127.0.0.1", thread.port()), SKERVIL_BUSY);
    EXPECT_NE(SKERVIL_BUSY, SKERVIL_FAILED);
}

// Whatever answers at the address a user types may flood interim answers before
// its real one: the call fails after the bound, and the next call to a sound
// engine goes through.
TEST(ClientEntriesStandIn, AFloodOfInterimAnswersFailsTheCall) {
    SkervilLibrary lib;
    ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
    lib.SetCallTimeouts(5000, 20000);
    RpcTest::ScriptedPeer flood(RpcTest::interimFlood(30000));
    char buffer[256] = "";
    EXPECT_EQ(lib.ComDravix(buffer, 1, sizeof buffer, "127.0.0.1", flood.port()), SKERVIL_FAILED);
    EXPECT_EQ(lib.DravxSetObjValue(5, 1, "1", "127.0.0.1", flood.port()), SKERVIL_FAILED);
    EXPECT_EQ(flood.connections(), 2);

    XmlRpc::XmlRpcServer server;
    RpcTest::FunctionMethod version("comdravix", &server,
                                    [](XmlRpcValue&, XmlRpcValue& result) { result = Params({"4.2"}); });
    RpcTest::ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    EXPECT_EQ(lib.ComDravix(buffer, 1, sizeof buffer, "127.0.0.1", thread.port()), 1);
    EXPECT_STREQ(buffer, "4.2");
}

// An engine that is not there is the caller's to report: the library's trace line
// of the refused connection reaches standard error only with SKERVIL_TRACE on.
TEST(ClientEntriesStandIn, AnEngineNotThereWritesNoTraceUnlessAskedFor) {
    SkervilLibrary lib;
    ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
    const RefusingPort refusing; // nothing listens there
    const int closed = refusing.port();
    char buffer[64] = "";
    for (const char* trace : {static_cast<const char*>(nullptr), "0", "1"}) {
        SCOPED_TRACE(trace ? trace : "unset");
        if (trace) ::setenv("SKERVIL_TRACE", trace, 1);
        else ::unsetenv("SKERVIL_TRACE");
        testing::internal::CaptureStderr();
        EXPECT_EQ(lib.ComDravix(buffer, 1300, sizeof buffer, "127.0.0.1", closed), SKERVIL_NOT_REACHED);
        const std::string written = testing::internal::GetCapturedStderr();
        if (trace && std::string(trace) == "1")
            EXPECT_NE(written.find("could not connect to server"), std::string::npos) << written;
        else
            EXPECT_EQ(written, "");
    }
    ::unsetenv("SKERVIL_TRACE");
}

// Loads the library and starts its callback server on ownPort with an empty input list.
void StartWithEmptyList(SkervilLibrary& lib, int ownPort) {
    ASSERT_EQ(lib.load(HA_BIN_DIR), SkervilLibrary::Status::Loaded);
    ASSERT_EQ(lib.StartXMLServerOn("127.0.0.1", ownPort), 1);
    std::vector<char> list(4096);
    while (lib.GetInputList(list.data(), static_cast<int>(list.size())) > 0) {
    }
}

TEST(ClientEntriesPeers, AnExactPeerListRefusesOtherLoopbackAddresses) {
    SkervilLibrary lib;
    const int ownPort = FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(StartWithEmptyList(lib, ownPort));
    lib.SetAcceptedPeers("127.0.0.1");
    std::vector<char> buffer(4096);
    const int refusedBefore = lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS);
    EXPECT_TRUE(testsupport::PushFrom("127.0.0.3", ownPort, 7));
    EXPECT_EQ(lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + 1);
    EXPECT_EQ(lib.GetInputList(buffer.data(), static_cast<int>(buffer.size())), 0);
    EXPECT_TRUE(testsupport::PushFrom("127.0.0.1", ownPort, 8));
    EXPECT_GT(lib.GetInputList(buffer.data(), static_cast<int>(buffer.size())), 0);
    EXPECT_STREQ(buffer.data(), "8=D1");
    // no peer at all (signed off): the engine's own address is refused as well
    lib.SetAcceptedPeers("");
    EXPECT_TRUE(testsupport::PushFrom("127.0.0.1", ownPort, 9));
    EXPECT_EQ(lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + 2);
    EXPECT_EQ(lib.GetInputList(buffer.data(), static_cast<int>(buffer.size())), 0);
    lib.SetAcceptedPeers(nullptr);
    lib.StopXMLServer();
}

// A web page can make the browser post to the callback port; such a request
// carries an Origin, a body that is no XML or the page's host name. Each is
// refused before it is read and counted; the engine's own push still gets in.
// A stand-in engine that names the token in its sign-on reply gets pushes only
// on the token's path; one that ignores it (an older engine) pushes on its
// default path and is still heard. The old sign-on form "address;port" gets a
// token as well.
TEST(ClientEntriesPeers, PushesNeedTheTokenOnlyWhenTheEngineTookIt) {
    SkervilLibrary lib;
    const int ownPort = FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(StartWithEmptyList(lib, ownPort));
    std::vector<char> list(4096);
    std::string argument;
    bool echo = true;
    XmlRpc::XmlRpcServer server;
    RpcTest::FunctionMethod signOn("comdravix", &server, [&](XmlRpcValue& p, XmlRpcValue& result) {
        argument = p[1].getString();
        const std::string token = argument.substr(argument.rfind(';') + 1);
        result = Params({echo ? "3;1.0@PTH:" + token + "@CHL:ab" : std::string("3;1.0@CHL:ab")});
    });
    RpcTest::ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    const std::string own = "127.0.0.1;" + std::to_string(ownPort);
    const std::string xml = "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n";
    auto signOnWith = [&](const std::string& request) {
        std::vector<char> buffer(1000, 0);
        std::snprintf(buffer.data(), buffer.size(), "%s", request.c_str());
        EXPECT_EQ(lib.ComDravix(buffer.data(), 1001, 999, "127.0.0.1", thread.port()), 1);
        return std::string(buffer.data());
    };
    auto shown = [&](const std::string& path) {
        const std::string answer = testsupport::PushAnswer("127.0.0.1", ownPort, 9, "D1", xml, path);
        if (answer.rfind("HTTP/1.1 200", 0) != 0) return false;
        return lib.GetInputList(list.data(), static_cast<int>(list.size())) > 0 && std::string(list.data()) == "9=D1";
    };
    for (const std::string& request : {own + ";V", own}) {
        echo = true;
        EXPECT_EQ(signOnWith(request), "3;1.0@CHL:ab") << request; // the token stays in the library
        const std::string token = argument.substr(argument.rfind(';') + 1);
        EXPECT_EQ(argument, (request == own ? request + ";;" : request + ";") + token);
        EXPECT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        const int refusedBefore = lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS);
        EXPECT_FALSE(shown("/RPC2")) << request;
        EXPECT_FALSE(shown("/")) << request;
        EXPECT_FALSE(shown("/" + token + "x")) << request;
        EXPECT_EQ(lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + 3);
        EXPECT_TRUE(shown("/" + token)) << request;
        char path[64] = "";
        EXPECT_EQ(lib.GetCallbackPath(path, sizeof path), 33);
        EXPECT_EQ(path, "/" + token);

        echo = false;
        EXPECT_EQ(signOnWith(request), "3;1.0@CHL:ab");
        EXPECT_TRUE(shown("/RPC2")) << request;
        EXPECT_TRUE(shown("/")) << request;
        EXPECT_EQ(lib.GetCallbackPath(path, sizeof path), 0);
    }
    lib.StopXMLServer();
}

// A sign-on the engine refuses (no slot free, not allowed, stopped) changes
// nothing about the paths served: the last granted slot's token stays the only
// way in.
TEST(ClientEntriesPeers, ARefusedSignOnKeepsThePathGuard) {
    SkervilLibrary lib;
    const int ownPort = FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(StartWithEmptyList(lib, ownPort));
    std::vector<char> list(4096);
    std::string reply;
    XmlRpc::XmlRpcServer server;
    RpcTest::FunctionMethod signOn("comdravix", &server, [&](XmlRpcValue& p, XmlRpcValue& result) {
        const std::string argument = p[1].getString();
        const std::string token = argument.substr(argument.rfind(';') + 1);
        result = Params({reply.empty() ? "2;1.0@PTH:" + token : reply});
    });
    RpcTest::ServerThread thread(server);
    ASSERT_TRUE(thread.start());
    auto signOnWith = [&](const std::string& answer) {
        reply = answer;
        std::vector<char> buffer(1000, 0);
        std::snprintf(buffer.data(), buffer.size(), "127.0.0.1;%d;V", ownPort);
        return lib.ComDravix(buffer.data(), 1001, 999, "127.0.0.1", thread.port());
    };
    const std::string xml = "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n";
    auto shown = [&](const std::string& path) {
        const std::string answer = testsupport::PushAnswer("127.0.0.1", ownPort, 9, "D1", xml, path);
        return answer.rfind("HTTP/1.1 200", 0) == 0 && lib.GetInputList(list.data(), static_cast<int>(list.size())) > 0;
    };
    ASSERT_EQ(signOnWith(""), 1);
    char path[64] = "";
    ASSERT_EQ(lib.GetCallbackPath(path, sizeof path), 33);
    const std::string granted = path;
    for (const std::string refusal : {"-1", "*A", "*E", "x;1.0"}) {
        SCOPED_TRACE(refusal);
        signOnWith(refusal);
        EXPECT_EQ(lib.GetCallbackPath(path, sizeof path), 33);
        EXPECT_EQ(path, granted);
        EXPECT_FALSE(shown("/RPC2"));
        EXPECT_FALSE(shown("/"));
        EXPECT_TRUE(shown(granted));
    }
    lib.StopXMLServer();
}

TEST(ClientEntriesPeers, BrowserRequestsAreRefusedAndCounted) {
    SkervilLibrary lib;
    const int ownPort = FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(StartWithEmptyList(lib, ownPort));
    std::vector<char> buffer(4096);
    const int refusedBefore = lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS);
    const char* forged[] = {
        "Host: 127.0.0.1\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n",
        "Host: 127.0.0.1\r\nContent-Type: text/plain\r\n",
        "Host: rebind.attacker.example:3100\r\nContent-Type: text/xml\r\n",
        "Host: 127.0.0.1\r\nOrigin: null\r\nContent-Type: text/xml\r\n",
    };
    int refused = 0;
    for (const char* headers : forged) {
        const std::string answer = testsupport::PushAnswer("127.0.0.1", ownPort, 7, "ISW=/bin/sh", headers);
        EXPECT_EQ(answer.rfind("HTTP/1.1 403", 0), 0u) << headers << "\n" << answer;
        EXPECT_EQ(lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + ++refused) << headers;
    }
    EXPECT_EQ(lib.GetInputList(buffer.data(), static_cast<int>(buffer.size())), 0);
    EXPECT_TRUE(testsupport::PushFrom("127.0.0.1", ownPort, 8));
    EXPECT_GT(lib.GetInputList(buffer.data(), static_cast<int>(buffer.size())), 0);
    EXPECT_STREQ(buffer.data(), "8=D1");
    lib.StopXMLServer();
    // The count survives the server's restart.
    EXPECT_EQ(lib.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS), refusedBefore + refused);
}

// Clearing the notifier returns only after a notice in flight has been delivered.
TEST(ClientEntriesNotifier, ClearingWaitsForANoticeInFlight) {
    skervil::CallbackService service;
    struct State {
        std::atomic<bool> inside{false};
        std::atomic<bool> release{false};
        std::atomic<bool> cleared{false};
        std::atomic<bool> clearedWhileInside{false};
    } state;
    service.setNotifier(
        [](void* context, int, long) {
            auto* s = static_cast<State*>(context);
            s->inside = true;
            while (!s->release.load())
                std::this_thread::yield();
            // give a clearing that does not wait the chance to return
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (s->cleared.load()) s->clearedWhileInside = true;
        },
        &state, SKERVIL_WM_DLLEVENT);
    std::thread server([&] {
        XmlRpcValue params = Params({1, "D1"}), result;
        service.handle("setvisuval", params, result);
    });
    ASSERT_TRUE(WaitFor([&] { return state.inside.load(); }));
    std::thread window([&] {
        service.setNotifier(nullptr, nullptr, 0);
        state.cleared = true;
    });
    state.release = true;
    window.join();
    server.join();
    EXPECT_TRUE(state.cleared.load());
    EXPECT_FALSE(state.clearedWhileInside.load());
}

} // namespace
