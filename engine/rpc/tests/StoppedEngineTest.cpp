// The served methods while no project is loaded, and while another thread
// loads and frees the tables: answers are those of a stopped engine or of
// the loaded project, never a read of freed tables.

#include "engine/core/Tables.h"
#include "engine/core/tests/EngineTestSupport.h"
#include "engine/rpc/ServedMethods.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/tests/RpcTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using XmlRpc::XmlRpcClient;
using XmlRpc::XmlRpcValue;

namespace {

XmlRpcValue Params(std::initializer_list<XmlRpcValue> values) {
    XmlRpcValue params;
    params.asArray();
    for (const XmlRpcValue& v : values)
        params.asArray().push_back(v);
    return params;
}

class NoProject : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEngineTables();
        ASSERT_TRUE(thread.start());
    }
    void TearDown() override { FreeEngineTables(); }

    XmlRpcValue Call(const std::string& method, const XmlRpcValue& params) {
        XmlRpcClient client("http://127.0.0.1:" + std::to_string(thread.port()) + "/RPC2");
        XmlRpcValue result;
        EXPECT_TRUE(client.execute(method, params, result)) << method;
        EXPECT_FALSE(client.faultReceived()) << method;
        return result;
    }

    XmlRpc::XmlRpcServer server;
    TServedMethods methods{server};
    RpcTest::ServerThread thread{server};
};

TEST_F(NoProject, MethodsAnswerAsForUnknownEntries) {
    struct Case {
        const char* method;
        XmlRpcValue params;
        XmlRpcValue expected;
    };
    const Case cases[] = {
        {"getvarvali", Params({0}), Params({""})},
        {"getobjidx", Params({"LAMP"}), Params({-1})},
        {"getvaridx", Params({"LAMP"}), Params({-1})},
        {"getvarbyidx", Params({1, "0;1"}), Params({""})},
        {"getvarbyname", Params({1, "LAMP"}), Params({""})},
        {"setvarbyidx", Params({"0=1"}), Params({1})},
        {"setvarbyname", Params({"LAMP=1"}), Params({-1})},
        {"startmacroidx", Params({0}), Params({-1})},
        {"startmacroidx", Params({"LAMP"}), Params({-1})},
        {"setobjvalname", Params({5, "LAMP", "1", ""}), Params({-1})},
        {"createvarlist", Params({"*"}), Params({2, ""})},
        {"createvarlist", Params({"#"}), Params({3, ""})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.method, c.params), c.expected) << c.method;
}

// Loads and frees a small project again and again while calls run.
TEST_F(NoProject, CallsDuringLoadAndFreeSeeOneStateOrTheOther) {
    std::atomic<bool> done{false};
    std::thread loader([&] {
        while (!done) {
            {
                std::unique_lock lock(EngineLock);
                AddObject("LAMP", 'S', TRtValue::MakeText(std::string("an")));
                VarTable.back()->Name = "LAMP.LAMP";
            }
            std::this_thread::yield();
            FreeEngineTables();
        }
    });
    const XmlRpcValue loaded = Params({"LAMP=\"an\""});
    const XmlRpcValue loadedAndSet = Params({"LAMP=\"aus\""});
    const XmlRpcValue stopped = Params({""});
    for (int i = 0; i < 200; ++i) {
        const XmlRpcValue answer = Call("getvarbyname", Params({1, "LAMP"}));
        EXPECT_TRUE(answer == loaded || answer == loadedAndSet || answer == stopped) << answer.writeXml();
        XmlRpcValue list = Call("createvarlist", Params({"*"}));
        EXPECT_EQ(list[0], XmlRpcValue(2));
        const XmlRpcValue set = Call("setvarbyname", Params({"LAMP=aus"}));
        EXPECT_TRUE(set == Params({1}) || set == Params({-1})) << set.writeXml();
    }
    done = true;
    loader.join();
}

} // namespace
