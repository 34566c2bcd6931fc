// What one stranger address cannot take from callers with rights and from newcomers
// (callers from 127.0.1.x and 127.0.2.x stand in for other hosts): connections that
// never read their answers hold no place another needs, and bare headers hold no
// budget a sign-on needs. The engine runs as a process over loopback, in a project
// with users and a central at 127.0.4.1.

#include "engine/rpc/tests/RemoteCaller.h"
#include "testsupport/ClientHome.h"

#include "common/xmlrpc/XmlRpcParams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Home = testproject::ClientHome;
using RemoteCaller::CallFrom;
using RemoteCaller::ConnectFrom;
using RpcTest::Socket;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;
using namespace std::chrono_literals;

constexpr const char* kCentral = "127.0.4.1";
constexpr const char* kAnna = "127.0.3.1";

class StrangerPlaces : public RemoteCaller::SignOnTest {
protected:
    void SetUp() override {
        Home home(port, true);
        home.home.project.config.centralAddress = kCentral;
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), home.home.project, {}, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(StartEngine(engineFile));
    }
    // A sign-on of a newcomer from source that is told a slot and a challenge.
    bool ToldASlot(const std::string& source, int callbackPort) {
        const std::string reply = SignOn(source, callbackPort);
        return !reply.empty() && reply[0] >= '0' && reply[0] <= '7' && reply.find("@CHL:") != std::string::npos;
    }
    // A call from source answered without a fault.
    bool Answered(const std::string& source, const std::string& method, const XmlRpcValue& params) {
        bool fault = true;
        const XmlRpcValue answer = CallFrom(source, port, method, params, &fault);
        return !fault && !(answer.type() == XmlRpc::XmlRpcValueType::String &&
                           (answer.getString() == "no connection" || answer.getString() == "not sent" ||
                            answer.getString().rfind("no answer", 0) == 0));
    }

    fs::path engineFile = folder.path() / "places.QVP";
    static constexpr int kRounds = 20;
    struct TRounds {
        int local = 0, central = 0, proved = 0, newcomers = 0;
    };
    // kRounds rounds, a quarter second apart, of a local call, a central's event, a
    // proved user's read and a newcomer's sign-on: how many of each were answered.
    TRounds RoundsOfCallersWithRights() {
        TRounds answered;
        for (int round = 0; round < kRounds; ++round) {
            answered.local += Answered("127.0.0.1", "getvarvali", Params({Home::kTemperatur}));
            answered.central += Answered(kCentral, "event", Params({"BidCos-RF", "ABC0012345:1", "STATE", true}));
            answered.proved += Answered(kAnna, "getvarvali", Params({Home::kTemperatur}));
            answered.newcomers += ToldASlot("127.0.2." + std::to_string(1 + round), 3100);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return answered;
    }
};

