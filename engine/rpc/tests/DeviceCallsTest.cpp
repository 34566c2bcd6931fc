// What the device calls send for an output entry, and how a read answers.

#include "engine/rpc/outgoing/DeviceCalls.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/SysLog.h"
#include "engine/rpc/RpcErrorLog.h"
#include "engine/rpc/outgoing/DeviceValueRules.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "engine/rpc/outgoing/OutgoingCall.h"
#include "engine/rpc/outgoing/OutputSender.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/SilentListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

using XmlRpc::XmlRpcValue;

TQueueEntry Entry(const std::string& datapoint, TRtValue value, int kind = 6000) {
    TQueueEntry e;
    e.Datapoint = datapoint;
    e.Value = std::move(value);
    e.InterfaceKind = kind;
    return e;
}

TEST(DeviceValueRules, NameAndValueByDatapoint) {
    using T = TRtValueType;
    struct Case {
        TQueueEntry entry;
        bool submit;
        std::optional<std::string> name; // none: no call
        XmlRpcValue value;
    };
    const Case cases[] = {
        {Entry("STATE", TRtValue::MakeInt(1, T::rvListItem)), false, "STATE", XmlRpcValue(true)},
        {Entry("STATE", TRtValue::MakeInt(256)), false, "STATE", XmlRpcValue(false)}, // the low byte
        {Entry("SETPOINT", TRtValue::MakeDouble(21.5)), false, "SETPOINT", XmlRpcValue(21.5)},
        {Entry("LEVEL", TRtValue::MakeDouble(0.5)), false, "LEVEL", XmlRpcValue(0.5)},
        {Entry("LEVEL", TRtValue::MakeInt(3), 2000), false, "LEVEL", XmlRpcValue(3)}, // by type elsewhere
        {Entry("PRESS", TRtValue::MakeInt(1)), false, "PRESS_SHORT", XmlRpcValue(true)},
        {Entry("PRESS", TRtValue::MakeInt(2)), false, "PRESS_LONG", XmlRpcValue(true)},
        {Entry("PRESS", TRtValue::MakeInt(3)), false, std::nullopt, {}},
        {Entry("TEXT", TRtValue::MakeText(std::nullopt)), false, "TEXT", XmlRpcValue(" ")},
        {Entry("SUBMIT", TRtValue::MakeText("a,b")), false, "SUBMIT", XmlRpcValue("a,b")},
        {Entry("SUBMIT", TRtValue::MakeText("a,b")), true, "SUBMIT", XmlRpcValue(true)},
        {Entry("ANY", TRtValue::MakeInt(0)), true, "ANY", XmlRpcValue(true)},
        {Entry("CVAL", TRtValue::MakeInt(0xFE)), false, "CVAL", XmlRpcValue(-2)},
        {Entry("OTHER", TRtValue::MakeText("x")), false, "OTHER", XmlRpcValue("x")},
        {Entry("OTHER", TRtValue::MakeInt(5, T::rvTime)), false, std::nullopt, {}},
        {Entry("STOP", TRtValue::MakeInt(9), 11000), false, "STOP", XmlRpcValue(67)},
        {Entry("STOP", TRtValue::MakeInt(9), 2000), false, "STOP", XmlRpcValue(9)},
        {Entry("STOP", TRtValue::MakeInt(9), 6000), true, "STOP", XmlRpcValue(true)},
    };
    for (const Case& c : cases) {
        const std::optional<TSetValueArgs> args = SetValueArgs(c.entry, c.submit);
        SCOPED_TRACE(c.entry.Datapoint + " kind " + std::to_string(c.entry.InterfaceKind));
        ASSERT_EQ(args.has_value(), c.name.has_value());
        if (!args) continue;
        EXPECT_EQ(args->Name, *c.name);
        EXPECT_EQ(args->Value.writeXml(), c.value.writeXml());
    }
}

