// The engine lane against the real communication library and a loopback peer: the
// answer comes back on the caller's thread, a silent peer ends at the deadline and
// a call given up keeps the library bound until it has returned.

#include "comm/qt/EngineLane.h"

#include "common/qt/PeerCall.h"
#include "common/qt/tests/waits/QtLoopTestSupport.h"
#include "testsupport/RpcTestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::shared_ptr<SkervilLibrary> BoundLibrary() {
    auto library = std::make_shared<SkervilLibrary>();
    if (library->load(HA_BIN_DIR) != SkervilLibrary::Status::Loaded) return nullptr;
    library->SetCallTimeouts(1000, 1500);
    return library;
}

// A peer that answers "comdravix" with the request's text after delayMs.
struct Peer {
    XmlRpc::XmlRpcServer server;
    std::atomic<int> delayMs{0};
    std::atomic<int> calls{0};
    RpcTest::FunctionMethod method{"comdravix", &server, [this](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
                                       ++calls;
                                       std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
                                       result = XmlRpc::XmlRpcValue("Antwort " + params[1].getString());
                                   }};
    RpcTest::ServerThread thread{server};
};

// Takes connections on 127.0.0.1 and never answers (the kernel's backlog accepts).
struct SilentPeer {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    SilentPeer() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 8) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~SilentPeer() { ::close(fd); }
};

} // namespace

TEST(EngineLane, TheAnswerComesBackOnTheCallersThreadAndTheLaneIsFreeAgain) {
    TestCoreApp();
    auto library = BoundLibrary();
    ASSERT_TRUE(library);
    Peer peer;
    ASSERT_TRUE(peer.thread.start());
    TEngineLane lane(library, nullptr);
    std::vector<bool> busy;
    QObject::connect(&lane, &TEngineLane::busyChanged, [&busy](bool b) { busy.push_back(b); });
    std::optional<EngineAnswer> answer;
    QThread* answeredOn = nullptr;
    const EngineTarget target{QStringLiteral("127.0.0.1"), peer.thread.port()};
    ASSERT_TRUE(lane.command(target, 1110, QStringLiteral("Küche"), 32000, 5s, [&](const EngineAnswer& a) {
        answer = a;
        answeredOn = QThread::currentThread();
    }));
    EXPECT_TRUE(lane.running());
    // one call at a time: a second is refused while the first runs
    EXPECT_FALSE(lane.command(target, 1110, QStringLiteral("x"), 100, 5s, [](const EngineAnswer&) {}));
    ASSERT_TRUE(RunLoopUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->timedOut);
    EXPECT_EQ(answer->result, 1);
    EXPECT_EQ(answer->text, QStringLiteral("Antwort Küche")); // Windows-1252 both ways
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(lane.running());
    // a short buffer cuts the reply, never past it
    answer.reset();
    ASSERT_TRUE(lane.command(target, 1110, QStringLiteral("lang"), 8, 5s, [&](const EngineAnswer& a) { answer = a; }));
    ASSERT_TRUE(RunLoopUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->text, QStringLiteral("Antwort"));
}

TEST(EngineLane, ASilentPeerEndsAtTheDeadlineAndTheGivenUpCallKeepsTheLibrary) {
    TestCoreApp();
    SilentPeer silent;
    ASSERT_GT(silent.port, 0);
    auto library = BoundLibrary();
    ASSERT_TRUE(library);
    std::weak_ptr<SkervilLibrary> weak = library;
    std::optional<EngineAnswer> answer;
    QElapsedTimer clock;
    clock.start();
    {
        TEngineLane lane(library, nullptr);
        library.reset(); // the lane and its calls hold it now
        ASSERT_TRUE(lane.command({QStringLiteral("127.0.0.1"), silent.port}, 200, QString(), 64, 300ms,
                                 [&](const EngineAnswer& a) { answer = a; }));
        ASSERT_TRUE(RunLoopUntil([&] { return answer.has_value(); }));
        EXPECT_TRUE(answer->timedOut);
        EXPECT_EQ(answer->result, SKERVIL_FAILED);
        EXPECT_LT(clock.elapsed(), 5000); // the deadline (generous on a busy machine), not the 15 s reply limit
        // the call still blocks in the library, given up: the lane goes, the library stays
    }
    EXPECT_FALSE(weak.expired());
    // the library's own reply limit ends the call; its worker is joined, the library let go
    ASSERT_TRUE(RunLoopUntil([] { return TPeerCall::givenUpPending() == 0; }, 10000));
    EXPECT_TRUE(RunLoopUntil([&] { return weak.expired(); }, 2000));
}

TEST(EngineLane, ACancelledCallNeverAnswersAndTheNextOneDoes) {
    TestCoreApp();
    auto library = BoundLibrary();
    ASSERT_TRUE(library);
    Peer peer;
    peer.delayMs = 300;
    ASSERT_TRUE(peer.thread.start());
    TEngineLane lane(library, nullptr);
    const EngineTarget target{QStringLiteral("127.0.0.1"), peer.thread.port()};
    int first = 0;
    ASSERT_TRUE(lane.command(target, 1000, QStringLiteral("eins"), 1000, 5s, [&first](const EngineAnswer&) { ++first; }));
    ASSERT_TRUE(RunLoopUntil([&] { return peer.calls.load() == 1; }));
    lane.cancel();
    EXPECT_FALSE(lane.running());
    peer.delayMs = 0;
    std::optional<EngineAnswer> second;
    ASSERT_TRUE(lane.command(target, 1000, QStringLiteral("zwei"), 1000, 5s, [&](const EngineAnswer& a) { second = a; }));
    ASSERT_TRUE(RunLoopUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second->text, QStringLiteral("Antwort zwei"));
    RunLoopFor(500); // the first call's late answer is dropped
    EXPECT_EQ(first, 0);
    ASSERT_TRUE(RunLoopUntil([] { return TPeerCall::givenUpPending() == 0; }, 5000));
}

// What a body leaves for its caller (a derived key, say) in a holder they share is
// read in done; a body given up at the deadline writes only into the holder it
// keeps, which the caller has dropped meanwhile.
TEST(EngineLane, WhatTheBodyLeavesIsReadInDoneAndAGivenUpBodyKeepsItsOwn) {
    TestCoreApp();
    auto library = BoundLibrary();
    ASSERT_TRUE(library);
    TEngineLane lane(library, nullptr);
    for (const bool givenUp : {false, true}) {
        auto holder = std::make_shared<std::string>();
        std::optional<std::string> read;
        bool timedOut = false;
        ASSERT_TRUE(lane.run(
            [holder, givenUp](SkervilLibrary&) {
                if (givenUp) std::this_thread::sleep_for(300ms);
                *holder = std::string(32, 'k');
                return EngineAnswer{false, 1, QString()};
            },
            givenUp ? 30ms : 5s,
            [&, holder](const EngineAnswer& a) {
                timedOut = a.timedOut;
                if (!a.timedOut) read = *holder;
            }));
        holder.reset();
        ASSERT_TRUE(RunLoopUntil([&] { return read.has_value() || timedOut; }));
        EXPECT_EQ(timedOut, givenUp);
        if (!givenUp) {
            EXPECT_EQ(read, std::string(32, 'k'));
        }
    }
    ASSERT_TRUE(RunLoopUntil([] { return TPeerCall::givenUpPending() == 0; }, 5000));
}
