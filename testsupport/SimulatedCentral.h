#pragma once
// The central unit as the tests meet it, on 127.0.0.1 and free ports: its XML-RPC
// interface ("init" registration, device list, parameter sets, values, value usage,
// identification) and the events it sends to the registered callback, and its HTTP
// script port that answers the name list.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class SimulatedCentral {
public:
    struct Event {
        std::string address;
        std::string key;
        XmlRpc::XmlRpcValue value;
    };
    struct Call {
        std::string method;
        XmlRpc::XmlRpcValue params;
        std::chrono::steady_clock::time_point at; // when it arrived
    };

    SimulatedCentral();
    ~SimulatedCentral();
    SimulatedCentral(const SimulatedCentral&) = delete;
    SimulatedCentral& operator=(const SimulatedCentral&) = delete;

    // Binds both ports (each the port given, or a free one for 0; no script port for
    // a negative scriptPort) and starts serving. False when a port cannot be bound.
    bool start(int port = 0, int scriptPort = 0);
    void stop();
    int port() const { return port_; }
    int scriptPort() const { return scriptPort_; }

    // What the central knows. Values set by "setValue" are read back by "getValue".
    void addDevice(const XmlRpc::XmlRpcValue& description);
    void setParamsetDescription(const std::string& address, const std::string& key,
                                const XmlRpc::XmlRpcValue& d);
    void setParamset(const std::string& address, const std::string& key, const XmlRpc::XmlRpcValue& values);
    void setValue(const std::string& address, const std::string& key, const XmlRpc::XmlRpcValue& value);
    void setSerialNumber(const std::string& serial);
    // "reportValueUsage" of this address is answered with false (the central refuses it).
    void refuseValueUsage(const std::string& address);
    // "ping" [caller id] is answered with true and sends "event" [interface id,
    // "CENTRAL", "PONG", caller id] to every registered callback, as a central
    // does; with false it is an unknown method (a fault).
    void offerPing(bool offered);
    // The "PONG" goes that long after its "ping" was answered (a central that
    // calls back late); only the first `count` pings get one (negative: all).
    // Set before start().
    void pongAfter(std::chrono::milliseconds delay) { pongDelay_ = delay; }
    void pongsAtMost(int count) { pongsLeft_ = count; }
    // Every call is answered that long after it came, each beside the others
    // (a slow central). Set before start().
    void answerAfter(std::chrono::milliseconds delay) { answerDelay_ = delay; }
    // Drops every registration, as a central does that could not deliver events.
    void forgetRegistrations();
    // The reply body of the script port: ";@address=name;" and ";&channel=name;" lines.
    void setNameList(const std::string& names);

    // Every call received, in order.
    std::vector<Call> calls() const;
    // Waits until a call of the method has arrived; its last such call.
    bool waitForCall(const std::string& method, std::chrono::milliseconds limit, Call* call = nullptr) const;
    // The callback address and interface id of the last "init" (empty after an
    // unregistering "init").
    std::pair<std::string, std::string> registration() const;
    // Every registration kept, in the order made: one per interface id and per
    // callback address.
    struct Registration {
        std::string url;
        std::string id;
    };
    std::vector<Registration> registrations() const;
    // The bodies the script port received.
    std::vector<std::string> scripts() const;

    // Called for every XML-RPC call before it is served, and with every script
    // request's bytes (on the serving threads). Set before start().
    std::function<void(const std::string& method, const XmlRpc::XmlRpcValue& params)> onCall;
    std::function<void(const std::string& request)> onScript;
    // The XML-RPC server, for further methods registered before start().
    XmlRpc::XmlRpcServer& server() { return server_; }

    // Sends "event" [interface id, address, key, value] to every registered
    // callback, each with its own id; true when each answered without a fault.
    bool sendEvent(const std::string& address, const std::string& key, const XmlRpc::XmlRpcValue& value);
    // The same events in one "system.multicall".
    bool sendEvents(const std::vector<Event>& events);

private:
    class Method;
    void serve(const std::string& method, XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result);
    void serveScripts();
    void answerScript(int fd);
    bool callBack(const std::string& method, const XmlRpc::XmlRpcValue& params);
    bool callBackTo(std::string url, const std::string& method, const XmlRpc::XmlRpcValue& params);

    void sendLatePongs();

    std::chrono::milliseconds answerDelay_{0};
    std::chrono::milliseconds pongDelay_{0};
    int pongsLeft_ = -1; // guarded by mutex_
    struct LatePong {
        std::chrono::steady_clock::time_point due;
        std::string url;
        XmlRpc::XmlRpcValue params;
    };
    std::vector<LatePong> latePongs_; // guarded by mutex_
    std::condition_variable latePongAdded_;
    std::thread latePongThread_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::vector<XmlRpc::XmlRpcValue> devices_;
    std::map<std::pair<std::string, std::string>, XmlRpc::XmlRpcValue> descriptions_;
    std::map<std::pair<std::string, std::string>, XmlRpc::XmlRpcValue> paramsets_;
    std::map<std::pair<std::string, std::string>, XmlRpc::XmlRpcValue> values_;
    std::string serial_ = "KEQ0000001";
    std::vector<std::string> refusedUsage_;
    bool pingOffered_ = true;
    std::string names_;
    std::string callbackUrl_;
    std::string interfaceId_;
    std::vector<Registration> registrations_;
    std::vector<std::string> scripts_;

    XmlRpc::XmlRpcServer server_;
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServerMethod>> methods_;
    int port_ = -1;
    int scriptPort_ = -1;
    int scriptFd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread rpcThread_;
    std::thread scriptThread_;
};
