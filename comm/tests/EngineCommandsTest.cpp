// The engine side against a small engine stand-in: command replies, sign-on with
// pushes that arrive through GetInputList, value sends, gateway commands.

#include "comm/tests/LibraryFixture.h"

#include "common/xmlrpc/XmlRpcClient.h"
#include "testsupport/RpcTestSupport.h"

#include <cstring>
#include <mutex>

using CommTest::Params;
using CommTest::WaitFor;
using RpcTest::FunctionMethod;
using XmlRpc::XmlRpcValue;

namespace {

// Answers "comdravix" the way the engine does, records every call and, after a
// sign-on, pushes the queued texts to the client's callback with "setvisuval".
class EngineStandIn {
public:
    EngineStandIn()
        : comdravix_("comdravix", &server_, [this](XmlRpcValue& p, XmlRpcValue& r) { command(p, r); }),
          setValue_("setobjvalidx", &server_,
                    [this](XmlRpcValue& p, XmlRpcValue& r) {
                        record("setobjvalidx", p);
                        r = Params({p.checkedAt(0).getInt() == 11 ? 1 : 0});
                    }),
          gatewayCommand_("command", &server_,
                          [this](XmlRpcValue& p, XmlRpcValue& r) {
                              record("command", p);
                              if (p.checkedAt(0).getString() == "IFCOUNT") r = XmlRpcValue(3);
                          }),
          enoConfig_("enoconfig", &server_, [this](XmlRpcValue& p, XmlRpcValue&) { record("enoconfig", p); }),
          thread_(server_) {}

    bool start() { return thread_.start(); }
    int port() const { return thread_.port(); }

    // Sends each text with its index to the signed-on client, on this thread.
    bool push(const std::vector<std::pair<int, std::string>>& messages) {
        std::string url;
        {
            std::lock_guard lock(mutex_);
            url = clientUrl_;
        }
        if (url.empty()) return false;
        for (const auto& [index, text] : messages) {
            XmlRpc::XmlRpcClient client(url);
            XmlRpcValue result;
            if (!client.execute("setvisuval", Params({index, text}), result) || client.faultReceived())
                return false;
        }
        return true;
    }
    std::vector<std::pair<std::string, XmlRpcValue>> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void record(const std::string& method, const XmlRpcValue& params) {
        std::lock_guard lock(mutex_);
        calls_.emplace_back(method, params);
    }
    void command(XmlRpcValue& params, XmlRpcValue& result) {
        record("comdravix", params);
        const int code = params.checkedAt(0).getInt();
        const std::string text = params.checkedAt(1).type() == XmlRpc::XmlRpcValueType::String
                                     ? params.checkedAt(1).getString()
                                     : "";
        switch (code) {
        case 10:
            result = Params({"3.79 - 201021"});
            break;
        case 99:
            result = Params({100});
            break;
        case 1001: {
            const std::size_t semicolon = text.find(';');
            std::lock_guard lock(mutex_);
            clientUrl_ = "http://" + text.substr(0, semicolon) + ":" + text.substr(semicolon + 1) + "/RPC2";
            result = Params({"0;1;Testhaus;01.02.2020"});
            break;
        }
        case 1002:
            result = Params({text == "0" ? "1" : "0"});
            break;
        case 1030:
            result = Params({"V" + std::to_string(params.checkedAt(1).getInt())});
            break;
        case 1003: // rights for slot 0, not checked for slot 1 (with the wait to a
                   // library that asks for it, slot 3), slots kept for others (to a
                   // library that reads it, slot 4), her share held (slot 5), a wrong proof else
            result = Params({text.rfind("0;", 0) == 0   ? "Wohnen:1"
                             : text.rfind("1;", 0) == 0 ? "*R"
                             : text.rfind("3;", 0) == 0 ? (text.ends_with(";W;K") ? "*R:42" : "*R")
                             : text.rfind("4;", 0) == 0 ? (text.ends_with(";W;K") ? "*K" : "*R")
                             : text.rfind("5;", 0) == 0 ? "*U"
                                                        : "*F"});
            break;
        case 1300:
            result = Params({text.rfind("0;", 0) == 0 ? 1 : 3});
            break;
        case 2000:
            result = Params({std::string(300, 'L')});
            break;
        default:
            break; // unset: the server answers an empty text
        }
    }

    XmlRpc::XmlRpcServer server_;
    FunctionMethod comdravix_, setValue_, gatewayCommand_, enoConfig_;
    RpcTest::ServerThread thread_;
    mutable std::mutex mutex_;
    std::string clientUrl_;
    std::vector<std::pair<std::string, XmlRpcValue>> calls_;
};

class EngineCommands : public CommTest::LoadedLibrary {
protected:
    void SetUp() override {
        LoadedLibrary::SetUp();
        ASSERT_TRUE(engine.start());
    }
    // ComDravix with the request text in a buffer of size bytes; the result and the text.
    std::pair<int, std::string> command(int code, const std::string& request, int size = 256) {
        std::vector<char> buffer(static_cast<std::size_t>(size) + 8, 'x');
        std::memcpy(buffer.data(), request.c_str(), request.size() + 1);
        const int result = lib.ComDravix(buffer.data(), code, size, "127.0.0.1", engine.port());
        EXPECT_EQ(std::string(buffer.end() - 8, buffer.end()), std::string(8, 'x'))
            << "written past the size";
        return {result, std::string(buffer.data())};
    }