// 64 connections from one stranger address, each sending 8,000 Bin requests in one
// go and never reading an answer, reopened as they are closed: a local program, the
// central's events, a proved user's reads and the sign-ons of newcomers are all
// answered beside them.
TEST_F(StrangerPlaces, ConnectionsThatNeverReadTheirAnswersHoldNoPlaceOthersNeed) {
    // anna proves herself before the attack.
    const std::string reply = SignOn(kAnna, 3100);
    ASSERT_EQ(Prove(kAnna, reply, "anna", Home::kAnnaPassword), "Wohnen:1&Keller:0");

    std::string pipeline;
    for (int i = 0; i < 8000; ++i)
        pipeline += RpcTest::binRequest("system.listMethods", {});
    std::atomic<bool> stop{false};
    std::atomic<int> opened{0};
    std::thread attacker([&] {
        std::vector<Socket> held(64);
        while (!stop) {
            for (Socket& s : held) {
                if (s.valid() && !s.peerClosed(0)) continue;
                s = ConnectFrom("127.0.1.1", port);
                if (!s.valid()) continue;
                ++opened;
                ::send(s.fd(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            std::this_thread::sleep_for(200ms);
        }
    });
    std::this_thread::sleep_for(3s); // every answer waits, past the stall grace
    const auto [local, central, proved, newcomers] = RoundsOfCallersWithRights();
    stop = true;
    attacker.join();
    EXPECT_EQ(local, kRounds);
    EXPECT_EQ(central, kRounds);
    EXPECT_EQ(proved, kRounds);
    EXPECT_EQ(newcomers, kRounds);
    EXPECT_GT(opened.load(), 16) << "the attacker's connections were closed and reopened";
    RecordProperty("AttackerConnections", std::to_string(opened.load()));
}

// The engine closed the connection (or it was never made).
bool ClosedByEngine(const Socket& s) {
    if (!s.valid()) return true;
    pollfd p{s.fd(), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// 100 stranger addresses with 16 connections each, every one sending calls for the
// server thread one behind the other (XML "comdravix" 10, Bin "system.listMethods")
// and never reading an answer, reopened as they are closed: a local program, the
// central's events, a proved user's reads and the sign-ons of newcomers are answered
// beside them, and the engine's memory stays bounded.
TEST_F(StrangerPlaces, AFloodOfCallsForTheServerThreadLeavesTheKeptPlacesKept) {
    const std::string reply = SignOn(kAnna, 3100);
    ASSERT_EQ(Prove(kAnna, reply, "anna", Home::kAnnaPassword), "Wohnen:1&Keller:0");

    std::string xmlCalls, binCalls;
    const std::string command = RpcTest::httpPost(RpcTest::methodCall(
        "comdravix", "<params><param><value><i4>10</i4></value></param><param><value><string></string></value>"
                     "</param></params>"));
    for (int i = 0; i < 200; ++i)
        xmlCalls += command;
    for (int i = 0; i < 2000; ++i)
        binCalls += RpcTest::binRequest("system.listMethods", {});
    constexpr int kAddresses = 100, kPerAddress = 16, kAttackers = 4;
    std::atomic<bool> stop{false};
    std::atomic<int> opened{0};
    std::vector<std::thread> attackers;
    for (int a = 0; a < kAttackers; ++a) {
        attackers.emplace_back([&, a] {
            std::vector<std::pair<std::string, Socket>> held;
            for (int i = a; i < kAddresses; i += kAttackers)
                for (int c = 0; c < kPerAddress; ++c)
                    held.emplace_back("127.1.0." + std::to_string(1 + i), Socket());
            while (!stop) {
                for (std::size_t i = 0; i < held.size() && !stop; ++i) {
                    auto& [from, s] = held[i];
                    if (!ClosedByEngine(s)) continue;
                    s = ConnectFrom(from, port);
                    if (!s.valid()) continue;
                    ++opened;
                    const std::string& calls = i % 2 == 0 ? xmlCalls : binCalls;
                    ::send(s.fd(), calls.data(), calls.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    std::this_thread::sleep_for(3s);
    const auto [local, central, proved, newcomers] = RoundsOfCallersWithRights();
    const long peakKb = EngineTest::StatusKb(engine.pid(), "VmHWM");
    stop = true;
    for (std::thread& attacker : attackers)
        attacker.join();
    EXPECT_EQ(local, kRounds);
    EXPECT_EQ(central, kRounds);
    EXPECT_EQ(proved, kRounds);
    EXPECT_GE(newcomers, kRounds - 1) << "a newcomer may meet the moment its address is judged";
    if (EngineTest::kResidentSizeTells) {
        EXPECT_LT(peakKb, 100 * 1024);
    }
    EXPECT_GT(opened.load(), 2 * 64) << "the attackers' connections were closed and reopened";
    RecordProperty("AttackerConnections", std::to_string(opened.load()));
    RecordProperty("PeakResidentKb", std::to_string(peakKb));
    RecordProperty("NewcomersToldASlot", std::to_string(newcomers));
}

// Bare headers from two strangers, announcing 16 MiB (refused at once) or 8 MiB (the
// most a connection may hold: counted as the body arrives, so nothing) and held open:
// the sign-ons of a new stranger are each told a slot.
TEST_F(StrangerPlaces, BareHeadersHoldNothingASignOnNeeds) {
    for (const std::size_t announced : {std::size_t{16} << 20, std::size_t{8} << 20}) {
        const std::string head = "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nContent-length: " +
                                 std::to_string(announced) + "\r\n\r\n";
        std::vector<Socket> headers;
        for (const char* from : {"127.0.1.1", "127.0.1.2"}) {
            headers.push_back(ConnectFrom(from, port));
            ASSERT_TRUE(headers.back().valid());
            headers.back().sendAll(head);
        }
        int told = 0;
        for (int i = 0; i < 10; ++i)
            told += ToldASlot("127.0.2.1", 3100 + i);
        EXPECT_EQ(told, 10) << announced;
        for (Socket& s : headers) { // 16 MiB: refused with "503"; 8 MiB: still open
            if (announced > (8u << 20))
                EXPECT_EQ(s.receiveSome(5000).rfind("HTTP/1.1 503", 0), 0u);
            else
                EXPECT_FALSE(s.peerClosed(100));
        }
    }
}

} // namespace

