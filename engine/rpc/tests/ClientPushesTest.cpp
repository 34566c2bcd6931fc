// What the signed-on clients receive from the output sender and the pushes,
// with clients as small servers on loopback.

#include "engine/rpc/outgoing/ClientPushes.h"
#include "testsupport/RpcTestSupport.h"
#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcHttp.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/core/output/VisuQueues.h"
#include "engine/rpc/outgoing/OutputSender.h"
#include "engine/rpc/outgoing/OutgoingCall.h"
#include "engine/rpc/served/VisuClientSlots.h"

#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using XmlRpc::XmlRpcValue;

// A client's callback server: records "setvisuval" and "objevent" as "index|text" lines.
class RecordingClient {
public:
    // path: when given, the one request path served (as the library's callback
    // server after a sign-on with a token).
    explicit RecordingClient(const std::string& path = {}) {
        if (!path.empty()) {
            XmlRpc::BrowserGuard guard;
            guard.paths = {path};
            server_.setBrowserGuard(std::move(guard));
        }
        started_ = thread_.start();
    }
    int port() const { return thread_.port(); }
    bool started() const { return started_; }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    bool waitForCount(size_t n) const {
        return RpcTest::waitFor([&] { return calls().size() >= n; }, 10000);
    }

private:
    void Record(const std::string& line) {
        std::lock_guard lock(mutex_);
        calls_.push_back(line);
    }
    XmlRpc::XmlRpcServer server_;
    RpcTest::FunctionMethod visu_{"setvisuval", &server_, [this](XmlRpcValue& p, XmlRpcValue& r) {
                                      Record(std::to_string(p[0].getInt()) + "|" + p[1].getString());
                                      r = "";
                                  }};
    RpcTest::FunctionMethod event_{"objevent", &server_, [this](XmlRpcValue& p, XmlRpcValue& r) {
                                       Record(p[0].getString() + "|" + p[1].getString());
                                       r = "";
                                   }};
    RpcTest::ServerThread thread_{server_};
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    bool started_ = false;
};

class ClientPushesTest : public ::testing::Test {
protected:
    void SetUp() override {
        NoHardware = true;
        ResetVisuClientSlots();
        AllocOutputQueue(64);
        clientsInUse.emplace(clients);
        std::unique_lock lock(EngineLock);
        for (int i = 0; i < 6; ++i) {
            auto object = std::make_unique<TRtObject>();
            object->Index = i;
            object->Name = "OBJ" + std::to_string(i);
            object->VI = 1;
            ObjTable.push_back(std::move(object));
        }
        auto device = std::make_unique<TRtDevice>();
        device->Owner = ObjTable[5].get();
        DevTable.push_back(std::move(device));
        AllocVisuQueues(6);
    }
    void TearDown() override {
        StopDeviceCallThread();
        StopClientSenders();
        ResetVisuClientSlots();
        FreeEngineTables();
        FreeQueues();
        clientsInUse.reset();
        DeviceStatusChanged = false;
        NoHardware = false;
    }
    // The engine's services with the signed-on clients counted.
    class TClientCountServices final : public TNoEngineServices {
    public:
        int VisuClientCount() override { return ActiveVisuClientCount(); }
    };
    TClientCountServices clients;
    std::optional<TEngineServicesInUse> clientsInUse;
    static void SignOn(int slot, int port, char kind = 'V') {
        std::lock_guard lock(VisuClientLock);
        VisuClientSlots[slot] = {};
        VisuClientSlots[slot].Address = "127.0.0.1";
        VisuClientSlots[slot].Port = port;
        VisuClientSlots[slot].Active = true;
        VisuClientSlots[slot].Kind = kind;
        VisuClientSlots[slot].Source = "127.0.0.1";
        ++VisuClientCount;
    }
    static void QueueOutput(int object, TRtValue value, std::uint8_t source = 1,
                            std::uint8_t sendMode = smWrite) {
        while (!OutputQueue.TakeBusy())
            std::this_thread::yield();
        const int next = OutputQueue.LastIndex.load() + 1;
        TQueueEntry& e = OutputQueue.Entries[next];
        e = TQueueEntry();
        e.Index = object;
        e.EntryKind = source;
        e.SendMode = sendMode;
        e.Value = std::move(value);
        OutputQueue.LastIndex.store(next);
        OutputQueue.ReleaseBusy();
    }
    static bool SlotActive(int slot) {
        std::lock_guard lock(VisuClientLock);
        return VisuClientSlots[slot].Active;
    }
};

