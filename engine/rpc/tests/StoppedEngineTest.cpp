// The served methods while no project is loaded, and while another thread
// loads and frees the tables: answers are those of a stopped engine or of
// the loaded project, never a read of freed tables.

#include "engine/core/Tables.h"
#include "testsupport/engine/EngineTestSupport.h"
#include "engine/rpc/tests/RemoteCaller.h"
#include "engine/rpc/tests/ServedMethodsFixture.h"
#include "common/xmlrpc/XmlRpcParams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

namespace {

class NoProject : public ServedMethodsTest {
protected:
    void SetUp() override {
        FreeEngineTables();
        ServedMethodsTest::SetUp();
    }
    void TearDown() override {
        ServedMethodsTest::TearDown();
        FreeEngineTables();
    }

    // The answer, which must not be a fault.
    XmlRpcValue Call(const std::string& method, const XmlRpcValue& params) {
        bool fault = false;
        XmlRpcValue result = ServedMethodsTest::Call(method, params, false, &fault);
        EXPECT_FALSE(fault) << method;
        return result;
    }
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

// The same from another host (127.0.0.9 is no local program): its calls are
// decided on the project they read, decided again when a load came between
// the door and the read; each answer is one state's or the other's.
TEST_F(NoProject, CallsFromAnotherHostAreDecidedOnTheProjectTheyRead) {
    std::atomic<bool> done{false};
    std::thread loader([&] {
        while (!done) {
            {
                std::unique_lock lock(EngineLock);
                AddObject("LAMP", 'S', TRtValue::MakeText(std::string("an")));
                VarTable.back()->Name = "LAMP.LAMP";
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            FreeEngineTables();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    const XmlRpcValue loaded = Params({"LAMP=\"an\""});
    const XmlRpcValue stopped = Params({""});
    for (int i = 0; i < 200; ++i) {
        bool fault = false;
        const XmlRpcValue answer =
            RemoteCaller::CallFrom("127.0.0.9", thread.port(), "getvarbyname", Params({1, "LAMP"}), &fault);
        EXPECT_FALSE(fault) << answer.writeXml();
        EXPECT_TRUE(answer == loaded || answer == stopped) << answer.writeXml();
    }
    done = true;
    loader.join();
}

} // namespace