TEST(DeviceValueRules, ParamsetStructs) {
    const std::optional<XmlRpcValue> display = ParamsetStruct("*WRCD", "Hallo");
    ASSERT_TRUE(display);
    XmlRpcValue expected;
    expected["DISPLAY_DATA_ID"] = 3;
    expected["DISPLAY_DATA_ALIGNMENT"] = 1;
    expected["DISPLAY_DATA_BACKGROUND_COLOR"] = 0;
    expected["DISPLAY_DATA_TEXT_COLOR"] = 1;
    expected["DISPLAY_DATA_STRING"] = "Hallo";
    expected["DISPLAY_DATA_COMMIT"] = true;
    EXPECT_EQ(display->writeXml(), expected.writeXml());

    const std::optional<XmlRpcValue> full = ParamsetStruct("*WRCD", "Text,2,123,4,5,6,7,8,9");
    ASSERT_TRUE(full);
    XmlRpcValue copy = *full;
    EXPECT_EQ(copy["DISPLAY_DATA_ALIGNMENT"].getInt(), 1); // 3 characters: empty, the default
    EXPECT_EQ(copy["DISPLAY_DATA_ICON"].getInt(), 6);
    EXPECT_EQ(copy["REPETITIONS"].getInt(), 9);

    const std::optional<XmlRpcValue> siren = ParamsetStruct("*ASIR", "1,2,10S");
    ASSERT_TRUE(siren);
    XmlRpcValue s = *siren;
    EXPECT_EQ(s["ACOUSTIC_ALARM_SELECTION"].getInt(), 1);
    EXPECT_EQ(s["OPTICAL_ALARM_SELECTION"].getInt(), 2);
    EXPECT_EQ(s["DURATION_UNIT"].getInt(), 83);
    EXPECT_EQ(s["DURATION_VALUE"].getInt(), 10);
    EXPECT_FALSE(ParamsetStruct("*OTHER", "x"));
}

// "getValue" against a small server: the reply's type decides the value;
// a failed call or a fault writes CE3 to the system log.
class GetValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravix-get-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        PfHistText = folder_ + "/";
        SysLogOn = true;
        InitLogPaths();
        CentralAddress = "127.0.0.1";
        NoHardware = false;
        ASSERT_TRUE(thread_.start());
    }
    void TearDown() override {
        thread_.stop();
        ReleaseLogPaths();
        SysLogOn = false;
        PfHistText.clear();
        CentralAddress.clear();
        std::filesystem::remove_all(folder_);
    }
    std::string Log() const {
        std::ifstream in(folder_ + "/syslog.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    XmlRpcValue reply_;
    bool fault_ = false;
    XmlRpc::XmlRpcServer server_;
    RpcTest::FunctionMethod method_{"getValue", &server_, [this](XmlRpcValue& params, XmlRpcValue& result) {
                                        if (fault_) throw XmlRpc::XmlRpcException("no such datapoint");
                                        EXPECT_EQ(params[0].getString(), "ABC:1"); // '@' dropped
                                        result = reply_;
                                    }};
    RpcTest::ServerThread thread_{server_};
    std::string folder_;
};

TEST_F(GetValueTest, ReplyTypesAndFailures) {
    using T = TRtValueType;
    struct Case {
        XmlRpcValue reply;
        bool fault;
        bool reachable;
        T type;
        int number;
        bool logged;
    };
    const Case cases[] = {
        {XmlRpcValue(true), false, true, T::rvListItem, 1, false},
        {XmlRpcValue(7), false, true, T::rvInt, 7, false},
        {XmlRpcValue("text"), false, true, T::None, 0, false},
        {XmlRpcValue(1), true, true, T::None, 0, true},
        {XmlRpcValue(1), false, false, T::None, 0, true},
    };
    for (const Case& c : cases) {
        reply_ = c.reply;
        fault_ = c.fault;
        const int port = c.reachable ? thread_.port() : 1; // nothing listens on port 1
        const std::string before = Log();
        const TRtValue value = rpcGetValue(-1, "@ABC:1", 6000, port, "STATE");
        SCOPED_TRACE(c.reply.writeXml());
        EXPECT_EQ(value.Type, c.type);
        if (c.type != T::None) {
            EXPECT_EQ(value.Int(), c.number);
        }
        const std::string added = Log().substr(before.size());
        EXPECT_EQ(added.find("CE3 - Hardwareabfrage fehlgeschlagen bei Adresse @ABC:1\n") !=
                      std::string::npos,
                  c.logged)
            << added;
    }
    // Kinds and addresses that are never read make no call at all.
    fault_ = true;
    EXPECT_EQ(rpcGetValue(-1, "ABC:1", 2000, thread_.port(), "STATE").Type, T::None);
    EXPECT_EQ(rpcGetValue(-1, "A", 6000, thread_.port(), "STATE").Type, T::None);
    EXPECT_EQ(rpcGetValue(5, "ABC:1", 6000, thread_.port(), "STATE").Type, T::None);
    EXPECT_EQ(Log().find("Adresse ABC:1"), std::string::npos);
}

// Value calls against a small central: the channel's own port (IP=) wins over the
// bus type's (BT=), and a call nobody answers leaves a line in the system log.
class SetValueTargetTest : public GetValueTest {
protected:
    void SetUp() override {
        GetValueTest::SetUp();
        ResetErrorLineBudget();
        std::unique_lock lock(EngineLock);
        auto gateway = std::make_unique<TRtInterface>();
        gateway->Name = "CCU";
        gateway->Type = 10;
        gateway->Address = "127.0.0.1";
        gateway->Port = 2110;
        gateway->Kind = 6000;
        IfTable.push_back(std::move(gateway));
    }
    void TearDown() override {
        {
            std::unique_lock lock(EngineLock);
            IfTable.clear();
        }
        GetValueTest::TearDown();
    }
    TQueueEntry Value(int interfaceIndex, int bt, int ip, const std::string& datapoint = "STATE") {
        TQueueEntry e = Entry(datapoint, datapoint == "STATE" ? TRtValue::MakeInt(1, TRtValueType::rvListItem)
                                                              : TRtValue::MakeText("1,2,10S"));
        e.Address = "KEQ0000001:1";
        e.InterfaceIndex = interfaceIndex;
        e.Port = bt;
        e.IpValue = ip;
        return e;
    }
    int Calls(const std::string& method) {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), method));
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
    RpcTest::FunctionMethod setValue_{"setValue", &server_, [this](XmlRpcValue&, XmlRpcValue& result) {
                                          std::lock_guard lock(mutex_);
                                          calls_.push_back("setValue");
                                          result = XmlRpcValue("");
                                      }};
    RpcTest::FunctionMethod putParamset_{"putParamset", &server_, [this](XmlRpcValue&, XmlRpcValue& result) {
                                             std::lock_guard lock(mutex_);
                                             calls_.push_back("putParamset");
                                             result = XmlRpcValue("");
                                         }};
};