TEST_F(ClientPushesTest, OutputEntriesReachEveryLiveClientAsTheirKindWants) {
    RecordingClient live, other;
    ASSERT_TRUE(live.started() && other.started());
    SignOn(0, 1); // nothing answers on port 1
    SignOn(1, live.port());
    SignOn(2, other.port(), 'A');
    auto text = [](std::string t) { return TRtValue::MakeText(std::move(t)); };
    TRtValue five = TRtValue::MakeInt(5);
    five.Text = "5";
    QueueOutput(1, text("Hallo"));
    QueueOutput(2, five, 2); // reported by the device itself: clients only
    TRtValue thermostat = TRtValue::MakeDouble(21.5);
    thermostat.Text = "21.5%45%20.3";
    QueueOutput(3, thermostat, 1, smMultiPart);
    QueueOutput(-1, text("never"));       // from QueueOutputValue: hardware only
    QueueOutput(4, TRtValue::MakeInt(1)); // no value text
    sendOutputQueue();
    EXPECT_TRUE(OutputQueue.Empty());
    ASSERT_TRUE(WaitClientPushesSent(std::chrono::seconds(10)));
    EXPECT_FALSE(SlotActive(0)); // dormant after its first failure
    EXPECT_EQ(live.calls(), (std::vector<std::string>{"1|D\"Hallo\"", "2|D5", "3|D\"21.5%45%20.3\""}));
    EXPECT_EQ(other.calls(), (std::vector<std::string>{"OBJ1|\"Hallo\"", "OBJ2|5", "OBJ3|\"21.5%45%20.3\""}));
}

// Each slot's pushes use the path its sign-on gave; a push on another path is
// refused by a client that asks for one, and its slot goes dormant.
TEST_F(ClientPushesTest, PushesUseTheSlotsPath) {
    const std::string path = "/0123456789abcdef0123456789abcdef";
    RecordingClient guarded(path), plain, misled(path);
    ASSERT_TRUE(guarded.started() && plain.started() && misled.started());
    SignOn(0, guarded.port());
    SignOn(1, plain.port());
    SignOn(2, misled.port());
    {
        std::lock_guard lock(VisuClientLock);
        VisuClientSlots[0].PushPath = path;
    }
    for (const TClientTarget& target : ActiveClientTargets())
        rpcSetVisuVal("IHallo", -1, target);
    ASSERT_TRUE(WaitClientPushesSent(std::chrono::seconds(10)));
    EXPECT_EQ(guarded.calls(), (std::vector<std::string>{"-1|IHallo"}));
    EXPECT_EQ(plain.calls(), (std::vector<std::string>{"-1|IHallo"}));
    EXPECT_TRUE(misled.calls().empty());
    EXPECT_TRUE(SlotActive(0));
    EXPECT_TRUE(SlotActive(1));
    EXPECT_FALSE(SlotActive(2));
}

