// Values set over RPC while the execution thread runs the programs those
// values start: the sets, several at once on the I/O threads that parsed them,
// queue and restart a looping program that the execution thread keeps
// resuming. Under ThreadSanitizer a data race ends the engine with the
// sanitizer's status instead of its quit status.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ByteCodeAssembler.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "common/EngineFileBuilder.h"
#include "common/NumberText.h"
#include "testsupport/ServedEngineFixture.h"
#include "engine/core/Tables.h"
#include "engine/rpc/outgoing/ClientPushes.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/CallerTrust.h"
#include "engine/rpc/served/VisuClientSlots.h"
#include "engine/rpc/served/VisuSignOn.h"

namespace {

using EngineTest::Params;
using enginefile::ValueType;

enginefile::Project LoopingHome(int port) {
    enginefile::Project p;
    p.versionLine = enginefile::versionLineFor(false, "race test");
    p.config.centralAddress = "127.0.0.1";
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = port;
    p.config.noCentralRegistration = true;
    auto add = [&p](const std::string& name, const std::string& start, const std::string& program) {
        const int index = static_cast<int>(p.objects.size());
        enginefile::Variable var;
        var.name = name + "." + name;
        var.owner = index;
        var.objectValue = true;
        var.type = ValueType::Int;
        var.startValue = start;
        p.variables.push_back(var);
        enginefile::Object object;
        object.name = name;
        object.kind = 'N';
        object.valueVar = index;
        object.exec = 2; // a change of the value starts the program
        if (!program.empty()) object.code = bytecode::assemble(program);
        p.objects.push_back(object);
    };
    // v0 is set over RPC; its program, started at the engine start and again
    // by every set, counts in v1 and v2 and yields at every loop.
    add("TRIGGER", "0", "top: set v1 = [v1 + v0]\n"
                        "     set v2 = [v2 + 1]\n"
                        "     jumprel top\n");
    add("SUM", "0", "");
    add("PASSES", "0", "");
    return p;
}

TEST(ServedRace, SetsOverRpcWhileTheLoopingProgramRuns) {
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const auto engineFile = folder.path() / "loop.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), LoopingHome(port), {}, &error)) << error;
    EngineTest::EngineProcess engine;
    engine.extraEnvironment.push_back("DRAVIX_RPC_IO_THREADS=4");
    ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();

    auto passes = [&] { return StringToInt(engine.call("getvarvali", Params({2}))[0].getString()); };
    // Polls until the program has run further than seen before (sets taken
    // while the engine still initialises may come before its cycle).
    auto runsOn = [&](int seen) {
        for (int waited = 0; waited < 10000; waited += 20) {
            if (passes() > seen) return true;
            if (waited % 500 == 0) engine.call("setvarbyidx", Params({"0=1"}));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(runsOn(0)) << engine.output();

    // Four connections set at once, each on an I/O thread of its own.
    constexpr int kSetters = 4;
    std::atomic<int> taken{0};
    std::vector<std::thread> setters;
    for (int s = 0; s < kSetters; ++s) {
        setters.emplace_back([&, s] {
            XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
            for (int i = 1; i <= 100; ++i) {
                const std::string value = std::to_string((i + s) % 7 + 1);
                const bool byIndex = (i + s) % 2 != 0;
                XmlRpc::XmlRpcValue answer;
                if (client.execute(byIndex ? "setvarbyidx" : "setvarbyname",
                                   Params({byIndex ? "0=" + value : "TRIGGER=" + value}), answer) &&
                    !client.faultReceived() && answer == Params({1}))
                    ++taken;
            }
        });
    }
    for (auto& setter : setters)
        setter.join();
    EXPECT_EQ(taken.load(), kSetters * 100) << engine.output();
    EXPECT_EQ(engine.call("setvarbyidx", Params({"0=5"})), Params({1}));
    EXPECT_EQ(engine.call("getvarvali", Params({0})), Params({"5"}));
    EXPECT_TRUE(runsOn(passes())) << engine.output();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

// A home of count plain number objects "C<i>", each its own value variable.
enginefile::Project CountersHome(int port, int count) {
    enginefile::Project home = LoopingHome(port);
    home.objects.clear();
    home.variables.clear();
    for (int i = 0; i < count; ++i) {
        const std::string name = "C" + std::to_string(i);
        enginefile::Variable var;
        var.name = name + "." + name;
        var.owner = i;
        var.objectValue = true;
        var.type = ValueType::Int;
        var.startValue = "0";
        home.variables.push_back(var);
        enginefile::Object object;
        object.name = name;
        object.kind = 'N';
        object.valueVar = i;
        home.objects.push_back(object);
    }
    return home;
}

// Sixteen kept-alive connections, spread over four I/O threads, each setting and
// reading its own variable while the others do the same: every read sees the
// connection's own last set, since a connection's calls run one after the other
// (the read after the set's answer), on whichever I/O thread serves it.
TEST(ServedRace, SixteenConnectionsSetAndReadThroughTheIoThreads) {
    constexpr int kConnections = 16;
    constexpr int kRounds = 150;
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const enginefile::Project home = CountersHome(port, kConnections);
    const auto engineFile = folder.path() / "many.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), home, {}, &error)) << error;
    EngineTest::EngineProcess engine;
    engine.extraEnvironment.push_back("DRAVIX_RPC_IO_THREADS=4");
    ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();

    std::atomic<int> good{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kConnections; ++c) {
        callers.emplace_back([&, c] {
            const std::string scheme = c % 2 ? "xmlrpc_bin://" : "http://";
            XmlRpc::XmlRpcClient client(scheme + "127.0.0.1:" + std::to_string(port) + "/RPC2");
            const int index = c; // the object and its value variable
            for (int round = 1; round <= kRounds; ++round) {
                const std::string value = std::to_string(c * 1000 + round);
                XmlRpc::XmlRpcValue set, read;
                if (!client.execute("setvarbyidx", Params({std::to_string(index) + "=" + value}), set) ||
                    client.faultReceived() || !client.execute("getvarvali", Params({index}), read) ||
                    client.faultReceived())
                    return;
                if (set == Params({1}) && read.size() == 1 && read[0].getString() == value) ++good;
            }
        });
    }
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(good.load(), kConnections * kRounds) << engine.output();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

// Reads on several I/O threads at once (values by index and by name, indices of
// names), while other connections set values on their I/O threads and a client
// signs on and off again and again, so the door's state changes under the reads:
// every read is answered, none with a fault, and every set is taken. Under
// ThreadSanitizer a data race ends the engine with the sanitizer's status.
TEST(ServedRace, ReadsOnSeveralIoThreadsBesideSetsAndSignOns) {
    constexpr int kObjects = 8;
    constexpr int kReaders = 8;
    constexpr int kRounds = 200;
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const auto engineFile = folder.path() / "reads.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), CountersHome(port, kObjects), {}, &error)) << error;
    EngineTest::EngineProcess engine;
    engine.extraEnvironment.push_back("DRAVIX_RPC_IO_THREADS=4");
    ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
    const std::string url = "127.0.0.1:" + std::to_string(port) + "/RPC2";

    std::atomic<int> readsAnswered{0}, setsTaken{0}, signOns{0};
    std::atomic<bool> readsDone{false};
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            XmlRpc::XmlRpcClient client((r % 2 ? "xmlrpc_bin://" : "http://") + url);
            for (int round = 0; round < kRounds; ++round) {
                const int index = (r + round) % kObjects;
                const std::string name = "C" + std::to_string(index);
                XmlRpc::XmlRpcValue value, byName, indexOf;
                if (!client.execute("getvarvali", Params({index}), value) || client.faultReceived() ||
                    !client.execute("getvarbyname", Params({1, name}), byName) || client.faultReceived() ||
                    !client.execute("getvaridx", Params({name + "." + name}), indexOf) || client.faultReceived())
                    return;
                if (value.size() == 1 && !value[0].getString().empty() && byName.size() == 1 &&
                    byName[0].getString().rfind(name + "=", 0) == 0 && indexOf.size() == 1 &&
                    indexOf[0].getInt() == index)
                    ++readsAnswered;
            }
        });
    }
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            XmlRpc::XmlRpcClient client("http://" + url);
            for (int round = 1; round <= 100000 && !(readsDone.load() && round > 20); ++round) {
                XmlRpc::XmlRpcValue set;
                const int index = (w * 4 + round) % kObjects;
                if (!client.execute("setvarbyidx", Params({std::to_string(index) + "=" + std::to_string(round)}),
                                    set) ||
                    client.faultReceived() || !(set == Params({1})))
                    return;
                ++setsTaken;
            }
        });
    }
    threads.emplace_back([&] {
        XmlRpc::XmlRpcClient client("http://" + url);
        const int clientPort = EngineTest::FreePort(); // nothing listens: its pushes fail
        for (int round = 0; round < 100000 && !(readsDone.load() && round > 5); ++round) {
            XmlRpc::XmlRpcValue on, off;
            if (!client.execute("comdravix", Params({1001, "127.0.0.1;" + std::to_string(clientPort) + ";V"}), on) ||
                client.faultReceived())
                return;
            for (int slot = 0; slot < 6; ++slot)
                if (!client.execute("comdravix", Params({1002, std::to_string(slot)}), off) || client.faultReceived())
                    return;
            ++signOns;
        }
    });
    for (int r = 0; r < kReaders; ++r)
        threads[r].join();
    readsDone = true;
    for (auto& thread : threads)
        if (thread.joinable()) thread.join();
    EXPECT_EQ(readsAnswered.load(), kReaders * kRounds) << engine.output();
    EXPECT_GT(setsTaken.load(), 40);
    EXPECT_GT(signOns.load(), 5);
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

