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

// A caller on a kept-alive connection from an address: one call after another
// on the same connection, and whether the engine ever closed it.
class TKeptCaller {
public:
    TKeptCaller(std::string source, int port, std::string call)
        : source_(std::move(source)), port_(port), call_(RpcTest::httpPost(std::move(call))) {}
    // One call on the kept connection (made at the first); false when it was not
    // answered on it.
    bool Call() {
        if (!socket_.valid()) {
            if (made_) return false;
            made_ = true;
            socket_ = ConnectFrom(source_, port_);
            if (!socket_.valid()) return false;
        }
        if (!socket_.sendAll(call_)) {
            closed_ = true;
            return false;
        }
        const std::string answer = socket_.receiveMessage(10000);
        if (answer.rfind("HTTP/1.1 200", 0) != 0 || answer.find("<fault>") != std::string::npos) {
            closed_ = closed_ || answer.empty();
            return false;
        }
        return true;
    }
    bool Closed() const { return closed_; }

private:
    std::string source_;
    int port_;
    std::string call_;
    Socket socket_;
    bool made_ = false;
    bool closed_ = false;
};

// 64 connections from the address of a proved client (another program on her PC,
// a host behind her router) that pipeline calls and never read an answer, beside
// 64 such connections from a stranger: the kept-alive connections of a local
// program, of the central and of another proved client are never closed, and
// each of their calls is answered; the address with rights holds its share, its
// connections beyond it closed and reopened.
TEST_F(StrangerPlaces, AnAddressWithRightsHoldsItsShareOfThePlaces) {
    std::string reply = SignOn(kAnna, 3100);
    ASSERT_EQ(Prove(kAnna, reply, "anna", Home::kAnnaPassword), "Wohnen:1&Keller:0");
    const std::string bertAddress = "127.0.3.2";
    reply = SignOn(bertAddress, 3100);
    ASSERT_EQ(Prove(bertAddress, reply, "bert", Home::kBertPassword), "");

    std::string pipeline;
    for (int i = 0; i < 8000; ++i)
        pipeline += RpcTest::binRequest("system.listMethods", {});
    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0};
    std::vector<std::thread> attackers;
    for (const char* from : {kAnna, "127.0.1.1"})
        attackers.emplace_back([&, from = std::string(from)] {
            std::vector<Socket> held(64);
            while (!stop) {
                for (Socket& s : held) {
                    if (!ClosedByEngine(s)) continue;
                    const bool again = s.valid();
                    s = ConnectFrom(from, port);
                    if (!s.valid()) continue;
                    if (again && from == kAnna) ++reopened;
                    ::send(s.fd(), pipeline.data(), pipeline.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                std::this_thread::sleep_for(100ms);
            }
        });
    const std::string read = RpcTest::methodCall(
        "getvarvali", "<params><param><value><i4>" + std::to_string(Home::kTemperatur) + "</i4></value></param></params>");
    const std::string event = RpcTest::methodCall(
        "event", "<params><param><value>BidCos-RF</value></param><param><value>ABC0012345:1</value></param>"
                 "<param><value>STATE</value></param><param><value><boolean>1</boolean></value></param></params>");
    TKeptCaller local("127.0.0.1", port, read), central(kCentral, port, event), bert(bertAddress, port, read);
    int answered[3] = {};
    TKeptCaller* callers[3] = {&local, &central, &bert};
    for (int i = 0; i < 3; ++i)
        answered[i] += callers[i]->Call(); // each kept connection made before the flood fills the places
    std::this_thread::sleep_for(3s);    // every pipelined answer waits, past the stall grace
    for (int round = 1; round < kRounds; ++round) {
        for (int i = 0; i < 3; ++i)
            answered[i] += callers[i]->Call();
        std::this_thread::sleep_for(250ms);
    }
    stop = true;
    for (std::thread& attacker : attackers)
        attacker.join();
    const char* names[3] = {"local program", "central", "other proved client"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answered[i], kRounds) << names[i];
        EXPECT_FALSE(callers[i]->Closed()) << names[i];
    }
    EXPECT_GT(reopened.load(), 0) << "connections beyond the address's share were closed";
    RecordProperty("ReopenedBeyondShare", std::to_string(reopened.load()));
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