TEST_F(ClientPushesTest, VisibilityInfoTextsDeviceStatesAndTheEnd) {
    RecordingClient client;
    ASSERT_TRUE(client.started());
    SignOn(3, client.port());
    {
        std::shared_lock lock(EngineLock);
        SetObjectVisibility(*ObjTable[2], 0);
        ASSERT_EQ(QueueVisibilityChange(*ObjTable[2]), TVisuAppend::Queued);
        DevTable[0]->StatusBits = 4;
        DevTable[0]->StatusChanged = 1;
    }
    ASSERT_EQ(QueueVisuText("PL=Guten Morgen"), TVisuAppend::Queued);
    DeviceStatusChanged = true;
    PushClientChanges();
    PushClientChanges(); // nothing new: nothing sent twice
    ASSERT_TRUE(WaitClientPushesSent(std::chrono::seconds(10)));
    EXPECT_EQ(client.calls(), (std::vector<std::string>{"2|VVI=0", "-1|IPL=Guten Morgen", "5|SDS=4"}));
    pushEngineEnd();
    ASSERT_TRUE(WaitClientPushesSent(std::chrono::seconds(10)));
    EXPECT_EQ(client.calls().back(), "-2|IE");
    EXPECT_EQ(ActiveVisuClientCount(), 0);
    EXPECT_EQ(CurrentVisuClientCount(), 0);
    std::lock_guard lock(VisuClientLock);
    EXPECT_EQ(VisuClientSlots[3].Port, 0);
}

// In a project with users: a slot whose user proved a password with rights
// to some views hears of their objects only (values, visibility, device
// states) and of every info text and the end; a slot without a proved user
// hears nothing, not even the end, and is freed all the same.
TEST_F(ClientPushesTest, AUserHearsOnlyOfItsObjectsAndAnUnprovedSlotOfNothing) {
    RecordingClient limited, unproved;
    ASSERT_TRUE(limited.started() && unproved.started());
    SignOn(3, limited.port());
    SignOn(4, unproved.port());
    {
        std::lock_guard lock(VisuClientLock);
        auto objects = std::make_shared<std::vector<bool>>(6, false);
        (*objects)[1] = (*objects)[5] = true;
        VisuClientSlots[3].NeedsUser = VisuClientSlots[3].UserChecked = true;
        VisuClientSlots[3].PushObjects = objects;
        VisuClientSlots[4].NeedsUser = true;
    }
    {
        std::shared_lock lock(EngineLock);
        SetObjectVisibility(*ObjTable[2], 0); // not one of the user's
        ASSERT_EQ(QueueVisibilityChange(*ObjTable[2]), TVisuAppend::Queued);
        DevTable[0]->StatusBits = 4; // its owner, object 5, is
        DevTable[0]->StatusChanged = 1;
    }
    ASSERT_EQ(QueueVisuText("PL=Guten Morgen"), TVisuAppend::Queued);
    DeviceStatusChanged = true;
    TRtValue one = TRtValue::MakeInt(1), two = TRtValue::MakeInt(2);
    one.Text = "1";
    two.Text = "2";
    QueueOutput(1, one);
    QueueOutput(2, two);
    sendOutputQueue();
    PushClientChanges();
    ASSERT_TRUE(WaitClientPushesSent(std::chrono::seconds(10)));
    EXPECT_EQ(limited.calls(), (std::vector<std::string>{"1|D1", "-1|IPL=Guten Morgen", "5|SDS=4"}));
    pushEngineEnd();
    ASSERT_TRUE(WaitClientPushesSent(std::chrono::seconds(10)));
    EXPECT_EQ(limited.calls().back(), "-2|IE");
    EXPECT_TRUE(unproved.calls().empty());
    EXPECT_EQ(ActiveVisuClientCount(), 0);
}

// The execution thread fills the output queue and the client queues while
// the main thread's sender and pushes drain them: every entry arrives once.
TEST_F(ClientPushesTest, SenderAndPushesRunBesideTheStatementsThread) {
    constexpr int kEntries = 120;
    RecordingClient client;
    ASSERT_TRUE(client.started());
    SignOn(0, client.port());
    std::atomic<bool> done{false};
    std::thread statements([&] {
        for (int i = 0; i < kEntries; ++i) {
            TRtValue v = TRtValue::MakeInt(i);
            v.Text = std::to_string(i);
            while (OutputQueue.LastIndex.load() >= OutputQueue.Capacity() - 2)
                std::this_thread::yield();
            QueueOutput(1, v);
            if (i % 10 == 0) {
                while (QueueVisuText("SW=" + std::to_string(i)) != TVisuAppend::Queued)
                    std::this_thread::yield();
                std::shared_lock lock(EngineLock);
                SetObjectVisibility(*ObjTable[2], static_cast<std::uint8_t>(i & 1));
                QueueVisibilityChange(*ObjTable[2]);
            }
        }
        done = true;
    });
    while (!done.load() || !OutputQueue.Empty() || VisuTextsPending() || VisibilityChangesPending()) {
        if (!OutputQueue.Empty() && !OutputQueue.IsBusy()) sendOutputQueue();
        PushClientChanges();
    }
    statements.join();
    ASSERT_TRUE(WaitClientPushesSent(std::chrono::seconds(30)));
    int values = 0, texts = 0;
    for (const std::string& call : client.calls()) {
        if (call.rfind("1|D", 0) == 0) {
            EXPECT_EQ(call, "1|D" + std::to_string(values++));
        }
        if (call.rfind("-1|ISW=", 0) == 0) ++texts;
    }
    EXPECT_EQ(values, kEntries);
    EXPECT_EQ(texts, kEntries / 10);
}