TEST_F(SetValueTargetTest, TheChannelsOwnPortWinsOverTheBusType) {
    const int port = thread_.port();
    struct Case {
        int interfaceIndex, bt, ip;
        const char* datapoint;
        const char* method;
        bool reached;
    };
    const Case cases[] = {
        {-1, 1, port, "STATE", "setValue", true},     // bus value 1, the channel's port given
        {-1, port, 0, "STATE", "setValue", true},     // no own port: the bus type's
        {0, 1, port, "STATE", "setValue", true},      // a gateway
        {0, port, 0, "STATE", "setValue", true},
        {-1, 1, port, "*ASIR", "putParamset", true},  // parameter sets too
        {0, 1, port, "*ASIR", "putParamset", true},
        {-1, port, 70000, "STATE", "setValue", true}, // no port number: the bus type's
        {-1, 1, 0, "STATE", "setValue", false},       // nothing listens on port 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.interfaceIndex) + " BT=" + std::to_string(c.bt) + " IP=" +
                     std::to_string(c.ip) + " " + c.datapoint);
        const int before = Calls(c.method);
        TQueueEntry entry = Value(c.interfaceIndex, c.bt, c.ip, c.datapoint);
        const TDeviceCallOutcome outcome = rpcSetValue(entry);
        EXPECT_EQ(outcome, c.reached ? TDeviceCallOutcome::Answered : TDeviceCallOutcome::Unanswered);
        EXPECT_EQ(Calls(c.method), before + (c.reached ? 1 : 0));
    }
    const std::string log = Log();
    EXPECT_NE(
        log.find("Device call did not reach: setValue KEQ0000001:1 STATE -> 127.0.0.1:1 (the central)\n"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("-> 127.0.0.1:" + std::to_string(port)), std::string::npos) << log;
}