// The doors' decision on a caller follows every change of what it reads at
// once, on the thread that decided before and on any other, although a door
// keeps its decisions to meet no shared lock on every call.
constexpr const char* kCaller = "10.0.0.7";

class CallerAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVisuClientSlots();
        SetSignedOnCheck(ClientTrustAt);
        SetUsers(true);
    }
    void TearDown() override {
        SetTrustedNetworks("");
        SetSignedOnCheck(nullptr);
        ResetVisuClientSlots();
        SetUsers(false);
    }
    static void SetUsers(bool withUsers) {
        std::unique_lock lock(EngineLock);
        UserLines.clear();
        LoadedUserLines.clear();
        if (withUsers) UserLines = {"User=Anna;;"};
    }
    // The caller's slot: a proved user with input in every view, or none.
    static void SetProvedSlot(bool proved) {
        std::lock_guard lock(VisuClientLock);
        TVisuClientSlot& slot = VisuClientSlots[0];
        slot = {};
        if (!proved) return;
        slot.Active = true;
        slot.Port = 3100;
        slot.Address = kCaller;
        slot.Source = kCaller;
        slot.UserChecked = true;
        slot.EveryInput = true;
    }
};

TEST_F(CallerAccessTest, EachChangeTellsOnTheNextCall) {
    using TKind = TCallerAccess::TKind;
    struct Step {
        const char* what;
        std::function<void()> change;
        TKind kind;
        bool control;
    };
    const Step steps[] = {
        {"a stranger in a project with users", [] {}, TKind::None, false},
        {"its user proved, with input everywhere", [] { SetProvedSlot(true); }, TKind::All, true},
        {"signed off", [] { SetProvedSlot(false); }, TKind::None, false},
        {"its network trusted", [] { SetTrustedNetworks("10.0.0.0/24"); }, TKind::All, false},
        {"no longer", [] { SetTrustedNetworks(""); }, TKind::None, false},
        {"a project without users loaded", [] { SetUsers(false); }, TKind::All, false},
        {"one with users again", [] { SetUsers(true); }, TKind::None, false},
    };
    for (const Step& step : steps) {
        step.change();
        for (int call = 0; call < 3; ++call) { // decided, then kept
            const TCallerAccess access = CallerAccessAt(kCaller);
            EXPECT_EQ(access.Kind, step.kind) << step.what << ", call " << call;
            EXPECT_EQ(access.Control, step.control) << step.what << ", call " << call;
        }
    }
}