// A client's callback server written by hand: answers each push; keep: on one
// connection while the sender keeps it open, else one push per connection,
// closing it after the answer with or without saying so first.
class HandClient {
public:
    enum class Mode { Keep, CloseSaid, CloseUnsaid };
    explicit HandClient(Mode mode)
        : peer_([this, mode](RpcTest::Socket& connection, int) {
              for (;;) {
                  const std::string request = connection.receiveMessage(10000);
                  if (request.find("</methodCall>") == std::string::npos) return;
                  ++requests_;
                  const std::string body = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>"
                                           "<value></value></param></params></methodResponse>\r\n";
                  connection.sendAll(std::string("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n") +
                                     (mode == Mode::CloseSaid ? "Connection: close\r\n" : "") +
                                     "Content-length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
                  if (mode != Mode::Keep) return;
              }
          }) {}
    int port() const { return peer_.port(); }
    int connections() const { return peer_.connections(); }
    int requests() const { return requests_; }

private:
    std::atomic<int> requests_{0};
    RpcTest::ScriptedPeer peer_;
};

// The pushes to a client go over one kept-alive connection; a client that
// closes after each answer (saying so or not) still gets every push, on a
// connection of its own each.
TEST_F(ClientPushesTest, PushesKeepTheirConnectionAliveAndSurviveAClientThatClosesEach) {
    constexpr int kPushes = 6;
    const std::vector<HandClient::Mode> modes = {HandClient::Mode::Keep, HandClient::Mode::CloseSaid,
                                                 HandClient::Mode::CloseUnsaid};
    for (const HandClient::Mode mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        HandClient client(mode);
        ResetVisuClientSlots();
        SignOn(0, client.port());
        for (int i = 0; i < kPushes; ++i) {
            for (const TClientTarget& target : ActiveClientTargets())
                rpcSetVisuVal("D" + std::to_string(i), 1, target);
            // One after the other, so a closing client has closed before the next push.
            ASSERT_TRUE(WaitClientPushesSent(std::chrono::seconds(10)));
        }
        EXPECT_TRUE(RpcTest::waitFor([&] { return client.requests() == kPushes; }));
        EXPECT_TRUE(SlotActive(0));
        EXPECT_EQ(client.connections(), mode == HandClient::Mode::Keep ? 1 : kPushes);
        StopClientSenders(); // closes the kept connection
    }
}

// A client that accepts the connection and never answers holds up only its
// own pushes: the other client gets every value at once and in order, and a
// quit gives the silent call up.
TEST_F(ClientPushesTest, AClientThatNeverAnswersHoldsUpNoOther) {
    int silentPort = 0;
    const RpcTest::Socket silent = RpcTest::Socket::listenOn(silentPort);
    ASSERT_TRUE(silent.valid());
    RecordingClient live;
    ASSERT_TRUE(live.started());
    SignOn(0, silentPort);
    SignOn(1, live.port());
    constexpr int kValues = 20;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kValues; ++i) {
        TRtValue v = TRtValue::MakeInt(i);
        v.Text = std::to_string(i);
        QueueOutput(1, v);
        sendOutputQueue();
    }
    ASSERT_TRUE(live.waitForCount(kValues));
    // Far below the reply limit the silent call waits for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(PeerReplyTimeout() / 2));
    std::vector<std::string> expected;
    for (int i = 0; i < kValues; ++i)
        expected.push_back("1|D" + std::to_string(i));
    EXPECT_EQ(live.calls(), expected);
    EXPECT_TRUE(SlotActive(0)); // its first call still waits for the answer