TEST_F(SetValueTargetTest, UnansweredCallsAreLoggedTwentyAMinute) {
    for (int i = 0; i < 25; ++i) {
        TQueueEntry entry = Value(-1, 1, 0);
        EXPECT_EQ(rpcSetValue(entry), TDeviceCallOutcome::Unanswered);
    }
    const std::string log = Log();
    std::size_t lines = 0;
    for (std::size_t at = log.find("Device call did not reach"); at != std::string::npos;
         at = log.find("Device call did not reach", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 20u);
    std::size_t all = 0;
    for (char c : log)
        if (c == '\n') ++all;
    EXPECT_LE(all, 20u) << log;
}

// The device-call thread, the server's I/O threads and the polling thread write
// error lines at once: the device calls' lines keep their budget of 20 lines
// a minute.
TEST_F(SetValueTargetTest, ErrorLinesFromSeveralThreadsKeepTheirBudget) {
    TRpcErrorLog errorLog; // the library's lines go through it, as in the engine
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                WriteDeviceCallFailure("setValue", "KEQ" + std::to_string(t), "127.0.0.1:1", true);
                XmlRpc::XmlRpcTools::error("Error in XmlRpcSource::read: reset");
            }
        });
    for (std::thread& w : writers)
        w.join();
    const std::string log = Log();
    const auto count = [&log](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_GE(count("Device call not answered"), 1u) << log;
    EXPECT_LE(count("Device call not answered"), 20u) << log;
}

// A set held while its central was away, delivered once it is back: a value
// the central reported for that datapoint meanwhile, when it differs, is
// said with the value the set wrote over it; an equal one says nothing.
TEST_F(SetValueTargetTest, AHeldSetSaysWhichReportedValueItOverwrote) {
    const auto count = [this](const std::string& text) {
        const std::string log = Log();
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    for (const bool reported : {false, true}) {
        SCOPED_TRACE(reported ? "reported as set" : "reported otherwise");
        const int away = FreeLoopbackPort();
        SendEntryToHardware(Value(-1, 1, away)); // STATE true; nothing listens yet
        ASSERT_TRUE(HoldsHeldCall("KEQ0000001:1", "STATE"));
        NoteCentralReport("KEQ0000001:1", "STATE", XmlRpcValue(reported)); // as the served "event" does

        XmlRpc::XmlRpcServer back;
        RpcTest::FunctionMethod backSetValue{
            "setValue", &back, [](XmlRpcValue&, XmlRpcValue& result) { result = XmlRpcValue(""); }};
        back.setListenAddress("127.0.0.1");
        ASSERT_TRUE(back.bindAndListen(away));
        std::atomic<bool> up{true};
        std::thread serving([&] {
            while (up.load())
                back.serverWork(20);
        });
        SendHeldCalls();
        up = false;
        serving.join();
        EXPECT_FALSE(HoldsHeldCall("KEQ0000001:1", "STATE"));
        const std::string called =
            "setValue KEQ0000001:1 STATE -> 127.0.0.1:" + std::to_string(away) + " (the central)";
        EXPECT_EQ(count("Device call delivered after "), reported ? 2u : 1u) << Log();
        EXPECT_EQ(
            count("Held device call overwrote a reported value: the device reported false, the held call "
                  "wrote true: " +
                  called + "\n"),
            reported ? 0u : 1u)
            << Log();
    }
    EXPECT_EQ(count("overwrote"), 1u) << Log();
}

TEST(InitInterfaceId, ByInterfacePortAndRegistration) {
    TInterfaceInfo ccu;
    ccu.Name = "CCU";
    EXPECT_EQ(InitInterfaceId(nullptr, 2010, true), "80");
    EXPECT_EQ(InitInterfaceId(&ccu, 2001, true), "CCU_71");
    EXPECT_EQ(InitInterfaceId(&ccu, 2000, true), "CCU_70");
    EXPECT_EQ(InitInterfaceId(&ccu, 2000, false), "");
}

// A "PONG" proves the registration only with the look's token and from the
// central's host: another loopback address, a guessed or a spent token counts
// for nothing; tokens are random, not a count one could follow.
TEST(PingToken, OnlyTheTokenFromTheCentralsHostCounts) {
    const std::string token = NewPingToken();
    const std::string next = NewPingToken();
    ASSERT_NE(token, next);
    EXPECT_GE(token.size(), 32u);
    ExpectPong(token, {"127.0.0.1"});
    NotePong(token, "127.0.0.2");           // another host
    NotePong(token + "0", "127.0.0.1");     // a guessed token
    NotePong(next, "127.0.0.1");            // a token no look waits for
    NotePong(token, "");                    // no caller
    EXPECT_FALSE(AwaitPong(token, 0));

    ExpectPong(token, {"127.0.0.1"});
    NotePong(token, "127.0.0.1");
    EXPECT_TRUE(AwaitPong(token, 0));
    NotePong(token, "127.0.0.1"); // spent: forgotten after the wait
    EXPECT_FALSE(AwaitPong(token, 0));
}

// A "PONG" that comes after its look stopped waiting is noted for the look's
// target with how late it came (from another thread, as the I/O thread
// notes it), from the central's host only; the next look's token ends it.
TEST(PingToken, ALatePongIsNotedWithHowLateItCame) {
    const std::string target = "127.0.0.1:41999";
    const std::string token = NewPingToken();
    ExpectPong(token, {"127.0.0.1"}, target);
    EXPECT_FALSE(AwaitPong(token, 20));
    EXPECT_EQ(TakeLatePong(target), std::nullopt);
    std::thread ioThread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        NotePong(token, "127.0.0.2"); // another host: nothing
        NotePong(token, "127.0.0.1");
    });
    ioThread.join();
    const std::optional<int> late = TakeLatePong(target);
    ASSERT_TRUE(late.has_value());
    EXPECT_GE(*late, 50);
    EXPECT_EQ(TakeLatePong(target), std::nullopt); // taken

    // The next look's token: the one before is no longer noted.
    const std::string first = NewPingToken();
    ExpectPong(first, {"127.0.0.1"}, target);
    EXPECT_FALSE(AwaitPong(first, 0));
    const std::string second = NewPingToken();
    ExpectPong(second, {"127.0.0.1"}, target);
    NotePong(first, "127.0.0.1");
    EXPECT_EQ(TakeLatePong(target), std::nullopt);
    NotePong(second, "127.0.0.1");
    EXPECT_TRUE(AwaitPong(second, 0));
}

