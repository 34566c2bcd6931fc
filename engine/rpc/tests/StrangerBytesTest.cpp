// What callers without rights (here from 127.0.1.x and 127.0.2.x, standing in for
// other hosts the engine does not know) may cost the engine: their request and answer
// bytes share one budget, their multicalls are capped, memory goes back when they
// leave, and a flood of connections closes no connection whose request has arrived,
// while a local program beside them gets every answer.

#include "engine/rpc/tests/RemoteCaller.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/ServedEngineFixture.h"

#include "common/xmlrpc/XmlRpcClient.h"

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

using EngineTest::kResidentSizeTells;
using EngineTest::Params;
using EngineTest::StatusKb;
using RemoteCaller::ConnectFrom;
using RpcTest::Socket;
using StrangerBytes = EngineTest::ServedEngine;
using XmlRpc::XmlRpcValue;

// The i-th of count stranger addresses on the net 127.0.<net>.x.
std::string StrangerAddress(int net, int i) {
    return "127.0." + std::to_string(net) + "." + std::to_string(10 + i);
}

// A local program beside the strangers: a set every 100 ms, each on a kept
// connection and checked, until stopped; counts the calls and the wrong answers.
class LocalSetter {
public:
    explicit LocalSetter(int port)
        : thread_([this, port] {
              XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
              client.setReplyTimeout(60000);
              for (int n = 1; !stop_; ++n) {
                  XmlRpcValue result;
                  const bool answered = client.execute(
                      "setvarbyname", Params({"DIMMER=" + std::to_string(n % 100)}), result);
                  ++calls_;
                  if (!answered || result != Params({1})) ++wrong_;
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          }) {}
    ~LocalSetter() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int Calls() const { return calls_; }
    int Wrong() const { return wrong_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> calls_{0};
    std::atomic<int> wrong_{0};
    std::thread thread_;
};

// One "system.multicall" of count "system.listMethods" as a Bin frame.
std::string ListMethodsMulticall(int count) {
    XmlRpcValue list;
    list.ensureArraySize(count);
    for (int i = 0; i < count; ++i) {
        list[i]["methodName"] = "system.listMethods";
        list[i]["params"].asArray();
    }
    return RpcTest::binRequest("system.multicall", {list.writeBin()});
}

TEST_F(StrangerBytes, MulticallsOfStrangersWhoseAnswersAreNeverReadHoldLittle) {
    // 64 connections from 4 addresses, each a multicall of 10,000 listings (about
    // 7 MB of answer each, were it run), never reading the answer.
    LocalSetter setter(port);
    const std::string request = ListMethodsMulticall(10000);
    std::vector<Socket> strangers;
    for (int i = 0; i < 64; ++i) {
        strangers.push_back(ConnectFrom(StrangerAddress(1, i % 4), port));
        ASSERT_TRUE(strangers.back().valid()) << i;
        strangers.back().sendAll(request);
    }
    // A stranger's small multicall is still run; a large one is refused whole.
    Socket small = ConnectFrom(StrangerAddress(1, 5), port);
    small.sendAll(ListMethodsMulticall(3));
    const std::string answer = small.receiveMessage(60000);
    ASSERT_GE(answer.size(), 8u);
    EXPECT_EQ(answer[3], '\x01') << "a fault";
    EXPECT_NE(answer.find("setvarbyname"), std::string::npos);
    Socket large = ConnectFrom(StrangerAddress(1, 6), port);
    large.sendAll(ListMethodsMulticall(1001));
    EXPECT_NE(large.receiveMessage(60000).find("too many calls (at most 1000 in one request)"),
              std::string::npos);
    // A local program's multicall keeps the general cap.
    Socket local = Socket::connectTo(port);
    local.sendAll(ListMethodsMulticall(2000));
    const std::string localAnswer = local.receiveMessage(60000);
    ASSERT_GE(localAnswer.size(), 8u);
    EXPECT_EQ(localAnswer[3], '\x01') << "a fault";

    std::this_thread::sleep_for(std::chrono::seconds(3)); // the setter beside them
    setter.Stop();
    EXPECT_GE(setter.Calls(), 5);
    EXPECT_EQ(setter.Wrong(), 0);
    // Stated bound: the engine stays below 100 MB resident.
    const long peakKb = StatusKb(engine.pid(), "VmHWM");
    if (kResidentSizeTells) {
        EXPECT_LT(peakKb, 100 * 1024);
    }
    RecordProperty("PeakRssKb", std::to_string(peakKb));
}

// One XML "system.multicall" of count "system.listMethods", as an HTTP request.
std::string XmlListMethodsMulticall(int count) {
    std::string entries;
    for (int i = 0; i < count; ++i)
        entries += "<value><struct><member><name>methodName</name><value>system.listMethods</value></member>"
                   "<member><name>params</name><value><array><data/></array></value></member></struct></value>";
    return RpcTest::httpPost(RpcTest::methodCall(
        "system.multicall", "<params><param><value><array><data>" + entries + "</data></array></value></param></params>"));
}

TEST_F(StrangerBytes, AStrangersMulticallPastItsCapIsRefusedBeforeItsBodyEnds) {
    // Strangers send part of a multicall of 10,000 calls (XML and Bin), then wait: the
    // engine answers the fault from what arrived, without waiting for the rest, and
    // closes (once a short rest is read and dropped); a local program beside them gets
    // every answer.
    LocalSetter setter(port);
    const std::string xml = XmlListMethodsMulticall(10000);
    const std::string bin = ListMethodsMulticall(10000);
    struct Case {
        const char* name;
        const std::string& request;
        std::size_t sent; // before the fault
    };
    const Case cases[] = {
        {"XML, 1,100 calls' worth", xml, xml.size() * 11 / 100},
        {"XML, all but 100 bytes", xml, xml.size() - 100},
        {"XML, all but 100 kB", xml, xml.size() - 100000},
        {"Bin, 1,100 calls' worth", bin, bin.size() * 11 / 100},
        {"Bin, all but 10 bytes", bin, bin.size() - 10},
    };
    for (const Case& c : cases) {
        std::vector<Socket> strangers;
        for (int i = 0; i < 8; ++i) {
            strangers.push_back(ConnectFrom(StrangerAddress(1, i % 4), port));
            ASSERT_TRUE(strangers.back().valid()) << c.name;
            strangers.back().sendAll(std::string_view(c.request).substr(0, c.sent)); // may be closed meanwhile
        }
        for (Socket& stranger : strangers) {
            EXPECT_NE(stranger.receiveMessage(60000).find("too many calls (at most 1000 in one request)"),
                      std::string::npos)
                << c.name;
            // the engine may have closed already
            stranger.sendAll(std::string_view(c.request).substr(c.sent));
            EXPECT_TRUE(stranger.peerClosed(60000)) << c.name;
        }
    }
    EXPECT_TRUE(RpcTest::waitFor([&] { return setter.Calls() >= 5; }, 60000));
    setter.Stop();
    EXPECT_EQ(setter.Wrong(), 0);
}

TEST_F(StrangerBytes, LargeBodiesOfStrangersShareOneBudgetAndTheirMemoryGoesBack) {
    const long startKb = StatusKb(engine.pid(), "VmRSS");
    LocalSetter setter(port);
    // 64 connections from 4 addresses, each announcing a 16 MiB body and sending it
    // in parts; the engine refuses those beyond its budget before their bodies.
    constexpr std::size_t kBody = 16u << 20;
    const std::string head = "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nContent-length: " +
                             std::to_string(kBody) + "\r\n\r\n";
    const std::string opening = "<?xml version=\"1.0\"?><methodCall><methodName>getvarvali</methodName><params>"
                                "<param><value><string>";
    const std::string filler(1u << 20, 'x');
    std::vector<Socket> senders;
    for (int i = 0; i < 64; ++i) {
        senders.push_back(ConnectFrom(StrangerAddress(2, i % 4), port));
        ASSERT_TRUE(senders.back().valid()) << i;
        senders.back().sendAll(head + opening);
    }
    int closed = 0, refused = 0;
    std::vector<bool> open(senders.size(), true);
    for (std::size_t sent = opening.size(); sent + filler.size() < kBody; sent += filler.size()) {
        for (std::size_t i = 0; i < senders.size(); ++i) {
            if (!open[i]) continue;
            // a refused one has its "503" waiting, or is reset
            pollfd p{senders[i].fd(), POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                const std::string answer = senders[i].receiveSome(100);
                refused += answer.rfind("HTTP/1.1 503", 0) == 0; // else reset while sending
                ++closed;
                open[i] = false;
                continue;
            }
            pollfd w{senders[i].fd(), POLLOUT, 0};
            if (::poll(&w, 1, 0) > 0) ::send(senders[i].fd(), filler.data(), filler.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The budget (32 MiB) takes two bodies; the others are closed before them (on a
    // busy machine some refusals arrive after the last part was sent).
    RpcTest::waitFor(
        [&] {
            for (std::size_t i = 0; i < senders.size(); ++i) {
                pollfd p{senders[i].fd(), POLLIN, 0};
                if (!open[i] || ::poll(&p, 1, 0) <= 0) continue;
                refused += senders[i].receiveSome(100).rfind("HTTP/1.1 503", 0) == 0;
                ++closed;
                open[i] = false;
            }
            return closed >= 60;
        },
        30000);
    EXPECT_GE(closed, 60);
    RecordProperty("Refused503", std::to_string(refused));
    const long heldKb = StatusKb(engine.pid(), "VmHWM");
    if (kResidentSizeTells) {
        EXPECT_LT(heldKb, 100 * 1024);
    }
    RecordProperty("PeakRssKb", std::to_string(heldKb));
    // The local program goes on beside them.
    EXPECT_TRUE(RpcTest::waitFor([&] { return setter.Calls() >= 10; }, 60000));
    senders.clear(); // the senders close, their bodies unfinished
    setter.Stop();
    EXPECT_EQ(setter.Wrong(), 0);
    // The memory goes back once they are gone (within 20 MB of the start).
    long nowKb = 0;
    const bool back = RpcTest::waitFor(
        [&] {
            nowKb = StatusKb(engine.pid(), "VmRSS");
            return nowKb < startKb + 20 * 1024;
        },
        kResidentSizeTells ? 60000 : 0);
    if (kResidentSizeTells) {
        EXPECT_TRUE(back) << "resident " << nowKb << " kB, " << startKb << " kB at the start";
    }
    RecordProperty("RssAfterKb", std::to_string(nowKb));
}

// Arrays of booleans (Bin) and of empty values (XML) from two strangers at once,
// resent for a while: each is refused, by its size or as its parse outgrows the
// budget, and the engine's resident memory stays bounded.
TEST_F(StrangerBytes, ArraysOfSmallValuesFromStrangersAreParsedWithinTheBudget) {
    auto booleans = [](std::size_t bytes) {
        const int count = static_cast<int>((bytes - 64) / 5);
        std::string array = RpcTest::be32(0x100) + RpcTest::be32(static_cast<uint32_t>(count));
        array.reserve(bytes);
        for (int i = 0; i < count; ++i)
            array += RpcTest::be32(2) + '\x01';
        return RpcTest::binRequest("setvarbyname", {array});
    };
    std::string empties = "<array><data>";
    while (empties.size() < (3u << 20))
        empties += "<value/>";
    empties += "</data></array>";
    const std::vector<std::string> requests = {
        booleans((16u << 20) - 64), booleans(3u << 20), booleans(1u << 20),
        RpcTest::httpPost(RpcTest::methodCall("setvarbyname", "<params><param><value>" + empties +
                                                                  "</value></param></params>"))};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int refused = 0, sent = 0;
    std::vector<std::thread> senders;
    std::atomic<int> refusedCount{0}, sentCount{0};
    for (int net = 1; net <= 2; ++net)
        senders.emplace_back([&, net] {
            for (std::size_t n = 0; std::chrono::steady_clock::now() < until; ++n) {
                Socket s = ConnectFrom(StrangerAddress(net, static_cast<int>(n % 4)), port);
                if (!s.valid()) continue;
                const std::string& request = requests[n % requests.size()];
                s.sendAll(request); // may be cut by a refusal
                const std::string answer = s.receiveMessage(30000);
                ++sentCount;
                if (answer.find("server busy") != std::string::npos || answer.rfind("HTTP/1.1 503", 0) == 0)
                    ++refusedCount;
                else if (!answer.empty())
                    ADD_FAILURE() << "answered: " << answer.substr(0, 200);
            }
        });
    for (std::thread& t : senders)
        t.join();
    refused = refusedCount;
    sent = sentCount;
    EXPECT_GT(sent, 4);
    RecordProperty("Sent", std::to_string(sent));
    RecordProperty("Refused", std::to_string(refused));
    const long peakKb = StatusKb(engine.pid(), "VmHWM");
    if (kResidentSizeTells) {
        EXPECT_LT(peakKb, 100 * 1024);
    }
    RecordProperty("PeakRssKb", std::to_string(peakKb));
    // The engine still answers.
    EXPECT_EQ(Call("getvarvali", Params({2})), Params({"hallo"}));
}

// After a burst of 64 connections the I/O threads started for them end again: the
// engine comes back to the threads it had before.
TEST_F(StrangerBytes, TheIoThreadsOfABurstEndAfterIt) {
    ASSERT_EQ(Call("getvarvali", Params({2})), Params({"hallo"}));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long before = StatusKb(engine.pid(), "Threads");
    {
        std::vector<Socket> burst;
        const std::string call = RpcTest::httpPost(RpcTest::methodCall("getvarvali", "<params><param><value><i4>2</i4></value></param></params>"));
        for (int i = 0; i < 64; ++i) {
            burst.push_back(Socket::connectTo(port));
            burst.back().sendAll(call);
        }
        for (Socket& s : burst)
            EXPECT_NE(s.receiveMessage(30000).find("hallo"), std::string::npos);
        EXPECT_GT(StatusKb(engine.pid(), "Threads"), before);
    }
    long now = 0;
    EXPECT_TRUE(RpcTest::waitFor(
        [&] {
            now = StatusKb(engine.pid(), "Threads");
            return now <= before;
        },
        60000))
        << now << " threads, " << before << " before the burst";
}

TEST_F(StrangerBytes, AConnectionFloodClosesNoKeptAliveClientsCall) {
    // 200 connections from 100 addresses, each sending one byte every 50 ms and
    // coming back when closed, while a stranger client on its kept connection calls
    // every 100 ms: it loses no call.
    std::atomic<bool> done{false};
    std::thread flood([&] {
        const std::string request = RpcTest::httpPost(RpcTest::methodCall("getvarvali"));
        std::vector<Socket> held(200);
        for (std::size_t round = 0; !done; ++round) {
            for (std::size_t i = 0; i < held.size() && !done; ++i) {
                if (!held[i].valid() || held[i].peerClosed(0))
                    held[i] = ConnectFrom(StrangerAddress(3, static_cast<int>(i / 2)), port);
                if (held[i].valid())
                    ::send(held[i].fd(), request.data() + round % (request.size() - 1), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    Socket client = ConnectFrom("127.0.5.1", port);
    ASSERT_TRUE(client.valid());
    const std::string call = RpcTest::httpPost(
        RpcTest::methodCall("getvarvali", "<params><param><value><i4>2</i4></value></param></params>"));
    int lost = 0;
    for (int i = 0; i < 40; ++i) {
        if (!client.sendAll(call)) {
            ++lost;
            ADD_FAILURE() << "call " << i << " not sent";
            break;
        }
        const std::string answer = client.receiveMessage(30000);
        if (answer.find("<value>hallo</value>") == std::string::npos) {
            ++lost;
            ADD_FAILURE() << "call " << i << " answered: " << answer << "\n"
                          << engine.output();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    done = true;
    flood.join();
    EXPECT_EQ(lost, 0);
}

} // namespace
