#pragma once
// What an accepted connection, and the I/O thread that carries it, ask of the server
// that accepted it: its limits, its error lines, the calls, the deadlines and the end
// of a connection's life. The server implements it, so connections and I/O threads
// need not include the server.

#include "common/Limits.h"
#include "common/xmlrpc/XmlRpcHttp.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace XmlRpc {

class XmlRpcByteBudget;
class XmlRpcServerConnection;

class XmlRpcConnectionHost {
public:
    using Clock = std::chrono::steady_clock;
    // An I/O thread waits at most this long between looks at its deadlines.
    static constexpr int kIoRoundMs = 1000;
    // How long the server thread, after running calls, and an I/O thread, with calls
    // out, spin for the next hand-over before they sleep: a call on one connection
    // then crosses the threads without two wake-ups.
    static constexpr std::chrono::microseconds kHandOffSpin{50};
    // The longest HTTP request header.
    static constexpr std::size_t kMaxHeaderSize = LimitOf("header size");

    // The answer of a fault.
    static XmlRpcValue faultValue(int code, const std::string& message) {
        XmlRpcValue fault;
        fault["faultCode"] = code;
        fault["faultString"] = message;
        return fault;
    }

    // Empty when the request header may be served, else why it is refused (403).
    virtual std::string browserRefusal(const Http::Header&) const { return {}; }
    virtual std::size_t maxRequestSize() const = 0;
    virtual std::size_t maxAnswerSize() const = 0;
    // A connection's error line, rate-limited; from any thread.
    virtual void connectionError(const std::string& line) = 0;
    // Gives memory back to the system after a large call or when a connection that
    // held large buffers ends; from any thread (a trim soon after another one is left
    // to the server thread's next pass).
    virtual void releaseMemory() = 0;
    // The budget of the bytes that callers without rights hold (null: none), and
    // whether the peer at an address is such a caller (asked for each request, on
    // the connection's thread).
    virtual XmlRpcByteBudget* strangerBudget() { return nullptr; }
    virtual bool isStranger(const std::string& address) const {
        (void)address;
        return false;
    }
    // Whether requests of the peer at an address are read ahead of the one being
    // answered (pipelined); others are read one call at a time, as those of callers
    // without rights are. Asked once for each connection, on its thread.
    virtual bool readsAhead(const std::string& address) const {
        (void)address;
        return true;
    }
    // The most calls a multicall of a caller without rights may hold (0: no cap of
    // its own).
    virtual int strangerMulticallCalls() const { return 0; }
    // Runs a parsed call on the server thread: the answer or the fault value into
    // result; true for a fault.
    virtual bool runCall(const std::string& name, XmlRpcValue& parameters, bool tooDeep,
                         const std::string& peer, XmlRpcValue& result) = 0;
    // On an I/O thread: runs a parsed call there when its method guards itself
    // (XmlRpcServerMethod::runsWhereParsed), its answer or fault value into result and
    // whether it is a fault into fault; false when the call must go to the server
    // thread (submitCall).
    virtual bool runCallHere(const std::string& name, XmlRpcValue& parameters, bool tooDeep,
                             const std::string& peer, XmlRpcValue& result, bool& fault) {
        (void)name, (void)parameters, (void)tooDeep, (void)peer, (void)result, (void)fault;
        return false;
    }
    // Hands the parsed call of a connection of an I/O thread to the server thread; its
    // answer goes back to the connection's I/O thread.
    virtual void submitCall(XmlRpcServerConnection& connection, std::string name, XmlRpcValue parameters,
                            bool tooDeep) = 0;
    // On the connection's own thread (the server thread or its I/O thread): the
    // dispatcher serving it stops watching it; it has closed and its life ends
    // (destroys it).
    virtual void dropConnection(XmlRpcServerConnection* connection) = 0;
    virtual void releaseConnection(XmlRpcServerConnection* connection) = 0;
    // Closes the connections whose deadline has passed; answers the time until the next
    // deadline of the others. On the connections' own thread.
    virtual Clock::duration applyDeadlines(const std::vector<XmlRpcServerConnection*>& open) = 0;
    // An I/O thread's connection has ended; from that thread.
    virtual void unregisterConnection(std::uint64_t id) = 0;
    // An I/O thread's connection chosen to be closed (evicted) is kept after all: its
    // request arrived whole before the close reached it. From that thread.
    virtual void keepConnection(std::uint64_t id) { (void)id; }

protected:
    ~XmlRpcConnectionHost() = default;
};

} // namespace XmlRpc