    const auto quitAt = std::chrono::steady_clock::now();
    GiveUpPeerCallsAfter(50);
    StopClientSenders();
    AllowPeerCalls();
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, std::chrono::milliseconds(PeerReplyTimeout() / 4));
}

// A visualisation client's callback server that counts the requests it gets
// and holds its first push until let go; one that does not know
// "system.multicall" (as a library other than ours might) refuses it.
class BatchingClient {
public:
    explicit BatchingClient(bool knowsMulticall) {
        if (!knowsMulticall)
            refuse_ = std::make_unique<RpcTest::FunctionMethod>(
                "system.multicall", &server_, [](XmlRpcValue&, XmlRpcValue&) {
                    throw XmlRpc::XmlRpcException("system.multicall: unknown method name", -1);
                });
        started_ = thread_.start();
    }
    ~BatchingClient() { letGo(); }
    int port() const { return thread_.port(); }
    bool started() const { return started_; }
    int requests() const { return server_.requests.load(); }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    bool waitHolding() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return holding_; });
    }
    void letGo() {
        std::lock_guard lock(mutex_);
        free_ = true;
        changed_.notify_all();
    }

private:
    class CountingServer : public XmlRpc::XmlRpcServer {
    public:
        std::string browserRefusal(const XmlRpc::Http::Header& header) const override {
            ++requests;
            return XmlRpcServer::browserRefusal(header);
        }
        mutable std::atomic<int> requests{0};
    };
    CountingServer server_;
    RpcTest::FunctionMethod visu_{"setvisuval", &server_, [this](XmlRpcValue& p, XmlRpcValue& r) {
                                      std::unique_lock lock(mutex_);
                                      holding_ = true;
                                      changed_.notify_all();
                                      changed_.wait(lock, [&] { return free_; });
                                      calls_.push_back(std::to_string(p[0].getInt()) + "|" + p[1].getString());
                                      r = "";
                                  }};
    std::unique_ptr<RpcTest::FunctionMethod> refuse_;
    RpcTest::ServerThread thread_{server_};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool free_ = false;
    std::vector<std::string> calls_;
    bool started_ = false;
};

// Pushes that wait for a visualisation client while its call is out reach it
// in one "system.multicall", in order; a client that refuses the multicall
// gets each of them on its own and stays signed on.
TEST_F(ClientPushesTest, WaitingPushesGoTogetherInOrderOrOneByOneToAClientThatRefusesTheMulticall) {
    constexpr int kValues = 10;
    for (const bool knowsMulticall : {true, false}) {
        SCOPED_TRACE(knowsMulticall ? "knows system.multicall" : "refuses system.multicall");
        BatchingClient client(knowsMulticall);
        ASSERT_TRUE(client.started());
        ResetVisuClientSlots();
        SignOn(0, client.port());
        std::vector<std::string> expected;
        for (int i = 0; i < kValues; ++i) {
            expected.push_back("1|D" + std::to_string(i));
            for (const TClientTarget& target : ActiveClientTargets())
                rpcSetVisuVal("D" + std::to_string(i), 1, target);
            if (i == 0) {
                ASSERT_TRUE(client.waitHolding()); // the rest waits meanwhile
            }
        }
        client.letGo();
        ASSERT_TRUE(WaitClientPushesSent(std::chrono::seconds(10)));
        EXPECT_EQ(client.calls(), expected);
        EXPECT_TRUE(SlotActive(0));
        // the first push, then the rest in one call (refused: that call, then each on its own)
        EXPECT_EQ(client.requests(), knowsMulticall ? 2 : 2 + kValues - 1);
        StopClientSenders();
    }
}

} // namespace