    EngineStandIn engine;
};

TEST_F(EngineCommands, RepliesByCode) {
    struct Case {
        int code;
        const char* request;
        int size;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {10, "", 256, 1, "3.79 - 201021"},
        {99, "", 256, 100, "100"},
        {1300, "0;127.0.0.1", 32, 1, "1"},
        {1300, "4;127.0.0.1", 32, 3, "3"},
        {1002, "0", 64, 1, "1"},
        {1002, "9", 64, SKERVIL_REFUSED, "0"},
        {1003, "0;anna;00", 64, 1, "Wohnen:1"},
        {1003, "1;anna;00", 64, SKERVIL_NOT_CHECKED, "*R"}, // no wrong password: sign on again
        {1003, "2;anna;00", 64, 1, "*F"},
        {1003, "3;anna;00", 64, SKERVIL_NOT_CHECKED, "*R:42"}, // the engine's wait told
        {1003, "4;anna;00", 64, SKERVIL_REFUSED, "*K"}, // no slot for her while the rest are kept
        {1003, "5;anna;00", 64, SKERVIL_REFUSED, "*U"},
        {1030, "4", 64, 1, "V4"},
        {1030, "vier", 64, SKERVIL_BAD_ARGUMENT, "vier"},
        {12345, "", 64, 1, ""},
        {2000, "", 101, 1, nullptr}, // 300 characters cut to the buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto [result, text] = command(c.code, c.request, c.size);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(text,
                  c.text ? std::string(c.text) : std::string(static_cast<std::size_t>(c.size) - 1, 'L'));
    }
}

TEST_F(EngineCommands, PushesAfterTheSignOnArriveThroughGetInputList) {
    const std::string own = "127.0.0.1;" + std::to_string(ownPort);
    ASSERT_EQ(command(1001, own, 32000).first, 1);
    ASSERT_TRUE(engine.push({{5, "D\"Hallo\""}, {7, "VVI=0"}, {-1, "IPL=Gong\x07.wav"}, {-2, "IE"}}));
    // push returns once every call was answered; one notice tells of all waiting changes
    ASSERT_TRUE(WaitFor([&] { return notices.changes.load() >= 1; }));

    std::vector<char> buffer(256000);
    ASSERT_GT(lib.GetInputList(buffer.data(), static_cast<int>(buffer.size())), 0);
    EXPECT_EQ(std::string(buffer.data()), "5=D\"Hallo\"\x07"
                                          "7=VVI=0\x07-1=IPL=Gong .wav\x07-2=IE");
    EXPECT_EQ(lib.GetInputList(buffer.data(), static_cast<int>(buffer.size())), 0);

    // a small buffer takes the whole items that fit, the rest at the next call; an item
    // larger than the whole buffer comes cut
    ASSERT_TRUE(engine.push({{5, "D1"}, {6, "D22"}, {7, "D" + std::string(40, '3')}}));
    ASSERT_TRUE(WaitFor([&] { return notices.changes.load() >= 2; })); // the list was fetched empty
    std::vector<std::string> taken;
    char small[12];
    while (lib.GetInputList(small, sizeof small) > 0)
        taken.emplace_back(small);
    EXPECT_EQ(taken, (std::vector<std::string>{"5=D1\x07"
                                               "6=D22",
                                               "7=D33333333"}));
}

TEST_F(EngineCommands, ValuesAndGatewayCommands) {
    EXPECT_EQ(lib.DravxSetObjValue(11, 5, "1%80", "127.0.0.1", engine.port()), 1);
    EXPECT_EQ(lib.DravxSetObjValue(12, 5, "1", "127.0.0.1", engine.port()), 0);
    EXPECT_EQ(lib.Command("IFCOUNT", "127.0.0.1", engine.port()), 3);
    EXPECT_EQ(lib.Command("ALIVE", "127.0.0.1", engine.port()), 1);
    const std::string gateway = "127.0.0.1:" + std::to_string(engine.port());
    const std::string own = "127.0.0.1:" + std::to_string(ownPort);
    EXPECT_EQ(lib.EnoGatewayConfig(gateway.c_str(), own.c_str(), 1), 0);

    const auto calls = engine.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].second, Params({11, 5, "1%80"}));
    EXPECT_EQ(calls[2].second, Params({"IFCOUNT"}));
    EXPECT_EQ(calls[4].first, "enoconfig");
    ASSERT_EQ(calls[4].second.size(), 2);
    const std::string registered = calls[4].second.checkedAt(0).getString();
    EXPECT_EQ(registered.rfind("xmlrpc://" + own + "/", 0), 0u) << registered; // with a fresh token
    EXPECT_EQ(registered.size(), ("xmlrpc://" + own + "/").size() + 32) << registered;
    EXPECT_EQ(calls[4].second.checkedAt(1), XmlRpc::XmlRpcValue(1));
}

} // namespace