// The voluntary context switches of a thread so far (its sleeps).
long VoluntarySwitches(pid_t thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
    return -1;
}

// A call waiting for a silent peer and a look waiting for its "PONG" sleep in
// the kernel until the quit's limit (not waking every few milliseconds to
// look at it), and both end once the quit gives calls up, the limit set on
// another thread.
TEST(QuitLimit, WaitingCallsSleepUntilTheQuitGivesThemUp) {
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    std::atomic<pid_t> callThread{0}, pongThread{0};
    std::atomic<int> ended{0};
    TOutgoingCallResult result = TOutgoingCallResult::Ok;
    bool came = true;
    std::thread call([&] {
        callThread = static_cast<pid_t>(::gettid());
        result = CallPeer("127.0.0.1:" + std::to_string(silent.port()), "getValue", XmlRpc::Params({"A:1", "STATE"}));
        ++ended;
    });
    std::thread look([&] {
        pongThread = static_cast<pid_t>(::gettid());
        const std::string token = NewPingToken();
        ExpectPong(token, {"127.0.0.1"});
        came = AwaitPong(token, 60000);
        ++ended;
    });
    while (callThread == 0 || pongThread == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // both wait by now
    const long callBefore = VoluntarySwitches(callThread), pongBefore = VoluntarySwitches(pongThread);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A 20 ms slice would be about 50 wake-ups in that second.
    EXPECT_LT(VoluntarySwitches(callThread) - callBefore, 10);
    EXPECT_LT(VoluntarySwitches(pongThread) - pongBefore, 10);
    EXPECT_EQ(ended.load(), 0);
    GiveUpPeerCallsAfter(50);
    call.join();
    look.join();
    AllowPeerCalls();
    EXPECT_EQ(result, TOutgoingCallResult::Failed);
    EXPECT_FALSE(came);
}

} // namespace
