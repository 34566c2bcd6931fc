// The callback methods' bodies: what each call leaves in the queues, the notices they
// give, full queues, malformed calls; and the server's refusal of foreign callers.

#include "comm/CallbackService.h"
#include "comm/CallbackServer.h"

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcParams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

namespace {

// The notifier's context: it counts notices by kind. An lparam other than kChangesWaiting counts
// as an event notice.
struct Counted {
    std::atomic<int> changes{0}, events{0};
    static void notice(void* context, int message, long lparam) {
        auto* self = static_cast<Counted*>(context);
        EXPECT_EQ(message, 1134);
        (lparam == skervil::CallbackService::kChangesWaiting ? self->changes : self->events).fetch_add(1);
    }
};

// Takes the waiting items as one joined text; the limit of 100000 is far above what these tests
// queue before calling it.
template <class Item> std::string Take(skervil::BoundedQueue<Item>& queue, char separator) {
    std::string text;
    queue.take(separator, 100000, text);
    return text;
}

// Sends one valid call after another through handle() and compares both the returned value and the
// text left in the queues. The three device methods leave nothing in either queue.
TEST(CallbackService, CallsBecomeItemsAndRecords) {
    skervil::CallbackService service;
    Counted counted;
    service.setNotifier(&Counted::notice, &counted, 1134);
    struct Case {
        const char* method;
        XmlRpcValue params;
        XmlRpcValue result;
    };
    // asArray() makes this an empty array, which listDevices has to return; the other methods
    // leave their result unset.
    XmlRpcValue emptyArray;
    emptyArray.asArray();
    // The event records keep the number of parameters given, three or four. enoevent is called
    // with six and its record holds the first five, without "x". objevent's record gets the method
    // name in front and "VALUE" between the object and its text.
    const Case cases[] = {
        {"setvisuval", Params({4, "D12,5"}), {}},
        {"setvisuval", Params({-2, "IE"}), {}},
        {"event", Params({"CCU_81", "KEQ01:1", "PRESS_LONG", true}), {}},
        {"event", Params({"81", "KEQ01:2", "INSTALL_TEST"}), {}},
        {"enoevent", Params({"14001Qgw", "0081A2B3", "F6", 0, 3, "x"}), {}},
        {"objevent", Params({"LAMP", "5&1"}), {}},
        {"listDevices", Params({"81"}), emptyArray},
        {"newDevices", Params({"81", emptyArray}), {}},
        {"deleteDevices", Params({"81", emptyArray}), {}},
    };
    for (const Case& c : cases) {
        XmlRpcValue params = c.params, result;
        service.handle(c.method, params, result);
        EXPECT_EQ(result, c.result) << c.method;
    }
    // A change is joined as index, '=' and text, so index -2 with "IE" becomes "-2=IE". The commas
    // in the texts don't matter, because '\x07' parts the items.
    EXPECT_EQ(Take(service.changes(), '\x07'), "4=D12,5\x07-2=IE");
    EXPECT_EQ(Take(service.events(), ';'), "[\"CCU_81\",\"KEQ01:1\",\"PRESS_LONG\",true];"
                                           "[\"81\",\"KEQ01:2\",\"INSTALL_TEST\"];"
                                           "[\"14001Qgw\",\"0081A2B3\",\"F6\",0,3];"
                                           "[\"objevent\",\"LAMP\",\"VALUE\",\"5&1\"]");
    EXPECT_EQ(counted.changes, 1); // the second change found the first one waiting
    // Event notices are not held back like change notices: four records give four.
    EXPECT_EQ(counted.events, 4);
}

// A change notice tells the window that changes wait; it fetches all of them.
// A push behind waiting changes gives none, a push after the window fetched
// everything gives one at once, and a window that stopped fetching hears again
// once the re-notice time has passed.
TEST(CallbackService, AChangeNoticeGoesOutWhenNoneIsWaitingAndAgainAfterAWhile) {
    skervil::CallbackService service;
    Counted counted;
    service.setNotifier(&Counted::notice, &counted, 1134);
    auto push = [&](int index) {
        XmlRpcValue params = Params({index, "D1"}), result;
        service.handle("setvisuval", params, result);
    };
    // Taken before the first push, so the measured time covers every gap between the pushes.
    const auto started = std::chrono::steady_clock::now();
    push(1);
    EXPECT_EQ(counted.changes, 1);
    push(2);
    push(3);
    // Only a starved machine takes longer than the re-notice time for the pushes.
    const auto renotices = (std::chrono::steady_clock::now() - started) /
                           std::chrono::milliseconds(skervil::CallbackService::kChangesRenoticeMs);
    EXPECT_LE(counted.changes, 1 + static_cast<int>(renotices));
    EXPECT_EQ(Take(service.changes(), '\x07'), "1=D1\x07" "2=D1\x07" "3=D1");
    // Compared with the count so far, not with 1, since a slow run may already have had a second
    // notice.
    const int before = counted.changes;
    push(4);
    EXPECT_EQ(counted.changes, before + 1); // fetched empty: told at once
    // Ten milliseconds beyond the period, so that the next push is surely late enough.
    std::this_thread::sleep_for(std::chrono::milliseconds(skervil::CallbackService::kChangesRenoticeMs + 10));
    push(5); // the window did not fetch 4: told again
    EXPECT_EQ(counted.changes, before + 2);
}

// Covers parameters that are no array, an index or object name of the wrong type, too few
// parameters and an unknown method. Each has to throw, and the queues are checked only at the end,
// so one stray item from any case fails the test.
TEST(CallbackService, MalformedCallsAnswerFaultsAndQueueNothing) {
    skervil::CallbackService service;
    struct Case {
        const char* method;
        XmlRpcValue params;
    };
    const Case cases[] = {
        {"setvisuval", XmlRpcValue()},  {"setvisuval", Params({"4", "D1"})},
        {"setvisuval", Params({4})},    {"event", Params({"81", "KEQ01:1"})},
        {"enoevent", XmlRpcValue("x")}, {"objevent", Params({1.5, "x"})},
        {"unknown", Params({})},
    };
    for (const Case& c : cases) {
        XmlRpcValue params = c.params, result;
        EXPECT_THROW(service.handle(c.method, params, result), XmlRpc::XmlRpcException) << c.method;
    }
    EXPECT_EQ(service.changes().size(), 0u);
    EXPECT_EQ(service.events().size(), 0u);
}

TEST(CallbackService, FullQueuesDropTheOldestAndStillNotify) {
    skervil::CallbackService service;
    Counted counted;
    service.setNotifier(&Counted::notice, &counted, 1134);
    // Two more than fit: the changes 0 and 1 are dropped and 2 becomes the oldest.
    const int pushes = static_cast<int>(skervil::CallbackService::kMaxChangeItems) + 2;
    for (int i = 0; i < pushes; ++i) {
        XmlRpcValue params = Params({i, "D"}), result;
        service.handle("setvisuval", params, result);
    }
    // One more than fits, so record "0" is dropped and "1" comes first.
    const int events = static_cast<int>(skervil::CallbackService::kMaxEventRecords) + 1;
    for (int i = 0; i < events; ++i) {
        XmlRpcValue params = Params({"81", std::to_string(i), "PRESS"}), result;
        service.handle("event", params, result);
    }
    EXPECT_GE(counted.changes, 1); // changes: see AChangeNoticeGoesOut...
    // Every event gives its notice, also the one that pushes out an older record.
    EXPECT_EQ(counted.events, events);
    EXPECT_EQ(service.changes().dropped(), 2u);
    EXPECT_EQ(service.events().dropped(), 1u);
    std::string first;
    // The limit lets just one item through: "2=D" has 3 characters, while two items with their
    // separator need 7.
    service.changes().take('\x07', 4, first);
    EXPECT_EQ(first, "2=D");
    // Again room for one: this record has 18 characters, and a second would bring the text to 37.
    service.events().take(';', 20, first);
    EXPECT_EQ(first, "[\"81\",\"1\",\"PRESS\"]");
}

// Over the network: a caller that is neither loopback nor a named peer gets a fault
// and is counted; nothing is queued. A policy that refuses loopback stands in for a
// foreign address.
TEST(CallbackServer, RefusesCallersItWasNotToldAbout) {
    skervil::CallbackService service;
    skervil::PeerPolicy policy(skervil::PeerPolicy::Loopback::Refused);
    skervil::CallbackServer server(service, policy);
    // Port 0 lets the system choose a free port, which server.port() then reports.
    ASSERT_TRUE(server.start(0, "127.0.0.1"));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/RPC2";

    // execute() returns true for a fault as well, since an answer did arrive; whether it was one
    // is passed out through fault.
    auto call = [&](const char* method, const XmlRpcValue& params, bool& fault) {
        XmlRpc::XmlRpcClient client(url);
        XmlRpcValue result;
        EXPECT_TRUE(client.execute(method, params, result));
        fault = client.faultReceived();
        return result;
    };
    bool fault = false;
    call("setvisuval", Params({1, "D1"}), fault);
    EXPECT_TRUE(fault);
    call("system.listMethods", Params({}), fault);
    EXPECT_TRUE(fault);
    XmlRpcValue multicall;
    multicall["methodName"] = XmlRpcValue("event");
    multicall["params"] = Params({"81", "A:1", "PRESS"});
    // The inner Params is the array of calls, the outer one the parameter list that holds it. The
    // multicall itself succeeds and the refusal stands in its first answer as a faultCode.
    const XmlRpcValue answers = call("system.multicall", Params({Params({multicall})}), fault);
    EXPECT_FALSE(fault);
    EXPECT_TRUE(const_cast<XmlRpcValue&>(answers).checkedAt(0).contains("faultCode"));
    // One refusal each for setvisuval, system.listMethods and the event inside the multicall.
    EXPECT_EQ(policy.refused(), 3u);
    EXPECT_EQ(service.changes().size() + service.events().size(), 0u);

    // Takes effect on the running server, and a named address is accepted even though loopback is
    // refused.
    policy.allow("127.0.0.1");
    call("setvisuval", Params({1, "D1"}), fault);
    EXPECT_FALSE(fault);
    const XmlRpcValue names = call("system.listMethods", Params({}), fault);
    EXPECT_FALSE(fault);
    EXPECT_EQ(names.size(), static_cast<int>(skervil::CallbackService::methodNames().size()) + 2);
    EXPECT_EQ(service.changes().size(), 1u);
    // Unchanged: accepted calls don't count.
    EXPECT_EQ(policy.refused(), 3u);
}

TEST(PeerPolicy, LoopbackAndNamedPeers) {
    skervil::PeerPolicy policy;
    policy.allow("192.168.1.20");
    policy.allow("localhost");
    struct Case {
        const char* peer;
        bool accepted;
    };
    const Case cases[] = {{"127.0.0.1", true},     {"127.4.5.6", true}, {"192.168.1.20", true},
                          {"192.168.1.21", false}, {"", false},         {"128.0.0.1", false}};
    for (const Case& c : cases)
        EXPECT_EQ(policy.accepts(c.peer), c.accepted) << c.peer;
    EXPECT_EQ(policy.refused(), 3u);
}

} // namespace