// Deciding and looking at the slots changes nothing: it leaves the count that
// every thread's kept decisions go by, so doors deciding for several callers do
// not void each other's decisions (each would then decide anew on every call).
TEST_F(CallerAccessTest, LookingAtTheSlotsKeepsEveryonesDecisions) {
    {
        std::lock_guard lock(VisuClientLock);
        TVisuClientSlot& limited = VisuClientSlots[1];
        limited.Active = true;
        limited.Port = 3101;
        limited.Address = limited.Source = "10.0.0.8";
        limited.UserChecked = true;
        limited.Rights = "Kitchen";
    }
    SetProvedSlot(true);
    const std::uint64_t before = VisuClientLock.HoldsEnded();
    EXPECT_EQ(CallerAccessAt(kCaller).Kind, TCallerAccess::TKind::All);
    EXPECT_EQ(CallerAccessAt("10.0.0.8").Rights, "Kitchen");
    EXPECT_EQ(CallerAccessAt("10.0.0.9").Kind, TCallerAccess::TKind::None);
    const std::vector<TClientTarget> targets = ActiveClientTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_TRUE(ClientStillActive(targets[0]));
    EXPECT_EQ(ActiveVisuClientCount(), 2);
    EXPECT_EQ(VisuClientLock.HoldsEnded(), before);
    SetProvedSlot(false);
    EXPECT_NE(VisuClientLock.HoldsEnded(), before);
    EXPECT_EQ(CallerAccessAt(kCaller).Kind, TCallerAccess::TKind::None);
}

// Readers on several threads decide again and again while the slot comes and
// goes; once the last change is made, each reader's next decision has it.
TEST_F(CallerAccessTest, ReadersOnSeveralThreadsSeeTheLastChange) {
    constexpr int kReaders = 4;
    std::atomic<bool> settled{false};
    std::atomic<int> seenSettled{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            for (;;) {
                const bool last = settled.load();
                const TCallerAccess access = CallerAccessAt(kCaller);
                if (last) {
                    if (access.Control) ++seenSettled;
                    return;
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i)
        SetProvedSlot(i % 2 == 0);
    SetProvedSlot(true);
    settled = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(seenSettled.load(), kReaders);
}

} // namespace
